// Siciliano: the generic request and reply cut (`PosIni`/`PosFim`) under its own name.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALSiciliano : public TPerifBALClass {
public:
    explicit TPerifBALSiciliano(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Siciliano"; }
};

}  // namespace perif
