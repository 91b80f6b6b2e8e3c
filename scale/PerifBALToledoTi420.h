// Toledo Ti420: the generic request and reply cut (`PosIni`/`PosFim`) under its own name.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALToledoTi420 : public TPerifBALClass {
public:
    explicit TPerifBALToledoTi420(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Toledo Ti420"; }
};

}  // namespace perif
