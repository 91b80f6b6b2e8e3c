// Precision: the generic request and reply cut (`PosIni`/`PosFim`) under its own name.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALPrecision : public TPerifBALClass {
public:
    explicit TPerifBALPrecision(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Precision"; }
};

}  // namespace perif
