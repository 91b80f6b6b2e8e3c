// The device transport under the scale and printer components: one object that opens the port named
// by `Porta` and moves bytes through it. Port kinds: serial (termios), file, TCP, parallel, a print
// queue (CUPS, raw), a hook port served by the owner's callbacks, and no port at all.
//
// Names and their kinds, compared without case, the first rule that matches winning:
//   ""                 dtNenhum (no port: writes go nowhere, reads return "" at once)
//   "*"                dtRawPrinter, the default print queue
//   NULL...            dtNenhum       TCP:host:port  dtTCP        RAW:queue  dtRawPrinter
//   BTH:...            dtBlueTooth    ...\.TXT       dtFile       FILE:path  dtFile
//   LPTn               dtParallel (/dev/lp{n-1})     COMn           dtSerial (/dev/ttyS{n-1})
//   DLL[:brand]        dtHook         USB...         dtUSB
//   a path under /dev (once its . and .. steps are gone), a link to one, a link that leads nowhere,
//   or a name that was a serial line when it was set, is dtSerial; any other path (holding '/') is
//   dtFile; any other name is a print queue (dtRawPrinter). A serial port never opens a regular file.
//
// A scale's port (`SetPortaDeBalanca`) is never a file, a print queue or a printer's port: any path is
// a serial line there, opened without ever being created, and the other names of those kinds are
// refused when the port opens (`ConferirPortaDeBalanca`).
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Bytes.h"

namespace perif {

// What made the device fail, for callers that act on it; the message is for people.
enum class TPerifDeviceErro {
    TempoEsgotado,     // nothing (or not enough) arrived in time, or the line took no bytes in time
    ConexaoEncerrada,  // the equipment closed the connection, or the line went away (hang-up, unplugged)
    Abertura,          // the port could not be opened: missing, refused, a file where a line was expected ...
    Configuracao,      // a setting or port name the device does not take
    PortaFechada,      // a send to a named port that is not open
    EntradaSaida,      // the system failed a read, write or control of an open port; a print job refused
};

// Raised by the device: the fixed Portuguese messages, or the operating system's message for the
// port, with the kind of failure beside it.
class EPerifDevice : public std::runtime_error {
public:
    EPerifDevice(TPerifDeviceErro tipo, const std::string& mensagem) : std::runtime_error(mensagem), tipo_(tipo) {}
    TPerifDeviceErro Tipo() const noexcept { return tipo_; }

private:
    TPerifDeviceErro tipo_;
};

// The most a read holds while it waits for its reply: far more than any scale or printer reply, so
// a line that streams without end cannot fill the memory.
inline constexpr size_t kLimiteLeituraBytes = 64 * 1024;

enum TPerifDeviceType : int {
    dtNenhum,
    dtFile,
    dtSerial,
    dtParallel,
    dtTCP,
    dtRawPrinter,
    dtHook,
    dtUSB,
    dtBlueTooth,
};
// "dtFile", "dtSerial", ...
std::string NomeDeviceType(TPerifDeviceType t);

// What a scale may take for its port: a serial line (COMn, a path under /dev or a link to one, or any
// other path, opened as a line and never created), a TCP port, or no port (empty, NULL). A name the
// device would take for a file, a print queue, a parallel or hook port is refused, as USB and
// Bluetooth names and a COM name without its number are by every device.
struct TPortaDeBalanca {
    std::string recusa;   // the device's message that refuses the name, naming it; empty when a scale may use it
    std::string caminho;  // the device a serial line opens (COM3: /dev/ttyS2); empty for the other ports
};
TPortaDeBalanca ConferirPortaDeBalanca(std::string_view nome);

enum TPerifSerialParity : int { pNone, pOdd, pEven, pMark, pSpace };
enum TPerifSerialStop : int { s1, s1eMeio, s2 };
enum TPerifHandShake : int { hsNenhum, hsXON_XOFF, hsRTS_CTS, hsDTR_DSR };
enum TPerifUSBHardwareType : int { htUnknown, htPOSPrinter, htLabelPrinter, htFiscal };

class TPerifDevice {
public:
    TPerifDevice();
    ~TPerifDevice();  // closes an open port
    TPerifDevice(const TPerifDevice&) = delete;
    TPerifDevice& operator=(const TPerifDevice&) = delete;

    std::string Name = "PerifDevice";
    bool SubComponente = false;

    // Setting trims the name and upper-cases names beginning with COM or LPT. Setting the name it
    // holds does nothing; setting another while open raises
    // "Não é possível mudar a Porta com o Dispositivo Ativo".
    const std::string& Porta() const;
    void SetPorta(std::string_view nome);
    TPerifDeviceType DeviceType() const;
    bool IsSerialPort() const { return DeviceType() == dtSerial; }
    bool IsTCPPort() const { return DeviceType() == dtTCP; }
    bool IsDLLPort() const { return DeviceType() == dtHook; }

    // The port is a scale's (the scale component marks its device so): its name follows
    // `ConferirPortaDeBalanca`, and opening a name refused there raises its message. A line that
    // goes away under it (a terminal that hangs up, an adapter pulled out, a peer that closes) is
    // closed at once, so that opening it again reaches whatever device now stands behind the name;
    // until then every read and send fails as the line did.
    bool PortaDeBalanca() const;
    void SetPortaDeBalanca(bool sim);

    // Serial settings: stored, applied at once to an open serial port, otherwise when it opens.
    // Baud outside 50..4000000 and data bits outside 5..8 raise the fixed Portuguese messages and are
    // not stored.
    int Baud() const;
    void SetBaud(int baud);
    int Data() const;
    void SetData(int bits);
    TPerifSerialParity Parity() const;
    void SetParity(TPerifSerialParity p);
    TPerifSerialStop Stop() const;
    void SetStop(TPerifSerialStop s);
    TPerifHandShake HandShake() const;
    void SetHandShake(TPerifHandShake h);

    // 9600 baud, 8 data bits, no parity, one stop bit, no handshake; the name and time-out stay.
    void SetDefaultValues();

    // Default read time-out. `SetTimeOut` takes seconds (values below 2 become 1).
    int TimeOut() const;  // seconds
    void SetTimeOut(int segundos);
    int TimeOutMilissegundos() const;
    void SetTimeOutMilissegundos(int ms);

    // Pause between sent chunks, in milliseconds (0 sends in one write).
    int SendBytesInterval() const;
    void SetSendBytesInterval(int ms);

    // Opens the port. An empty name, or a dtNenhum name not beginning with NULL, raises
    // "Porta não definida"; an open failure raises the system's message. A file port's old file is
    // deleted and a new one created unless `esvaziarArquivo` is false, in which case sends append to
    // it; either way the file stays open until `Desativar`, and sends are gathered in memory and
    // written when it closes (or once they pass 64 KiB).
    void Ativar(bool esvaziarArquivo = true);
    // Closes when open; a print queue submits what was written as one raw job, and raises when the
    // scheduler refuses it; a file port writes what it gathered, and raises when the write fails.
    // Either way the port is closed.
    void Desativar();
    bool Ativo() const;

    int BytesParaLer();  // bytes received and waiting; 0 for ports that cannot be read
    void Limpar();       // discards what was received and not read yet; bytes already sent still go out
    // Writes every byte unchanged. With no port (empty or NULL name) the bytes go nowhere; a named
    // port that is not open raises.
    void EnviaString(std::string_view bytes);

    // Writes at once what the open port gathered (a file port holds its sends until it closes);
    // raises as a failed send does. Nothing to do for other ports or a closed one.
    void Descarregar();

    // Reads with a time-out in ms (0 or less: `TimeOutMilissegundos`):
    //  - numBytes > 0: exactly that many bytes;
    //  - else a non-empty terminator: the bytes before it; the terminator is dropped and bytes after
    //    it are kept for the next read;
    //  - else: at once every byte already received, or the bytes there as soon as the first arrive.
    // The time-out is a hard limit, also while bytes keep coming, and a read holds at most
    // `kLimiteLeituraBytes` (or `numBytes` when more): a reply still without its end there is
    // dropped and raises an I/O error.
    // Raises EPerifDevice when the time-out passes first, or on a port error; bytes received before
    // a time-out stay for the next read. A closed port, an empty `Porta` or a port that cannot be
    // read returns "" at once; a scale's line closed when it went away raises as it did.
    ByteString LeString(int timeoutMs = 0, int numBytes = 0, std::string_view terminador = {});

    // A short summary of the settings for activation logs, e.g. "9600,8,N,1,hsNenhum,TimeOut:1000".
    std::string DeviceToString() const;

    // No USB detection on this platform: the kind is left as given and the protocol is 0.
    void DetectarTipoEProtocoloDispositivoUSB(TPerifUSBHardwareType& TipoHardware, int& ProtocoloPerif);

    // Hook ports (dtHook): the owner serves open, close, write and read.
    std::function<void(const std::string& APort, const std::string& Params)> HookAtivar;
    std::function<void(const std::string& APort)> HookDesativar;
    std::function<void(const ByteString& bytes)> HookEnviaString;
    std::function<void(int NumBytes, int ATimeOut, ByteString& Retorno)> HookLeString;

private:
    ByteString LerDaPortaAberta(int ms, int numBytes, std::string_view terminador);

    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace perif
