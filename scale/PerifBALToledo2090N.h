// Toledo 2090N: the generic request and reply cut (`PosIni`/`PosFim`) under its own name.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALToledo2090N : public TPerifBALClass {
public:
    explicit TPerifBALToledo2090N(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Toledo 2090N"; }
};

}  // namespace perif
