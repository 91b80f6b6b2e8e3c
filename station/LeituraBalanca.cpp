/*
 * Runs one scale reading at a time on a worker thread and hands its result back on the object's
 * thread. Iniciar posts a request under the mutex, Rodar runs LePeso unlocked and sets
 * `terminou_`, then queues Entregar; Concluir can deliver earlier, and `terminou_` ensures
 * delivery happens once.
 */
#include "station/LeituraBalanca.h"

namespace station {

// `thread_` is declared last, so it starts only after every other member exists.
TLeituraBalanca::TLeituraBalanca(perif::TPerifBAL& balanca) : balanca_(balanca), thread_([this] { Rodar(); }) {}

TLeituraBalanca::~TLeituraBalanca() {
    {
        std::lock_guard trava(mutex_);
        parar_ = true;
    }
    sinal_.notify_all();
    thread_.join();
}

void TLeituraBalanca::Iniciar(int ms, TPronto pronto) {
    pronto_ = std::move(pronto);
    {
        std::lock_guard trava(mutex_);
        tempo_ = ms;
        // Cleared so that reports of an earlier reading do not mix into this one.
        resultado_ = {};
        pedido_ = true;
    }
    sinal_.notify_all();
}

void TLeituraBalanca::Anotar(double peso, const perif::ByteString& resposta) {
    resultado_.leituras.emplace_back(peso, resposta);
}

void TLeituraBalanca::Rodar() {
    std::unique_lock trava(mutex_);
    for (;;) {
        sinal_.wait(trava, [this] { return pedido_ || parar_; });
        // Once `parar_` is set, a pending request still runs before the thread returns.
        if (!pedido_) return;
        const int ms = tempo_;
        // LePeso runs unlocked, so the window's thread is never blocked on the serial line.
        trava.unlock();
        // The result is this thread's alone until `terminou_` is set.
        std::exception_ptr erro;
        try {
            balanca_.LePeso(ms);
        } catch (...) {
            erro = std::current_exception();
        }
        trava.lock();
        resultado_.erro = erro;
        pedido_ = false;
        terminou_ = true;
        sinal_.notify_all();
        QMetaObject::invokeMethod(this, [this] { Entregar(); }, Qt::QueuedConnection);
    }
}

bool TLeituraBalanca::Concluir(std::chrono::milliseconds limite) {
    {
        std::unique_lock trava(mutex_);
        if (!pedido_ && !terminou_) return true;
        if (!sinal_.wait_for(trava, limite, [this] { return terminou_; })) return false;
    }
    Entregar();
    return true;
}

// Hands the result over once; the queued call that comes after a Concluir finds nothing left.
void TLeituraBalanca::Entregar() {
    TResultado r;
    {
        std::lock_guard trava(mutex_);
        if (!terminou_) return;
        terminou_ = false;
        r = std::move(resultado_);
    }
    // Moved out before the call, so a new Iniciar from inside `pronto` can store its own handler.
    TPronto pronto = std::move(pronto_);
    if (pronto) pronto(std::move(r));
}

}  // namespace station
