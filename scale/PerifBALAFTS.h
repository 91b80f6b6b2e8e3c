// AFTS: bytes 2 to 8 of the reply hold the value written backwards.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALAFTS : public TPerifBALClass {
public:
    explicit TPerifBALAFTS(TPerifBAL* AOwner);
    double InterpretarRepostaPeso(std::string_view aResposta) override;
};

}  // namespace perif
