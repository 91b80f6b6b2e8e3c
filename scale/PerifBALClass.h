// The protocol object behind the scale component: the request, one read with its failure code, the
// stable-weight wait, the generic reply parser and the log writer. Each scale model derives from it
// and replaces only the operations its protocol needs; used as it is, it is the generic model whose
// reply is cut at `PosIni`/`PosFim`.
//
// Weight values: a positive value is kilograms, 0 nothing usable, and the exact values -1 (unstable),
// -2 (negative), -9 (no or invalid reply), -10 (overload), -11 and -12 (Toledo letters C and E) are
// status codes. A scale failure never raises out of a read.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Bytes.h"
#include "platform/Log.h"

namespace perif {

class TPerifBAL;
class TPerifDevice;

// Byte values the protocols name.
inline constexpr char SOH = '\x01';
inline constexpr char STX = '\x02';
inline constexpr char ETX = '\x03';
inline constexpr char ENQ = '\x05';
inline constexpr char ACK = '\x06';
inline constexpr char TAB = '\x09';
inline constexpr char LF = '\x0A';
inline constexpr char CR = '\x0D';

class TPerifBALClass {
public:
    // Raises EPerifBAL "Essa Classe deve ser instanciada por TPerifBAL" without an owner. Puts the
    // owner's device back to its default serial settings.
    explicit TPerifBALClass(TPerifBAL* AOwner);
    virtual ~TPerifBALClass();  // forgets the device; neither closes nor frees it
    TPerifBALClass(const TPerifBALClass&) = delete;
    TPerifBALClass& operator=(const TPerifBALClass&) = delete;

    const std::string& ModeloStr() const { return fpModeloStr; }
    bool Ativo() const { return fAtivo; }
    void SetAtivo(bool valor);
    const std::string& ArqLOG() const { return fLog.ArqLOG; }
    void SetArqLOG(std::string valor) { fLog.ArqLOG = std::move(valor); }
    const TPerifGravarLog& OnGravarLog() const { return fLog.OnGravarLog; }
    void SetOnGravarLog(TPerifGravarLog valor) { fLog.OnGravarLog = std::move(valor); }
    int PosIni() const { return fPosIni; }
    void SetPosIni(int valor) { fPosIni = valor; }
    int PosFim() const { return fPosFim; }
    void SetPosFim(int valor) { fPosFim = valor; }
    const ByteString& UltimaResposta() const { return fpUltimaResposta; }
    double UltimoPesoLido() const { return fpUltimoPesoLido; }

    virtual void Ativar();
    virtual void Desativar();
    virtual void SolicitarPeso();
    // Reads once; leaves the reply in `UltimaResposta` and its value in `UltimoPesoLido` (-9 when the
    // read or the parser fails).
    virtual void LeSerial(int MillisecTimeOut);
    virtual double LePeso(int MillisecTimeOut);
    virtual double InterpretarRepostaPeso(std::string_view aResposta);
    // `aValor` is the price per kilogram.
    virtual bool EnviarPrecoKg(double aValor, int aMillisecTimeOut);
    // The longest a LePeso(MillisecTimeOut) of this model lasts, in milliseconds: its pauses and its
    // reads, each read ended by its time-out (the request's write is bounded by the device). Enough
    // for every model that reads one reply: the stable-weight wait may begin its last read just
    // before its deadline, after the pause, and still give it the least time a read gets.
    virtual int DuracaoMaximaLePeso(int MillisecTimeOut) const;

    // A weighing that the line failed outside a read (the request, or a line that would not open
    // again) ends as a failed read does: -9 and no reply; the log gets the reason and the closing line.
    void SemResposta(std::string_view motivo);

protected:
    // The pause between a request and the read of its reply, and the least time a read of the
    // stable-weight wait gets.
    static constexpr int kPausaPedido = 200;
    static constexpr int kLeituraMinima = 1000;
    // The time-out a read with `MillisecTimeOut` gets: the device's default for 0 or less.
    int TempoLeitura(int MillisecTimeOut) const;

    // Reads until a value other than -1 or until the time-out; each read is given at least
    // kLeituraMinima.
    virtual double EsperarPesoEstavel(int MillisecTimeOut, bool Reenviar);

    // The request of most models: logs it, discards what waits at the port, and sends `comando`.
    void Pedir(std::string_view comando);

    // Runs one read of the scale. A scale failure (the line silent, closed by the peer or failing, or
    // a reply the model cannot read) stops there and its message is returned; anything else (an
    // exception of the application's log handler, a fault of the program) passes on.
    static std::optional<std::string> FalhaDeLeitura(const std::function<void()>& leitura);

    // Every caller in the drivers writes raw bytes with the time prefix.
    void GravarLog(std::string_view AString, bool Traduz = false, bool AdicionaTempo = true);

    // Pieces of the base read that models with their own closing line reuse.
    // Clears the last reading, reads once, logs the RX line and parses; -9 on a scale failure.
    void LerEInterpretar(int MillisecTimeOut);
    // Reads `linhas` CR-ended lines, each with the full time-out, logging and parsing each; the last
    // line stays in `UltimaResposta`. The value of the last line when the last three agree (the first
    // ones may still be settling), -1 otherwise. A failed read raises.
    double LerLinhasConcordantes(int linhas, int MillisecTimeOut);
    // "              UltimoPesoLido: <value><separador><resposta>"
    static ByteString LinhaFinal(double peso, std::string_view separador, std::string_view resposta);
    // " - hh:nn:ss:zzz" + seta + bytes: the TX and RX lines.
    static ByteString LinhaHora(std::string_view seta, std::string_view bytes);

    TPerifDevice* fpDevice = nullptr;
    std::string fpModeloStr = "Generica";
    double fpUltimoPesoLido = 0;
    ByteString fpUltimaResposta;

private:
    bool fAtivo = false;
    LogDestino fLog;
    int fPosIni = 0;
    int fPosFim = 0;
};

}  // namespace perif
