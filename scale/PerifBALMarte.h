// Marte: the generic request and reply cut (`PosIni`/`PosFim`) under its own name.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALMarte : public TPerifBALClass {
public:
    explicit TPerifBALMarte(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Marte"; }
};

}  // namespace perif
