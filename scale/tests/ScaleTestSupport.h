// Helpers for the scale tests: a captured manual timer, the system decimal separator pinned, a log
// recorder, a scale that answers requests on the master side of a pseudo-terminal, and a driver on
// the slave side of one.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Bytes.h"
#include "platform/Log.h"
#include "platform/Timer.h"
#include "platform/tests/support/TestSupport.h"
#include "scale/PerifBAL.h"
#include "scale/PerifBALModelo.h"

namespace scaletest {

// Every timer created while this lives is a ManualTimer; the last one is kept for the test to fire.
class TimerCapturado {
public:
    TimerCapturado() {
        anterior_ = perif::InstalarTimerFactory([this] {
            auto t = std::make_unique<perif::ManualTimer>();
            ultimo_ = t.get();
            return t;
        });
    }
    ~TimerCapturado() { perif::InstalarTimerFactory(anterior_); }
    TimerCapturado(const TimerCapturado&) = delete;
    TimerCapturado& operator=(const TimerCapturado&) = delete;
    perif::ManualTimer& operator*() const { return *ultimo_; }
    perif::ManualTimer* operator->() const { return ultimo_; }

private:
    perif::TimerFactory anterior_;
    perif::ManualTimer* ultimo_ = nullptr;
};

// The shop's locale writes decimals with a comma; some cases pin the other separator.
class Separador {
public:
    explicit Separador(char c) : anterior_(perif::Formato().DecimalSeparator) { perif::Formato().DecimalSeparator = c; }
    ~Separador() { perif::Formato().DecimalSeparator = anterior_; }
    Separador(const Separador&) = delete;
    Separador& operator=(const Separador&) = delete;

private:
    char anterior_;
};

// Keeps every line the handler sees (UTF-8, without the time prefix).
struct LogGravado {
    std::vector<std::string> linhas;
    perif::TPerifGravarLog Handler() {
        return [this](const std::string& linha, bool&) { linhas.push_back(linha); };
    }
    int Contar(std::string_view trecho) const {
        int n = 0;
        for (const auto& l : linhas)
            if (l.find(trecho) != std::string::npos) ++n;
        return n;
    }
};

// Plays a scale on the master side of `pty`: every `pedido` byte the device sends is answered with
// `resposta(n)` (n counts the requests from 1). Other bytes are ignored. With `pedaco` above 0 the
// reply goes out in pieces of that many bytes, `pausa` apart.
class BalancaNaPty {
public:
    BalancaNaPty(testsupport::PtyPair& pty, char pedido, std::function<std::string(int)> resposta,
                 size_t pedaco = 0, std::chrono::milliseconds pausa = std::chrono::milliseconds(0))
        : pty_(pty),
          pedido_(pedido),
          resposta_(std::move(resposta)),
          pedaco_(pedaco),
          pausa_(pausa),
          thread_([this] { Rodar(); }) {}
    ~BalancaNaPty() {
        parar_ = true;
        thread_.join();
    }
    BalancaNaPty(const BalancaNaPty&) = delete;
    BalancaNaPty& operator=(const BalancaNaPty&) = delete;
    int Pedidos() const { return pedidos_.load(); }

private:
    void Rodar() {
        while (!parar_) {
            pollfd p{pty_.MasterFd(), POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
            char buf[256];
            const ssize_t n = ::read(pty_.MasterFd(), buf, sizeof buf);
            for (ssize_t i = 0; i < n; ++i)
                if (buf[i] == pedido_) Responder(resposta_(++pedidos_));
        }
    }

    void Responder(const std::string& resposta) {
        if (pedaco_ == 0) return pty_.Write(resposta);
        for (size_t i = 0; i < resposta.size(); i += pedaco_) {
            if (i > 0) std::this_thread::sleep_for(pausa_);
            pty_.Write(std::string_view(resposta).substr(i, pedaco_));
        }
    }

    testsupport::PtyPair& pty_;
    char pedido_;
    std::function<std::string(int)> resposta_;
    size_t pedaco_;
    std::chrono::milliseconds pausa_;
    std::atomic<bool> parar_{false};
    std::atomic<int> pedidos_{0};
    std::thread thread_;
};

// Waits, two seconds at most, until the driver's device holds at least `n` bytes.
inline bool EsperarBytes(perif::TPerifBAL& bal, int n) {
    for (int i = 0; i < 400; ++i) {
        if (bal.Device().BytesParaLer() >= n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// A driver whose port is the slave side of `pty`, with its timers captured, the comma as decimal
// separator and a folder for the files a case writes. The master side is the test's.
class DriverNaPty : public ::testing::Test {
protected:
    // The port, the model, and the log lines into `log`.
    void Preparar(perif::TPerifBALModelo modelo) {
        bal.SetPorta(pty.SlavePath());
        bal.SetModelo(modelo);
        bal.SetOnGravarLog(log.Handler());
    }
    bool Chegaram(int n) { return EsperarBytes(bal, n); }

    TimerCapturado timer;
    Separador separador{','};
    testsupport::PtyPair pty;
    testsupport::TempDir dir;  // outlives the driver, which may still write its log there
    LogGravado log;
    perif::TPerifBAL bal;
};

}  // namespace scaletest
