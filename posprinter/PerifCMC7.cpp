/*
 * Checks that a CMC-7 line holds exactly 30 digits, then keeps the line and its first three digits
 * as the bank.
 */
#include "posprinter/PerifCMC7.h"

#include "platform/Bytes.h"
#include "platform/CodePage.h"

namespace perif {

void TPerifCMC7::SetCMC7(std::string_view ALinha) {
    const std::string digitos = SomenteNumeros(ALinha);
    if (digitos.size() != 30) throw EPerifCMC7("CMC7 inválido: " + AnsiParaUtf8(ALinha));
    FCMC7 = std::string(ALinha);
    FBanco = digitos.substr(0, 3);
}

}  // namespace perif
