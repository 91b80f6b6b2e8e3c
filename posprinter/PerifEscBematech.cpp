/*
 * Builds the Bematech byte commands that the printer component sends, reading the owner's barcode,
 * QR, drawer and logo settings through PosPrinter() on each call. The constructor installs the
 * whole command table and the tags the model refuses. Status and identity reads go through the
 * owner's TxRx. LerStatus passes a fixed rule table to LerStatusComRegras, which turns reply bits
 * into status conditions. Storing and erasing a logo both check the key codes first and then write
 * in column mode at KeyCode1's position.
 */
#include "posprinter/PerifEscBematech.h"

#include <algorithm>

#include "posprinter/PerifEscPosEpson.h"
#include "posprinter/PerifPosPrinter.h"

namespace perif {

using namespace std::string_literals;

namespace {

// The Bematech command table, in the fields' declared order.
const TPerifPosComandos kComandosBematech{
    .Beep = "\x1B\x28\x41\x04\x00\x01\x02\x01\x00"s,
    .AlinhadoCentro = "\x1B\x61\x01"s,
    .AlinhadoDireita = "\x1B\x61\x02"s,
    .AlinhadoEsquerda = "\x1B\x61\x00"s,
    .CorteParcial = "\x1B\x6D"s,
    .DesligaAlturaDupla = "\x1B\x64\x00"s,
    .DesligaInvertido = ""s,
    .DesligaModoPagina = ""s,
    .EspacoEntreLinhasPadrao = "\x1B\x32"s,
    .ImprimePagina = ""s,
    .LigaAlturaDupla = "\x1B\x64\x01"s,
    .LigaInvertido = ""s,
    .FonteNormal = "\x1B\x21\x00\x1B\x48\x1B\x35"s,  // also ends condensed and italic
    .LigaCondensado = "\x1B\x0F"s,
    .CorteTotal = "\x1B\x77"s,
    .EspacoEntreLinhas = "\x1B\x33"s,
    .LigaExpandido = "\x1B\x57\x01"s,
    .DesligaCondensado = "\x1B\x48"s,
    .DesligaExpandido = "\x1B\x57\x00"s,
    .DesligaItalico = "\x1B\x35"s,
    .DesligaNegrito = "\x1B\x46"s,
    .DesligaSublinhado = "\x1B\x2D\x00"s,
    .FonteA = "\x1B\x48"s,
    .FonteB = "\x1B\x0F"s,
    .LigaItalico = "\x1B\x34"s,
    .LigaModoPagina = ""s,
    .LigaNegrito = "\x1B\x45"s,
    .LigaSublinhado = "\x1B\x2D\x01"s,
    .PuloDeLinha = "\x0A"s,
    .PuloDePagina = "\x0C"s,
    .Zera = "\x1B\x40"s,
};

// The status query shared by LerStatus and by LerInfo's cutter check; both ask for five reply
// bytes.
const ByteString kConsultaStatus = "\x1D\xF8\x31"s;

// Keeps only the low eight bits of `valor`: 300 & 0xFF gives 44. Any range check must happen
// before this call.
ByteString Byte(int valor) { return ByteString(1, static_cast<char>(static_cast<uint8_t>(valor & 0xFF))); }

}  // namespace

TPerifEscBematech::TPerifEscBematech(TPerifPosPrinter& AOwner) : TPerifPosPrinterClass(AOwner) {
    FModeloStr = "EscBematech";
    // FCmd is assigned whole, so every command comes from kComandosBematech rather than from what
    // FCmd held before.
    FCmd = kComandosBematech;
    FTagsNaoSuportadas.Add("<msi>");
    FTagsNaoSuportadas.Add("<code128c>");
    FTagsNaoSuportadas.Add("<mp>");
}

// ---- barcodes and QR codes ----

ByteString TPerifEscBematech::ComandoCodBarras(const std::string& ATag, const ByteString& ACodigo) {
    const TPerifECFConfigBarras& cfg = PosPrinter().ConfigBarras();
    // No code 128 subset is passed: this model takes the ESC/POS barcode form without one.
    return ComandoCodBarrasEscPosSemSubtipo(ATag, ACodigo, cfg.MostrarCodigo, cfg.Altura, cfg.LarguraLinha);
}

ByteString TPerifEscBematech::ComandoQrCode(const ByteString& ACodigo) {
    // Refuses data above 65535 bytes before anything is built, because Numero16 sends the length
    // in two bytes.
    escpos::VerificarTamanhoQRCode(ACodigo.size(), 0xFFFF);
    const TPerifConfigQRCode& qr = PosPrinter().ConfigQRCode();
    // The module width is sent doubled, so LarguraModulo 3 sends 6. Both the level and the width
    // pass through Byte, so only their low eight bits reach the printer.
    return "\x1D\x6B\x51"s + Byte(qr.ErrorLevel()) + Byte(qr.LarguraModulo() * 2) + "\x00\x01"s +
           escpos::Numero16(static_cast<long long>(ACodigo.size()), "Tamanho do QRCode") + ACodigo;
}

// ---- code page, drawer, initialisation ----

ByteString TPerifEscBematech::ComandoPaginaCodigo(TPerifPosPaginaCodigo APagCodigo) {
    switch (APagCodigo) {
    case pc437: return "\x1B\x74\x03"s;
    case pc850: return "\x1B\x74\x02"s;
    case pc860: return "\x1B\x74\x04"s;
    case pcUTF8: return "\x1B\x74\x08"s;
    // These three pages yield no command, so the printer's current page is left as it is.
    case pcNone:
    case pc852:
    case pc1252: return {};
    }
    // Reached only for a value outside the enumeration's listed cases.
    return {};
}

ByteString TPerifEscBematech::ComandoGaveta(int NumGaveta) {
    const TPerifConfigGaveta& g = PosPrinter().ConfigGaveta();
    // One time byte serves both phases of the pulse, so the longer of the two is sent: ON 50 and
    // OFF 200 send 200.
    const uint8_t tempo = std::max(g.TempoON, g.TempoOFF);
    // Drawer numbers above 1 take the second command; 1, 0 and negative numbers take the first.
    return (NumGaveta > 1 ? "\x1B\x80"s : "\x1B\x76"s) + Byte(tempo);
}

ByteString TPerifEscBematech::ComandoInicializa() {
    // The model's own prefix is sent ahead of the base initialisation.
    return "\x1D\xF9\x20\x00"s + TPerifPosPrinterClass::ComandoInicializa();
}

// ---- status and identity ----

void TPerifEscBematech::LerStatusComRegras(const ByteString& AConsulta, uint8_t ABytes, size_t AMinimo,
                                           std::span<const RegraStatus> ARegras, TPerifPosPrinterStatus& AStatus) {
    try {
        // Asks for ABytes bytes, but fewer may arrive, so the length is checked next.
        const ByteString r = PosPrinter().TxRx(AConsulta, ABytes, 0, false);
        // This throw is caught just below, so a short reply becomes stErroLeitura.
        if (r.size() < AMinimo) throw EPosPrinterException("Leitura Status, retorno inválido");
        for (const RegraStatus& regra : ARegras) {
            // A rule naming a byte the reply lacks is skipped, so a reply between AMinimo and
            // ABytes bytes still applies the other rules.
            if (regra.Byte >= r.size()) continue;
            // The condition is added when the bit equals Ligado, so a rule with Ligado false fires
            // on a clear bit.
            if (escpos::Bit(static_cast<uint8_t>(r[regra.Byte]), regra.Bit) == regra.Ligado) {
                AStatus.Incluir(regra.Status);
            }
        }
    } catch (const EPerifDevice&) {
        // A printer that cannot be opened, does not answer in time or fails the line: an unreadable
        // status. Anything else (a log handler's exception, a fault of the program) passes on.
        AStatus.Incluir(stErroLeitura);
    } catch (const EPosPrinterException&) {
        // The component refused the port, or the reply was too short to read.
        AStatus.Incluir(stErroLeitura);
    }
}

void TPerifEscBematech::LerStatus(TPerifPosPrinterStatus& AStatus) {
    // Each rule gives a reply byte and a bit within it. Two bits map to stImprimindo and two to
    // stSemPapel. stGavetaAberta and stTampaAberta are added on a clear bit.
    static constexpr RegraStatus kRegras[] = {
        {0, 2, true, stImprimindo},  {0, 3, true, stOffLine},       {0, 4, true, stImprimindo},
        {1, 1, true, stPoucoPapel},  {1, 2, true, stSemPapel},      {1, 4, false, stGavetaAberta},
        {1, 5, true, stSemPapel},    {1, 6, true, stErro},          {1, 7, false, stTampaAberta},
    };
    // Five bytes are asked for and two required, since every rule lies in bytes 0 and 1.
    LerStatusComRegras(kConsultaStatus, 5, 2, kRegras, AStatus);
}

std::string TPerifEscBematech::LerInfo() {
    // Info is cleared first, so each call lists only this read.
    FInfo.Clear();
    TPerifPosPrinter& pp = PosPrinter();
    // The model reply is read as exactly ten bytes, and the firmware reply below as three.
    AdicionarInfo("Modelo", std::string_view(pp.TxRx("\x1D\xF9\x27\x00"s, 10, 0, false)));
    // The serial number has no fixed length: whatever arrives within the time-out.
    AdicionarInfo("Serial", std::string_view(pp.TxRx("\x1D\xF9\x27\x01"s, 0, 0, false)));
    AdicionarInfo("Firmware", std::string_view(pp.TxRx("\x1D\xF9\x27\x03"s, 3, 0, false)));
    // A status reply shorter than three bytes leaves Guilhotina out instead of raising.
    const ByteString status = pp.TxRx(kConsultaStatus, 5, 0, false);
    // Bit 2 of the third status byte is set when the printer has no cutter.
    if (status.size() >= 3) AdicionarInfo("Guilhotina", !escpos::Bit(static_cast<uint8_t>(status[2]), 2));
    return FInfo.Text();
}

// ---- images and logos ----

ByteString TPerifEscBematech::ComandoImprimirImagemRasterStr(const ByteString& RasterStr, int AWidth, int AHeight) {
    return ComandoImprimirImagemColumnStr(PosPrinter(), RasterStr, AWidth, AHeight, true);
}

ByteString TPerifEscBematech::ComandoLogo() {
    const TPerifConfigLogo& logo = PosPrinter().ConfigLogo();
    // With KeyCode2 at 0, the number comes from KeyCode1 alone, through KeyCodeParaPosicao.
    int numero = KeyCodeParaPosicao(logo.KeyCode1);
    if (logo.KeyCode2 != 0) {
        // The two key codes spell the logo's number ("1" and "2" give 12); 1 when they spell none.
        const ByteString texto{static_cast<char>(logo.KeyCode1), static_cast<char>(logo.KeyCode2)};
        // Two characters give at most 99. A negative arises only from text such as "-5", with
        // KeyCode1 '-' and KeyCode2 '5'.
        numero = StrToIntDef(texto, 1);
        if (numero < 0) {
            throw EPosPrinterException("Número do logo " + std::to_string(numero) + " fora do limite de 0 a 255");
        }
    }
    // Bit 0 marks a widened X and bit 1 a widened Y: FatorX 2 with FatorY 1 gives 1, and both
    // above 1 give 3.
    const int m = (logo.FatorX > 1 ? 1 : 0) + (logo.FatorY > 1 ? 2 : 0);
    return "\x1C\x70"s + Byte(numero) + Byte(m);
}

ByteString TPerifEscBematech::ComandoGravarLogoRasterStr(const ByteString& RasterStr, int AWidth, int AHeight) {
    // The check admits only KeyCode1 equal to 1, so the logo is always stored at that position.
    VerificarKeyCodes();
    return ComandoGravarLogoColumnStr(RasterStr, AWidth, AHeight, PosPrinter().ConfigLogo().KeyCode1);
}

ByteString TPerifEscBematech::ComandoApagarLogo() {
    // The same key-code check applies as for storing, because the blank image goes to the same
    // position.
    VerificarKeyCodes();
    // A blank image replaces whatever the position held.
    return ComandoGravarLogoColumnStr("\x00"s, 1, 1, PosPrinter().ConfigLogo().KeyCode1);
}

void TPerifEscBematech::VerificarKeyCodes() {
    const TPerifConfigLogo& logo = PosPrinter().ConfigLogo();
    if (logo.KeyCode1 != 1 || logo.KeyCode2 != 0) {
        throw EPosPrinterException("Bematech apenas aceitas KeyCode1=1, KeyCode2=0");
    }
}

}  // namespace perif
