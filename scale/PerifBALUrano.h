// Urano: labelled replies ("PESO: 1,234kg"); a blank two places before "PESO" marks an unstable
// weight and a "-" after the anchor a negative one. Asked again while unstable.
#pragma once

#include <string_view>

#include "platform/Bytes.h"
#include "scale/PerifBALClass.h"

namespace perif {

// Steps the Urano models share once each has found the anchor of its value.
namespace urano {

// The value from two places after the anchor at `ancora` up to three places before the first "g"
// (the unit "kg"); a text of one byte, a status letter, stays as it is.
ByteString ValorAteUnidade(std::string_view texto, int ancora);

// Empty text 0; otherwise the number after the full separator step (a whole number counts grams),
// or its status letter with default 0, "S" counting as 0 too.
double PesoOuStatus(std::string_view texto);

}  // namespace urano

class TPerifBALUrano : public TPerifBALClass {
public:
    explicit TPerifBALUrano(TPerifBAL* AOwner);
    double LePeso(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(std::string_view aResposta) override;
};

}  // namespace perif
