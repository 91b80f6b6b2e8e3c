// Alfa: the generic request and reply cut (`PosIni`/`PosFim`) under its own name.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALAlfa : public TPerifBALClass {
public:
    explicit TPerifBALAlfa(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Alfa"; }
};

}  // namespace perif
