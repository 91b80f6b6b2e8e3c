#include "posprinter/PerifEscDaruma.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "posprinter/PerifEscPosEpson.h"
#include "posprinter/PerifPosPrinter.h"

namespace perif {

using namespace std::string_literals;
using namespace std::string_view_literals;

namespace {

// The Daruma command table, in the fields' declared order.
const TPerifPosComandos kComandosDaruma{
    .Beep = "\x07"s,
    .AlinhadoCentro = "\x1B\x6A\x01"s,
    .AlinhadoDireita = "\x1B\x6A\x02"s,
    .AlinhadoEsquerda = "\x1B\x6A\x00"s,
    .CorteParcial = "\x1B\x6D"s,
    .DesligaAlturaDupla = "\x1B\x77\x00"s,
    .DesligaInvertido = ""s,
    .DesligaModoPagina = ""s,
    .EspacoEntreLinhasPadrao = "\x1B\x32"s,
    .ImprimePagina = ""s,
    .LigaAlturaDupla = "\x1B\x77\x01"s,
    .LigaInvertido = ""s,
    .FonteNormal = "\x1B\x21\x00\x12"s,
    .LigaCondensado = "\x1B\x0F"s,
    .CorteTotal = "\x1B\x6D"s,  // the printer has one cut only
    .EspacoEntreLinhas = "\x1B\x33"s,
    .LigaExpandido = "\x1B\x57\x01"s,
    .DesligaCondensado = "\x12"s,
    .DesligaExpandido = "\x1B\x57\x00"s,
    .DesligaItalico = "\x1B\x34\x00"s,
    .DesligaNegrito = "\x1B\x46"s,
    .DesligaSublinhado = "\x1B\x2D\x00"s,
    .FonteA = "\x14"s,
    .FonteB = "\x1B\x0F"s,
    .LigaItalico = "\x1B\x34\x01"s,
    .LigaModoPagina = ""s,
    .LigaNegrito = "\x1B\x45"s,
    .LigaSublinhado = "\x1B\x2D\x01"s,
    .PuloDeLinha = "\x0A"s,
    .PuloDePagina = "\x0C"s,
    .Zera = "\x1B\x40"s,
};

// Condensed print fits more columns on models above this number.
constexpr int kUltimoModeloAntigo = 20000;
constexpr double kCondensadaModeloAntigo = 0.8421;
constexpr double kCondensadaModeloNovo = 0.75;

// The printer ends its identity replies with CR.
constexpr uint8_t kFimResposta = 0x0D;

struct TipoCodBarras {
    std::string_view Tag;
    uint8_t Tipo;
};

constexpr TipoCodBarras kTiposCodBarras[] = {
    {"<ean13>", 1},    {"<ean8>", 2},      {"<std>", 3},       {"<inter>", 4},   {"<code128>", 5},
    {"<code128a>", 5}, {"<code128b>", 5},  {"<code128c>", 5},  {"<code39>", 6},  {"<code93>", 7},
    {"<upca>", 8},     {"<codabar>", 9},   {"<msi>", 10},      {"<code11>", 11},
};

// A reply bit that adds a condition when it is set (`Ligado`) or when it is clear.
struct RegraStatus {
    int Bit;
    bool Ligado;
    TPerifPosTipoStatus Status;
};

constexpr RegraStatus kRegrasStatus1[] = {
    {0, true, stImprimindo}, {3, true, stErro}, {4, false, stOffLine}, {5, true, stSemPapel}, {7, true, stTampaAberta},
};

constexpr RegraStatus kRegrasStatus2[] = {
    {0, true, stPoucoPapel}, {1, true, stSemPapel}, {3, true, stOffLine},
    {4, false, stTampaAberta}, {6, true, stErro}, {7, true, stGavetaAberta},
};

struct ConsultaStatus {
    std::string_view Comando;
    std::span<const RegraStatus> Regras;
};

constexpr ConsultaStatus kConsultasStatus[] = {
    {"\x05"sv, kRegrasStatus1},
    {"\x1D\x05"sv, kRegrasStatus2},
};

ByteString Byte(int valor) { return ByteString(1, static_cast<char>(static_cast<uint8_t>(valor & 0xFF))); }

}  // namespace

TPerifEscDaruma::TPerifEscDaruma(TPerifPosPrinter& AOwner) : TPerifPosPrinterClass(AOwner) {
    FModeloStr = "EscDaruma";
    FRazaoColunaFonte.Condensada = kCondensadaModeloAntigo;
    FCmd = kComandosDaruma;
    FTagsNaoSuportadas.Add("<code128c>");
    FTagsNaoSuportadas.Add("<mp>");
}

ByteString TPerifEscDaruma::ComandoConfiguracao(char c) {
    return "\x1B\xC6"s + ByteString(30, 'X') + c + ByteString(9, 'X');
}

ByteString TPerifEscDaruma::ComandoInicializa() {
    const ByteString inicializa = TPerifPosPrinterClass::ComandoInicializa();
    return FConfigurado ? inicializa : ComandoConfiguracao('1') + inicializa;
}

void TPerifEscDaruma::Configurar() {
    FConfigurado = false;
    TPerifPosPrinter& pp = PosPrinter();
    TPerifDevice& device = pp.Device();
    // A port that cannot answer gets the parameter command with every initialisation instead.
    if (!device.IsSerialPort() && !device.IsTCPPort() && !device.IsDLLPort()) return;

    TPerifStringList info;
    info.SetText(LerInfo());
    const int colunas = StrToIntDef(info.Values("Colunas"), pp.ColunasFonteNormal);
    const int modelo = StrToIntDef(info.Values("Modelo"), 0);

    pp.ColunasFonteNormal = colunas;
    const bool modeloNovo = modelo > kUltimoModeloAntigo;
    FRazaoColunaFonte.Condensada = modeloNovo ? kCondensadaModeloNovo : kCondensadaModeloAntigo;
    // Straight to the port: this is neither a logged send nor the initialisation.
    device.EnviaString(ComandoConfiguracao(modeloNovo ? '0' : '1'));
    FConfigurado = true;
}

ByteString TPerifEscDaruma::ComandoCodBarras(const std::string& ATag, const ByteString& ACodigo) {
    const auto* tipo = std::find_if(std::begin(kTiposCodBarras), std::end(kTiposCodBarras),
                                    [&ATag](const TipoCodBarras& t) { return t.Tag == ATag; });
    if (tipo == std::end(kTiposCodBarras)) return ACodigo;
    // The data end at the first NUL: the rest would reach the printer as text and commands.
    if (ACodigo.find('\0') != ByteString::npos) {
        throw EPosPrinterException("Código de barras " + ATag + " não pode conter o byte 0, que encerra o comando");
    }
    const TPerifECFConfigBarras& cfg = PosPrinter().ConfigBarras();
    const int largura = cfg.LarguraLinha == 0 ? 2 : std::clamp(cfg.LarguraLinha, 2, 5);
    const int altura = cfg.Altura == 0 ? 50 : std::clamp(cfg.Altura, 50, 200);
    return "\x1B\x62"s + Byte(tipo->Tipo) + Byte(largura) + Byte(altura) + Byte(cfg.MostrarCodigo ? 1 : 0) + ACodigo +
           '\0';
}

ByteString TPerifEscDaruma::ComandoQrCode(const ByteString& ACodigo) {
    const size_t n = ACodigo.size();
    // n + 2 goes out in two bytes; checked before the settings are touched.
    escpos::VerificarTamanhoQRCode(n, 0xFFFF - 2);
    TPerifConfigQRCode& qr = PosPrinter().ConfigQRCode();
    const int largura = qr.LarguraModulo() == 0 ? 5 : std::clamp(qr.LarguraModulo(), 3, 7);
    char nivel = escpos::LetraNivelQRCode(qr.ErrorLevel(), '\0');
    if (n > 256) {
        // Large codes need wider modules and some error correction; the wider module applies from
        // the next code on.
        if (qr.LarguraModulo() < 4) qr.SetLarguraModulo(4);
        if (nivel == '\0') nivel = 'M';
    }
    return "\x1B\x81"s + escpos::Numero16(static_cast<long long>(n) + 2, "Tamanho do QRCode") + Byte(largura) + nivel +
           ACodigo;
}

ByteString TPerifEscDaruma::ComandoGaveta(int) { return "\x1B\x70"s; }

ByteString TPerifEscDaruma::ComandoLogo() { return "\x16\x08\x16\x09"s; }

void TPerifEscDaruma::LerStatus(TPerifPosPrinterStatus& AStatus) {
    try {
        for (const ConsultaStatus& consulta : kConsultasStatus) {
            const ByteString r = PosPrinter().TxRx(ByteString(consulta.Comando), 1, 0, false);
            if (r.empty()) continue;
            const int b = static_cast<uint8_t>(r.front());
            for (const RegraStatus& regra : consulta.Regras) {
                if (escpos::Bit(b, regra.Bit) == regra.Ligado) AStatus.Incluir(regra.Status);
            }
        }
    } catch (const EPerifDevice&) {
        // A printer that cannot be opened, does not answer in time or fails the line: an unreadable
        // status, keeping what was gathered before. Anything else (a log handler's exception, a
        // fault of the program) passes on.
        AStatus.Incluir(stErroLeitura);
    } catch (const EPosPrinterException&) {
        // The component refused the port, or the reply was too short to read.
        AStatus.Incluir(stErroLeitura);
    }
}

std::string TPerifEscDaruma::LerInfo() {
    FInfo.Clear();
    TPerifPosPrinter& pp = PosPrinter();
    AdicionarInfo("Fabricante", ":Daruma");
    AdicionarInfo("Firmware", std::string_view(pp.TxRx("\x1B\xC7"s, kFimResposta, 0, true)));
    AdicionarInfo("Modelo", std::string_view(pp.TxRx("\x1B\xC3"s, kFimResposta, 0, true)));
    const ByteString r = pp.TxRx("\x1B\xE5"s, kFimResposta, 0, true);
    AdicionarInfo("Guilhotina", std::string_view(Copy(r, 9, 1)));
    const ByteString largura = Copy(r, 12, 1);
    AdicionarInfo("Colunas", largura == "2" ? "34" : largura == "1" ? "52" : "48");
    AdicionarInfo("CodPage", std::string_view(Copy(r, 40, 1)));
    return FInfo.Text();
}

}  // namespace perif
