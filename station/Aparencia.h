// What the station's windows share: the cream background, bold fonts sized in pixels, and for the
// alert windows buttons that leave the keys to the window and the Enter/Esc keys of a confirmation.
#pragma once

#include <QColor>
#include <QFont>
#include <QKeyEvent>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>

namespace station {

inline const QColor kCreme(255, 251, 240);

QFont FonteNegrito(const QString& familia, int pixels);

// Fills the widget's background with `cor`.
void PintarFundo(QWidget& w, const QColor& cor);

// A button in bold Arial of 20 pixels that never takes the focus: the window maps Enter and Esc itself.
void PrepararBotao(QPushButton& b, const QRect& r, const QString& texto);

// Enter clicks `ok` when `enterConfirma`, else `cancela`; Esc clicks `cancela`. False for any other key,
// which the caller leaves to the window's parent.
bool TeclaDeConfirmacao(const QKeyEvent& e, bool enterConfirma, QPushButton& ok, QPushButton& cancela);

}  // namespace station
