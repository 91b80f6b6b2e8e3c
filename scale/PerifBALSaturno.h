// Saturno: digits may arrive with their high bit set; the value ends before "E" or "O".
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALSaturno : public TPerifBALClass {
public:
    explicit TPerifBALSaturno(TPerifBAL* AOwner);
    // No separator step: the scale must already write the system's decimal separator.
    double InterpretarRepostaPeso(std::string_view aResposta) override;
};

}  // namespace perif
