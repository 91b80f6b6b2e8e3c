#include "station/RegistroFalha.h"

#include <QtGlobal>

#include <cstdio>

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
    // Seconds with one decimal and the decimal comma of the station's other texts.
    char segundos[32];
    std::snprintf(segundos, sizeof segundos, "%.1f", std::chrono::duration<double>(agora - desde_).count());
    for (char* c = segundos; *c; ++c)
        if (*c == '.') *c = ',';
    qWarning("%s: a falha terminou após %s s", etapa_.c_str(), segundos);
}

}  // namespace station
