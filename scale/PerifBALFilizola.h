// Filizola: the value between STX and ETX (or CR); asked again while the scale reports unstable.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALFilizola : public TPerifBALClass {
public:
    explicit TPerifBALFilizola(TPerifBAL* AOwner);
    double LePeso(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(std::string_view aResposta) override;
};

}  // namespace perif
