// Urano POP: the value of the "PESO L:" label, nothing for a tare frame, else the six bytes ending
// two places before "kg". One request and a longer pause than the other models.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALUranoPOP : public TPerifBALClass {
public:
    explicit TPerifBALUranoPOP(TPerifBAL* AOwner);
    double LePeso(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(std::string_view aResposta) override;
};

}  // namespace perif
