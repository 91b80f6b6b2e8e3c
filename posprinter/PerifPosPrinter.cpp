#include "posprinter/PerifPosPrinter.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <utility>

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "posprinter/Geradores.h"
#include "posprinter/PerifImagem.h"

namespace perif {

namespace {

const std::string kLinhaTracos(80, '-');

std::string SimNao(bool v) { return v ? "SIM" : "NAO"; }

// Every line break (CR LF, a lone CR, a lone LF) becomes one `quebra`.
ByteString NormalizarQuebras(const ByteString& texto, const ByteString& quebra) {
    ByteString r;
    r.reserve(texto.size());
    for (size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '\r') {
            if (i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
            r += quebra;
        } else if (c == '\n') {
            r += quebra;
        } else {
            r += c;
        }
    }
    return r;
}

int ColunasPorRazao(int colunasNormal, double razao) {
    // A ratio of 0 (or nonsense) would divide by zero; such a font is counted as the normal one.
    if (!(razao > 0.0) || !std::isfinite(razao)) return colunasNormal;
    return static_cast<int>(std::trunc(static_cast<double>(colunasNormal) / razao));
}

}  // namespace

TPerifPosPrinter::TPerifPosPrinter() : FDevice(std::make_unique<TPerifDevice>()) {
    FDevice->Name = "PerifDevice";
    FDevice->SubComponente = true;
    FDevice->SetTimeOutMilissegundos(300);

    FGeradorProprio = CriarGerador(ppTexto, *this);
    FPosPrinterClass = FGeradorProprio.get();

    RegistrarTags();
    FTagProcessor.OnTraduzirTag = [this](const ByteString& ATag, ByteString& TagTraduzida) {
        DoTraduzirTag(ATag, TagTraduzida);
    };
    FTagProcessor.OnAdicionarBlocoResposta = [this](const ByteString& ConteudoBloco) {
        DoAdicionarBlocoResposta(ConteudoBloco);
    };
    FTagProcessor.OnTraduzirTagBloco = [this](const ByteString& ATag, const ByteString& ConteudoBloco,
                                              ByteString& BlocoTraduzido) {
        DoTraduzirTagBloco(ATag, ConteudoBloco, BlocoTraduzido);
    };

    FBuffer.OnChange = [this] { VerificarBuffer(); };
}

TPerifPosPrinter::~TPerifPosPrinter() {
    // First: the device's hook events call into this component.
    LiberarHook();
    FBuffer.OnChange = nullptr;
    // A port opened by an operation on an inactive component is closed here too.
    try {
        if (FDevice->Ativo()) FDevice->Desativar();
    } catch (...) {
        // Nothing can be reported from a destructor; the device closes its descriptor regardless.
    }
}

const std::string& TPerifPosPrinter::Porta() const { return FDevice->Porta(); }

void TPerifPosPrinter::SetPorta(std::string_view AValue) { FDevice->SetPorta(AValue); }

void TPerifPosPrinter::SetModelo(TPerifPosPrinterModelo AValue) {
    if (AValue == FModelo) return;
    if (FAtivo) Desativar();
    if (LogAtivo()) GravarLog("SetModelo(" + NomeModelo(AValue) + ")");
    if (AValue == ppExterno && FModeloExterno == nullptr) {
        throw EPosPrinterException("Nenhum Modelo Externo atribuído");
    }
    std::unique_ptr<TPerifPosPrinterClass> novo;
    if (AValue != ppExterno) novo = CriarGerador(AValue, *this);
    DeixarGeradorAtual();
    if (AValue == ppExterno) {
        FPosPrinterClass = FModeloExterno;
    } else {
        FGeradorProprio = std::move(novo);
        FPosPrinterClass = FGeradorProprio.get();
    }
    FModelo = AValue;
}

void TPerifPosPrinter::DeixarGeradorAtual() {
    if (FPosPrinterClass == FModeloExterno && FModeloExterno != nullptr) {
        OnEnviarStringDevice = FOnEnviarStringDeviceSalvo;
    } else {
        FGeradorProprio.reset();
    }
    FPosPrinterClass = nullptr;
}

void TPerifPosPrinter::SetModeloExterno(TPerifPosPrinterClass* AValue) {
    if (AValue == FModeloExterno) return;
    GravarLog("SetModeloExterno()");
    if (AValue == nullptr) {
        SetModelo(ppTexto);
        FModeloExterno = nullptr;
        return;
    }
    if (FPosPrinterClass != FModeloExterno) FGeradorProprio.reset();
    FModeloExterno = AValue;
    FPosPrinterClass = AValue;
    FModelo = ppExterno;
    FPosPrinterClass->Configurar();
}

void TPerifPosPrinter::Loaded() { FOnEnviarStringDeviceSalvo = OnEnviarStringDevice; }

void TPerifPosPrinter::SetAtivo(bool AValue) {
    if (AValue == FAtivo) return;
    if (AValue) {
        Ativar();
    } else {
        Desativar();
    }
}

void TPerifPosPrinter::Ativar() {
    if (FAtivo) return;

    if (LogAtivo()) {
        const TPerifDeviceType tipo = FDevice->DeviceType();
        std::string bloco = "\r\n" + kLinhaTracos + "\r\n";
        bloco += "ATIVAR - " + FormatarAgora("dd/mm/yy hh:nn:ss:zzz") + "\r\n";
        bloco += "  - Modelo.: " + FPosPrinterClass->ModeloStr() + "\r\n";
        bloco += "  - TimeOut: " + std::to_string(FDevice->TimeOutMilissegundos()) + " milissegundos\r\n";
        bloco += "  - Porta..: " + Utf8ParaAnsi(Porta()) + "\r\n";
        bloco += "  - Tipo...: " + NomeDeviceType(tipo).substr(2) + "\r\n";
        if (tipo == dtSerial) bloco += "  - Params.: " + FDevice->DeviceToString() + "\r\n";
        bloco += kLinhaTracos + "\r\n";
        GravarLog(bloco, false, false);
    }

    ConfigurarHook();
    TPerifUSBHardwareType hardware = htPOSPrinter;
    int protocolo = 0;
    FDevice->DetectarTipoEProtocoloDispositivoUSB(hardware, protocolo);
    if (hardware == htLabelPrinter || hardware == htFiscal) {
        throw EPosPrinterException("Porta: " + Porta() + " não está conectada a uma Impressora");
    }
    if (protocolo > 0) SetModelo(static_cast<TPerifPosPrinterModelo>(protocolo));

    // A port left open by a command sent while inactive is opened afresh: a file port starts empty.
    FDevice->Desativar();
    FDevice->Ativar(true);
    FAtivo = true;
    try {
        FPosPrinterClass->Configurar();
    } catch (...) {
        // A printer that fails to answer while it is configured must not leave the component
        // looking active with its port open: the next Ativar would then skip the configuration.
        FDevice->Desativar();
        FAtivo = false;
        throw;
    }
    FInicializada = false;
    ZerarCapacidades();
}

void TPerifPosPrinter::Desativar() {
    if (!FAtivo) {
        // An operation on an inactive component (ImprimirCmd, a status read) may have opened the port.
        DesativarPorta();
        return;
    }
    if (LogAtivo()) {
        std::string bloco = "\r\n" + kLinhaTracos + "\r\n";
        bloco += "DESATIVAR - " + FormatarAgora("dd/mm/yy hh:nn:ss:zzz") + "\r\n";
        bloco += kLinhaTracos + "\r\n";
        GravarLog(bloco, false, false);
    }
    // The port closes even when its last bytes fail (a file port writes them here, a print queue
    // submits its job): the component is inactive and uninitialised either way, as after a failed
    // send, and the error still reaches the caller.
    FAtivo = false;
    FInicializada = false;
    ZerarCapacidades();
    FDevice->Desativar();
}

void TPerifPosPrinter::ZerarCapacidades() {
    FTemGuilhotina = -2;
    FTemCheque = -2;
    FTemAutenticacao = -2;
    FTemMICR = -2;
}

void TPerifPosPrinter::Imprimir(const ByteString& AString, bool PulaLinha, bool DecodificarTags,
                                bool CodificarPagina, int Copias) {
    ByteString texto;
    try {
        if (!FAtivo && !FControlePorta) throw EPosPrinterException("Não está Ativo");
        if (!FAtivo) Ativar();
        if (FVerificarImpressora) {
            const TPerifPosPrinterStatus status = LerStatusImpressora(1);
            // Other conditions pass: a write-only port answers stApenasEscrita, and an unreadable
            // status is no reason to refuse the receipt.
            std::string problema;
            if (status.Contem(stTampaAberta)) {
                problema = "com Tampa Aberta";
            } else if (status.Contem(stSemPapel)) {
                problema = "Sem Papel";
            } else if (status.Contem(stOffLine)) {
                problema = "Desligada";
            } else if (status.Contem(stErro)) {
                problema = "em Erro";
            }
            if (!problema.empty()) throw EPosPrinterException("Impressora " + problema);
        }
        for (int i = 0; i < FBuffer.Count(); ++i) {
            if (i > 0) texto += FPosPrinterClass->Cmd().PuloDeLinha;
            texto += Utf8ParaAnsi(FBuffer[i]);
        }
        FBuffer.Clear();
    } catch (...) {
        FBuffer.Clear();
        throw;
    }
    texto += AString;
    // Only now: activation above may have replaced the generator.
    const TPerifPosComandos& cmd = FPosPrinterClass->Cmd();

    if (LogAtivo()) {
        GravarLog("Imprimir, Copias:" + std::to_string(Copias) + ", DecodificarTags:" + SimNao(DecodificarTags) +
                  ", TraduzirTags:" + SimNao(TraduzirTags()));
        GravarLog(texto, true, true);
    }
    if (CodificarPagina) texto = CodificarPaginaDeCodigo(texto);
    texto = NormalizarQuebras(texto, cmd.PuloDeLinha);
    if (PulaLinha) texto += cmd.PuloDeLinha;

    // "</zera>" and "</reset>" set Inicializada while the text is decoded; when the bytes never leave
    // (a tag of the text fails, or the write does), only a value that was also true before stays
    // true (a needless initialisation is harmless, a missing one prints in the wrong code page).
    const bool inicializadaAntesDecodificar = FInicializada;
    try {
        bool inicializarAposReset = false;
        if (DecodificarTags) {
            const int resetsAntes = FResetsDecodificados;
            texto = DecodificarTexto(std::move(texto));
            inicializarAposReset = FResetsDecodificados != resetsAntes;
        }
        // Every copy of a text holding a reset undoes the initialisation again: each one needs it.
        const bool inicializadaAposTexto = FInicializada;
        for (int i = 0; i < Copias; ++i) {
            if (inicializarAposReset) FInicializada = inicializadaAposTexto;
            EnviarComPrefixo(texto, inicializarAposReset);
        }
    } catch (...) {
        FInicializada = FInicializada && inicializadaAntesDecodificar;
        throw;
    }
}

void TPerifPosPrinter::ImprimirLinha(const ByteString& AString) { Imprimir(AString, true, true, true, 1); }

void TPerifPosPrinter::ImprimirCmd(const ByteString& AString) {
    if (FBuffer.Count() > 0) Imprimir(ByteString(), false, true, true, 1);
    if (!AString.empty()) EnviarStringDevice(AString);
}

void TPerifPosPrinter::EnviarStringDevice(const ByteString& AString) { EnviarComPrefixo(AString, false); }

void TPerifPosPrinter::EnviarComPrefixo(const ByteString& AString, bool inicializarAposReset) {
    if (AString.empty()) return;
    AtivarPorta();

    ByteString envio = AString;
    bool inicializada = FInicializada;
    if (!inicializada) {
        const ByteString ini = FPosPrinterClass->ComandoInicializa();
        const ByteString& zera = FPosPrinterClass->Cmd().Zera;
        // A "</reset>" in the text undoes whatever stands before it, so the initialisation belongs
        // after the last reset.
        size_t inicio = 0;
        if (inicializarAposReset && !zera.empty()) {
            const size_t p = AString.rfind(zera);
            if (p != ByteString::npos) inicio = p + zera.size();
        }
        inicializada = ini.empty() || AString.find(ini, inicio) != ByteString::npos;
        if (!inicializada && AString != zera) {
            if (LogAtivo()) GravarLog("EnviarStringDevice - Inicializando: " + ini, true, true);
            envio.insert(inicio, ini);
            inicializada = true;
        }
    }

    bool tratado = false;
    if (OnEnviarStringDevice) OnEnviarStringDevice(AnsiParaUtf8(envio), tratado);
    try {
        if (tratado) {
            if (LogAtivo()) GravarLog("OnEnviarStringDevice(" + envio + ")", true, true);
        } else {
            if (LogAtivo()) GravarLog("EnviarStringDevice(" + envio + ")", true, true);
            FDevice->EnviaString(envio);
        }
    } catch (...) {
        if (FControlePorta) {
            try {
                DesativarPorta();
            } catch (...) {
                // The write's failure is the one the caller needs to see.
            }
        }
        throw;
    }
    // Only bytes that really went out initialise the printer.
    FInicializada = inicializada;
    if (FControlePorta) DesativarPorta();
}

void TPerifPosPrinter::AtivarPorta() {
    if (FDevice->Ativo()) return;
    if (LogAtivo()) GravarLog("Ativando a porta: " + Utf8ParaAnsi(Porta()));
    // Only the component's Ativar starts a file port empty. Here the port was closed by
    // ControlePorta, or the component is not active at all: a file port keeps what earlier sends
    // wrote.
    FDevice->Ativar(false);
}

void TPerifPosPrinter::DesativarPorta() {
    if (!FDevice->Ativo()) return;
    if (LogAtivo()) GravarLog("Desativando a porta: " + Utf8ParaAnsi(Porta()));
    // A serial printer keeps its state while the port is closed. Set before closing, which may
    // raise with the port closed all the same.
    if (!FDevice->IsSerialPort()) FInicializada = false;
    FDevice->Desativar();
}

ByteString TPerifPosPrinter::DecodificarTexto(ByteString AString) {
    FPosPrinterClass->AntesDecodificar(AString);
    ByteString texto = FTagProcessor.DecodificarTagsFormatacao(AString);
    FPosPrinterClass->DepoisDecodificar(texto);
    return texto;
}

int TPerifPosPrinter::PaginaCodigoToCodePage(TPerifPosPaginaCodigo APagCodigo) {
    switch (APagCodigo) {
    case pcNone: return 0;
    case pc437: return 437;
    case pc850: return 850;
    case pc852: return 852;
    case pc860: return 860;
    case pcUTF8: return CP_UTF8;
    case pc1252: return 1252;
    }
    return 0;
}

ByteString TPerifPosPrinter::CodificarPaginaDeCodigo(const ByteString& AString) const {
    const int pagina = PaginaCodigoToCodePage(PaginaDeCodigo);
    if (pagina == 0) return RemoverAcentos(AString);
    return ConverterCodePage(AString, CP_ANSI, pagina);
}

bool TPerifPosPrinter::LogAtivo() const { return OnGravarLog || !FArqLOG.empty(); }

void TPerifPosPrinter::GravarLog(std::string_view AString, bool Traduz, bool AdicionaTempo) {
    if (!LogAtivo()) return;
    perif::GravarLog(LogDestino{FArqLOG, OnGravarLog}, AString, Traduz, AdicionaTempo);
}

void TPerifPosPrinter::VerificarBuffer() {
    if (FLinhasBuffer > 0 && FBuffer.Count() > FLinhasBuffer) {
        if (LogAtivo()) GravarLog("Esvaziando Buffer: " + std::to_string(FBuffer.Count()) + " linhas");
        Imprimir(ByteString(), false, true, true, 1);
    }
}

void TPerifPosPrinter::Zerar() {
    GravarLog("Zerar");
    ImprimirCmd(FPosPrinterClass->Cmd().Zera);
    FInicializada = false;
    FFonteStatus.ExcluirMascara(0x01FE);
    Inicializar();
}

void TPerifPosPrinter::Inicializar() {
    GravarLog("Inicializar");
    ImprimirCmd(FPosPrinterClass->ComandoInicializa());
    FInicializada = true;
}

void TPerifPosPrinter::Reset() {
    GravarLog("Reset");
    ImprimirCmd(FPosPrinterClass->Cmd().Zera);
    FInicializada = false;
    FFonteStatus.ExcluirMascara(0x017E);
}

void TPerifPosPrinter::PularLinhas(int NumLinhas) {
    if (LogAtivo()) GravarLog("PularLinhas(" + std::to_string(NumLinhas) + ")");
    if (NumLinhas == 0) NumLinhas = FLinhasEntreCupons;
    ImprimirCmd(FPosPrinterClass->ComandoPuloLinhas(NumLinhas));
}

void TPerifPosPrinter::CortarPapel(bool Parcial) {
    GravarLog(Parcial ? "CortarPapel(Parcial)" : "CortarPapel(Total)");
    const TPerifPosComandos& cmd = FPosPrinterClass->Cmd();
    ImprimirCmd(Parcial ? cmd.CorteParcial : cmd.CorteTotal);
    Pausa(500);
}

int TPerifPosPrinter::ColunasFonteCondensada() const {
    return ColunasPorRazao(ColunasFonteNormal, FPosPrinterClass->RazaoColunaFonte().Condensada);
}

int TPerifPosPrinter::ColunasFonteExpandida() const {
    return ColunasPorRazao(ColunasFonteNormal, FPosPrinterClass->RazaoColunaFonte().Expandida);
}

int TPerifPosPrinter::Colunas() const {
    if (FFonteStatus.Contem(ftCondensado)) return ColunasFonteCondensada();
    if (FFonteStatus.Contem(ftExpandido)) return ColunasFonteExpandida();
    return ColunasFonteNormal;
}

bool TPerifPosPrinter::PodeLerDaPorta() const {
    const TPerifDeviceType tipo = FDevice->DeviceType();
    return tipo != dtFile && tipo != dtParallel && tipo != dtRawPrinter;
}

bool TPerifPosPrinter::ValidaLogoBmp(const std::string& APathLogo) const {
    const std::string caminho = Trim(APathLogo);
    if (caminho.empty()) return false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(caminho, ec)) return false;
    std::ifstream arquivo(caminho, std::ios::binary);
    if (!arquivo) return false;
    return EhBMPMonocromatico(arquivo, true);
}

}  // namespace perif
