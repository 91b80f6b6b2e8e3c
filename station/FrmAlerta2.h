// The confirmation window created at start-up. The station never shows it; it keeps its keys and
// buttons so that it behaves as a confirmation would if it were shown.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

namespace station {

class Tfrmalerta2 : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmalerta2(QWidget* parent = nullptr);

    int tipo = 0;
    bool confirmar = false;

    QWidget fundo{this};
    QLabel alerta1{this};
    QLabel alerta2{this};
    QPlainTextEdit obs{this};
    QPushButton btok{this};
    QPushButton btcancela{this};

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void FormActivate();
    void btokClick();
    void btcancelaClick();
};

}  // namespace station
