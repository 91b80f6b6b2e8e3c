/*
 * Carries out the transitions the header describes. Each call first checks the closed stage. Ticks
 * and activations that come while a tick is under way go onto the deferred list, and ProximoPedido
 * hands them back one at a time, only once the stage is free.
 */
#include "station/EstadoTela.h"

#include <algorithm>
#include <utility>

namespace station {

bool TEstadoTela::Comecar(TTique t) {
    if (etapa_ == TEtapa::Fechada) return false;
    // The weighing tick waits as a weighing request and the wait tick as a wait request; a second
    // request of the same kind adds nothing.
    if (TiqueEmCurso()) {
        Adiar(t == TTique::Pesagem ? TPedido::Pesagem : TPedido::Espera);
        return false;
    }
    etapa_ = TEtapa::Preparando;
    return true;
}

bool TEstadoTela::Ler() {
    if (etapa_ == TEtapa::Fechada) return false;
    etapa_ = TEtapa::Lendo;
    return true;
}

bool TEstadoTela::Concluir() {
    if (etapa_ == TEtapa::Fechada) return false;
    etapa_ = TEtapa::Concluindo;
    return true;
}

void TEstadoTela::Terminar() {
    if (etapa_ != TEtapa::Fechada) etapa_ = TEtapa::Livre;
}

std::optional<TEstadoTela::TPedido> TEstadoTela::ProximoPedido() {
    if (etapa_ != TEtapa::Livre || adiados_.empty()) return std::nullopt;
    const TPedido p = adiados_.front();
    adiados_.erase(adiados_.begin());
    return p;
}

void TEstadoTela::Fechar() {
    etapa_ = TEtapa::Fechada;
    adiados_.clear();
}

bool TEstadoTela::PedirAtivacao() {
    if (etapa_ == TEtapa::Fechada) return false;
    if (TiqueEmCurso()) {
        Adiar(TPedido::Ativacao);
        return false;
    }
    // A request during a run only marks the run to repeat; AtivacaoTerminou starts the new run.
    if (ativacao_ == TAtivacao::EmCurso || ativacao_ == TAtivacao::Repetir) {
        ativacao_ = TAtivacao::Repetir;
        return false;
    }
    ativacao_ = TAtivacao::EmCurso;
    return true;
}

void TEstadoTela::AlertaFechado() {
    if (ativacao_ == TAtivacao::EmCurso) ativacao_ = TAtivacao::Repetir;
}

bool TEstadoTela::AtivacaoTerminou() {
    const bool repetir = ativacao_ == TAtivacao::Repetir;
    ativacao_ = TAtivacao::Parada;
    // Set to Parada first, so the renewed request can start a run; if a tick is under way, it is
    // deferred and false comes back.
    return repetir && PedirAtivacao();
}

bool TEstadoTela::JanelaAtivada() {
    const TFoco foco = std::exchange(foco_, TFoco::Outro);
    // A window closed before this one was first shown gave no activation back to it.
    return foco == TFoco::Outro || ativacao_ == TAtivacao::Nunca;
}

void TEstadoTela::Adiar(TPedido p) {
    if (std::find(adiados_.begin(), adiados_.end(), p) == adiados_.end()) adiados_.push_back(p);
}

}  // namespace station
