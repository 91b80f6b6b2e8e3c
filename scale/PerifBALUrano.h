// Urano: labelled replies ("PESO: 1,234kg"); a blank two places before "PESO" marks an unstable
// weight and a "-" after the anchor a negative one. Asked again while unstable.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALUrano : public TPerifBALClass {
public:
    explicit TPerifBALUrano(TPerifBAL* AOwner);
    double LePeso(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(std::string_view aResposta) override;
};

}  // namespace perif
