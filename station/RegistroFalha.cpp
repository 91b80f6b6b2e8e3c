#include "station/RegistroFalha.h"

#include "platform/Bytes.h"
#include "station/Registro.h"

namespace station {

void TRegistroFalha::Falha(const std::string& texto, TInstante desde) {
    if (texto_ == texto) return;
    if (!texto_) desde_ = desde;
    texto_ = texto;
    RegistrarNoLog(etapa_ + ": " + texto);
}

void TRegistroFalha::Sucesso(TInstante agora) {
    if (!texto_) return;
    texto_.reset();
    // Seconds with one decimal and the decimal separator of the station's other texts.
    const std::string segundos = perif::FormatarFixo(std::chrono::duration<double>(agora - desde_).count(), 1, false);
    RegistrarNoLog(etapa_ + ": a falha terminou após " + segundos + " s");
}

}  // namespace station
