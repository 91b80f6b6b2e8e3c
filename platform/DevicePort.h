// Inside the device transport: one backend per port kind behind a small interface. TPerifDevice
// picks the backend from the port name, keeps the settings and the bytes held back between reads;
// a backend only moves bytes. Not part of the public interface of platform/.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Bytes.h"
#include "platform/PerifDevice.h"

namespace perif::portas {

// Device waits are real input and output, so they run on the real steady clock (never the clock a
// test may replace, which would never let a read time out).
using Instante = std::chrono::steady_clock::time_point;

struct ConfigSerial {
    int Baud = 9600;
    int Data = 8;
    TPerifSerialParity Parity = pNone;
    TPerifSerialStop Stop = s1;
    TPerifHandShake HandShake = hsNenhum;
};

class DevicePort {
public:
    virtual ~DevicePort() = default;  // closes quietly

    // Writes every byte. With `intervaloMs` above 0 the bytes go in small blocks with that pause
    // between them. Raises when the port fails or stays blocked longer than `esperaMs`.
    virtual void Escrever(std::string_view bytes, int intervaloMs, int esperaMs) = 0;

    // Ports that can be read override the three below.
    virtual bool PodeLer() const { return false; }
    // Appends what has arrived to `destino`, waiting until `limite` for the first byte, never
    // reading on past `limite` and never letting `destino` grow beyond `maximo`; false when nothing
    // arrived by then. A `limite` already passed takes what is there without waiting.
    virtual bool Ler(ByteString& /*destino*/, Instante /*limite*/, size_t /*maximo*/) { return false; }
    virtual int Pendentes() { return 0; }  // bytes received and not read yet

    virtual void Descartar() {}                            // pending input and output
    virtual void Descarregar() {}  // writes what the port gathered; raises as a send does
    virtual void Configurar(const ConfigSerial& /*cfg*/) {}  // serial ports only

    // Ends the port's work where that can fail (a print queue submits its job here).
    virtual void Fechar() {}
};

// "NULL..." names: opens, and every byte written goes nowhere.
class PortaNula final : public DevicePort {
public:
    void Escrever(std::string_view, int, int) override {}
};

// `nome` is the device's `Porta`, used in messages.
std::unique_ptr<DevicePort> AbrirSerial(const std::string& caminho, const std::string& nome,
                                        const ConfigSerial& cfg);
std::unique_ptr<DevicePort> AbrirParalela(const std::string& caminho, const std::string& nome);
std::unique_ptr<DevicePort> AbrirArquivo(const std::string& caminho, bool esvaziar);
std::unique_ptr<DevicePort> AbrirTCP(const std::string& nome, int timeoutMs);  // nome: "TCP:host:porta"
std::unique_ptr<DevicePort> AbrirFilaImpressao(const std::string& nome);       // "*", "RAW:fila", fila
std::unique_ptr<DevicePort> AbrirHook(const TPerifDevice& device);

}  // namespace perif::portas
