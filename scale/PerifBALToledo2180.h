// Toledo 2180: five CR-ended lines per reading; the last three must agree.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALToledo2180 : public TPerifBALClass {
public:
    static constexpr int kLinhas = 5;  // lines per reading

    explicit TPerifBALToledo2180(TPerifBAL* AOwner);

    // Each of the five lines gets the full time-out.
    void LeSerial(int MillisecTimeOut) override;
    int DuracaoMaximaLePeso(int MillisecTimeOut) const override;
    // One line: the six bytes after the backquote as a decimal number; 0 when there is none.
    double InterpretarRepostaPeso(std::string_view aResposta) override;
};

}  // namespace perif
