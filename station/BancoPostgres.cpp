// Remote databases: PostgreSQL through Qt SQL. One connection per open database; the tables are
// read on it. The server is reached by a host name or a numeric address, never by anything else a
// connection string could take (a socket folder, further options), since both come from settings.
#include <algorithm>
#include <chrono>

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "platform/WaitLimits.h"
#include "station/Banco.h"
#include "station/BancoMotor.h"
#include "station/ConexaoSql.h"
#include "station/Uteis.h"

namespace station {

namespace {

// A dotted IPv4 address: four numbers of 0 to 255.
bool EnderecoValido(const std::string& endereco) {
    static const QRegularExpression re(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const auto m = re.match(QString::fromStdString(endereco));
    if (!m.hasMatch()) return false;
    for (int i = 1; i <= 4; ++i)
        if (m.captured(i).toInt() > 255) return false;
    return true;
}

bool NomeDeHostValido(const std::string& host) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    return re.match(QString::fromStdString(host)).hasMatch();
}

long long Segundos(std::chrono::milliseconds m) { return std::max<long long>(1, m.count() / 1000); }

// The connection's waits, bounded by the limits of WaitLimits.h: the connection and login, each
// statement (on the server), and a dead link (data left unacknowledged, or silence once the
// connection is idle: a probe every second after one idle second). The address is given, so the
// driver looks no name up itself.
QString OpcoesDeConexao(const std::string& endereco) {
    using namespace perif::espera;
    return QStringLiteral("sslmode=prefer;hostaddr=%1;connect_timeout=%2;tcp_user_timeout=%3;keepalives=1;"
                          "keepalives_idle=1;keepalives_interval=1;keepalives_count=%4;"
                          "options='-c statement_timeout=%5'")
        .arg(QString::fromStdString(endereco))
        .arg(std::max<long long>(2, Segundos(kConexaoBanco)))
        .arg(kEnlaceBanco.count())
        .arg(std::max<long long>(1, Segundos(kEnlaceBanco) - 1))
        .arg(kConsultaBanco.count());
}

class TArmazemPostgres final : public TArmazemTabela {
public:
    // Holds the connection's name only: the connection belongs to the database.
    TArmazemPostgres(QString conexao, std::string nome, std::vector<TColunaArmazenada> colunas)
        : conexao_(std::move(conexao)), nome_(std::move(nome)), colunas_(std::move(colunas)) {}

    QSqlDatabase Conexao() const override { return QSqlDatabase::database(conexao_, false); }
    const std::string& NomeArmazenado() const override { return nome_; }
    const std::vector<TColunaArmazenada>& Colunas() const override { return colunas_; }

private:
    QString conexao_;
    std::string nome_;
    std::vector<TColunaArmazenada> colunas_;
};

class TMotorPostgres final : public TMotorBanco {
public:
    explicit TMotorPostgres(const TParametrosRemotos& p) : conexao_(QStringLiteral("QPSQL")), segredos_(p.Segredos) {
        segredos_.push_back(p.Senha);
        std::string servidor;
        std::string endereco = p.Endereco;
        if (!p.Host.empty()) {
            if (!NomeDeHostValido(p.Host)) throw EDatabaseError("Invalid remote host name '" + p.Host + "'");
            servidor = p.Host;
            endereco = ResolverIPHost(p.Host);
            if (endereco.empty()) throw EDatabaseError("Cannot resolve the remote host name '" + p.Host + "'");
        } else {
            if (!EnderecoValido(p.Endereco))
                throw EDatabaseError("Invalid remote address '" + p.Endereco + "'");
            servidor = p.Endereco;
        }
        QSqlDatabase db = conexao_.Banco();
        db.setHostName(QString::fromStdString(servidor));
        db.setPort(p.Porta);
        db.setUserName(QString::fromStdString(p.Usuario));
        db.setPassword(QString::fromStdString(p.Senha));
        db.setDatabaseName(QString::fromStdString(p.Banco));
        db.setConnectOptions(OpcoesDeConexao(endereco));
        if (!db.open()) {
            throw EDatabaseError(Limpar("Cannot connect to database '" + p.Banco + "' on the server " + servidor + ":" +
                                        std::to_string(p.Porta) + ": " + db.lastError().text().toStdString()));
        }
    }

    std::unique_ptr<TArmazemTabela> AbrirTabela(const std::string& nome) override {
        QSqlDatabase db = conexao_.Banco();
        QSqlQuery q(db);
        const bool preparada = q.prepare(QStringLiteral(
            "SELECT table_name, column_name, data_type FROM information_schema.columns "
            "WHERE table_schema = current_schema() AND lower(table_name) = lower(?) ORDER BY table_name, ordinal_position"));
        q.addBindValue(QString::fromStdString(nome));
        if (!preparada || !q.exec())
            throw EDatabaseError(Limpar("Table '" + nome + "' cannot be opened: " + q.lastError().text().toStdString()));
        std::string armazenado;
        std::vector<TColunaArmazenada> colunas;
        while (q.next()) {
            const std::string tabela = q.value(0).toString().toStdString();
            if (armazenado.empty()) armazenado = tabela;
            if (tabela != armazenado) continue;  // two tables differing only in case: the first one
            colunas.push_back({q.value(1).toString().toStdString(), q.value(2).toString().toStdString()});
        }
        if (colunas.empty()) throw EDatabaseError("Table '" + nome + "' does not exist");
        return std::make_unique<TArmazemPostgres>(conexao_.Nome(), armazenado, std::move(colunas));
    }

    std::string Limpar(const std::string& mensagem) const override { return OcultarSegredos(mensagem, segredos_); }

private:
    TConexaoSql conexao_;
    std::vector<std::string> segredos_;
};

}  // namespace

std::unique_ptr<TMotorBanco> ConectarPostgres(const TParametrosRemotos& p) {
    return std::make_unique<TMotorPostgres>(p);
}

}  // namespace station
