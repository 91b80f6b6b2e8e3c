// A scale on a pseudo-terminal that answers the driver's requests with the scale simulator's frames,
// for the station's tests and benchmarks (no test framework needed).
#pragma once

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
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
// answered with the next reading of the sequence; the last reading holds. A model that answers in
// several lines can be made to send them a pause apart, as a slow scale does.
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
    void PausaEntreLinhas(std::chrono::milliseconds pausa) { pausa_ = pausa; }

private:
    scalesim::Leitura Proxima() {
        std::lock_guard trava(mutex_);
        const scalesim::Leitura l = leituras_.empty() ? Kg(0) : leituras_.front();
        if (leituras_.size() > 1) leituras_.pop_front();
        return l;
    }

    // The frame at once, or line by line (each ending with CR) a pause apart; a pause ends early when
    // the scale goes.
    void Enviar(const std::string& quadro) {
        const std::chrono::milliseconds pausa = pausa_;
        size_t inicio = 0;
        while (inicio < quadro.size() && !parar_) {
            const size_t cr = pausa.count() > 0 ? quadro.find('\r', inicio) : std::string::npos;
            const size_t fim = cr == std::string::npos ? quadro.size() : cr + 1;
            pty_.Write(quadro.substr(inicio, fim - inicio));
            inicio = fim;
            const auto ate = std::chrono::steady_clock::now() + pausa;
            while (inicio < quadro.size() && !parar_ && std::chrono::steady_clock::now() < ate)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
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
                Enviar(quadro);
            }
        }
    }

    perif::TPerifBALModelo modelo_;
    std::string pedido_;
    testsupport::PtyPair pty_;
    std::mutex mutex_;
    std::deque<scalesim::Leitura> leituras_{Kg(0)};
    std::atomic<int> pedidos_{0};
    std::atomic<std::chrono::milliseconds> pausa_{std::chrono::milliseconds(0)};
    std::atomic<bool> parar_{false};
    std::thread thread_;
};

// The scale's port as a link under /dev, as udev makes one for a USB adapter, with a name of its own
// for this test; it is removed in every case. Only root may create it (the tests run as root in CI).
class EnlaceDev {
public:
    EnlaceDev() {
        static std::atomic<int> n{0};
        caminho_ = "/dev/estacao-teste-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
    }
    ~EnlaceDev() { Remover(); }
    EnlaceDev(const EnlaceDev&) = delete;
    EnlaceDev& operator=(const EnlaceDev&) = delete;

    static bool Permitido() { return ::access("/dev", W_OK) == 0; }
    const std::string& Caminho() const { return caminho_; }
    // The adapter plugged in behind `alvo` (a pseudo-terminal), or plugged in again behind another.
    void Apontar(const std::string& alvo) {
        Remover();
        std::filesystem::create_symlink(alvo, caminho_);
    }
    void Remover() {
        std::error_code e;
        std::filesystem::remove(caminho_, e);
    }

private:
    std::string caminho_;
};

}  // namespace stationtest
