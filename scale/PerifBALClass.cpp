/*
 * Gives the base protocol for every scale model. It writes the log for activation, requests and
 * replies, sends a request and reads the reply through the device that the owning TPerifBAL holds,
 * and turns a reply into a weight by cutting it at PosIni/PosFim. LerEInterpretar turns a failure
 * of the line or an unreadable reply into -9, while errors of opening, configuration or a closed
 * port propagate. Used as it is, LePeso keeps asking and reading until a reading is not -1 or the
 * deadline passes. Subclasses replace InterpretarRepostaPeso and may keep the single request and
 * read of LePeso.
 */
#include "scale/PerifBALClass.h"

#include <typeinfo>
#include <vector>

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/PerifDevice.h"
#include "scale/EPerifBAL.h"
#include "scale/PerifBAL.h"
#include "scale/PerifBALTexto.h"

namespace perif {

using namespace baltexto;

// Construction resets the owner's device to its default settings, which is why a model change puts
// the serial configuration back.
TPerifBALClass::TPerifBALClass(TPerifBAL* AOwner) {
    if (AOwner == nullptr) throw EPerifBAL("Essa Classe deve ser instanciada por TPerifBAL");
    fpDevice = &AOwner->Device();
    fpDevice->SetDefaultValues();
}

TPerifBALClass::~TPerifBALClass() { fpDevice = nullptr; }

void TPerifBALClass::SetAtivo(bool valor) {
    if (valor)
        Ativar();
    else
        Desativar();
}

void TPerifBALClass::GravarLog(std::string_view AString, bool Traduz, bool AdicionaTempo) {
    perif::GravarLog(fLog, AString, Traduz, AdicionaTempo);
}

ByteString TPerifBALClass::LinhaHora(std::string_view seta, std::string_view bytes) {
    ByteString linha = " - " + FormatarAgora("hh:nn:ss:zzz");
    linha += seta;
    linha += bytes;
    return linha;
}

ByteString TPerifBALClass::LinhaFinal(double peso, std::string_view separador, std::string_view resposta) {
    ByteString linha = "              UltimoPesoLido: " + RealParaTexto(peso);
    linha += separador;
    linha += resposta;
    return linha;
}

// With an empty port name the device stays closed, yet the object is still marked active. Each
// activation clears the last reply and weight.
void TPerifBALClass::Ativar() {
    if (fAtivo) return;
    const ByteString traco(80, '-');
    ByteString bloco = "\r\n" + traco + "\r\n";
    bloco += "ATIVAR - " + FormatarAgora("dd/mm/yy hh:nn:ss:zzz");
    bloco += " - Modelo: " + Utf8ParaAnsi(fpModeloStr);
    bloco += " - Porta: " + Utf8ParaAnsi(fpDevice->Porta());
    bloco += "         Device: " + Utf8ParaAnsi(fpDevice->DeviceToString());
    bloco += "\r\n" + traco + "\r\n";
    GravarLog(bloco);

    if (!fpDevice->Porta().empty()) fpDevice->Ativar();
    fAtivo = true;
    fpUltimaResposta.clear();
    fpUltimoPesoLido = 0;
}

void TPerifBALClass::Desativar() {
    if (!fAtivo) return;
    if (!fpDevice->Porta().empty()) fpDevice->Desativar();
    fAtivo = false;
}

// The log line is written before anything reaches the device, so a send that raises still leaves
// its request in the log.
void TPerifBALClass::Pedir(std::string_view comando) {
    GravarLog(LinhaHora(" TX -> ", comando));
    fpDevice->Limpar();
    fpDevice->EnviaString(comando);
}

void TPerifBALClass::SolicitarPeso() { Pedir(std::string_view(&ENQ, 1)); }

// Weight and reply are cleared first, so a read that raises leaves no earlier reading behind. A
// reported failure sets the weight to -9, while rethrown device errors leave both cleared.
void TPerifBALClass::LerEInterpretar(int MillisecTimeOut) {
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    const auto falha = FalhaDeLeitura([&] {
        const ByteString resposta = fpDevice->LeString(MillisecTimeOut, 0, {});
        fpUltimaResposta = resposta;
        GravarLog(LinhaHora(" RX <- ", resposta));
        // Parse the local copy: a parser may replace `fpUltimaResposta` while it works.
        fpUltimoPesoLido = InterpretarRepostaPeso(resposta);
    });
    if (falha) fpUltimoPesoLido = -9;
}

// Timeouts, closed connections and input/output errors come back as their message, and so does any
// EPerifBAL raised by the parser. Errors of opening, configuration and a closed port are rethrown,
// and no exception gives nullopt.
std::optional<std::string> TPerifBALClass::FalhaDeLeitura(const std::function<void()>& leitura) {
    try {
        leitura();
    } catch (const EPerifDevice& e) {
        switch (e.Tipo()) {
            case TPerifDeviceErro::TempoEsgotado:
            case TPerifDeviceErro::ConexaoEncerrada:
            case TPerifDeviceErro::EntradaSaida: return e.what();
            case TPerifDeviceErro::Abertura:
            case TPerifDeviceErro::Configuracao:
            case TPerifDeviceErro::PortaFechada: break;  // not a failure of the scale's answer
        }
        throw;
    } catch (const EPerifBAL& e) {
        return e.what();  // a reply the model cannot read
    }
    return std::nullopt;
}

double TPerifBALClass::LerLinhasConcordantes(int linhas, int MillisecTimeOut) {
    std::vector<double> leituras;
    for (int i = 0; i < linhas; ++i) {
        fpUltimaResposta = fpDevice->LeString(MillisecTimeOut, 0, std::string_view(&CR, 1));
        GravarLog(LinhaHora(" RX <- ", fpUltimaResposta));
        leituras.push_back(InterpretarRepostaPeso(fpUltimaResposta));
    }
    const auto n = leituras.size();
    const bool concordam = n >= 3 && leituras[n - 3] == leituras[n - 2] && leituras[n - 2] == leituras[n - 1];
    return concordam ? leituras[n - 1] : -1;
}

void TPerifBALClass::LeSerial(int MillisecTimeOut) {
    LerEInterpretar(MillisecTimeOut);
    GravarLog(LinhaFinal(fpUltimoPesoLido, " - Resposta: ", fpUltimaResposta));
}

double TPerifBALClass::LePeso(int MillisecTimeOut) {
    // This class used as it is, the generic model, waits for a stable weight; a model that keeps
    // this operation asks once and reads once. Its display name has no say.
    if (typeid(*this) == typeid(TPerifBALClass)) return EsperarPesoEstavel(MillisecTimeOut, true);
    // One request, a pause of kPausaPedido, then one read; the result is what LeSerial left, which
    // is -9 after a failed read.
    SolicitarPeso();
    Pausa(kPausaPedido);
    LeSerial(MillisecTimeOut);
    return fpUltimoPesoLido;
}

// A time-out of zero or less means the device's own time-out.
int TPerifBALClass::TempoLeitura(int MillisecTimeOut) const {
    return MillisecTimeOut > 0 ? MillisecTimeOut : fpDevice->TimeOutMilissegundos();
}

// Adds the pause after the request and kLeituraMinima, the least time a read is given in
// EsperarPesoEstavel.
int TPerifBALClass::DuracaoMaximaLePeso(int MillisecTimeOut) const {
    return TempoLeitura(MillisecTimeOut) + kPausaPedido + kLeituraMinima;
}

// The loop runs while the weight is -1 and the deadline has not passed, so any other value, -9
// included, ends it. The last read may run past the deadline by up to kLeituraMinima.
double TPerifBALClass::EsperarPesoEstavel(int MillisecTimeOut, bool Reenviar) {
    double resultado = -1;
    const Deadline prazo = Deadline::Em(MillisecTimeOut);
    while (resultado == -1 && !prazo.Passou()) {
        if (Reenviar) {
            SolicitarPeso();
            Pausa(kPausaPedido);
        }
        // A slow scale still gets one full second for the read, even near the deadline.
        auto resto = static_cast<int>(prazo.Restante().count());
        if (resto <= kLeituraMinima) resto = kLeituraMinima;
        LeSerial(resto);
        resultado = fpUltimoPesoLido;
    }
    return resultado;
}

// With no cut configured (both positions 0), every reply reads 0. A cut text that is not empty and
// is no number goes to LetraDeStatus.
double TPerifBALClass::InterpretarRepostaPeso(std::string_view aResposta) {
    if (aResposta.empty()) return 0;
    if (fPosIni == 0 && fPosFim == 0) return 0;
    const ByteString texto = SeparadorCompleto(Trim(Copy(aResposta, fPosIni, fPosFim)));
    if (auto valor = InteiroOuDecimal(texto, 1000)) return *valor;
    // Nothing at the configured place is a failed read, not "nothing usable".
    if (texto.empty()) throw EPerifBAL("Resposta da balança sem valor na posição configurada");
    return LetraDeStatus(texto, 0);
}

// Records a failure of the line as weight -9 with an empty reply, and logs the reason in the 8-bit
// page followed by the final line.
void TPerifBALClass::SemResposta(std::string_view motivo) {
    fpUltimoPesoLido = -9;
    fpUltimaResposta.clear();
    GravarLog(LinhaHora(" ERRO: ", Utf8ParaAnsi(motivo)));
    GravarLog(LinhaFinal(fpUltimoPesoLido, " - Resposta: ", fpUltimaResposta));
}

// The base has no price command; only a model that overrides this takes a price.
bool TPerifBALClass::EnviarPrecoKg(double, int) {
    throw EPerifBAL("Modelo " + fpModeloStr + " não possui essa funcionalidade");
}

}  // namespace perif
