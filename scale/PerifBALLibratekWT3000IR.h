// Libratek WT3000IR: the generic request and reply cut (`PosIni`/`PosFim`) under its own name.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALLibratekWT3000IR : public TPerifBALClass {
public:
    explicit TPerifBALLibratekWT3000IR(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Libratek WT3000IR"; }
};

}  // namespace perif
