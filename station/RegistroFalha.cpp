#include "station/RegistroFalha.h"

#include <QtGlobal>

#include "platform/Bytes.h"

namespace station {

void TRegistroFalha::Falha(const std::string& texto, TInstante desde) {
    if (texto_ == texto) return;
    if (!texto_) desde_ = desde;
    texto_ = texto;
    qWarning("%s: %s", etapa_.c_str(), texto.c_str());
}

void TRegistroFalha::Sucesso(TInstante agora) {
    if (!texto_) return;
    texto_.reset();
    // Seconds with one decimal and the decimal separator of the station's other texts.
    const std::string segundos = perif::FormatarFixo(std::chrono::duration<double>(agora - desde_).count(), 1, false);
    qWarning("%s: a falha terminou após %s s", etapa_.c_str(), segundos.c_str());
}

}  // namespace station
