// Toledo 2090: the reply is a short block of lines whose second line is a 16- or 17-byte frame; its
// length sets the divisor and its third byte can negate the value or mark an overload.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALToledo2090 : public TPerifBALClass {
public:
    explicit TPerifBALToledo2090(TPerifBAL* AOwner);

    // ENQ without purging first: bytes still waiting are read together with the reply.
    void SolicitarPeso() override;
    double InterpretarRepostaPeso(std::string_view aResposta) override;
};

}  // namespace perif
