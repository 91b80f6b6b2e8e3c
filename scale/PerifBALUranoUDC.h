// Urano UDC scales answer as the other Urano scales do.
#pragma once

#include "scale/PerifBALUrano.h"

namespace perif {

class TPerifBALUranoUDC : public TPerifBALUrano {
public:
    explicit TPerifBALUranoUDC(TPerifBAL* AOwner) : TPerifBALUrano(AOwner) { fpModeloStr = "UranoUDC"; }
};

}  // namespace perif
