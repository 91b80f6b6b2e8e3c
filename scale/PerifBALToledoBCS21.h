// Toledo BCS21: the generic request and reply cut (`PosIni`/`PosFim`) under its own name.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALToledoBCS21 : public TPerifBALClass {
public:
    explicit TPerifBALToledoBCS21(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Toledo BCS21"; }
};

}  // namespace perif
