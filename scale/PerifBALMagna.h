// Magna: asked with "P"; the value runs from the first blank after the last TAB up to the "k".
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALMagna : public TPerifBALClass {
public:
    explicit TPerifBALMagna(TPerifBAL* AOwner);
    void SolicitarPeso() override;
    // Knows only the status letter N.
    double InterpretarRepostaPeso(std::string_view aResposta) override;
};

}  // namespace perif
