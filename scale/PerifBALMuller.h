// Muller: cut as Rinnert, but a field that does not end in ETX keeps only its digits.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALMuller : public TPerifBALClass {
public:
    explicit TPerifBALMuller(TPerifBAL* AOwner);
    double LePeso(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(std::string_view aResposta) override;
};

}  // namespace perif
