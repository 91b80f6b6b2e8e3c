// The printer component's two-way operations: one query (TxRx), the status and information reads
// with the capability cache they fill, and the cash drawer.
#include <algorithm>

#include "platform/Clock.h"
#include "posprinter/PerifPosPrinter.h"

namespace perif {

namespace {

// Puts the device's read time-out and send interval back, also when the query fails.
class RestauraDevice {
public:
    explicit RestauraDevice(TPerifDevice& d)
        : device_(d), timeOut_(d.TimeOutMilissegundos()), intervalo_(d.SendBytesInterval()) {}
    ~RestauraDevice() {
        device_.SetTimeOutMilissegundos(timeOut_);
        device_.SetSendBytesInterval(intervalo_);
    }
    RestauraDevice(const RestauraDevice&) = delete;
    RestauraDevice& operator=(const RestauraDevice&) = delete;

private:
    TPerifDevice& device_;
    int timeOut_;
    int intervalo_;
};

std::string NomesStatus(TPerifPosPrinterStatus status) {
    std::string r;
    for (int i = stErro; i <= stBOF; ++i) {
        const auto st = static_cast<TPerifPosTipoStatus>(i);
        if (status.Contem(st)) r += NomeStatus(st) + ", ";
    }
    return r;
}

// Reads nest: a status read may ask for the printer's information to learn whether it has a cheque
// station. Each read therefore puts back only what it changed itself: the component's active state,
// and the port only when this read opened it, so an inner read never closes the port under an outer
// one.
void RestaurarAposLeitura(TPerifPosPrinter& pp, bool estavaAtivo, bool portaEstavaAberta) {
    pp.SetAtivo(estavaAtivo);
    if (pp.ControlePorta() && !portaEstavaAberta) pp.DesativarPorta();
}

}  // namespace

ByteString TPerifPosPrinter::TxRx(const ByteString& ACmd, uint8_t BytesToRead, int ATimeOut, bool WaitForTerminator) {
    FDevice->Limpar();
    GravarLog("TX -> " + ACmd, true, true);
    int timeOut = ATimeOut;
    if (timeOut <= 0) {
        timeOut = FDevice->TimeOutMilissegundos();
        // A network printer answers slower than the serial time-out allows.
        if (FDevice->IsTCPPort()) timeOut = std::max(timeOut, 1500);
    }
    ByteString resposta;
    {
        RestauraDevice restaura(*FDevice);
        FDevice->SetTimeOutMilissegundos(timeOut);
        if (!ACmd.empty()) {
            FDevice->SetSendBytesInterval(0);
            FDevice->EnviaString(ACmd);
            Pausa(10);
        }
        if (WaitForTerminator) {
            resposta = FDevice->LeString(timeOut, 0, ByteString(1, static_cast<char>(BytesToRead)));
        } else {
            resposta = FDevice->LeString(timeOut, BytesToRead);
        }
    }
    GravarLog("RX <- " + resposta, true, true);
    return resposta;
}

TPerifPosPrinterStatus TPerifPosPrinter::LerStatusImpressora(int Tentativas) {
    if (Tentativas < 2) Tentativas = 1;
    GravarLog("LerStatusImpressora( " + std::to_string(Tentativas) + " )");
    TPerifPosPrinterStatus status;
    const auto registrar = [this, &status] {
        if (!status.Vazio()) GravarLog("   " + NomesStatus(status));
    };
    if (!PodeLerDaPorta()) {
        status = TPerifPosPrinterStatus{stApenasEscrita};
        registrar();
        return status;
    }
    const bool estavaAtivo = FAtivo;
    const bool portaEstavaAberta = FDevice->Ativo();
    try {
        Ativar();
        AtivarPorta();
        for (int i = 0; i < Tentativas; ++i) {
            status.Limpar();
            FPosPrinterClass->LerStatus(status);
            if (!status.Contem(stErroLeitura)) break;
        }
        if (FConfigGaveta.SinalInvertido) {
            if (status.Contem(stGavetaAberta)) {
                status.Excluir(stGavetaAberta);
            } else {
                status.Incluir(stGavetaAberta);
            }
        }
    } catch (...) {
        try {
            RestaurarAposLeitura(*this, estavaAtivo, portaEstavaAberta);
        } catch (...) {
            // The read's own failure is the one the caller needs to see.
        }
        registrar();
        throw;
    }
    RestaurarAposLeitura(*this, estavaAtivo, portaEstavaAberta);
    registrar();
    return status;
}

void TPerifPosPrinter::VerificarLeituraPorta() {
    if (!PodeLerDaPorta()) {
        throw EPosPrinterException("Leitura de Informações não disponível na porta: " +
                                   NomeDeviceType(FDevice->DeviceType()));
    }
}

std::string TPerifPosPrinter::LerInfoImpressora() {
    GravarLog("LerInfoImpressora");
    std::string resultado;
    const bool estavaAtivo = FAtivo;
    const bool portaEstavaAberta = FDevice->Ativo();
    try {
        VerificarLeituraPorta();
        Ativar();
        AtivarPorta();
        resultado = FPosPrinterClass->LerInfo();
        if (!resultado.empty()) GravarLog("   " + resultado, true, true);
    } catch (...) {
        try {
            RestaurarAposLeitura(*this, estavaAtivo, portaEstavaAberta);
        } catch (...) {
            // The read's own failure is the one the caller needs to see.
        }
        throw;
    }
    RestaurarAposLeitura(*this, estavaAtivo, portaEstavaAberta);
    return resultado;
}

void TPerifPosPrinter::LerRecursosImpressora() {
    if (!PodeLerDaPorta()) {
        FTemGuilhotina = FTemCheque = FTemAutenticacao = FTemMICR = -1;
        return;
    }
    TPerifStringList info;
    info.SetText(LerInfoImpressora());
    const auto valor = [&info](std::string_view nome) { return StrToIntDef(info.Values(nome), 0); };
    FTemGuilhotina = valor("Guilhotina");
    FTemCheque = valor("Cheque");
    FTemAutenticacao = valor("Autenticacao");
    FTemMICR = valor(" MICR");  // the generators write this name with a leading blank
}

int TPerifPosPrinter::TemGuilhotina() {
    if (FTemGuilhotina < -1) LerRecursosImpressora();
    return FTemGuilhotina;
}

int TPerifPosPrinter::TemCheque() {
    if (FTemCheque < -1) LerRecursosImpressora();
    return FTemCheque;
}

int TPerifPosPrinter::TemAutenticacao() {
    if (FTemAutenticacao < -1) LerRecursosImpressora();
    return FTemAutenticacao;
}

int TPerifPosPrinter::TemMICR() {
    if (FTemMICR < -1) LerRecursosImpressora();
    return FTemMICR;
}

void TPerifPosPrinter::AbrirGaveta(int NumGaveta) {
    GravarLog("AbrirGaveta");
    ImprimirCmd(FPosPrinterClass->ComandoGaveta(NumGaveta));
    Pausa(500);
}

}  // namespace perif
