// Lenke LK2500: the generic request and reply cut (`PosIni`/`PosFim`) under its own name.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALLenkeLK2500 : public TPerifBALClass {
public:
    explicit TPerifBALLenkeLK2500(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Lenke LK2500"; }
};

}  // namespace perif
