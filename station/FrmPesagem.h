// The weighing screen, the station's main window. It owns the scale component, configures it from
// table `path` each time the window is activated, shows the live weight and runs the weighing cycle
// on two timers: the weighing timer takes one reading per tick until two successive readings agree
// and then sells (Venda.h); after a receipt the wait timer watches the scale until its reading
// changes. Esc, or the cancel button, ends the program.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "platform/Bytes.h"
#include "scale/PerifBAL.h"
#include "station/CicloPesagem.h"
#include "station/LeituraBalanca.h"
#include "station/QtTimer.h"
#include "station/Venda.h"

namespace station {

// The longest the window waits for a reading under way when it must have its result at once (at
// close): a reading ends by its 1000 ms time-out plus the protocol's pauses.
inline constexpr std::chrono::milliseconds kEsperaLeitura{3000};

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
    // Runs on every activation of the window: resets the pair and configures and activates the scale
    // from `path`. A scale that cannot be activated beeps and shows the alert. Errors of the settings
    // and of the serial settings leave it (the window's event handling reports them).
    void FormActivate();
    void balancaLePeso(double Peso, const perif::ByteString& Resposta);
    void btcancelarClick();
    // One weighing tick and one wait tick. Each reads the scale off the window's thread and goes on
    // with the reading when it ends (LeituraBalanca.h).
    void TimerbalancaTimer();
    void TimeresperaTimer();
    // A reading of the ticks is under way.
    bool LendoBalanca() const { return leitura_.Lendo(); }
    // Waits up to kEsperaLeitura for the reading under way and goes on with it at once; false when
    // it has not ended by then. For closing, and for tests that run the ticks themselves.
    bool ConcluirLeitura();

    // "Filizola", "Toledo", ... for the station's model numbers 0 to 17; "" for any other.
    static std::string NomeModeloBalanca(int modelo);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    enum class TAdiado { Ativacao, Pesagem, Espera };

    void MontarTela();
    void Ler(TAdiado tique, std::function<void(std::exception_ptr)> depois);
    void ConcluirPesagem(TComprovanteIniciado& comprovante, std::exception_ptr erroLeitura);
    void Adiar(TAdiado a);
    void RetomarAdiados();
    void MostrarPar();
    void Ativado();
    // Stops the scale and the weighing, prices `ciclo`'s reading and prints the receipt `linhas`
    // started, then waits for the scale to change.
    void Vender(std::vector<std::string>& linhas, int colunas);
    // The wait after a sale, printed or failed: the weighing resumes once the reading changes.
    void EsperarMudanca();

    void MostrarAviso();

    // The status line as the activation left it, shown unless the scale has stopped answering.
    QString avisoNormal_ = QStringLiteral("* * *");
    QColor corAvisoNormal_;
    bool semResposta_ = false;
    std::vector<TAdiado> adiados_;     // came during a reading, in order
    std::optional<TAdiado> emCurso_;  // the tick whose reading's end is running
    bool ativando_ = false;
    bool ativarDeNovo_ = false;
    bool depoisDeMensagem_ = false;
    bool jaAtivada_ = false;
    // Last, so that it goes first: a reading under way ends before the component goes.
    TLeituraBalanca leitura_{balanca};
};

}  // namespace station
