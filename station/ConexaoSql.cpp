#include "station/ConexaoSql.h"

#include <atomic>

namespace station {

namespace {

QString NovoNome() {
    static std::atomic<unsigned long long> contador{0};
    return QStringLiteral("station-%1").arg(++contador);
}

void Substituir(std::string& texto, const std::string& de, std::string_view para) {
    if (de.empty()) return;
    for (size_t p = texto.find(de); p != std::string::npos; p = texto.find(de, p + para.size()))
        texto.replace(p, de.size(), para);
}

}  // namespace

TConexaoSql::TConexaoSql(const QString& driver) : nome_(NovoNome()) {
    QSqlDatabase::addDatabase(driver, nome_);
}

TConexaoSql::~TConexaoSql() {
    {
        QSqlDatabase db = QSqlDatabase::database(nome_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(nome_);
}

QSqlDatabase TConexaoSql::Banco() const {
    return QSqlDatabase::database(nome_, false);
}

std::string OcultarSegredos(std::string texto, const std::vector<std::string>& segredos) {
    for (const std::string& s : segredos) {
        if (s.empty()) continue;
        // A connection string writes a value with \ and ' escaped by a backslash.
        std::string escapado;
        for (char c : s) {
            if (c == '\\' || c == '\'') escapado += '\\';
            escapado += c;
        }
        Substituir(texto, escapado, "****");
        Substituir(texto, s, "****");
    }
    return texto;
}

QString IdentificadorSql(std::string_view nome) {
    QString s = QString::fromUtf8(nome.data(), static_cast<qsizetype>(nome.size()));
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

}  // namespace station
