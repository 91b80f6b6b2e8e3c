/*
 * Builds the ZJiang variant: the constructor swaps the cut and beep strings, empties the page-mode
 * commands and lists every page-mode tag as unsupported; QR codes get their own ESC Z command, and
 * the logo key codes are held to one fixed pair.
 */
#include "posprinter/PerifEscZJiang.h"

#include <algorithm>

#include "posprinter/PerifEscPosEpson.h"
#include "posprinter/PerifPosPrinter.h"

namespace perif {

using namespace std::string_literals;

TPerifEscZJiang::TPerifEscZJiang(TPerifPosPrinter& AOwner) : TPerifEscPosEpson(AOwner) {
    FModeloStr = "EscZJiang";
    FCmd.CorteTotal = "\x1D\x56\x01"s;
    FCmd.Beep = "\x1B\x42\x01\x03"s;
    // With these empty and the tags in FTagsNaoSuportadas, page-mode tags get no command bytes
    // here.
    FCmd.LigaModoPagina.clear();
    FCmd.DesligaModoPagina.clear();
    FCmd.ImprimePagina.clear();
    for (const char* tag : escpos::kTagsModoPagina) FTagsNaoSuportadas.Add(tag);
}

ByteString TPerifEscZJiang::ComandoQrCode(const ByteString& ACodigo) {
    // The limit is 65535, the most the two-byte length after it can hold, not the base generator's
    // QR limit.
    escpos::VerificarTamanhoQRCode(ACodigo.size(), 0xFFFF);
    const TPerifConfigQRCode& qr = PosPrinter().ConfigQRCode();
    const char nivel = escpos::LetraNivelQRCode(qr.ErrorLevel(), 'L');
    // The module width is capped at 8, so a configured 10 is sent as 8.
    const auto modulo = static_cast<char>(std::min(qr.LarguraModulo(), 8));
    return "\x1B\x5A\x00"s + nivel + modulo +
           escpos::Numero16(static_cast<long long>(ACodigo.size()), "Tamanho do QRCode") + ACodigo;
}

void TPerifEscZJiang::VerificarKeyCodes() {
    const TPerifConfigLogo& logo = PosPrinter().ConfigLogo();
    // Only KeyCode1=1 with KeyCode2=0 passes, which keeps logos in legacy mode at position 1.
    if (logo.KeyCode1 != 1 || logo.KeyCode2 != 0) {
        throw EPosPrinterException(FModeloStr + " apenas aceitas KeyCode1=1, KeyCode2=0");
    }
}

}  // namespace perif
