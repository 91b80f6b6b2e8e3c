#include "station/Registro.h"

#include <QtGlobal>

#include <string>

#include "platform/Log.h"

namespace station {

void RegistrarNoLog(std::string_view linha) {
    const std::string nomeada = perif::NomearControlesUtf8(linha);
    qWarning("%s", nomeada.c_str());
}

}  // namespace station
