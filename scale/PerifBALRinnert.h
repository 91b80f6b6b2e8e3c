// Rinnert: the seven bytes after "+", a trailing ETX dropped; asked again while unstable.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALRinnert : public TPerifBALClass {
public:
    explicit TPerifBALRinnert(TPerifBAL* AOwner);
    double LePeso(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(std::string_view aResposta) override;
};

}  // namespace perif
