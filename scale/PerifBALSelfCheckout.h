// Self-checkout scales: one-byte commands (tare, zero, display) and the normaliser of the status
// words their replies carry. No model uses it by itself; Toledo derives from it.
#pragma once

#include "scale/PerifBALClass.h"

namespace perif {

class TPerifBALSelfCheckout : public TPerifBALClass {
public:
    using TPerifBALClass::TPerifBALClass;

    // Each sends one byte without purging and reads no answer. The scale toggles on the same byte,
    // so both tare operations send "T" and both display operations "L".
    void AtivarTara();
    void DesativarTara();
    void ZerarDispositivo();
    void LigarDisplay();
    void DesligarDisplay();

protected:
    // Trims, turns the status words "+III,III", "-III,III" and "+SSS,SSS" into "IIIII", "NNNNN" and
    // "SSSSS", and drops every '+'. A '-' stays: it marks a negative weight.
    static ByteString NormalizarResposta(std::string_view texto);

private:
    void EnviarComando(char comando, std::string_view rotulo);
};

}  // namespace perif
