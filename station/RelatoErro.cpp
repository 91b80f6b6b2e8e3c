#include "station/RelatoErro.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include "station/Registro.h"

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
    // As the log shows it: an error may carry a text from outside (the database server's).
    const std::string visivel = TextoVisivel(texto);
    QMessageBox caixa(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                      QString::fromUtf8(visivel.data(), static_cast<qsizetype>(visivel.size())), QMessageBox::Ok,
                      QApplication::activeWindow());
    // Shown as it stands: a text from outside that looks like markup is not markup.
    caixa.setTextFormat(Qt::PlainText);
    caixa.exec();
}

void RelatarErroDoHandler(std::exception_ptr erro) {
    const std::string texto = TextoDoErro(erro);
    RegistrarNoLog("Erro: " + texto);
    RelatarErro(texto);
}

}  // namespace station
