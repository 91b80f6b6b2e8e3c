// Marel: the generic request and reply cut (`PosIni`/`PosFim`) under its own name.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALMarelCG62XL : public TPerifBALClass {
public:
    explicit TPerifBALMarelCG62XL(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Marel"; }
};

}  // namespace perif
