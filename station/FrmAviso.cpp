/*
 * Builds a fixed 800 by 400 borderless notice window, a yellow title strip over a green body,
 * which its timer closes. The timer runs at one second from construction. Activation shortens it
 * to 100 ms for tipo_execucao 1 or 2 and stops it otherwise. Closing calls OnLiberar, so the owner
 * can free the window.
 */
#include "station/FrmAviso.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QShowEvent>

#include "station/Aparencia.h"
#include "station/RelatoErro.h"

namespace station {

namespace {

void PrepararRotulo(QLabel& l, const QRect& r, const QString& texto, int pixels) {
    l.setGeometry(r);
    l.setFont(FonteNegrito(QStringLiteral("Arial"), pixels));
    l.setAlignment(Qt::AlignCenter);
    l.setStyleSheet(QStringLiteral("color: red; background: transparent;"));
    l.setText(texto);
}

}  // namespace

Tfrmaviso::Tfrmaviso(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setWindowTitle(QStringLiteral("A  T  E  N  Ç  Ã  O"));
    // Closing this window never ends the application, even when it is the last one open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(800, 400);
    PintarFundo(fundo, kCreme);
    PintarFundo(faixa, Qt::yellow);
    faixa.setGeometry(0, 0, 800, 60);
    PrepararRotulo(Label1, QRect(0, 0, 800, 60), QStringLiteral("Aviso"), 32);
    // The title is black on the yellow strip; the other labels stay red.
    Label1.setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    PintarFundo(corpo, QColor(0, 128, 0));
    corpo.setGeometry(0, 60, 800, 340);
    PrepararRotulo(Aviso, QRect(10, 20, 780, 60), QStringLiteral("Aviso"), 32);
    PrepararRotulo(avisar, QRect(10, 110, 780, 60), QStringLiteral("* * *"), 24);
    PrepararRotulo(avisar1, QRect(10, 200, 780, 60), QStringLiteral("* * *"), 24);

    Timer.setInterval(1000);
    connect(&Timer, &QTimer::timeout, this, Protegido([this] { TimerTimer(); }));
    Timer.start();
}

bool Tfrmaviso::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) ProtegerHandler([this] { FormActivate(); });
    return QWidget::event(e);
}

void Tfrmaviso::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Pending events, painting among them, run before the call that showed the window returns.
    if (!e->spontaneous()) QCoreApplication::processEvents();
}

void Tfrmaviso::FormActivate() {
    fundo.setGeometry(rect());
    repaint();
    if (tipo_execucao == 1 || tipo_execucao == 2) {
        Timer.setInterval(100);
        Timer.start();
    } else {
        Timer.stop();
    }
}

void Tfrmaviso::TimerTimer() {
    // Stopped first, so no later tick closes the window again.
    Timer.stop();
    close();
}

void Tfrmaviso::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    // Last step, because the owner may free the window here.
    if (OnLiberar) OnLiberar();
}

}  // namespace station
