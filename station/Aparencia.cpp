/*
 * Gives the station's windows a shared look: bold fonts sized in pixels, a painted background
 * colour, buttons that never take the focus, and the mapping of Enter and Esc onto a
 * confirmation's two buttons.
 */
#include "station/Aparencia.h"

#include <QPalette>

namespace station {

QFont FonteNegrito(const QString& familia, int pixels) {
    QFont f{familia};
    f.setPixelSize(pixels);
    f.setBold(true);
    return f;
}

void PintarFundo(QWidget& w, const QColor& cor) {
    // Without auto-fill the widget does not paint its palette's Window colour, and the colour set
    // below would not show.
    w.setAutoFillBackground(true);
    QPalette p = w.palette();
    p.setColor(QPalette::Window, cor);
    w.setPalette(p);
}

void PrepararBotao(QPushButton& b, const QRect& r, const QString& texto) {
    b.setGeometry(r);
    b.setFont(FonteNegrito(QStringLiteral("Arial"), 20));
    b.setText(texto);
    b.setAutoDefault(false);
    b.setFocusPolicy(Qt::NoFocus);
}

bool TeclaDeConfirmacao(const QKeyEvent& e, bool enterConfirma, QPushButton& ok, QPushButton& cancela) {
    switch (e.key()) {
        // Both the main Return key and the keypad's Enter key are handled.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (enterConfirma)
                ok.click();
            else
                cancela.click();
            return true;
        case Qt::Key_Escape:
            cancela.click();
            return true;
        default:
            return false;
    }
}

}  // namespace station
