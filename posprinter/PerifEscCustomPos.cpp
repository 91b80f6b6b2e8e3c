/*
 * Adapts the Epson ESC/POS generator to Custom printers. The constructor edits the inherited
 * command table and tag list. ComandoFonte sends the font attributes as one combined ESC ! byte.
 * LerInfo identifies the model through a chain of queries in which the first reply picks the
 * second query. Storing and erasing logos always raise, and images always print in column mode.
 */
#include "posprinter/PerifEscCustomPos.h"

#include <algorithm>

#include "platform/Log.h"
#include "posprinter/PerifPosPrinter.h"

namespace perif {

using namespace std::string_literals;
using escpos::Bit;

namespace {

// A reply to a model query, paired with the name it stands for.
struct ModeloCustom {
    std::string_view Resposta;
    std::string_view Nome;
};

// Replies that name a model: to GS I FF (two bytes) and to GS I 5 (one byte).
constexpr ModeloCustom kModelosGsIFF[] = {{"\x02\x0A", "K3"}, {"\x02\x29", "Q3X"}, {"\x02\x4F", "Q3X ETH"}};
constexpr ModeloCustom kModelosGsI5[] = {{"\xBC", "KUBE II"}, {"\xA6", "KUBE II ETH"}};

// Linear search. A reply not in the table, including an empty or short one, gives an empty name,
// which LerInfo then replaces.
template <size_t N>
std::string_view NomeModeloCustom(const ModeloCustom (&tabela)[N], std::string_view resposta) {
    for (const ModeloCustom& m : tabela) {
        if (m.Resposta == resposta) return m.Nome;
    }
    return {};
}

}  // namespace

TPerifEscCustomPos::TPerifEscCustomPos(TPerifPosPrinter& AOwner) : TPerifEscPosEpson(AOwner) {
    FModeloStr = "EscCustomPos";
    FCmd.CorteTotal = "\x1B\x69"s;
    FCmd.CorteParcial = "\x1B\x6D"s;
    // These inherited commands are emptied rather than left as the base class set them.
    for (ByteString* campo : {&FCmd.Beep, &FCmd.ImprimePagina, &FCmd.LigaModoPagina, &FCmd.DesligaModoPagina,
                              &FCmd.LigaItalico, &FCmd.DesligaItalico, &FCmd.LigaCondensado, &FCmd.DesligaCondensado}) {
        campo->clear();
    }
    // </beep> and every page-mode tag are refused, in line with the emptied commands.
    FTagsNaoSuportadas.Add("</beep>");
    for (const char* tag : escpos::kTagsModoPagina) FTagsNaoSuportadas.Add(tag);
    // Italic is printed through ESC !.
    for (const char* tag : {"<i>", "</i>"}) {
        // If the inherited list holds the italic tags they are removed, so italic reaches
        // ComandoFonte; tags that are absent are skipped.
        const int i = FTagsNaoSuportadas.IndexOf(tag);
        if (i >= 0) FTagsNaoSuportadas.Delete(i);
    }
}

ByteString TPerifEscCustomPos::ComandoFonte(TPerifPosTipoFonte TipoFonte, bool Ligar) {
    switch (TipoFonte) {
    case ftCondensado:
    case ftExpandido:
    case ftNegrito:
    case ftSublinhado:
    case ftItalico:
    case ftAlturaDupla: {
        // FonteApos gives the font state after this change, so the combined byte carries every
        // attribute still on, not only the one changed.
        const TPerifPosFonte s = FonteApos(TipoFonte, Ligar);
        ByteString r = "\x1B\x21"s + static_cast<char>(ByteEscExclamacao(s, 6));
        // Inverted print lies outside the combined byte, so it is appended whenever the state
        // still holds it.
        if (s.Contem(ftInvertido)) r += FCmd.LigaInvertido;
        return r;
    }
    // Any other type, inverted included, takes the Epson handling.
    default: return TPerifEscPosEpson::ComandoFonte(TipoFonte, Ligar);
    }
}

ByteString TPerifEscCustomPos::ComandoQrCode(const ByteString& ACodigo) {
    // The limit is 65532 because the length sent counts three bytes more than the data: 100 bytes
    // send 103.
    escpos::VerificarTamanhoQRCode(ACodigo.size(), 0xFFFF - 3);
    const TPerifConfigQRCode& qr = PosPrinter().ConfigQRCode();
    // Model, module size (at least 2), error correction as a number, store the data, print.
    ByteString r = "\x1D\x28\x6B\x03\x00\x31\x41"s + static_cast<char>(qr.Tipo() == 2 ? 0 : 1);
    r += "\x1D\x28\x6B\x03\x00\x31\x42"s + static_cast<char>(std::max(qr.LarguraModulo(), 2));
    // ErrorLevel goes out as its raw number, not as a digit character.
    r += "\x1D\x28\x6B\x03\x00\x31\x45"s + static_cast<char>(qr.ErrorLevel());
    r += "\x1D\x28\x6B"s + escpos::Numero16(static_cast<long long>(ACodigo.size()) + 3, "Tamanho do QRCode");
    r += "\x31\x50\x31"s + ACodigo;
    return r + "\x1D\x28\x6B\x03\x00\x31\x51\x31"s;
}

// No bytes at all, since this model has no page mode.
ByteString TPerifEscCustomPos::ComandoConfiguraModoPagina() { return {}; }

std::string TPerifEscCustomPos::LerInfo() {
    FInfo.Clear();
    TPerifPosPrinter& pp = PosPrinter();
    AdicionarInfo("Fabricante", std::string_view("CUSTOM"));
    AdicionarInfo("Firmware", std::string_view(pp.TxRx("\x1D\x49\x03"s, 4, 0, false)));
    ByteString resposta = pp.TxRx("\x1D\x49\x01"s, 1, 0, false);
    // An empty reply counts as type 0, which matches neither branch below.
    const auto tipo = resposta.empty() ? 0 : static_cast<uint8_t>(resposta.front());
    std::string modelo;
    // Types 0x8E and 0xFF are named through a two-byte query, 0x5F and 0x65 through a one-byte
    // one; any other type keeps the first reply.
    if (tipo == 0x8E || tipo == 0xFF) {
        resposta = pp.TxRx("\x1D\x49\xFF"s, 2, 0, false);
        modelo = NomeModeloCustom(kModelosGsIFF, resposta);
    } else if (tipo == 0x5F || tipo == 0x65) {
        resposta = pp.TxRx("\x1D\x49\x05"s, 1, 0, false);
        modelo = NomeModeloCustom(kModelosGsI5, resposta);
    }
    // A model without a name is shown as the last reply, readably.
    if (modelo.empty()) modelo = NomearControles(resposta);
    AdicionarInfo("Modelo", std::string_view(modelo));
    // A negative result leaves Guilhotina out of the info.
    const int recursos = ConsultarByte("\x1D\x49\x02"s);
    if (recursos >= 0) AdicionarInfo("Guilhotina", Bit(recursos, 1));
    return FInfo.Text();
}

ByteString TPerifEscCustomPos::ComandoImprimirImagemRasterStr(const ByteString& RasterStr, int AWidth, int AHeight) {
    return ComandoImprimirImagemColumnStr(PosPrinter(), RasterStr, AWidth, AHeight, true);
}

ByteString TPerifEscCustomPos::ComandoGravarLogoRasterStr(const ByteString&, int, int) {
    throw EPosPrinterException("Comando GravarLogoRasterStr ainda não suportado na CustomPos");
}

ByteString TPerifEscCustomPos::ComandoApagarLogo() {
    throw EPosPrinterException("Comando ApagarLogo ainda não suportado na CustomPos");
}

// The same rule as Bematech's key-code check, with this model's own message.
void TPerifEscCustomPos::VerificarKeyCodes() {
    const TPerifConfigLogo& logo = PosPrinter().ConfigLogo();
    if (logo.KeyCode1 != 1 || logo.KeyCode2 != 0) {
        throw EPosPrinterException("Custom apenas aceitas KeyCode1=1, KeyCode2=0");
    }
}

}  // namespace perif
