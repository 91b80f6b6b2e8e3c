// Local databases: a folder with one SQLite file per table, `<table>.db`, holding one SQL table of the
// same name. The station only reads, so every file is opened read-only and a missing file is never
// created.
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "station/Banco.h"
#include "station/BancoMotor.h"
#include "station/ConexaoSql.h"

namespace station {

namespace {

class TArmazemSQLite final : public TArmazemTabela {
public:
    TArmazemSQLite(const std::filesystem::path& arquivo, const std::string& nome)
        : conexao_(QStringLiteral("QSQLITE")) {
        QSqlDatabase db = conexao_.Banco();
        db.setDatabaseName(QString::fromStdString(arquivo.string()));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            throw EDatabaseError("Table '" + nome + "' cannot be opened: " + db.lastError().text().toStdString());

        QSqlQuery q(db);
        // The table is found without regard to case, as SQLite itself compares names.
        q.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
        q.addBindValue(QString::fromStdString(nome));
        if (!q.exec())  // not a database file, or a damaged one
            throw EDatabaseError("Table '" + nome + "' cannot be opened: " + q.lastError().text().toStdString());
        if (!q.next()) throw EDatabaseError("Table '" + nome + "' does not exist");
        nomeArmazenado_ = q.value(0).toString().toStdString();

        QSqlQuery colunas(db);
        if (!colunas.exec(QStringLiteral("PRAGMA table_info(%1)").arg(IdentificadorSql(nomeArmazenado_))))
            throw EDatabaseError("Table '" + nome + "' cannot be opened: " + colunas.lastError().text().toStdString());
        while (colunas.next())
            colunas_.push_back({colunas.value(1).toString().toStdString(), colunas.value(2).toString().toStdString()});
    }

    QSqlDatabase Conexao() const override { return conexao_.Banco(); }
    const std::string& NomeArmazenado() const override { return nomeArmazenado_; }
    const std::vector<TColunaArmazenada>& Colunas() const override { return colunas_; }

private:
    TConexaoSql conexao_;
    std::string nomeArmazenado_;
    std::vector<TColunaArmazenada> colunas_;
};

class TMotorSQLite final : public TMotorBanco {
public:
    explicit TMotorSQLite(std::filesystem::path pasta) : pasta_(std::move(pasta)) {}

    std::unique_ptr<TArmazemTabela> AbrirTabela(const std::string& nome) override {
        const std::filesystem::path arquivo = pasta_ / (nome + ".db");
        std::error_code ec;
        if (!std::filesystem::is_regular_file(arquivo, ec)) throw EDatabaseError("Table '" + nome + "' does not exist");
        return std::make_unique<TArmazemSQLite>(arquivo, nome);
    }

    std::string Limpar(const std::string& mensagem) const override { return mensagem; }

private:
    std::filesystem::path pasta_;
};

}  // namespace

std::unique_ptr<TMotorBanco> AbrirPastaSQLite(const std::filesystem::path& pasta) {
    std::error_code ec;
    if (!std::filesystem::is_directory(pasta, ec))
        throw EDatabaseError("The directory '" + pasta.string() + "' does not exist");
    return std::make_unique<TMotorSQLite>(pasta);
}

}  // namespace station
