// The scale's readings of the weighing and wait ticks, on a thread of their own, so that the window's
// thread never waits on the serial line. One reading at a time: the component's LePeso runs there,
// unchanged, and what it reported comes back to the window's thread as one result, in order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <QObject>

#include "platform/Bytes.h"
#include "scale/PerifBAL.h"

namespace station {

class TLeituraBalanca : public QObject {
public:
    // What one reading gave: every report of the component's OnLePeso, in order, and the error
    // LePeso raised (null when none).
    struct TResultado {
        std::vector<std::pair<double, perif::ByteString>> leituras;
        std::exception_ptr erro;
    };
    using TPronto = std::function<void(TResultado)>;

    explicit TLeituraBalanca(perif::TPerifBAL& balanca);
    // Waits for a reading under way: it ends by the reading's own time-out.
    ~TLeituraBalanca() override;
    TLeituraBalanca(const TLeituraBalanca&) = delete;
    TLeituraBalanca& operator=(const TLeituraBalanca&) = delete;

    // Starts balanca.LePeso(ms) on the reading thread; `pronto` runs on this object's thread with
    // the result. Until then the caller leaves the component alone. Only while none is under way:
    // the caller's state says so (EstadoTela.h).
    void Iniciar(int ms, TPronto pronto);
    // Waits up to `limite` for the reading under way and hands its result over at once; false when
    // it has not ended by then. True at once when none is under way.
    bool Concluir(std::chrono::milliseconds limite);

    // For the component's OnLePeso: true on the reading thread, where a report is kept with Anotar
    // for the result instead of being shown.
    bool NaLeitura() const { return std::this_thread::get_id() == thread_.get_id(); }
    void Anotar(double peso, const perif::ByteString& resposta);

private:
    void Rodar();
    void Entregar();

    perif::TPerifBAL& balanca_;
    std::mutex mutex_;
    std::condition_variable sinal_;
    bool pedido_ = false;    // a reading waits for the thread
    bool terminou_ = false;  // its result waits for the window
    bool parar_ = false;
    int tempo_ = 0;
    TResultado resultado_;
    // The window's thread only.
    TPronto pronto_;
    std::thread thread_;
};

}  // namespace station
