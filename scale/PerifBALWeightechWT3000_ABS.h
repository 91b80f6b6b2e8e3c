// Weightech WT3000_ABS: the generic request and reply cut (`PosIni`/`PosFim`) under its own name.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALWeightechWT3000_ABS : public TPerifBALClass {
public:
    explicit TPerifBALWeightechWT3000_ABS(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Weightech WT3000_ABS"; }
};

}  // namespace perif
