// Lider: sends on its own (no request); frames end in a status letter ("E" stable, "I" unstable)
// and STX, and several may come in one read, a stable one winning over a later unstable one.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALLider : public TPerifBALClass {
public:
    explicit TPerifBALLider(TPerifBAL* AOwner);
    void LeSerial(int MillisecTimeOut) override;
    double LePeso(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(std::string_view aResposta) override;
};

}  // namespace perif
