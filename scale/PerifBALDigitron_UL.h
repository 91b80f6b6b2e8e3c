// Digitron_UL: the generic request and reply cut (`PosIni`/`PosFim`) under its own name.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALDigitron_UL : public TPerifBALClass {
public:
    explicit TPerifBALDigitron_UL(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Digitron_UL"; }
};

}  // namespace perif
