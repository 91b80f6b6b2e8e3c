// The two storage engines behind the database layer (Banco.h). Each engine only knows how to reach
// a table's storage, list its stored columns and read the first row a statement selects; the checks
// and reads on top are shared.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QVariant>

#include "station/Banco.h"

namespace station {

// One statement's waits on the server: they must end by Fim(), and what they took is charged to the
// unit of work under way when this object goes.
class TEsperaServidor {
public:
    TEsperaServidor();
    ~TEsperaServidor();
    TEsperaServidor(const TEsperaServidor&) = delete;
    TEsperaServidor& operator=(const TEsperaServidor&) = delete;
    std::chrono::steady_clock::time_point Fim() const { return fim_; }

private:
    std::optional<TPrazoBanco> propria_;  // outside any unit
    TPrazoBanco* unidade_;
    std::chrono::steady_clock::time_point inicio_;
    std::chrono::steady_clock::time_point fim_;
};

// A statement named a stored column that the table no longer has: its columns changed since they were
// listed (renamed or dropped while the database stays open).
class EColunaAusente : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// Whether a notice that the server sends now may be logged: the first kAvisosPorUnidade of the unit of
// work under way are (every one outside a unit); the others are only counted.
bool AvisoRegistravel();

struct TColunaArmazenada {
    std::string Nome;
    std::string Tipo;  // the engine's type text, e.g. "VARCHAR(30)" or "character varying"
};

// One value of a row as an engine read it.
struct TValorLido {
    std::string Coluna;
    // The type of the value, in the words of the stored columns' types ("double precision"); empty for
    // a type that the engine does not read, and nothing for an engine whose values carry no type of
    // their own (SQLite's: any column may hold any of them).
    std::optional<std::string> Tipo;
    // The value, a null QVariant for a null one; nothing when the engine cannot read it (its type has no
    // decoder, or its bytes are no value of their type).
    std::optional<QVariant> Valor;
};
using TLinhaLida = std::vector<TValorLido>;

// One open table's storage.
class TArmazemTabela {
public:
    virtual ~TArmazemTabela() = default;
    // The table's name as stored (the engine may have changed its case).
    virtual const std::string& NomeArmazenado() const = 0;
    virtual const std::vector<TColunaArmazenada>& Colunas() const = 0;
    // How a statement writes its one parameter.
    virtual QString Parametro() const = 0;
    // What a statement selects to read the given stored columns: every column of the table unless the
    // engine names them (it may not read every type a table can hold).
    virtual QString Selecao(const std::vector<std::string>& colunas) const;
    // The first row that `sql` selects, nothing when it selects none; a valid `parametro` is bound to
    // the statement's parameter. Fails with EDatabaseError naming the table and the reason, and with
    // EColunaAusente when the statement names a column the table no longer has.
    virtual std::optional<TLinhaLida> PrimeiraLinha(const QString& sql, const QVariant& parametro) = 0;
};

// One open database.
class TMotorBanco {
public:
    virtual ~TMotorBanco() = default;
    // Fails with EDatabaseError when the table does not exist or cannot be read.
    virtual std::unique_ptr<TArmazemTabela> AbrirTabela(const std::string& nome) = 0;
    // An engine that keeps what it learnt of a table's storage forgets it, so that the next opening
    // looks again: the table could not be used as it was found.
    virtual void EsquecerTabela(const std::string& nome) = 0;
    // False once the database is found unusable (a server connection that broke or was given up), so
    // that it is opened again. Never waits.
    virtual bool Utilizavel() = 0;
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

// The most that one answer of the database server (to a statement, or the login) may take: every
// statement of the station's reads one row of small columns, or a table's few columns.
inline constexpr uint64_t kMaximoRespostaBanco = 4 * 1024 * 1024;

// A PostgreSQL database on a server; uses TLS when the server offers it, unless libpq's TLS variables
// of the environment (PGSSLMODE, ...) ask for more. Connecting, and the statements of each unit of
// work (TPrazoBanco), are bounded by the database limits of WaitLimits.h.
std::unique_ptr<TMotorBanco> ConectarPostgres(const TParametrosRemotos& p);

}  // namespace station
