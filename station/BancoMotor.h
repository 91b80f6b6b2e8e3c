// The two storage engines behind the database layer (Banco.h). Each engine only knows how to reach
// a table's storage and list its stored columns; the checks and reads on top are shared.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QSqlDatabase>

namespace station {

struct TColunaArmazenada {
    std::string Nome;
    std::string Tipo;  // the engine's type text, e.g. "VARCHAR(30)" or "character varying"
};

// One open table's storage.
class TArmazemTabela {
public:
    virtual ~TArmazemTabela() = default;
    virtual QSqlDatabase Conexao() const = 0;
    // The table's name as stored (the engine may have changed its case).
    virtual const std::string& NomeArmazenado() const = 0;
    virtual const std::vector<TColunaArmazenada>& Colunas() const = 0;
};

// One open database.
class TMotorBanco {
public:
    virtual ~TMotorBanco() = default;
    // Fails with EDatabaseError when the table does not exist or cannot be read.
    virtual std::unique_ptr<TArmazemTabela> AbrirTabela(const std::string& nome) = 0;
    // An engine message made safe to show: every secret of the connection blanked out.
    virtual std::string Limpar(const std::string& mensagem) const = 0;
};

// A folder holding one SQLite file per table (`<table>.db`), opened read-only.
std::unique_ptr<TMotorBanco> AbrirPastaSQLite(const std::filesystem::path& pasta);

struct TParametrosRemotos {
    std::string Host;      // host name, used when not empty
    std::string Endereco;  // numeric address otherwise
    int Porta = 0;
    std::string Usuario;
    std::string Senha;
    std::string Banco;
    std::vector<std::string> Segredos;  // blanked out of every message
};

// A PostgreSQL database on a server; asks for TLS when the server offers it.
std::unique_ptr<TMotorBanco> ConectarPostgres(const TParametrosRemotos& p);

}  // namespace station
