// Toledo 9091 8530 8540: the generic request and reply cut (`PosIni`/`PosFim`) under its own name.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALToledo9091_8530_8540 : public TPerifBALClass {
public:
    explicit TPerifBALToledo9091_8530_8540(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Toledo 9091 8530 8540"; }
};

}  // namespace perif
