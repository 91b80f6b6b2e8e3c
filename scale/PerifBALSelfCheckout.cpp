/*
 * Sends one-byte commands to the scale and logs each one with the time and its label. Also
 * rewrites the status words in replies into letter runs that LetraDeStatus recognises.
 */
#include "scale/PerifBALSelfCheckout.h"

#include "platform/Clock.h"
#include "platform/PerifDevice.h"

namespace perif {

void TPerifBALSelfCheckout::EnviarComando(char comando, std::string_view rotulo) {
    fpDevice->EnviaString(std::string_view(&comando, 1));
    ByteString linha = " - " + FormatarAgora("hh:nn:ss:zzz");
    linha += rotulo;
    GravarLog(linha);
}

void TPerifBALSelfCheckout::AtivarTara() { EnviarComando('T', " Ativar Tara"); }
void TPerifBALSelfCheckout::DesativarTara() { EnviarComando('T', " Desativar Tara"); }
void TPerifBALSelfCheckout::ZerarDispositivo() { EnviarComando('Z', " Zerar Dispositivo"); }
void TPerifBALSelfCheckout::LigarDisplay() { EnviarComando('L', " LigarDisplay"); }
void TPerifBALSelfCheckout::DesligarDisplay() { EnviarComando('L', " DesligarDisplay"); }

ByteString TPerifBALSelfCheckout::NormalizarResposta(std::string_view texto) {
    ByteString t = Trim(texto);
    if (t.empty()) return t;
    t = StringReplaceAll(t, "+III,III", "IIIII");
    t = StringReplaceAll(t, "-III,III", "NNNNN");
    t = StringReplaceAll(t, "+SSS,SSS", "SSSSS");
    // This runs last because the status words themselves contain '+'. Stripping it first would
    // stop them from matching.
    return StringReplaceAll(t, "+", "");
}

}  // namespace perif
