/*
 * Shows a modal box with the given UTF-8 text and an OK button, titled with the application's
 * display name and placed over the main window.
 */
#include "station/Mensagem.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QString>

#include "station/Aplicacao.h"

namespace station {

void MostrarMensagem(std::string_view texto) {
    QMessageBox caixa(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(),
                      QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())), QMessageBox::Ok,
                      JanelaPrincipal());
    caixa.exec();
}

}  // namespace station
