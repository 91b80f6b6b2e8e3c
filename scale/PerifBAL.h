// The checkout-scale component: it owns the serial device, a monitoring timer and the protocol object
// of the chosen model. `LePeso` weighs on demand; with `MonitorarBalanca` on, the timer parses
// whatever the scale sends by itself. Every reading is reported through `OnLePeso`.
//
// Configure `Modelo` first and the device's serial settings after it: creating a protocol object puts
// the serial settings back to 9600 8N1 without handshake. `Porta` and the device's time-out survive a
// model change.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Bytes.h"
#include "platform/Log.h"
#include "platform/PerifDevice.h"
#include "platform/Timer.h"
#include "scale/PerifBALClass.h"
#include "scale/PerifBALModelo.h"

namespace perif {

// `Peso` is the weight or status code; `Resposta` the raw reply that produced it.
using TPerifBALLePeso = std::function<void(double Peso, const ByteString& Resposta)>;

class TPerifBAL {
public:
    // The monitoring timer comes from perif::CriarTimer().
    TPerifBAL();
    virtual ~TPerifBAL();
    TPerifBAL(const TPerifBAL&) = delete;
    TPerifBAL& operator=(const TPerifBAL&) = delete;

    TPerifBALModelo Modelo() const { return fsModelo; }
    // Replaces the protocol object; raises "Não é possível mudar o Modelo com PerifBAL Ativo" while
    // active (unless the model is the current one).
    void SetModelo(TPerifBALModelo valor);
    const std::string& Porta() const;
    void SetPorta(std::string_view valor);
    int Intervalo() const { return fsIntervalo; }
    void SetIntervalo(int valor);
    bool MonitorarBalanca() const { return fsMonitorarBalanca; }
    void SetMonitorarBalanca(bool valor);
    const std::string& ArqLOG() const;
    void SetArqLOG(std::string valor);
    const TPerifGravarLog& OnGravarLog() const;
    void SetOnGravarLog(TPerifGravarLog valor);
    int PosIni() const;
    void SetPosIni(int valor);
    int PosFim() const;
    void SetPosFim(int valor);
    TPerifDevice& Device() { return *fsDevice; }
    const TPerifDevice& Device() const { return *fsDevice; }

    double UltimoPesoLido() const;
    const ByteString& UltimaResposta() const;
    bool Ativo() const { return fsAtivo; }
    void SetAtivo(bool valor);
    TPerifBALClass& BAL() { return *fsBAL; }
    const std::string& ModeloStr() const;

    TPerifBALLePeso OnLePeso;

    void Ativar();
    void Desativar();
    // One weighing with monitoring suspended; the component comes back to the state it found. A port
    // that does not open on an inactive component raises; any other failure of the line is -9.
    double LePeso(int MillisecTimeOut);
    // The longest LePeso(MillisecTimeOut) lasts now, in milliseconds: the current model's reading,
    // after the port's opening when LePeso must open it (the component off, or its line gone).
    int DuracaoMaximaLePeso(int MillisecTimeOut) const;
    // Only Toledo scales take a price; other models raise. `aValor` is the price per kilogram.
    bool EnviarPrecoKg(double aValor, int aMillisecTimeOut);
    void SolicitarPeso();
    virtual double InterpretarRepostaPeso(std::string_view aResposta);

protected:
    // The monitoring timer's tick.
    virtual void MonitorarPeso();

private:
    void AplicarIntervalo() { SetIntervalo(fsIntervalo); }
    // The protocol object's weighing on an open line; a failure of the line is no reply (-9).
    double Pesar(int MillisecTimeOut);
    // A line that the device closed when it went away, while the component stayed active, opens
    // again by its name, reaching whatever device now stands behind it.
    void ReabrirLinha();
    // Fires `OnLePeso` with the protocol object's last reading.
    void AvisarLeitura();

    std::unique_ptr<TPerifDevice> fsDevice;
    std::unique_ptr<Timer> fsTimer;
    bool fsAtivo = false;
    TPerifBALModelo fsModelo = balNenhum;
    std::unique_ptr<TPerifBALClass> fsBAL;
    bool fsMonitorarBalanca = false;
    int fsIntervalo = 200;
};

}  // namespace perif
