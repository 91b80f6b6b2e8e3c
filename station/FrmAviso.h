// The notice window created at start-up. The station never shows it: its timer, running from
// creation, closes it about a second later, and closing frees it.
#pragma once

#include <functional>
#include <string>

#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace station {

class Tfrmaviso : public QWidget {
    Q_OBJECT
public:
    explicit Tfrmaviso(QWidget* parent = nullptr);

    int tipo_execucao = 0;
    std::string arquivo_script_local;
    std::string arquivo_script_BD;

    // Run when the window closes; its owner frees it then.
    std::function<void()> OnLiberar;

    QWidget fundo{this};
    QWidget faixa{this};
    QLabel Label1{&faixa};
    QWidget corpo{this};
    QLabel Aviso{&corpo};
    QLabel avisar{&corpo};
    QLabel avisar1{&corpo};
    QTimer Timer{this};

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FormActivate();
    void TimerTimer();
};

}  // namespace station
