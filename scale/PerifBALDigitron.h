// Digitron: the first ten bytes, a leading STX dropped, up to the first ETX; hundredths as integers.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALDigitron : public TPerifBALClass {
public:
    explicit TPerifBALDigitron(TPerifBAL* AOwner);
    // An empty reply or cut is a failed reading here (-9), not "nothing usable".
    double InterpretarRepostaPeso(std::string_view aResposta) override;
};

}  // namespace perif
