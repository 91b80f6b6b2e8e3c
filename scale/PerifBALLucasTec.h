// LucasTec: four CR-ended lines per reading, the last three must agree; each line labels its net,
// tare and gross values ("kg L", "kg T", "kg B").
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALLucasTec : public TPerifBALClass {
public:
    static constexpr int kLinhas = 4;  // lines per reading

    explicit TPerifBALLucasTec(TPerifBAL* AOwner);

    // Each of the four lines gets the full time-out. A failed read leaves its message (in the 8-bit
    // code page) as the reply.
    void LeSerial(int MillisecTimeOut) override;
    int DuracaoMaximaLePeso(int MillisecTimeOut) const override;
    double InterpretarRepostaPeso(std::string_view aResposta) override;

protected:
    // The number that precedes `rotulo` in `texto` (labels compared without case); 0 when missing,
    // when it opens the frame, or when it does not convert.
    static double ExtrairPesoRotulo(std::string_view rotulo, std::string_view texto);
};

}  // namespace perif
