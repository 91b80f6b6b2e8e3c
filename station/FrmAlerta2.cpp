/*
 * Builds a borderless confirmation dialog of fixed size with two headline labels, a disabled text
 * box and OK and back buttons. Activation hides OK for tipo 0, and Enter presses OK for tipo 1.
 * Each button stores its answer in confirmar, then closes the window the global frmalerta2 names,
 * or this one when the global is null.
 */
#include "station/FrmAlerta2.h"

#include <QKeyEvent>

#include "station/Aparencia.h"
#include "station/Aplicacao.h"
#include "station/RelatoErro.h"

namespace station {

Tfrmalerta2::Tfrmalerta2(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setWindowTitle(QStringLiteral("Atenção"));
    setFixedSize(990, 647);
    PintarFundo(fundo, kCreme);

    for (QLabel* l : {&alerta1, &alerta2}) {
        l->setFont(FonteNegrito(QStringLiteral("Arial Black"), 20));
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        l->setText(QStringLiteral("* * *"));
    }
    alerta1.setGeometry(20, 20, 950, 40);
    alerta2.setGeometry(20, 64, 950, 40);
    obs.setGeometry(20, 112, 950, 460);
    // Disabled, the box shows its text but takes neither focus nor edits.
    obs.setEnabled(false);
    PrepararBotao(btok, QRect(560, 584, 200, 45), QStringLiteral("Enter - Ok"));
    PrepararBotao(btcancela, QRect(770, 584, 200, 45), QStringLiteral("ESC - Voltar"));
    connect(&btok, &QPushButton::clicked, this, Protegido([this] { btokClick(); }));
    connect(&btcancela, &QPushButton::clicked, this, Protegido([this] { btcancelaClick(); }));
}

bool Tfrmalerta2::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) ProtegerHandler([this] { FormActivate(); });
    return QDialog::event(e);
}

void Tfrmalerta2::FormActivate() {
    fundo.setGeometry(rect());
    // Only tipo 0 hides OK here; unlike the alert window, values above 1 keep it.
    if (tipo == 0) btok.hide();
}

void Tfrmalerta2::keyPressEvent(QKeyEvent* e) {
    ProtegerHandler([&] {
        if (!TeclaDeConfirmacao(*e, tipo == 1, btok, btcancela)) e->ignore();
    });
}

void Tfrmalerta2::btokClick() {
    confirmar = true;
    (frmalerta2 ? frmalerta2 : this)->close();
}

void Tfrmalerta2::btcancelaClick() {
    confirmar = false;
    (frmalerta2 ? frmalerta2 : this)->close();
}

}  // namespace station
