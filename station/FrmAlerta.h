// The alert window: a borderless modal window with a message, an optional OK button, a back button
// and an optional countdown that closes it by itself. MostrarAlerta shows one and frees it.
#pragma once

#include <chrono>
#include <string>

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace station {

class Tfrmalerta : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmalerta(QWidget* parent = nullptr);

    // 1 (or negative) shows OK, and with 1 Enter presses it; 0 and above 1 hide it.
    int tipo = 0;
    // 1 after OK, 0 after back (and while the window is shown).
    int escolha = 0;

    // Creation handler: the narrow layout on screens under 1366 pixels.
    void FormCreate();
    // Countdown length in milliseconds; 0 or less for none.
    void SetTempoEspera(int ms) { fTempoEspera = ms; }

    // Components, in stacking order (the background at the bottom).
    QWidget fundo{this};
    QFrame painel{this};
    QLabel alerta1{this};
    QLabel alerta2{this};
    QPushButton btok{this};
    QPushButton btcancela{this};
    QTimer tEspera{this};

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void FormActivate();
    void FormShow();
    void tEsperaTimer();
    void btokClick();
    void btcancelaClick();

    int fTempoEspera = 0;
    std::chrono::steady_clock::time_point fFinalEspera{};  // zero when there is no countdown
};

// Shows `mensagem` in a new alert window, modally over the main window, and returns when it has
// closed. `tipo` as Tfrmalerta::tipo; `milissegundos` > 0 closes it with OK after that long.
void MostrarAlerta(const std::string& mensagem, int tipo, int milissegundos);

}  // namespace station
