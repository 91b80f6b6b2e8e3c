/*
 * Generates ESC/POS command bytes for the Epson model and supplies helpers that other models
 * reuse. The constructor loads a fixed command table, and each Comando method reads the owner's
 * configuration through PosPrinter() and returns bytes without sending them. LerStatus, LerInfo
 * and LeituraCheque instead exchange data with the device through TxRx and Device(). Barcodes pass
 * through a symbology table. Images and logos use GS ( L / GS 8 L addressed by two key codes, or
 * older column formats when KeyCode2 is 0. Range checks throw EPosPrinterException before any
 * bytes are returned.
 */
#include "posprinter/PerifEscPosEpson.h"

#include <algorithm>
#include <array>
#include <exception>

#include "platform/Clock.h"
#include "posprinter/PerifImagem.h"
#include "posprinter/PerifPosPrinter.h"

namespace perif {

using namespace std::string_literals;
using namespace std::string_view_literals;

namespace {

// The ESC/POS command table, in the fields' declared order.
const TPerifPosComandos kComandosEscPos{
    .Beep = "\x1B\x28\x41\x05\x00\x61\x64\x01\x32\x32"s,
    .AlinhadoCentro = "\x1B\x61\x01"s,
    .AlinhadoDireita = "\x1B\x61\x02"s,
    .AlinhadoEsquerda = "\x1B\x61\x00"s,
    .CorteParcial = "\x1D\x56\x01"s,
    .DesligaAlturaDupla = "\x1D\x21\x00"s,
    .DesligaInvertido = "\x1D\x42\x00"s,
    .DesligaModoPagina = "\x1B\x53"s,
    .EspacoEntreLinhasPadrao = "\x1B\x32"s,
    .ImprimePagina = "\x1B\x0C"s,
    .LigaAlturaDupla = "\x1D\x21\x01"s,
    .LigaInvertido = "\x1D\x42\x01"s,
    .FonteNormal = "\x1B\x21\x00"s,
    .LigaCondensado = "\x0F"s,
    .CorteTotal = "\x1D\x56\x00"s,
    .EspacoEntreLinhas = "\x1B\x33"s,
    .LigaExpandido = "\x1D\x21\x10"s,
    .DesligaCondensado = "\x12"s,
    .DesligaExpandido = "\x1D\x21\x00"s,
    .DesligaItalico = ""s,
    .DesligaNegrito = "\x1B\x45\x00"s,
    .DesligaSublinhado = "\x1B\x2D\x00"s,
    .FonteA = "\x1B\x4D\x00"s,
    .FonteB = "\x1B\x4D\x01"s,
    .LigaItalico = ""s,
    .LigaModoPagina = "\x1B\x4C"s,
    .LigaNegrito = "\x1B\x45\x01"s,
    .LigaSublinhado = "\x1B\x2D\x01"s,
    .PuloDeLinha = "\x0A"s,
    .PuloDePagina = "\x0C"s,
    .Zera = "\x1B\x40"s,
};

// Keeps only the low 8 bits, so 300 becomes 44 and -1 becomes 255; callers that need a range error
// must check first.
ByteString Byte(int valor) { return ByteString(1, static_cast<char>(static_cast<uint8_t>(valor & 0xFF))); }

// Inclusive range 0..maximo. With maximo 65535, both -5 and 65536 throw, and the message names the
// value and the range.
void VerificarLimite(long long valor, long long maximo, std::string_view descricao) {
    if (valor < 0 || valor > maximo) {
        throw EPosPrinterException(std::string(descricao) + " " + std::to_string(valor) + " fora do limite de 0 a " +
                                   std::to_string(maximo));
    }
}

// ---- barcodes ----

struct Simbologia {
    // Markup tag matched exactly, brackets included.
    std::string_view Tag;
    // Byte sent after the barcode command to select the symbology.
    uint8_t M;
    std::string_view Prefixo;  // code 128 subset selection
};

// The four code 128 tags share one M and differ only in prefix, so plain <code128> means subset B.
// A tag missing here, such as <std> or <code11>, finds no entry.
constexpr Simbologia kSimbologias[] = {
    {"<upca>", 0x41, ""},      {"<upce>", 0x42, ""},       {"<ean13>", 0x43, ""},      {"<ean8>", 0x44, ""},
    {"<code39>", 0x45, ""},    {"<inter>", 0x46, ""},      {"<codabar>", 0x47, ""},    {"<code93>", 0x48, ""},
    {"<code128>", 0x49, "{B"}, {"<code128b>", 0x49, "{B"}, {"<code128a>", 0x49, "{A"}, {"<code128c>", 0x49, "{C"},
    {"<msi>", 0x52, ""},
};

// Linear search that returns the first match, or nullptr for an unknown tag.
const Simbologia* AcharSimbologia(std::string_view tag) {
    for (const Simbologia& s : kSimbologias) {
        if (s.Tag == tag) return &s;
    }
    return nullptr;
}

// Only the digits, a "0" in front of an odd count, then each pair as one byte of its value.
ByteString EmpacotarCode128C(const ByteString& codigo) {
    // Example: "12-345" keeps "12345", which is padded to "012345" and packed into the bytes 1, 23
    // and 45.
    ByteString digitos = SomenteNumeros(codigo);
    if (digitos.size() % 2 != 0) digitos.insert(digitos.begin(), '0');
    ByteString r;
    for (size_t i = 0; i < digitos.size(); i += 2) r += Byte((digitos[i] - '0') * 10 + (digitos[i + 1] - '0'));
    return r;
}

ByteString DadosCodBarras(const Simbologia& s, const ByteString& codigo) {
    ByteString dados = s.Tag == "<code128c>" ? EmpacotarCode128C(codigo) : codigo;
    // A prefix is added only when the data does not already open with '{', so a caller's own
    // subset selection is kept. Packed code 128 C bytes are at most 99 and never equal '{' (123),
    // so that subset always gets "{C".
    if (!s.Prefixo.empty() && (dados.empty() || dados.front() != '{')) dados.insert(0, s.Prefixo);
    return dados;
}

ByteString MontarCodBarras(std::string_view tag, uint8_t m, const ByteString& dados, bool mostrar, int altura,
                           int largura) {
    // The length travels in one byte, hence the limit of 255.
    TPerifPosPrinterClass::VerificarTamanhoCodBarras(tag, dados.size(), 255);
    // A width of 0 means 2 and any other value is clamped to 1..4, so 7 becomes 4. A height of 0
    // means 50 and any other value is clamped to 1..255.
    const int w = largura == 0 ? 2 : std::clamp(largura, 1, 4);
    const int h = altura == 0 ? 50 : std::clamp(altura, 1, 255);
    // Shows the human-readable text with 2 when mostrar is set and hides it with 0, then sends the
    // length byte followed by the data.
    return "\x1D\x77"s + Byte(w) + "\x1D\x68"s + Byte(h) + "\x1D\x48"s + Byte(mostrar ? 2 : 0) + "\x1D\x6B"s + Byte(m) +
           Byte(static_cast<int>(dados.size())) + dados;
}

// ---- images ----

bool PontoLigado(const ByteString& raster, size_t bytesPorLinha, size_t linha, size_t coluna) {
    // Rows are packed most significant bit first, bytesPorLinha bytes each. An index past the
    // raster's end reads as off, so a short raster prints blank dots.
    const size_t i = linha * bytesPorLinha + coluna / 8;
    return i < raster.size() && (static_cast<uint8_t>(raster[i]) & (0x80u >> (coluna % 8))) != 0;
}

// GS ( L for a parameter block that fits 16 bits, GS 8 L otherwise.
ByteString EnquadrarGraficos(const ByteString& bloco) {
    const size_t n = bloco.size();
    // The 16-bit length is little endian. A block of 70000 bytes (0x11170) takes the 32-bit path
    // and is sent as the length bytes 70, 11, 01, 00 in hex.
    if (n <= 0xFFFF) return "\x1D\x28\x4C"s + Byte(static_cast<int>(n)) + Byte(static_cast<int>(n >> 8)) + bloco;
    VerificarLimite(static_cast<long long>(n), 0xFFFFFFFFll, "Tamanho da imagem em bytes");
    ByteString r = "\x1D\x38\x4C"s;
    for (int i = 0; i < 4; ++i) r += Byte(static_cast<int>(n >> (8 * i)));
    return r + bloco;
}

// ---- status ----

// A reply bit that adds a condition: when every bit of `Mascara` is set (`Ligados`), or when all of
// them are clear.
struct RegraStatus {
    // Bits of the reply byte that this rule tests together.
    uint8_t Mascara;
    // True means every bit of the mask must be set; false means every bit must be clear.
    bool Ligados;
    TPerifPosTipoStatus Status;
};

struct ConsultaStatus {
    std::string_view Comando;
    bool SoComCheque;  // asked only of printers with a cheque station
    // Fixed four slots; NumRegras says how many are used, and LerStatus reads no further.
    std::array<RegraStatus, 4> Regras;
    size_t NumRegras;
};

// Five queries with one reply byte each. The last two are skipped unless the printer reports a
// cheque station. In the third query, 0x0C needs both of its bits set.
constexpr ConsultaStatus kConsultasStatus[] = {
    {"\x10\x04\x01"sv,
     false,
     {{{0x04, false, stGavetaAberta}, {0x08, true, stOffLine}, {0x20, true, stErro}, {0x40, true, stImprimindo}}},
     4},
    {"\x10\x04\x02"sv,
     false,
     {{{0x04, true, stTampaAberta}, {0x08, true, stImprimindo}, {0x20, true, stSemPapel}, {0x40, true, stErro}}},
     4},
    {"\x10\x04\x04"sv, false, {{{0x0C, true, stPoucoPapel}, {0x60, true, stSemPapel}}}, 2},
    {"\x10\x04\x05"sv,
     true,
     {{{0x04, false, stSlip}, {0x08, true, stAguardandoSlip}, {0x20, false, stTOF}, {0x40, false, stBOF}}},
     4},
    {"\x10\x04\x08\x01"sv,
     true,
     {{{0x04, false, stMICR}, {0x08, true, stAguardandoSlip}, {0x20, false, stTOF}, {0x40, false, stBOF}}},
     4},
};

// ---- cheques ----

constexpr char kFimLeituraCheque = '\0';

// The CMC-7 reply: a header ("_" + status byte, "7*" + status byte, or a line starting with "="),
// then the line up to its NUL. The status byte may itself be 00, so the header is read by count and
// only the line by its end. Every read shares the one time allowed for the reply.
ByteString LerRespostaCheque(TPerifPosPrinter& pp, Millis espera) {
    // One deadline covers the first byte, the header bytes and the line.
    const auto fim = SteadyClock::now() + espera;
    const auto restante = [&fim] {
        const auto ms = std::chrono::duration_cast<Millis>(fim - SteadyClock::now()).count();
        // Never below 1 ms, so a read that starts after the deadline still gets a positive
        // timeout.
        return static_cast<int>(std::max<long long>(ms, 1));
    };
    const auto umByte = [&] { return pp.Device().LeString(restante(), 1); };
    const auto resto = [&] { return pp.Device().LeString(restante(), 0, std::string_view(&kFimLeituraCheque, 1)); };

    // The first byte is requested with the whole wait. An empty reply or a NUL means no line was
    // read.
    ByteString r = pp.TxRx("\x1C\x62"s, 1, static_cast<int>(espera.count()), false);
    if (r.empty() || r.front() == kFimLeituraCheque) return {};
    if (r == "_") {
        r += umByte();
    } else if (r == "7") {
        r += umByte();
        // If the byte after "7" is NUL, only "7" is returned, and InterpretarLeituraCheque yields
        // empty because "7*" is absent.
        if (r.ends_with(kFimLeituraCheque)) return r.substr(0, 1);  // "7" alone: the reply has ended
        if (r.ends_with('*')) r += umByte();
    }
    // The remaining bytes are read up to the NUL terminator.
    return r + resto();
}

// The CMC-7 line after its header: "_" + status byte, "7*" + status byte, or "=" starting the line.
ByteString InterpretarLeituraCheque(const ByteString& r) {
    size_t cabecalho = 0;
    if (r.starts_with('_')) {
        cabecalho = 2;
    } else if (r.starts_with("7*")) {
        cabecalho = 3;
    } else if (r.starts_with('=')) {
        cabecalho = 1;
    }
    // Any other first character, or a reply shorter than its header, yields an empty line.
    if (cabecalho == 0 || r.size() < cabecalho) return {};
    ByteString texto;
    if (cabecalho == 1) {
        texto = Trim(r);
    } else {
        // When bit 5 of the status byte is set, the reading is discarded.
        if (escpos::Bit(static_cast<uint8_t>(r[cabecalho - 1]), 5)) return {};
        texto = Trim(std::string_view(r).substr(cabecalho));
    }
    // Example: "_" plus status 00, then " ab=123 45", trims and drops spaces to "ab=12345" and
    // keeps "=12345" from the first '='.
    std::erase(texto, ' ');
    const size_t igual = texto.find('=');
    if (igual != ByteString::npos) texto.erase(0, igual);
    return texto;
}

}  // namespace

namespace escpos {

// Little endian. 300 gives 2C 01 in hex, and anything outside 0..65535 throws with the
// description.
ByteString Numero16(long long valor, std::string_view descricao) {
    VerificarLimite(valor, 0xFFFF, descricao);
    return Byte(static_cast<int>(valor & 0xFF)) + Byte(static_cast<int>((valor >> 8) & 0xFF));
}

// The maximum itself is allowed.
void VerificarTamanhoQRCode(size_t tamanho, size_t maximo) {
    if (tamanho > maximo) {
        throw EPosPrinterException("QRCode com " + std::to_string(tamanho) + " bytes excede o limite de " +
                                   std::to_string(maximo) + " bytes");
    }
}

void VerificarTamanhoRaster(const ByteString& RasterStr, int AWidth, int AHeight) {
    // Rows are padded to whole bytes: 20 by 10 dots needs 3 * 10 = 30 bytes.
    const long long esperado = (static_cast<long long>(AWidth) + 7) / 8 * static_cast<long long>(AHeight);
    // Negative sizes are refused; the message shows 0 in place of a negative byte count.
    if (AWidth < 0 || AHeight < 0 || static_cast<long long>(RasterStr.size()) != esperado) {
        throw EPosPrinterException("Imagem de " + std::to_string(AWidth) + "x" + std::to_string(AHeight) +
                                   " pontos precisa de " + std::to_string(esperado < 0 ? 0 : esperado) +
                                   " bytes, recebidos " + std::to_string(RasterStr.size()));
    }
}

}  // namespace escpos

using escpos::Bit;
using escpos::Numero16;

TPerifEscPosEpson::TPerifEscPosEpson(TPerifPosPrinter& AOwner) : TPerifPosPrinterClass(AOwner) {
    FModeloStr = "EscPosEpson";
    FCmd = kComandosEscPos;
    // Tags this model marks unsupported: MSI barcodes and the italic pair.
    FTagsNaoSuportadas.Add("<msi>");
    FTagsNaoSuportadas.Add("<i>");
    FTagsNaoSuportadas.Add("</i>");
}

// ---- fonts ----

TPerifPosFonte TPerifEscPosEpson::FonteApos(TPerifPosTipoFonte TipoFonte, bool Ligar) const {
    // Works on a copy, so the owner's stored font state is left unchanged.
    TPerifPosFonte s = PosPrinter().FonteStatus();
    if (Ligar) {
        s.Incluir(TipoFonte);
    } else {
        s.Excluir(TipoFonte);
    }
    return s;
}

// Condensed plus bold gives 0x09. Passing -1 leaves italic out of the byte.
uint8_t TPerifEscPosEpson::ByteEscExclamacao(TPerifPosFonte fonte, int bitItalico) {
    int n = 0;
    if (fonte.Contem(ftCondensado)) n |= 0x01;
    if (fonte.Contem(ftNegrito)) n |= 0x08;
    if (fonte.Contem(ftAlturaDupla)) n |= 0x10;
    if (fonte.Contem(ftExpandido)) n |= 0x20;
    if (fonte.Contem(ftSublinhado)) n |= 0x80;
    if (bitItalico >= 0 && fonte.Contem(ftItalico)) n |= 1 << bitItalico;
    return static_cast<uint8_t>(n);
}

ByteString TPerifEscPosEpson::ComandoFonte(TPerifPosTipoFonte TipoFonte, bool Ligar) {
    switch (TipoFonte) {
    case ftCondensado:
    case ftExpandido:
    case ftNegrito:
    case ftSublinhado:
    case ftAlturaDupla: {
        // One ESC ! restates all five attributes, so reverse and italic that are on are restated too.
        const TPerifPosFonte s = FonteApos(TipoFonte, Ligar);
        // Italic gets no bit here because it is resent below through the italic command, as is
        // reverse.
        ByteString r = "\x1B\x21"s + Byte(ByteEscExclamacao(s, -1));
        if (s.Contem(ftInvertido)) r += FCmd.LigaInvertido;
        if (s.Contem(ftItalico)) r += FCmd.LigaItalico;
        return r;
    }
    // Fonts A/B, italic, reverse and the other types use the base generator.
    default: return TPerifPosPrinterClass::ComandoFonte(TipoFonte, Ligar);
    }
}

// ---- barcodes and QR codes ----

ByteString TPerifEscPosEpson::ComandoCodBarras(const std::string& ATag, const ByteString& ACodigo) {
    const TPerifECFConfigBarras& cfg = PosPrinter().ConfigBarras();
    return ComandoCodBarrasEscPos(ATag, ACodigo, cfg.MostrarCodigo, cfg.Altura, cfg.LarguraLinha);
}

ByteString TPerifEscPosEpson::ComandoQrCode(const ByteString& ACodigo) {
    // The length field also counts the three function bytes sent before the data, hence 0xFFFF -
    // 3.
    escpos::VerificarTamanhoQRCode(ACodigo.size(), 0xFFFF - 3);
    const TPerifConfigQRCode& qr = PosPrinter().ConfigQRCode();
    // GS ( k functions: model, module size, error correction, store the data, print.
    ByteString r = "\x1D\x28\x6B\x04\x00\x31\x41"s + Byte('0' + qr.Tipo()) + "\x00"s;
    r += "\x1D\x28\x6B\x03\x00\x31\x43"s + Byte(qr.LarguraModulo());
    r += "\x1D\x28\x6B\x03\x00\x31\x45"s + Byte('0' + qr.ErrorLevel());
    // 100 bytes of data give a length of 103, sent as the bytes 67 and 00 in hex.
    r += "\x1D\x28\x6B"s + Numero16(static_cast<long long>(ACodigo.size()) + 3, "Tamanho do QRCode");
    r += "\x31\x50\x30"s + ACodigo;
    return r + "\x1D\x28\x6B\x03\x00\x31\x51\x30"s;
}

// ---- code page, drawer ----

ByteString TPerifEscPosEpson::ComandoPaginaCodigo(TPerifPosPaginaCodigo APagCodigo) {
    switch (APagCodigo) {
    case pc437: return "\x1B\x74\x00"s;
    case pc850: return "\x1B\x74\x02"s;
    case pc852: return "\x1B\x74\x12"s;
    case pc860: return "\x1B\x74\x03"s;
    case pc1252: return "\x1B\x74\x10"s;
    // These pages send no selection command.
    case pcNone:
    case pcUTF8: return {};
    }
    // Reached only for a value outside the enumeration.
    return {};
}

ByteString TPerifEscPosEpson::ComandoGaveta(int NumGaveta) {
    const TPerifConfigGaveta& g = PosPrinter().ConfigGaveta();
    // Drawer numbers 0 and 1 both select the first pin; anything above 1 selects the second.
    return "\x1B\x70"s + Byte(NumGaveta > 1 ? 1 : 0) + Byte(g.TempoON) + Byte(g.TempoOFF);
}

// ---- page mode ----

ByteString TPerifEscPosEpson::ComandoConfiguraModoPagina() {
    const TPerifConfigModoPagina& mp = PosPrinter().ConfigModoPagina();
    int d = 0;
    switch (mp.Direcao) {
    case dirEsquerdaParaDireita: d = 0; break;
    case dirBaixoParaTopo: d = 1; break;
    case dirDireitaParaEsquerda: d = 2; break;
    case dirTopoParaBaixo: d = 3; break;
    }
    // One statement a value, so that the first value out of range is the one named.
    ByteString r = "\x1B\x54"s + Byte(d) + ComandoEspacoEntreLinhas(mp.EspacoEntreLinhas) + "\x1B\x57"s;
    // Each value is checked against 0..65535 and sent little endian.
    r += Numero16(mp.Esquerda, "Esquerda do modo página");
    r += Numero16(mp.Topo, "Topo do modo página");
    r += Numero16(mp.Largura, "Largura do modo página");
    r += Numero16(mp.Altura, "Altura do modo página");
    return r;
}

ByteString TPerifEscPosEpson::ComandoPosicionaModoPagina(TPoint APoint) {
    // X and Y are each checked against 0..65535 before being sent.
    ByteString r = "\x1B\x24"s + Numero16(APoint.X, "Posição X do modo página");
    r += "\x1D\x24"s + Numero16(APoint.Y, "Posição Y do modo página");
    return r;
}

// ---- cheque station ----

ByteString TPerifEscPosEpson::ComandoEsperarCheque(uint8_t SegundosEspera) {
    // Tenths of a second in one byte: from 25.5 seconds on, the longest wait the byte can hold.
    return "\x1B\x3D\x01"s + "\x1B\x66\x00"s + Byte(std::min(10 * SegundosEspera, 0xFF)) + "\x1B\x4A\x00"s;
}

ByteString TPerifEscPosEpson::ComandoLerCMC7(uint8_t SegundosEspera) {
    return ComandoEsperarCheque(SegundosEspera) + "\x1C\x28\x66\x08\x00\x00\xFF\x01\x01\x02\x01\x03\x00"s +
           "\x1C\x61\x30\x01"s;
}

ByteString TPerifEscPosEpson::ComandoCarregaCheque(bool LerCMC7, uint8_t SegundosEspera) {
    // When CMC-7 is read, a wait of 0 is passed, so SegundosEspera applies only when no CMC-7 is
    // read.
    const ByteString inicio = LerCMC7 ? ComandoLerCMC7(0) : ComandoEsperarCheque(SegundosEspera);
    return inicio + "\x1D\x28\x47\x02\x00\x30\x04"s + "\x1D\x28\x47\x02\x00\x54\x01"s;
}

ByteString TPerifEscPosEpson::ComandoEjetarCheque() {
    // Leaves page mode and sends a form feed after the eject sequence.
    return "\x10\x05\x03\x18"s + FCmd.DesligaModoPagina + "\x1C\x61\x32"s + FCmd.PuloDePagina;
}

ByteString TPerifEscPosEpson::LeituraCheque() {
    TPerifPosPrinter& pp = PosPrinter();
    // At least 2000 ms, whatever the device's own timeout is.
    const int espera = std::max(pp.Device().TimeOutMilissegundos(), 2000);
    return InterpretarLeituraCheque(LerRespostaCheque(pp, Millis(espera)));
}

// ---- status and identity ----

int TPerifEscPosEpson::ConsultarByte(const ByteString& AComando) {
    // Asks for one byte. An empty reply returns -1, and any other reply returns the first byte as
    // 0..255.
    const ByteString r = PosPrinter().TxRx(AComando, 1, 0, false);
    return r.empty() ? -1 : static_cast<uint8_t>(r.front());
}

void TPerifEscPosEpson::LerStatus(TPerifPosPrinterStatus& AStatus) {
    try {
        // The port is activated first; a device or component failure during any query adds
        // stErroLeitura.
        PosPrinter().SetAtivo(true);
        for (const ConsultaStatus& c : kConsultasStatus) {
            // Only a TemCheque() of exactly 1 allows the cheque queries.
            if (c.SoComCheque && PosPrinter().TemCheque() != 1) continue;
            const int b = ConsultarByte(ByteString(c.Comando));
            // A query with no reply adds neither conditions nor an error.
            if (b < 0) continue;
            for (size_t i = 0; i < c.NumRegras; ++i) {
                const RegraStatus& regra = c.Regras[i];
                const int bits = b & regra.Mascara;
                // A third-query reply of 0x0C sets both masked bits and adds stPoucoPapel, while
                // 0x04 alone adds nothing. In the first query a clear bit 0x04 adds
                // stGavetaAberta.
                if (regra.Ligados ? bits == regra.Mascara : bits == 0) AStatus.Incluir(regra.Status);
            }
        }
    } catch (const EPerifDevice&) {
        // A printer that cannot be opened, does not answer in time or fails the line: an unreadable
        // status, keeping what was gathered before. Anything else (a log handler's exception, a
        // fault of the program) is not the printer's and passes on.
        AStatus.Incluir(stErroLeitura);
    } catch (const EPosPrinterException&) {
        // The component refused to activate the port (not a printer behind it, a hook without support).
        AStatus.Incluir(stErroLeitura);
    }
}

std::string TPerifEscPosEpson::LerInfo() {
    // Cleared so that repeated calls do not add entries twice.
    FInfo.Clear();
    TPerifPosPrinter& pp = PosPrinter();
    AdicionarInfo("Fabricante", std::string_view(pp.TxRx("\x1D\x49\x42"s, 0, 0, true)));
    AdicionarInfo("Firmware", std::string_view(pp.TxRx("\x1D\x49\x41"s, 0, 0, true)));
    AdicionarInfo("Modelo", std::string_view(pp.TxRx("\x1D\x49\x43"s, 0, 0, true)));
    ByteString serial;
    try {
        // Any exception from the first attempt is swallowed so that the second request can run.
        serial = pp.TxRx("\x1D\x49\x44"s, 0, 0, true);
    } catch (const std::exception&) {
        // Some printers do not end the serial number with NUL: asked again below, taking what comes.
    }
    if (serial.empty()) serial = pp.TxRx("\x1D\x49\x44"s, 0, 0, false);
    if (!serial.empty()) AdicionarInfo("Serial", std::string_view(serial));
    // With no reply (-1), none of the feature entries are added.
    const int recursos = ConsultarByte("\x1D\x49\x32"s);
    if (recursos >= 0) {
        // Bits 1, 3 and 6 of the feature byte.
        AdicionarInfo("Guilhotina", Bit(recursos, 1));
        AdicionarInfo("Cheque", Bit(recursos, 3));
        AdicionarInfo(" MICR", Bit(recursos, 3));
        AdicionarInfo("Autenticacao", Bit(recursos, 6));
    }
    return FInfo.Text();
}

// ---- images and logos ----

ByteString TPerifEscPosEpson::ComandoImprimirImagemRasterStr(const ByteString& RasterStr, int AWidth, int AHeight) {
    const TPerifConfigLogo& logo = PosPrinter().ConfigLogo();
    // With KeyCode2 at 0, the image is printed in column bands with line feeds.
    if (logo.KeyCode2 == 0) return ComandoImprimirImagemColumnStr(PosPrinter(), RasterStr, AWidth, AHeight, true);
    const ByteString cabecalho = "\x30\x70\x30\x01\x01\x31"s + Numero16(AWidth, "Largura da imagem") +
                                 Numero16(AHeight, "Altura da imagem");
    // The size is checked after the header, so an out-of-range width throws from Numero16 first.
    escpos::VerificarTamanhoRaster(RasterStr, AWidth, AHeight);
    const ByteString bloco = cabecalho + RasterStr;
    // The stored graphics block is followed by the command that prints it.
    return EnquadrarGraficos(bloco) + "\x1D\x28\x4C\x02\x00\x30\x32"s;
}

ByteString TPerifEscPosEpson::ComandoLogo() {
    const TPerifConfigLogo& logo = PosPrinter().ConfigLogo();
    // Key code mode: both codes must lie in 32..126.
    if (logo.KeyCode2 != 0) {
        VerificarKeyCodes();
        return "\x1D\x28\x4C\x06\x00\x30\x45"s + Byte(logo.KeyCode1) + Byte(logo.KeyCode2) + Byte(logo.FatorX) +
               Byte(logo.FatorY);
    }
    // Double width adds 1 and double height adds 2. FatorX 2 with FatorY 1 gives m = 1.
    const int m = (logo.FatorX > 1 ? 1 : 0) + (logo.FatorY > 1 ? 2 : 0);
    // A digit key code becomes its value, so '1' selects position 1.
    return "\x1C\x70"s + Byte(KeyCodeParaPosicao(logo.KeyCode1)) + Byte(m);
}

ByteString TPerifEscPosEpson::ComandoGravarLogoRasterStr(const ByteString& RasterStr, int AWidth, int AHeight) {
    const TPerifConfigLogo& logo = PosPrinter().ConfigLogo();
    if (logo.KeyCode2 == 0) {
        // The legacy path accepts only position 1 and throws otherwise.
        return ComandoGravarLogoColumnStr(RasterStr, AWidth, AHeight, KeyCodeParaPosicao(logo.KeyCode1));
    }
    VerificarKeyCodes();
    const ByteString cabecalho = "\x30\x43\x30"s + Byte(logo.KeyCode1) + Byte(logo.KeyCode2) + "\x01"s +
                                 Numero16(AWidth, "Largura do logo") + Numero16(AHeight, "Altura do logo") + "\x31"s;
    escpos::VerificarTamanhoRaster(RasterStr, AWidth, AHeight);
    const ByteString bloco = cabecalho + RasterStr;
    return EnquadrarGraficos(bloco);
}

ByteString TPerifEscPosEpson::ComandoApagarLogo() {
    const TPerifConfigLogo& logo = PosPrinter().ConfigLogo();
    if (logo.KeyCode2 == 0) {
        // A blank 8 by 8 image replaces whatever the position held.
        return ComandoGravarLogoColumnStr("\x00"s, 1, 1, KeyCodeParaPosicao(logo.KeyCode1));
    }
    VerificarKeyCodes();
    return "\x1D\x28\x4C\x04\x00\x30\x42"s + Byte(logo.KeyCode1) + Byte(logo.KeyCode2);
}

void TPerifEscPosEpson::VerificarKeyCodes() {
    const TPerifConfigLogo& logo = PosPrinter().ConfigLogo();
    VerificarFaixaKeyCode(logo.KeyCode1, "KeyCode1");
    VerificarFaixaKeyCode(logo.KeyCode2, "KeyCode2");
}

// ---- free functions ----

ByteString ComandoCodBarrasEscPos(const std::string& ATag, const ByteString& ACodigo, bool AMostrarCodigo, int AAltura,
                                  int ALarguraLinha) {
    const Simbologia* s = AcharSimbologia(ATag);
    // Unknown tags return the code itself, so it prints as text.
    if (s == nullptr) return ACodigo;
    return MontarCodBarras(ATag, s->M, DadosCodBarras(*s, ACodigo), AMostrarCodigo, AAltura, ALarguraLinha);
}

ByteString ComandoCodBarrasEscPosSemSubtipo(const std::string& ATag, const ByteString& ACodigo, bool AMostrarCodigo,
                                            int AAltura, int ALarguraLinha) {
    const bool code128 = ATag == "<code128>" || ATag == "<code128a>" || ATag == "<code128b>" || ATag == "<code128c>";
    // Every code 128 tag is looked up as plain <code128>, so no pairs are packed. <code128c> with
    // "1234" gets "{B", which is then stripped, and "1234" is sent as is.
    const Simbologia* s = AcharSimbologia(code128 ? "<code128>" : ATag);
    if (s == nullptr) return ACodigo;
    ByteString dados = DadosCodBarras(*s, ACodigo);
    // Without subsets the selection, added or the data's own, is dropped.
    if (code128 && dados.starts_with('{')) dados.erase(0, 2);
    // ATag, not the looked-up tag, names the barcode in the size error.
    return MontarCodBarras(ATag, s->M, dados, AMostrarCodigo, AAltura, ALarguraLinha);
}

ByteString ComandoImprimirImagemColumnStr(TPerifPosPrinter& APosPrinter, const ByteString& RasterStr, int AWidth,
                                          int AHeight, bool PularLinha) {
    (void)AHeight;  // the rows are counted from the raster itself
    // Width is required; a width below 1 throws EPerifImage.
    if (AWidth < 1) throw EPerifImage("RasterStrToAscII: AWidth é obrigatório");
    const auto bytesPorLinha = static_cast<size_t>((AWidth + 7) / 8);
    const size_t colunas = bytesPorLinha * 8;
    const ByteString nLnH = Numero16(static_cast<long long>(colunas), "Largura da imagem em pontos");
    // The row count is derived from the raster, and a partial last row is dropped. Width 20 gives
    // 3 bytes per row and 24 columns.
    const size_t linhas = RasterStr.size() / bytesPorLinha;

    TPerifPosPrinterClass& gerador = APosPrinter.PosPrinter();
    // Line spacing is 16 while bands print; at the end it returns to the owner's
    // EspacoEntreLinhas.
    ByteString r = gerador.ComandoEspacoEntreLinhas(16);
    r.reserve(r.size() + (linhas / 24 + 1) * (colunas * 3 + 6));
    for (size_t topo = 0; topo < linhas; topo += 24) {
        // Each 24-row band sends, for every column, 3 bytes from the top down with the most
        // significant bit uppermost. Rows past the end are off.
        r += "\x1B\x2A\x21"s + nLnH;
        for (size_t x = 0; x < colunas; ++x) {
            for (size_t faixa = 0; faixa < 3; ++faixa) {
                uint8_t b = 0;
                for (size_t bit = 0; bit < 8; ++bit) {
                    const size_t linha = topo + faixa * 8 + bit;
                    if (linha < linhas && PontoLigado(RasterStr, bytesPorLinha, linha, x)) b |= 0x80u >> bit;
                }
                r += static_cast<char>(b);
            }
        }
        // A line feed after each band only when PularLinha is set.
        if (PularLinha) r += '\x0A';
    }
    return r + gerador.ComandoEspacoEntreLinhas(APosPrinter.EspacoEntreLinhas);
}

ByteString ComandoGravarLogoColumnStr(const ByteString& RasterStr, int AWidth, int AHeight, uint8_t Posicao) {
    if (Posicao != 1) {
        throw EPosPrinterException(
            "PerifPosPrinter gravando Logo em modo Legado (FS q), somente aceita a posição \"1\"");
    }
    // Limits keep the byte counts within 16 bits.
    VerificarLimite(AWidth, 0xFFFFll * 8, "Largura do logo");
    VerificarLimite(AHeight, 0xFFFFll * 8, "Altura do logo");
    // A 20 by 10 logo gives x = 3 and y = 2, so 8 * 3 * 2 = 48 bytes follow.
    const auto x = static_cast<size_t>((AWidth + 7) / 8);
    const auto y = static_cast<size_t>((AHeight + 7) / 8);
    const auto altura = static_cast<size_t>(AHeight);
    const auto largura = static_cast<size_t>(AWidth);
    ByteString r = "\x1C\x71\x01"s + Numero16(static_cast<long long>(x), "Largura do logo em bytes") +
                   Numero16(static_cast<long long>(y), "Altura do logo em bytes");
    r.reserve(r.size() + 8 * x * y);
    // Column by column, y bytes from the top with the most significant bit uppermost. Dots past
    // the width or height are off.
    for (size_t coluna = 0; coluna < 8 * x; ++coluna) {
        for (size_t j = 0; j < y; ++j) {
            uint8_t b = 0;
            for (size_t bit = 0; bit < 8; ++bit) {
                const size_t linha = j * 8 + bit;
                if (linha < altura && coluna < largura && PontoLigado(RasterStr, x, linha, coluna)) b |= 0x80u >> bit;
            }
            r += static_cast<char>(b);
        }
    }
    return r;
}

uint8_t KeyCodeParaPosicao(uint8_t AKeyCode) {
    // '0' to '9' map to 0 to 9, and any other code passes through unchanged.
    return AKeyCode >= '0' && AKeyCode <= '9' ? static_cast<uint8_t>(AKeyCode - '0') : AKeyCode;
}

void VerificarFaixaKeyCode(int AValor, const std::string& ANome) {
    // Printable ASCII only, 32 to 126 inclusive.
    if (AValor < 32 || AValor > 126) throw EPosPrinterException(ANome + " deve estar entre 32 a 126");
}

}  // namespace perif
