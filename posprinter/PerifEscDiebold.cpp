/*
 * Adjusts the Epson ESC/POS generator for Diebold printers. The constructor patches three commands
 * and the tag list. Barcodes are sent without the code 128 subset, and QR codes follow the owner's
 * alignment at the moment they are built. LerInfo reports only the maker and sends no query.
 */
#include "posprinter/PerifEscDiebold.h"

#include <algorithm>

#include "posprinter/PerifPosPrinter.h"

namespace perif {

using namespace std::string_literals;

TPerifEscDiebold::TPerifEscDiebold(TPerifPosPrinter& AOwner) : TPerifEscPosEpson(AOwner) {
    FModeloStr = "EscDiebold";
    FCmd.DesligaExpandido = "\x1B\x21\x00"s;
    FCmd.LigaItalico = "\x1B\x34"s;
    FCmd.DesligaItalico = "\x1B\x35"s;
    FTagsNaoSuportadas.Add("<code128c>");
    // The italic tags leave the refused list, since this model gets italic commands of its own.
    for (const char* tag : {"<i>", "</i>"}) {
        const int i = FTagsNaoSuportadas.IndexOf(tag);
        if (i >= 0) FTagsNaoSuportadas.Delete(i);
    }
}

ByteString TPerifEscDiebold::ComandoCodBarras(const std::string& ATag, const ByteString& ACodigo) {
    const TPerifECFConfigBarras& cfg = PosPrinter().ConfigBarras();
    return ComandoCodBarrasEscPosSemSubtipo(ATag, ACodigo, cfg.MostrarCodigo, cfg.Altura, cfg.LarguraLinha);
}

ByteString TPerifEscDiebold::ComandoQrCode(const ByteString& ACodigo) {
    escpos::VerificarTamanhoQRCode(ACodigo.size(), 0xFFFF - 3);
    const TPerifConfigQRCode& qr = PosPrinter().ConfigQRCode();
    // ESC ( k functions: alignment (centred unless left), module size, error correction, store, print.
    ByteString r = "\x1B\x28\x6B\x03\x00\x31\x42"s + (PosPrinter().Alinhamento() == alEsquerda ? '0' : '1');
    r += "\x1B\x28\x6B\x03\x00\x31\x43"s + static_cast<char>(qr.LarguraModulo());
    // The level goes out as a digit character: ErrorLevel 2 sends '2'.
    r += "\x1B\x28\x6B\x03\x00\x31\x45"s + static_cast<char>('0' + qr.ErrorLevel());
    // The length counts three bytes past the data, hence the 65532 limit checked above.
    r += "\x1B\x28\x6B"s + escpos::Numero16(static_cast<long long>(ACodigo.size()) + 3, "Tamanho do QRCode");
    r += "\x31\x50\x30"s + ACodigo;
    return r + "\x1B\x28\x6B\x03\x00\x31\x51\x30"s;
}

std::string TPerifEscDiebold::LerInfo() {
    FInfo.Clear();
    AdicionarInfo("Fabricante", std::string_view("Diebold"));
    return FInfo.Text();
}

ByteString TPerifEscDiebold::ComandoLogo() {
    // The two key codes spell the logo's number in decimal ("0" and "5" give 5); at most 9.
    const TPerifConfigLogo& logo = PosPrinter().ConfigLogo();
    const ByteString texto{static_cast<char>(logo.KeyCode1), static_cast<char>(logo.KeyCode2)};
    // Text that is not a number gives 0, and anything above 9 becomes 9, so "12" sends 9. A
    // negative such as "-3" is not raised and goes out as its low byte, 253.
    const int numero = std::min(StrToIntDef(texto, 0), 9);
    return "\x1D\x30\x39"s + static_cast<char>(static_cast<uint8_t>(numero & 0xFF));
}

}  // namespace perif
