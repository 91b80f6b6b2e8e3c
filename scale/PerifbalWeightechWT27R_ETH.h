// WeightechWT27R_ETH: the generic request and reply cut (`PosIni`/`PosFim`) under its own name.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifbalWeightechWT27R_ETH : public TPerifBALClass {
public:
    explicit TPerifbalWeightechWT27R_ETH(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "WeightechWT27R_ETH"; }
};

}  // namespace perif
