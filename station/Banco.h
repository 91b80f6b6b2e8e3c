// The station's database layer: sessions, databases and tables with the few operations the station
// uses (open, close, a record search on a key field, field reads). A local database is a folder of
// SQLite files, one file per table; a remote one is a PostgreSQL database. Both engines sit behind
// the same classes; which one a database uses follows from its session's type.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class QString;
class QVariant;

namespace station {

// A text that does not convert to the number a reader asked for.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text that must be a whole number: leading blanks and a sign, then decimal digits and nothing
// after them, within the range of int. Anything else raises EConvertError
// "''%s'' is not a valid integer value".
int InteiroEstrito(std::string_view texto);

// Failures of the database layer (its messages are the engine's own, in English).
class EDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum TTipoCampo { tcString, tcFixedChar, tcInteger, tcAutoInc, tcBoolean, tcFloat, tcMemo, tcDate, tcDateTime };

// One declared field of a table. Strings carry their maximum length; a calculated field is declared
// but never stored, and always reads empty.
struct TDefCampo {
    const char* Nome;
    TTipoCampo Tipo;
    int Tamanho = 0;
    bool Calculado = false;
};

// The type name used in the type-mismatch message ("String", "Integer", ...).
std::string NomeTipoCampo(TTipoCampo t);

// A value as read from a stored row: null, integer, real, truth value or text (UTF-8; dates as
// "YYYY-MM-DD", date-times as "YYYY-MM-DD HH:MM:SS").
using TValor = std::variant<std::monostate, int64_t, double, bool, std::string>;

// One field of a table's current row, read by the station's conventions.
class TCampo {
public:
    TCampo(const TDefCampo& def, TValor valor) : def_(&def), valor_(std::move(valor)) {}

    const char* Nome() const { return def_->Nome; }
    TTipoCampo Tipo() const { return def_->Tipo; }
    bool IsNull() const { return std::holds_alternative<std::monostate>(valor_); }

    // The field's text: empty when null, "True"/"False" for a truth value, numbers in decimal with
    // the system's decimal separator, dates as dd/mm/yyyy.
    std::string Texto() const;
    // "0" followed by the text, as a decimal integer: a null field reads 0; a negative or malformed
    // text fails with "''%s'' is not a valid integer value".
    int InteiroPrefixado() const;
    // The text as a decimal integer, 0 when empty or malformed.
    int InteiroOuZero() const;
    // True only for the text "TRUE" in any letter case.
    bool TextoVerdadeiro() const;
    // The truth value itself, false when null.
    bool Verdade() const;
    // The real value, 0 when null.
    double Real() const;

private:
    const TDefCampo* def_;
    TValor valor_;
};

// One unit of database work, such as a sale: while it lives, the statements it runs on the server
// wait kTrabalhoBanco (WaitLimits.h) at most, all together; past that a statement fails with
// "timeout expired" and the connection is given up. Only the outermost unit counts, so a routine can
// open one whoever calls it. A table's opening is a unit, and a statement outside any is one too.
// Only the waits count: time spent elsewhere inside the unit (the suite's server, the printer) does not.
//
// The server's notices of one unit are logged kAvisosPorUnidade at most: the rest are counted, and
// told in one line when the unit ends.
class TPrazoBanco {
public:
    TPrazoBanco();
    ~TPrazoBanco();
    TPrazoBanco(const TPrazoBanco&) = delete;
    TPrazoBanco& operator=(const TPrazoBanco&) = delete;

private:
    friend class TEsperaServidor;  // the engines' side (BancoMotor.h)
    friend bool AvisoRegistravel();
    std::chrono::steady_clock::duration restante_;
    bool externa_;  // the outermost unit of this thread
    long long avisos_ = 0;  // the server's notices during the unit
};

// The most notices of the database server that the log gets in one unit of work: a server that sends
// them without end would fill it.
inline constexpr int kAvisosPorUnidade = 20;

enum TSessionType { stLocal, stRemote };

// A database session: local, or remote at a server with a user and password. Its settings can only
// change while it is inactive. The table passwords and the remote encryption password are kept for
// the engines that use them; neither SQLite nor PostgreSQL here encrypts anything with them.
class TSessao {
public:
    explicit TSessao(std::string sessionName);
    TSessao(const TSessao&) = delete;
    TSessao& operator=(const TSessao&) = delete;

    const std::string& SessionName() const { return nome_; }

    TSessionType SessionType() const { return tipo_; }
    void SetSessionType(TSessionType t);
    const std::string& PrivateDir() const { return privateDir_; }
    void SetPrivateDir(std::string dir);
    // A host name takes precedence over an address when both are set.
    const std::string& RemoteHost() const { return remoteHost_; }
    void SetRemoteHost(std::string host);
    const std::string& RemoteAddress() const { return remoteAddress_; }
    void SetRemoteAddress(std::string address);
    int RemotePort() const { return remotePort_; }
    void SetRemotePort(int port);
    const std::string& RemoteUser() const { return remoteUser_; }
    void SetRemoteUser(std::string user);
    void SetRemotePassword(std::string password);
    void SetRemoteEncryptionPassword(std::string password);

    void Open();
    void Close();
    bool Active() const { return ativa_; }
    void AddPassword(std::string password);

private:
    friend class TBanco;  // the only reader of the secrets: it hands them to the engine
    // Every secret the session holds, so that engine messages can be cleaned of them.
    std::vector<std::string> Segredos() const;
    const std::string& RemotePassword() const { return remotePassword_; }

    void ExigirInativa() const;

    std::string nome_;
    TSessionType tipo_ = stLocal;
    std::string privateDir_;
    std::string remoteHost_;
    std::string remoteAddress_;
    int remotePort_ = 0;
    std::string remoteUser_;
    std::string remotePassword_;
    std::string remoteEncryptionPassword_;
    std::vector<std::string> senhas_;
    bool ativa_ = false;
};

class TMotorBanco;
class TArmazemTabela;
struct TLigacaoCampo;

// A database of a session: a folder (local session; no directory means the working directory) or a
// database on the server (remote session).
class TBanco {
public:
    TBanco(std::string databaseName, TSessao& sessao);
    ~TBanco();
    TBanco(const TBanco&) = delete;
    TBanco& operator=(const TBanco&) = delete;

    const std::string& DatabaseName() const { return nome_; }
    TSessao& Sessao() const { return *sessao_; }
    const std::filesystem::path& Directory() const { return directory_; }
    void SetDirectory(std::filesystem::path dir);
    const std::string& RemoteDatabase() const { return remoteDatabase_; }
    void SetRemoteDatabase(std::string name);

    // Opens the session first when it is not active yet. A database whose server connection has been
    // found broken (or given up after a wait past its limit) is connected again; one that is in use
    // is left as it is.
    void Open();
    void Close();
    bool Connected() const { return motor_ != nullptr; }

    // The open engine (opened, or connected again, on demand); tables use it.
    TMotorBanco& Motor();

private:
    std::string nome_;
    TSessao* sessao_;
    std::filesystem::path directory_;
    std::string remoteDatabase_;
    std::unique_ptr<TMotorBanco> motor_;
};

// A table of a database with its declared fields. Opening checks every declared data field against
// the stored columns (names without regard to case, string lengths ignored) and makes the first row
// current. A read that finds a field's column gone since (renamed or dropped) fails with "Field
// '<name>' not found", and one that finds a value of a type the field does not take (the column
// retyped since) with the opening check's "Type mismatch ..."; the next opening checks the columns
// again.
class TTabela {
public:
    TTabela(std::string tableName, TBanco& banco, std::span<const TDefCampo> campos);
    ~TTabela();
    TTabela(const TTabela&) = delete;
    TTabela& operator=(const TTabela&) = delete;

    const std::string& TableName() const { return nome_; }
    std::span<const TDefCampo> Campos() const { return campos_; }

    // Opens the database first when needed; does nothing when the table is already open. A file that
    // is not a database fails with "Table '<name>' cannot be read from <file>: it is not a database", and
    // one the system keeps this user from reading with the system's reason in its place.
    void Open();
    void Close();
    bool Active() const { return armazem_ != nullptr; }

    // Makes the first row whose field `campo` equals `valor` current and returns true; returns
    // false and keeps the current row when none does. A value that is no whole number matches no
    // row of an integer field.
    bool Locate(std::string_view campo, std::string_view valor);

    // A declared field of the current row; it reads empty when the table is closed or has no rows.
    TCampo Campo(std::string_view nome) const;

private:
    const TDefCampo& Definicao(std::string_view nome) const;
    void ExigirAberta() const;
    // Runs a query for one row; when it finds one, that row becomes current.
    bool Ler(const QString& sql, const QVariant& parametro);
    // What the queries select: the stored columns of the declared data fields.
    QString Selecao() const;
    // The stored columns changed since the table was opened: the engine forgets them, so that the next
    // opening checks them again, and they are checked now, so that the failure names the field; when
    // they pass, the fields are bound to them as found.
    void ConferirDeNovo();
    // A value read is of a type that `campo` does not take: as ConferirDeNovo, and a failure all the same
    // when the column is of the field's type again.
    [[noreturn]] void TipoMudou(const TDefCampo& campo);

    std::string nome_;
    TBanco* banco_;
    std::span<const TDefCampo> campos_;
    std::unique_ptr<TArmazemTabela> armazem_;
    std::vector<TLigacaoCampo> ligacao_;  // the stored column of each declared field
    std::vector<TValor> linha_;  // one value per declared field; empty when there is no current row
};

}  // namespace station
