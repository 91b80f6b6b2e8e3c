// Local databases: a folder with one SQLite file per table, `<table>.db`, holding one SQL table of the
// same name. The station only reads, so every file is opened read-only and a missing file is never
// created.
#include <fcntl.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <cerrno>
#include <cstring>

#include "platform/Descritor.h"
#include "station/Banco.h"
#include "station/BancoMotor.h"
#include "station/ConexaoSql.h"

namespace station {

namespace {

// SQLite's result codes for a file that is not a database, or no longer one.
constexpr int kSqliteCorrompido = 11;
constexpr int kSqliteNaoEBanco = 26;

// The message for a table file that cannot be read: `motivo` says why.
EDatabaseError NaoLido(const std::string& nome, const std::filesystem::path& arquivo, const std::string& motivo) {
    return EDatabaseError("Table '" + nome + "' cannot be read from " + arquivo.string() + ": " + motivo);
}

// A table file that cannot be read as a database: a damaged or truncated file, text, a folder in its
// place.
EDatabaseError NaoEBanco(const std::string& nome, const std::filesystem::path& arquivo) {
    return NaoLido(nome, arquivo, "it is not a database");
}

// Why the system keeps this user from reading the file (a file another user wrote, say); "" when it
// does not. SQLite's own message names neither the file nor the reason.
std::string RecusaDoSistema(const std::filesystem::path& arquivo) {
    const perif::TDescritor f(::open(arquivo.c_str(), O_RDONLY | O_CLOEXEC));
    return f.Fd() < 0 ? std::strerror(errno) : "";
}

class TArmazemSQLite final : public TArmazemTabela {
public:
    TArmazemSQLite(const std::filesystem::path& arquivo, const std::string& nome)
        : conexao_(QStringLiteral("QSQLITE")), arquivo_(arquivo), nome_(nome) {
        QSqlDatabase db = conexao_.Banco();
        db.setDatabaseName(QString::fromStdString(arquivo.string()));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            if (const std::string recusa = RecusaDoSistema(arquivo); !recusa.empty())
                throw NaoLido(nome, arquivo, recusa);
            throw Falha("cannot be opened", db.lastError());
        }

        QSqlQuery q(db);
        // The table is found without regard to case, as SQLite itself compares names. SQLite reads the
        // file only here, so a file that is no database fails the preparation.
        const bool preparada =
            q.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
        if (preparada) q.addBindValue(QString::fromStdString(nome));
        if (!preparada || !q.exec()) throw Falha("cannot be opened", q.lastError());
        if (!q.next()) {
            if (q.lastError().isValid()) throw Falha("cannot be opened", q.lastError());
            throw EDatabaseError("Table '" + nome + "' does not exist");
        }
        nomeArmazenado_ = q.value(0).toString().toStdString();

        QSqlQuery colunas(db);
        if (!colunas.exec(QStringLiteral("PRAGMA table_info(%1)").arg(IdentificadorSql(nomeArmazenado_))))
            throw Falha("cannot be opened", colunas.lastError());
        while (colunas.next())
            colunas_.push_back({colunas.value(1).toString().toStdString(), colunas.value(2).toString().toStdString()});
    }

    const std::string& NomeArmazenado() const override { return nomeArmazenado_; }
    const std::vector<TColunaArmazenada>& Colunas() const override { return colunas_; }
    QString Parametro() const override { return QStringLiteral("?"); }

    std::optional<TLinhaLida> PrimeiraLinha(const QString& sql, const QVariant& parametro) override {
        QSqlQuery q(conexao_.Banco());
        const bool preparada = q.prepare(sql);
        if (preparada && parametro.isValid()) q.addBindValue(parametro);
        if (!preparada || !q.exec()) throw Falha({}, q.lastError());
        // A damaged page is met while the rows are read: that is a failure, not the end of the rows.
        if (!q.next()) {
            if (q.lastError().isValid()) throw Falha({}, q.lastError());
            return std::nullopt;
        }
        const QSqlRecord registro = q.record();
        TLinhaLida linha;
        for (int i = 0; i < registro.count(); ++i)
            linha.push_back({registro.fieldName(i).toStdString(), std::nullopt, registro.value(i)});
        return linha;
    }

private:
    // "Table 'x' <oque>: <SQLite's reason>" ("Table 'x': ..." without `oque`), or the message for a
    // file that is not a database.
    EDatabaseError Falha(const std::string& oque, const QSqlError& erro) const {
        const int codigo = erro.nativeErrorCode().toInt() & 0xff;  // the primary code of an extended one
        if (codigo == kSqliteNaoEBanco || codigo == kSqliteCorrompido) return NaoEBanco(nome_, arquivo_);
        return EDatabaseError("Table '" + nome_ + "'" + (oque.empty() ? "" : " " + oque) + ": " +
                              erro.text().toStdString());
    }

    TConexaoSql conexao_;
    std::filesystem::path arquivo_;
    std::string nome_;
    std::string nomeArmazenado_;
    std::vector<TColunaArmazenada> colunas_;
};

class TMotorSQLite final : public TMotorBanco {
public:
    explicit TMotorSQLite(std::filesystem::path pasta) : pasta_(std::move(pasta)) {}

    std::unique_ptr<TArmazemTabela> AbrirTabela(const std::string& nome) override {
        const std::filesystem::path arquivo = pasta_ / (nome + ".db");
        std::error_code ec;
        const auto estado = std::filesystem::status(arquivo, ec);
        if (!std::filesystem::exists(estado)) throw EDatabaseError("Table '" + nome + "' does not exist");
        // SQLite takes an empty file for an empty database; as a table's file it is one cut short.
        if (!std::filesystem::is_regular_file(estado) || std::filesystem::file_size(arquivo, ec) == 0)
            throw NaoEBanco(nome, arquivo);
        return std::make_unique<TArmazemSQLite>(arquivo, nome);
    }

    void EsquecerTabela(const std::string&) override {}  // each opening reads the file again
    bool Utilizavel() override { return true; }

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
