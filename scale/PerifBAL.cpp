#include "scale/PerifBAL.h"

#include "platform/WaitLimits.h"
#include "scale/EPerifBAL.h"
#include "scale/PerifBALFabrica.h"

namespace perif {

TPerifBAL::TPerifBAL() {
    fsDevice = std::make_unique<TPerifDevice>();
    fsDevice->Name = "PerifDevice";
    fsDevice->SubComponente = true;
    fsDevice->SetPortaDeBalanca(true);
    fsDevice->SetPorta("COM1");
    fsDevice->SetTimeOut(1);

    fsTimer = CriarTimer();
    fsTimer->SetEnabled(false);
    fsTimer->OnTimer = [this] { MonitorarPeso(); };

    fsBAL = std::make_unique<TPerifBALClass>(this);
}

TPerifBAL::~TPerifBAL() {
    try {
        Desativar();
    } catch (const std::exception&) {
        // Closing a port does not fail; nothing can be reported from a destructor anyway.
    }
    fsTimer->SetEnabled(false);
    fsTimer.reset();
    fsBAL.reset();
    fsDevice.reset();
}

void TPerifBAL::SetModelo(TPerifBALModelo valor) {
    if (valor == fsModelo) return;
    if (fsAtivo) throw EPerifBAL("Não é possível mudar o Modelo com PerifBAL Ativo");

    const std::string arqLog = fsBAL->ArqLOG();
    TPerifGravarLog onGravarLog = fsBAL->OnGravarLog();
    const int posIni = fsBAL->PosIni();
    const int posFim = fsBAL->PosFim();

    auto novo = CriarProtocoloBAL(valor, this);
    // A pair of zeros means nobody configured the cut; a model with a field layout of its own
    // (Libratek) keeps it then instead of losing every reading.
    if (posIni != 0 || posFim != 0) {
        novo->SetPosIni(posIni);
        novo->SetPosFim(posFim);
    }
    novo->SetArqLOG(arqLog);
    novo->SetOnGravarLog(std::move(onGravarLog));
    fsBAL = std::move(novo);
    fsModelo = valor;
}

const std::string& TPerifBAL::Porta() const { return fsDevice->Porta(); }
void TPerifBAL::SetPorta(std::string_view valor) { fsDevice->SetPorta(valor); }

void TPerifBAL::SetIntervalo(int valor) {
    fsTimer->SetInterval(valor);
    fsIntervalo = fsTimer->Interval();
    fsTimer->SetEnabled(fsMonitorarBalanca && fsAtivo && fsIntervalo > 0);
}

void TPerifBAL::SetMonitorarBalanca(bool valor) {
    fsMonitorarBalanca = valor;
    AplicarIntervalo();
}

const std::string& TPerifBAL::ArqLOG() const { return fsBAL->ArqLOG(); }
void TPerifBAL::SetArqLOG(std::string valor) { fsBAL->SetArqLOG(std::move(valor)); }
const TPerifGravarLog& TPerifBAL::OnGravarLog() const { return fsBAL->OnGravarLog(); }
void TPerifBAL::SetOnGravarLog(TPerifGravarLog valor) { fsBAL->SetOnGravarLog(std::move(valor)); }
int TPerifBAL::PosIni() const { return fsBAL->PosIni(); }
void TPerifBAL::SetPosIni(int valor) { fsBAL->SetPosIni(valor); }
int TPerifBAL::PosFim() const { return fsBAL->PosFim(); }
void TPerifBAL::SetPosFim(int valor) { fsBAL->SetPosFim(valor); }
double TPerifBAL::UltimoPesoLido() const { return fsBAL->UltimoPesoLido(); }
const ByteString& TPerifBAL::UltimaResposta() const { return fsBAL->UltimaResposta(); }
const std::string& TPerifBAL::ModeloStr() const { return fsBAL->ModeloStr(); }

void TPerifBAL::SetAtivo(bool valor) {
    if (valor)
        Ativar();
    else
        Desativar();
}

void TPerifBAL::Ativar() {
    if (fsAtivo) return;
    fsBAL->Ativar();
    fsAtivo = true;
    AplicarIntervalo();
}

void TPerifBAL::Desativar() {
    if (!fsAtivo) return;
    fsTimer->SetEnabled(false);
    fsBAL->Desativar();
    fsAtivo = false;
}

double TPerifBAL::LePeso(int MillisecTimeOut) {
    const bool estavaAtivo = fsAtivo;
    const bool monitorava = fsMonitorarBalanca;
    auto restaurar = [&] {
        SetAtivo(estavaAtivo);
        SetMonitorarBalanca(monitorava);
    };
    double resultado = 0;
    try {
        SetMonitorarBalanca(false);
        if (!fsAtivo) Ativar();
        resultado = Pesar(MillisecTimeOut);
        AvisarLeitura();
    } catch (...) {
        restaurar();
        throw;
    }
    restaurar();
    return resultado;
}

int TPerifBAL::DuracaoMaximaLePeso(int MillisecTimeOut) const {
    int duracao = fsBAL->DuracaoMaximaLePeso(MillisecTimeOut);
    // A scale's port is a serial line, which opens at once, or a TCP port, which first looks its host
    // up and then connects within the device's time-out.
    if (!fsDevice->Ativo() && fsDevice->IsTCPPort())
        duracao += static_cast<int>(espera::kResolucaoNome.count()) + fsDevice->TimeOutMilissegundos();
    return duracao;
}

bool TPerifBAL::EnviarPrecoKg(double aValor, int aMillisecTimeOut) {
    const bool estavaAtivo = fsAtivo;
    bool resultado = false;
    try {
        if (!fsAtivo) Ativar();
        ReabrirLinha();
        resultado = fsBAL->EnviarPrecoKg(aValor, aMillisecTimeOut);
    } catch (...) {
        SetAtivo(estavaAtivo);
        throw;
    }
    SetAtivo(estavaAtivo);
    return resultado;
}

double TPerifBAL::Pesar(int MillisecTimeOut) {
    try {
        ReabrirLinha();
        return fsBAL->LePeso(MillisecTimeOut);
    } catch (const EPerifDevice& e) {
        fsBAL->SemResposta(e.what());
        return fsBAL->UltimoPesoLido();
    }
}

void TPerifBAL::ReabrirLinha() {
    if (fsAtivo && !fsDevice->Ativo() && !fsDevice->Porta().empty()) fsDevice->Ativar();
}

void TPerifBAL::SolicitarPeso() { fsBAL->SolicitarPeso(); }

double TPerifBAL::InterpretarRepostaPeso(std::string_view aResposta) {
    return fsBAL->InterpretarRepostaPeso(aResposta);
}

void TPerifBAL::AvisarLeitura() {
    if (!OnLePeso) return;
    // A copy: the handler may read again or change the model, which would change or free the
    // protocol object's own reply under it.
    const ByteString resposta = fsBAL->UltimaResposta();
    OnLePeso(fsBAL->UltimoPesoLido(), resposta);
}

void TPerifBAL::MonitorarPeso() {
    fsTimer->SetEnabled(false);
    if (fsDevice->Ativo()) {
        // A line that fails here is no reply, as a failed read is. One that went away is closed by
        // the device: the ticks after this one find nothing open until a weighing opens it again.
        int esperando = 0;
        try {
            esperando = fsDevice->BytesParaLer();
        } catch (const EPerifDevice& e) {
            fsBAL->SemResposta(e.what());
            AvisarLeitura();
        }
        if (esperando > 0) {
            fsBAL->LeSerial(500);
            AvisarLeitura();
        }
    }
    // Not simply back on: the handler may have switched the component off or monitoring off.
    AplicarIntervalo();
}

}  // namespace perif
