// Weigh TRU-Test: the generic request and reply cut (`PosIni`/`PosFim`) under its own name.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALWeighTRUTest : public TPerifBALClass {
public:
    explicit TPerifBALWeighTRUTest(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Weigh TRU-Test"; }
};

}  // namespace perif
