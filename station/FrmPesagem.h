// The weighing screen, the station's main window. It owns the scale component, configures it from
// table `path` each time the window is activated, shows the live weight and runs the weighing cycle
// on two timers: the weighing timer takes one reading per tick until two successive readings agree
// and then sells (Venda.h); after a receipt the wait timer watches the scale until it weighs 0 or
// another weight. Esc, or the cancel button, ends the program. What may run when, and why the same
// goods are never sold twice nor a sale run inside the close, is the screen's state (EstadoTela.h).
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "platform/Bytes.h"
#include "scale/PerifBAL.h"
#include "station/CicloPesagem.h"
#include "station/EstadoTela.h"
#include "station/LeituraBalanca.h"
#include "station/QtTimer.h"
#include "station/RegistroFalha.h"
#include "station/Venda.h"

namespace station {

class Tfrmpesagem : public QWidget {
    Q_OBJECT
public:
    explicit Tfrmpesagem(QWidget* parent = nullptr);

    // The readings, the pair and the wait's reference.
    TCicloPesagem ciclo;

    perif::TPerifBAL balanca;
    QtTimer Timerbalanca;  // weighing: runs from creation
    QtTimer Timerespera;   // wait after a receipt: 1000 ms

    // The grid, row by row.
    QLabel Panel1;
    QLabel aviso;
    QLabel Label2;
    QFrame Panel2;
    QLabel lbpeso1{&Panel2};
    QLabel Label3;
    QFrame Panel3;
    QLabel lbpeso2{&Panel3};
    QFrame Panel4;
    QLabel lbpeso{&Panel4};
    QPushButton btcancelar{&Panel4};

    // Creation handler; runs once, after the global `frmpesagem` points here: opens table `sistema`.
    void FormCreate();
    // Shows the window maximised: full size also where no window manager maximises it, and shown
    // again should a window manager starting at the same moment lose the request to map it.
    void Mostrar();
    // Runs on every activation of the window: resets the pair, configures and activates the scale
    // from `path`, and starts the weighing timer, or the wait's while goods sold are still on the
    // scale. A scale that cannot be activated beeps and shows the alert. Errors of the settings and of
    // the serial settings leave it (the window's event handling reports them).
    void FormActivate();
    void balancaLePeso(double Peso, const perif::ByteString& Resposta);
    void btcancelarClick();
    // One weighing tick and one wait tick. Each reads the scale off the window's thread and goes on
    // with the reading when it ends (LeituraBalanca.h). A failure of the reading is shown as a scale
    // that does not answer, and logged when it starts, changes and ends.
    void TimerbalancaTimer();
    void TimeresperaTimer();
    // A reading of the ticks is under way.
    bool LendoBalanca() const { return estado_.Etapa() == TEstadoTela::TEtapa::Lendo; }
    // Waits for the reading under way, at most as long as it may last (the model's longest reading,
    // after the port's opening when it had to open it), and goes on with it at once; false when it
    // has not ended by then. For closing, and for tests that run the ticks themselves.
    bool ConcluirLeitura();

    // "Filizola", "Toledo", ... for the station's model numbers 0 to 17; "" for any other.
    static std::string NomeModeloBalanca(int modelo);

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    using TTique = TEstadoTela::TTique;

    void MontarTela();
    void FocoMudou(QWindow* janela);
    void VerificarExibicao();
    // Runs the activation handler now, or once what runs has ended (EstadoTela.h).
    void Ativar();
    // Reads the scale for the tick under way; `fim` runs with the reading's error (null when none).
    void Ler(std::function<void(std::exception_ptr)> fim);
    // False, with the failure logged and shown as no reply, when the reading failed. Logs too the
    // start and end of a silence past the limit.
    bool LeituraValida(std::exception_ptr erro);
    void ConcluirPesagem(TComprovanteIniciado& comprovante);
    void ConcluirEspera();
    void RetomarAdiados();
    void MostrarPar();
    // Stops the scale and the weighing, prices `ciclo`'s reading and prints the receipt `linhas`
    // started, then waits for the goods to be lifted.
    void Vender(std::vector<std::string>& linhas, int colunas);
    // The wait after a sale, printed or failed: the weighing resumes once the scale weighs 0 or
    // another weight.
    void EsperarMudanca();
    // The timer of the cycle's fase runs, the other not; nothing starts once the window has closed.
    void AplicarFase();
    std::chrono::milliseconds EsperaLeitura() const;

    void MostrarAviso();

    TEstadoTela estado_;
    // The status line as the activation left it, shown unless the scale has stopped answering.
    QString avisoNormal_ = QStringLiteral("* * *");
    QColor corAvisoNormal_;
    bool semResposta_ = false;
    TRegistroFalha falhasLeitura_{"Leitura da balança"};
    std::chrono::milliseconds esperaLeitura_{0};  // how long the reading under way may last
    QWindow* focoAnterior_ = nullptr;  // compared only, never followed
    bool emolduradaVista_ = false;      // a window manager has framed the window
    QTimer verificarExibicao_;
    // Last, so that it goes first: a reading under way ends before the component goes.
    TLeituraBalanca leitura_{balanca};
};

}  // namespace station
