// The weighing screen's state, in one object: where the weighing cycle stands, which tick is under
// way, whether the activation runs, and what waits. The screen (FrmPesagem.h) asks it before each
// step and does what the answer says. The window's thread runs one handler at a time, except where a
// modal window (the activation's alert, a box) runs the event loop inside one; the scale is read on a
// thread of its own (LeituraBalanca.h).
//
// Fase: where the cycle stands.
//   Pesagem  the weighing timer runs: two readings that agree are sold
//   Espera   sold, or the sale failed: the wait timer runs until the goods are lifted
//   Pesagem -> Espera   a sale begins (before its receipt, its box or its failure)
//   Espera -> Pesagem   a wait tick reads 0 or a weight other than the priced one. A status
//                       (unstable, negative, overload, no reply) says nothing of the goods: a
//                       customer touching the bag makes the scale unsteady for a moment. Nothing else
//                       leaves Espera: not an activation (it starts the wait's timer, never the
//                       weighing's), an alert, a scale configured anew, nor one unplugged and
//                       plugged back.
//
// Etapa: the one tick under way (t: the weighing tick or the wait tick).
//   Livre          nothing: a tick may begin
//   Preparando(t)  the weighing tick's receipt and memory trim (pending events run there)
//   Lendo(t)       the tick's reading, on the reading thread
//   Concluindo(t)  the tick's end: the pair and the sale, or the wait's end
//   Fechada        the window closed: nothing begins again
//   Livre -> Preparando(t) -> Lendo(t) -> Concluindo(t) -> Livre; any -> Fechada at the close.
//   A tick that comes while another is under way waits for Livre (each kind once, in order); one that
//   comes in Fechada is dropped, and so is a reading's result: it ends no tick.
//
// Ativacao: the activation handler (it configures the scale from the settings).
//   Nunca     not yet run: it runs once the window is shown, whatever activates the window
//   Parada    not running
//   EmCurso   running; its alert may be open, and ticks run behind it
//   Repetir   running, and asked again meanwhile or its alert closed: it runs again once it has
//             returned, so the alert comes back until the scale answers
//   Asked while a tick is under way, it waits for the tick's end: the reading uses the scale.
//
// Foco: what the window system's next activation of the window follows.
//   Exibicao  the window's first showing: it runs the first activation unless that has run already
//   Modal     a window of the station's own (a box, the alert) had the focus: its closing gives the
//             activation back, which runs nothing (the alert's closing has run it again already)
//   Outro     anything else (the operator came back from another program): it runs
//
// Hence a sale runs only in Concluindo of a weighing tick while the fase is Pesagem, and it leaves
// Pesagem as it begins: the same goods cannot be sold twice until a wait tick has seen them lifted.
// The close enters Fechada before it waits for the reading under way, so no sale runs inside a close
// and no timer starts after it.
#pragma once

#include <optional>
#include <vector>

namespace station {

class TEstadoTela {
public:
    enum class TFase { Pesagem, Espera };
    enum class TTique { Pesagem, Espera };
    enum class TEtapa { Livre, Preparando, Lendo, Concluindo, Fechada };
    enum class TAtivacao { Nunca, Parada, EmCurso, Repetir };
    enum class TFoco { Exibicao, Modal, Outro };
    // What waits for the tick under way.
    enum class TPedido { Ativacao, Pesagem, Espera };

    TFase Fase() const { return fase_; }
    TEtapa Etapa() const { return etapa_; }
    bool Fechada() const { return etapa_ == TEtapa::Fechada; }

    // Fase.
    void Vender() { fase_ = TFase::Espera; }
    void Retiradas() { fase_ = TFase::Pesagem; }

    // Etapa. A tick comes: true when it begins (Preparando); otherwise it waits or is dropped.
    bool Comecar(TTique t);
    // Preparando -> Lendo; false when the window closed meanwhile.
    bool Ler();
    // The reading's result came: Lendo -> Concluindo; false when the window closed (no tick's end).
    bool Concluir();
    // Preparando or Concluindo -> Livre.
    void Terminar();
    // In Livre, the first that waited, taken off the list.
    std::optional<TPedido> ProximoPedido();
    void Fechar();

    // Ativacao. Asked: true when it runs now (EmCurso); otherwise it waits or is dropped.
    bool PedirAtivacao();
    // Its alert closed.
    void AlertaFechado();
    // It returned: true when it must run again at once (asked meanwhile, and no tick under way).
    bool AtivacaoTerminou();
    // The window is shown: true when the first activation is still to run.
    bool Exibida() const { return ativacao_ == TAtivacao::Nunca; }

    // Foco. Another window of the station's took the focus.
    void FocoEmOutraJanela() { foco_ = TFoco::Modal; }
    // The window system activated the window: true when the activation runs for it.
    bool JanelaAtivada();

private:
    bool TiqueEmCurso() const { return etapa_ != TEtapa::Livre && etapa_ != TEtapa::Fechada; }
    void Adiar(TPedido p);

    TFase fase_ = TFase::Pesagem;
    TEtapa etapa_ = TEtapa::Livre;
    TAtivacao ativacao_ = TAtivacao::Nunca;
    TFoco foco_ = TFoco::Exibicao;
    std::vector<TPedido> adiados_;  // in the order they came, each once
};

}  // namespace station
