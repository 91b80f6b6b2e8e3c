#include "station/Registro.h"

#include <QtGlobal>

#include "platform/Log.h"

namespace station {

std::string TextoVisivel(std::string_view texto) {
    std::string r;
    r.reserve(texto.size());
    // A line feed is never a byte of a longer UTF-8 character: the pieces between them are whole text.
    for (size_t inicio = 0;;) {
        const size_t fim = texto.find('\n', inicio);
        r += perif::NomearControlesUtf8(texto.substr(inicio, fim == std::string_view::npos ? fim : fim - inicio));
        if (fim == std::string_view::npos) break;
        r += '\n';
        inicio = fim + 1;
    }
    return r;
}

void RegistrarNoLog(std::string_view linha) {
    const std::string visivel = TextoVisivel(linha);
    qWarning("%s", visivel.c_str());
}

}  // namespace station
