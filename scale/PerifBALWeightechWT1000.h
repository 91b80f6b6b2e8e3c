// Weightech WT1000: the generic request and reply cut (`PosIni`/`PosFim`) under its own name.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALWeightechWT1000 : public TPerifBALClass {
public:
    explicit TPerifBALWeightechWT1000(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Weightech WT1000"; }
};

}  // namespace perif
