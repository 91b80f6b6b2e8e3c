// Micheletti: the generic request and reply cut (`PosIni`/`PosFim`) under its own name.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALMicheletti : public TPerifBALClass {
public:
    explicit TPerifBALMicheletti(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Micheletti"; }
};

}  // namespace perif
