#include "platform/PerifDevice.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <limits>

#include "platform/DevicePort.h"

namespace perif {
namespace {

constexpr int kTimeOutInicialMs = 3000;
// A write may stall while a printer works through its buffer (flow control); it gives up only after
// the device's time-out or this long, whichever is longer, so a short read time-out set for replies
// does not cut a long receipt.
constexpr int kEsperaMinimaEscritaMs = 10000;

const char* const kPortaNaoDefinida = "Porta não definida";

bool ComecaCom(std::string_view maiusculo, std::string_view prefixo) { return maiusculo.starts_with(prefixo); }

// A path under /dev is taken without its "." and ".." steps, so that "/dev/../home/x" is what it
// names, a path outside /dev.
std::string SemPassosRelativos(const std::string& caminho) {
    if (!caminho.starts_with("/dev/")) return caminho;
    return std::filesystem::path(caminho).lexically_normal().string();
}

// A path under /dev, a link that leads there (as the links socat makes to pseudo-terminals), or a
// link that leads nowhere: a device that went away, which must not turn into a file port.
bool CaminhoDeDispositivo(const std::string& caminho) {
    namespace fs = std::filesystem;
    if (SemPassosRelativos(caminho).starts_with("/dev/")) return true;
    std::error_code ec;
    if (!fs::is_symlink(caminho, ec)) return false;
    const fs::path destino = fs::canonical(caminho, ec);
    return ec || destino.string().starts_with("/dev/");
}

// The name as the device keeps it: trimmed, COM and LPT names in capitals.
std::string NomeGuardado(std::string_view nome) {
    std::string novo = Trim(nome);
    std::string u = UpperCase(novo);
    return ComecaCom(u, "COM") || ComecaCom(u, "LPT") ? u : novo;
}

// `balanca`: a scale's port, where every path is a line.
TPerifDeviceType Classificar(const std::string& nome, bool balanca) {
    if (nome.empty()) return dtNenhum;
    std::string u = UpperCase(nome);
    if (u == "*") return dtRawPrinter;
    if (ComecaCom(u, "NULL")) return dtNenhum;
    if (ComecaCom(u, "TCP:")) return dtTCP;
    if (ComecaCom(u, "RAW:")) return dtRawPrinter;
    if (ComecaCom(u, "BTH:")) return dtBlueTooth;
    if (u.ends_with(".TXT")) return dtFile;
    if (ComecaCom(u, "FILE:")) return dtFile;
    if (ComecaCom(u, "LPT")) return dtParallel;
    if (ComecaCom(u, "COM")) return dtSerial;
    if (ComecaCom(u, "DLL")) return dtHook;
    if (ComecaCom(u, "USB")) return dtUSB;
    if (nome.find('/') != std::string::npos) return balanca || CaminhoDeDispositivo(nome) ? dtSerial : dtFile;
    return dtRawPrinter;
}

std::string SemSuporte(TPerifDeviceType tipo, const std::string& nome) {
    return std::string(tipo == dtUSB ? "Portas USB" : "Portas Bluetooth") + " não são suportadas neste sistema: " + nome;
}

// A scale is no printer: a file, a print queue, a parallel or hook port is refused before anything
// is opened, so nothing is ever created on disk for it. A bare name that would be a print queue
// is most likely a device named without its folder.
void RecusarParaBalanca(const std::string& nome, TPerifDeviceType tipo) {
    if (tipo != dtFile && tipo != dtRawPrinter && tipo != dtParallel && tipo != dtHook) return;
    std::string mensagem = "Porta inválida para a balança: " + nome;
    const bool nomeDeDispositivo =
        tipo == dtRawPrinter && nome.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                       "0123456789._-") == std::string::npos;
    if (nomeDeDispositivo) mensagem += " (use /dev/" + nome + ")";
    throw EPerifDevice(TPerifDeviceErro::Configuracao, mensagem);
}

// "COM3" -> /dev/ttyS2, "LPT1" -> /dev/lp0: the number after the prefix, counted from 1.
std::string CaminhoNumerado(const std::string& nome, const char* dispositivo) {
    std::string_view numero = std::string_view(nome).substr(3);
    int n = 0;
    auto [fim, ec] = std::from_chars(numero.data(), numero.data() + numero.size(), n);
    if (numero.empty() || ec != std::errc{} || fim != numero.data() + numero.size() || n < 1)
        throw EPerifDevice(TPerifDeviceErro::Configuracao, "Porta inválida: " + nome);
    return dispositivo + std::to_string(n - 1);
}

std::string CaminhoSerial(const std::string& nome) {
    return nome.find('/') != std::string::npos ? SemPassosRelativos(nome) : CaminhoNumerado(nome, "/dev/ttyS");
}

std::string CaminhoArquivo(const std::string& nome) {
    return UpperCase(Copy(nome, 1, 5)) == "FILE:" ? nome.substr(5) : nome;
}

char LetraParidade(TPerifSerialParity p) {
    switch (p) {
        case pOdd: return 'O';
        case pEven: return 'E';
        case pMark: return 'M';
        case pSpace: return 'S';
        case pNone: break;
    }
    return 'N';
}

const char* TextoStop(TPerifSerialStop s) {
    switch (s) {
        case s1eMeio: return "1.5";
        case s2: return "2";
        case s1: break;
    }
    return "1";
}

const char* NomeHandShake(TPerifHandShake h) {
    switch (h) {
        case hsXON_XOFF: return "hsXON_XOFF";
        case hsRTS_CTS: return "hsRTS_CTS";
        case hsDTR_DSR: return "hsDTR_DSR";
        case hsNenhum: break;
    }
    return "hsNenhum";
}

}  // namespace

std::string NomeDeviceType(TPerifDeviceType t) {
    switch (t) {
        case dtNenhum: return "dtNenhum";
        case dtFile: return "dtFile";
        case dtSerial: return "dtSerial";
        case dtParallel: return "dtParallel";
        case dtTCP: return "dtTCP";
        case dtRawPrinter: return "dtRawPrinter";
        case dtHook: return "dtHook";
        case dtUSB: return "dtUSB";
        case dtBlueTooth: return "dtBlueTooth";
    }
    return "dtNenhum";
}

TPortaDeBalanca ConferirPortaDeBalanca(std::string_view nome) {
    const std::string porta = NomeGuardado(nome);
    const TPerifDeviceType tipo = Classificar(porta, true);
    TPortaDeBalanca r;
    try {
        RecusarParaBalanca(porta, tipo);
        if (tipo == dtUSB || tipo == dtBlueTooth) throw EPerifDevice(TPerifDeviceErro::Configuracao, SemSuporte(tipo, porta));
        if (tipo == dtSerial) r.caminho = CaminhoSerial(porta);
    } catch (const EPerifDevice& e) {
        r.recusa = e.what();
    }
    return r;
}

struct TPerifDevice::Impl {
    std::string porta;
    portas::ConfigSerial serial;
    int timeOutMs = kTimeOutInicialMs;
    int sendBytesInterval = 0;

    std::unique_ptr<portas::DevicePort> aberta;  // set while the port is open
    TPerifDeviceType tipoAberto = dtNenhum;
    ByteString retidos;  // received and not read yet: what followed a terminator, or a read that timed out
    // The name has been a serial line. It stays one when its link disappears with the device (as
    // socat's and udev's links do), so the name never becomes a file that the port would create.
    bool foiSerial = false;
    bool balanca = false;
    // Why a scale's line was closed when it went away; empty once the port opens again or is closed
    // on purpose.
    std::string perdida;

    TPerifDeviceType Tipo() {
        TPerifDeviceType t = Classificar(porta, balanca);
        if (t == dtSerial) foiSerial = true;
        return t == dtFile && foiSerial ? dtSerial : t;
    }

    // Runs `operacao` on the open port. A scale's line that went away is closed at once.
    template <class F>
    auto NaPorta(F&& operacao) -> decltype(operacao()) {
        try {
            return operacao();
        } catch (const EPerifDevice& e) {
            if (balanca && e.Tipo() == TPerifDeviceErro::ConexaoEncerrada && aberta) {
                perdida = e.what();
                aberta.reset();  // a line or socket closes without failing
                retidos.clear();
            }
            throw;
        }
    }

    // A scale's line that went away fails every read and send as it did, until it opens again.
    void FalharSePerdida() const {
        if (!aberta && !perdida.empty()) throw EPerifDevice(TPerifDeviceErro::ConexaoEncerrada, perdida);
    }

    // Applies changed serial settings to an open serial port; the caller stores them only when this
    // succeeds.
    void Reconfigurar(const portas::ConfigSerial& cfg) {
        if (aberta && tipoAberto == dtSerial) NaPorta([&] { aberta->Configurar(cfg); });
        serial = cfg;
    }
};

TPerifDevice::TPerifDevice() : d_(std::make_unique<Impl>()) {}

TPerifDevice::~TPerifDevice() {
    try {
        Desativar();
    } catch (...) {
        // Nobody is left to tell: a print queue that refuses the last job at destruction loses it.
    }
}

const std::string& TPerifDevice::Porta() const { return d_->porta; }

void TPerifDevice::SetPorta(std::string_view nome) {
    std::string novo = NomeGuardado(nome);
    if (novo == d_->porta) return;
    if (Ativo())
        throw EPerifDevice(TPerifDeviceErro::Configuracao, "Não é possível mudar a Porta com o Dispositivo Ativo");
    d_->porta = std::move(novo);
    d_->retidos.clear();
    d_->perdida.clear();
    d_->foiSerial = false;
    d_->Tipo();
}

TPerifDeviceType TPerifDevice::DeviceType() const { return d_->aberta ? d_->tipoAberto : d_->Tipo(); }

bool TPerifDevice::PortaDeBalanca() const { return d_->balanca; }

void TPerifDevice::SetPortaDeBalanca(bool sim) { d_->balanca = sim; }

int TPerifDevice::Baud() const { return d_->serial.Baud; }

void TPerifDevice::SetBaud(int baud) {
    if (baud == d_->serial.Baud) return;
    if (baud < 50 || baud > 4000000)
        throw EPerifDevice(TPerifDeviceErro::Configuracao,
                           "Valor deve estar na faixa de 50 a 4000000.\n"
                           "Normalmente os equipamentos Seriais utilizam: 9600");
    auto cfg = d_->serial;
    cfg.Baud = baud;
    d_->Reconfigurar(cfg);
}

int TPerifDevice::Data() const { return d_->serial.Data; }

void TPerifDevice::SetData(int bits) {
    if (bits == d_->serial.Data) return;
    if (bits < 5 || bits > 8)
        throw EPerifDevice(TPerifDeviceErro::Configuracao,
                           "Valor deve estar na faixa de 5 a 8.\n"
                           "Normalmente os equipamentos Seriais utilizam: 7 ou 8");
    auto cfg = d_->serial;
    cfg.Data = bits;
    d_->Reconfigurar(cfg);
}

TPerifSerialParity TPerifDevice::Parity() const { return d_->serial.Parity; }

void TPerifDevice::SetParity(TPerifSerialParity p) {
    if (p == d_->serial.Parity) return;
    auto cfg = d_->serial;
    cfg.Parity = p;
    d_->Reconfigurar(cfg);
}

TPerifSerialStop TPerifDevice::Stop() const { return d_->serial.Stop; }

void TPerifDevice::SetStop(TPerifSerialStop s) {
    if (s == d_->serial.Stop) return;
    auto cfg = d_->serial;
    cfg.Stop = s;
    d_->Reconfigurar(cfg);
}

TPerifHandShake TPerifDevice::HandShake() const { return d_->serial.HandShake; }

void TPerifDevice::SetHandShake(TPerifHandShake h) {
    if (h == d_->serial.HandShake) return;
    auto cfg = d_->serial;
    cfg.HandShake = h;
    d_->Reconfigurar(cfg);
}

void TPerifDevice::SetDefaultValues() { d_->Reconfigurar(portas::ConfigSerial{}); }

int TPerifDevice::TimeOut() const { return d_->timeOutMs / 1000; }

void TPerifDevice::SetTimeOut(int segundos) {
    d_->timeOutMs = std::clamp(segundos, 1, std::numeric_limits<int>::max() / 1000) * 1000;
}

int TPerifDevice::TimeOutMilissegundos() const { return d_->timeOutMs; }

void TPerifDevice::SetTimeOutMilissegundos(int ms) { d_->timeOutMs = ms; }

int TPerifDevice::SendBytesInterval() const { return d_->sendBytesInterval; }

void TPerifDevice::SetSendBytesInterval(int ms) { d_->sendBytesInterval = ms; }

void TPerifDevice::Ativar(bool esvaziarArquivo) {
    if (Ativo()) return;
    const std::string& nome = d_->porta;
    TPerifDeviceType tipo = d_->Tipo();
    if (d_->balanca) RecusarParaBalanca(nome, tipo);
    std::unique_ptr<portas::DevicePort> porta;
    switch (tipo) {
        case dtNenhum:
            if (!ComecaCom(UpperCase(nome), "NULL"))
                throw EPerifDevice(TPerifDeviceErro::Configuracao, kPortaNaoDefinida);
            porta = std::make_unique<portas::PortaNula>();
            break;
        case dtSerial: porta = portas::AbrirSerial(CaminhoSerial(nome), nome, d_->serial); break;
        case dtParallel: porta = portas::AbrirParalela(CaminhoNumerado(nome, "/dev/lp"), nome); break;
        case dtFile: porta = portas::AbrirArquivo(CaminhoArquivo(nome), esvaziarArquivo); break;
        case dtTCP: porta = portas::AbrirTCP(nome, d_->timeOutMs); break;
        case dtRawPrinter: porta = portas::AbrirFilaImpressao(nome); break;
        case dtHook: porta = portas::AbrirHook(*this); break;
        case dtUSB:
        case dtBlueTooth: throw EPerifDevice(TPerifDeviceErro::Configuracao, SemSuporte(tipo, nome));
    }
    d_->aberta = std::move(porta);
    d_->tipoAberto = tipo;
    d_->retidos.clear();
    d_->perdida.clear();
}

void TPerifDevice::Desativar() {
    d_->perdida.clear();
    if (!d_->aberta) return;
    auto porta = std::move(d_->aberta);  // closed when this goes, also when Fechar raises
    d_->retidos.clear();
    porta->Fechar();
}

bool TPerifDevice::Ativo() const { return d_->aberta != nullptr; }

int TPerifDevice::BytesParaLer() {
    if (!d_->aberta) return 0;
    return d_->NaPorta([&] { return static_cast<int>(d_->retidos.size()) + d_->aberta->Pendentes(); });
}

void TPerifDevice::Limpar() {
    d_->retidos.clear();
    if (d_->aberta) d_->NaPorta([&] { d_->aberta->Descartar(); });
}

void TPerifDevice::EnviaString(std::string_view bytes) {
    if (!d_->aberta && Classificar(d_->porta, d_->balanca) == dtNenhum) return;  // no port: the bytes go nowhere
    d_->FalharSePerdida();
    if (!d_->aberta) throw EPerifDevice(TPerifDeviceErro::PortaFechada, "A porta " + d_->porta + " não está aberta");
    d_->NaPorta([&] {
        d_->aberta->Escrever(bytes, d_->sendBytesInterval, std::max(d_->timeOutMs, kEsperaMinimaEscritaMs));
    });
}

void TPerifDevice::Descarregar() {
    if (d_->aberta) d_->aberta->Descarregar();
}

ByteString TPerifDevice::LeString(int timeoutMs, int numBytes, std::string_view terminador) {
    d_->FalharSePerdida();
    if (!d_->aberta) return {};
    const int ms = timeoutMs > 0 ? timeoutMs : d_->timeOutMs;
    return d_->NaPorta([&] { return LerDaPortaAberta(ms, numBytes, terminador); });
}

ByteString TPerifDevice::LerDaPortaAberta(int ms, int numBytes, std::string_view terminador) {
    if (d_->tipoAberto == dtHook) {
        // The maker's library frames its own replies.
        ByteString retorno;
        if (HookLeString) HookLeString(numBytes, ms, retorno);
        return retorno;
    }
    portas::DevicePort& porta = *d_->aberta;
    if (!porta.PodeLer()) return {};

    ByteString& retidos = d_->retidos;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    auto esgotado = [&] {
        return EPerifDevice(TPerifDeviceErro::TempoEsgotado, "Tempo esgotado na leitura da porta " + d_->porta);
    };
    // One more arrival, up to `maximo` bytes held in all. The deadline holds even while bytes keep
    // coming, and a line that streams without the awaited end is dropped at the bound.
    bool leu = false;
    auto receber = [&](size_t maximo) {
        if (retidos.size() >= maximo) {
            retidos.clear();
            throw EPerifDevice(TPerifDeviceErro::EntradaSaida, "Resposta maior que " + std::to_string(maximo) +
                                                                   " bytes na porta " + d_->porta);
        }
        if (leu && std::chrono::steady_clock::now() >= limite) throw esgotado();
        leu = true;
        if (!porta.Ler(retidos, limite, maximo)) throw esgotado();
    };
    ByteString resposta;
    if (numBytes > 0) {
        auto n = static_cast<size_t>(numBytes);
        while (retidos.size() < n) receber(std::max(n, kLimiteLeituraBytes));
        resposta = retidos.substr(0, n);
        retidos.erase(0, n);
    } else if (!terminador.empty()) {
        size_t inicio = 0;
        size_t pos;
        while ((pos = retidos.find(terminador, inicio)) == ByteString::npos) {
            // A terminator may arrive split over two reads: search again from where it could begin.
            inicio = retidos.size() >= terminador.size() ? retidos.size() - terminador.size() + 1 : 0;
            receber(kLimiteLeituraBytes);
        }
        resposta = retidos.substr(0, pos);
        retidos.erase(0, pos + terminador.size());
    } else {
        // What has arrived already, without waiting. Bytes kept from an earlier read go out even when
        // the port has failed or closed since; the next read reports that.
        try {
            porta.Ler(retidos, portas::Instante{}, kLimiteLeituraBytes);
        } catch (const EPerifDevice&) {
            if (retidos.empty()) throw;
        }
        if (retidos.empty() && !porta.Ler(retidos, limite, kLimiteLeituraBytes)) throw esgotado();
        resposta = std::move(retidos);
        retidos.clear();
    }
    return resposta;
}

std::string TPerifDevice::DeviceToString() const {
    const auto& s = d_->serial;
    return std::to_string(s.Baud) + "," + std::to_string(s.Data) + "," + LetraParidade(s.Parity) + "," +
           TextoStop(s.Stop) + "," + NomeHandShake(s.HandShake) + ",TimeOut:" + std::to_string(d_->timeOutMs);
}

void TPerifDevice::DetectarTipoEProtocoloDispositivoUSB(TPerifUSBHardwareType& /*TipoHardware*/,
                                                         int& ProtocoloPerif) {
    ProtocoloPerif = 0;
}

}  // namespace perif
