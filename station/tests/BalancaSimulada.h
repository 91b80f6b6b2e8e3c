// A scale on a pseudo-terminal that answers the driver's requests with the scale simulator's frames,
// for the station's tests and benchmarks (no test framework needed).
#pragma once

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/tests/support/TestSupport.h"
#include "scale/PerifBALModelo.h"
#include "tools/scale-simulator/ScaleFrames.h"

namespace stationtest {

inline scalesim::Leitura Kg(double kg) { return {scalesim::Estado::Peso, kg}; }
inline scalesim::Leitura Instavel() { return {scalesim::Estado::Instavel, 0}; }
inline scalesim::Leitura Silencio() { return {scalesim::Estado::Silencio, 0}; }

// A scale of model `modelo` on the master side of a pseudo-terminal. Every request of the driver is
// answered with the next reading of the sequence; the last reading holds.
class BalancaSimulada {
public:
    explicit BalancaSimulada(perif::TPerifBALModelo modelo = perif::balToledo)
        : modelo_(modelo), pedido_(scalesim::Pedido(modelo)), thread_([this] { Rodar(); }) {}
    ~BalancaSimulada() {
        parar_ = true;
        thread_.join();
    }
    BalancaSimulada(const BalancaSimulada&) = delete;
    BalancaSimulada& operator=(const BalancaSimulada&) = delete;

    const std::string& Porta() const { return pty_.SlavePath(); }
    int Pedidos() const { return pedidos_.load(); }

    void Sequencia(std::vector<scalesim::Leitura> leituras) {
        std::lock_guard trava(mutex_);
        leituras_.assign(leituras.begin(), leituras.end());
    }
    void Peso(double kg) { Sequencia({Kg(kg)}); }

private:
    scalesim::Leitura Proxima() {
        std::lock_guard trava(mutex_);
        const scalesim::Leitura l = leituras_.empty() ? Kg(0) : leituras_.front();
        if (leituras_.size() > 1) leituras_.pop_front();
        return l;
    }

    void Rodar() {
        std::string recebido;
        while (!parar_) {
            pollfd p{pty_.MasterFd(), POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
            char buf[256];
            const ssize_t n = ::read(pty_.MasterFd(), buf, sizeof buf);
            if (n <= 0) continue;
            recebido.append(buf, static_cast<size_t>(n));
            for (size_t i; !pedido_.empty() && (i = recebido.find(pedido_)) != std::string::npos;) {
                recebido.erase(0, i + pedido_.size());
                const std::string quadro = scalesim::Quadro(modelo_, Proxima());
                ++pedidos_;
                if (!quadro.empty()) pty_.Write(quadro);
            }
        }
    }

    perif::TPerifBALModelo modelo_;
    std::string pedido_;
    testsupport::PtyPair pty_;
    std::mutex mutex_;
    std::deque<scalesim::Leitura> leituras_{Kg(0)};
    std::atomic<int> pedidos_{0};
    std::atomic<bool> parar_{false};
    std::thread thread_;
};

}  // namespace stationtest
