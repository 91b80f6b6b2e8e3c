// Magellan: asked with "W"; long frames carry a status bit that switches integer weights to
// hundredths for the life of the object; short frames sit between STX and ETX or CR.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALMagellan : public TPerifBALClass {
public:
    explicit TPerifBALMagellan(TPerifBAL* AOwner);
    void SolicitarPeso() override;
    double InterpretarRepostaPeso(std::string_view aResposta) override;

private:
    int fpDecimais = 1000;
};

}  // namespace perif
