#include "station/RelatoErro.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QtGlobal>

namespace station {

std::string TextoDoErro(std::exception_ptr erro) {
    try {
        std::rethrow_exception(erro);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "Unknown error";
}

void RelatarErro(const std::exception& e) {
    RelatarErro(std::string_view(e.what()));
}

void RelatarErro(std::string_view texto) {
    QMessageBox caixa(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                      QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())), QMessageBox::Ok,
                      QApplication::activeWindow());
    caixa.exec();
}

void RelatarErroDoHandler(std::exception_ptr erro) {
    const std::string texto = TextoDoErro(erro);
    qWarning("Erro: %s", texto.c_str());
    RelatarErro(texto);
}

}  // namespace station
