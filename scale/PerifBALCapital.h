// Capital: the generic request and reply cut (`PosIni`/`PosFim`) under its own name.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALCapital : public TPerifBALClass {
public:
    explicit TPerifBALCapital(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Capital"; }
};

}  // namespace perif
