#include "station/Banco.h"

#include <QDate>
#include <QDateTime>
#include <QVariant>

#include <algorithm>
#include <limits>

#include "platform/Bytes.h"
#include "platform/WaitLimits.h"
#include "station/BancoMotor.h"
#include "station/ConexaoSql.h"
#include "station/Registro.h"
#include "station/Uteis.h"

namespace station {

namespace {

const char* const kTabelaFechada = "Cannot perform this operation on a closed dataset";

bool MesmoNome(std::string_view a, std::string_view b) {
    return perif::IgualSemCaixa(a, b);
}

// A stored type text reduced to one word: upper case, without length or precision, with the
// PostgreSQL names of the information schema mapped to their short SQL forms.
std::string TipoNormalizado(const std::string& tipo) {
    std::string t = perif::UpperCase(tipo);
    if (const auto p = t.find('('); p != std::string::npos) t.erase(p);
    t = perif::Trim(t);
    if (t == "CHARACTER VARYING") return "VARCHAR";
    if (t == "CHARACTER") return "CHAR";
    if (t == "DOUBLE PRECISION") return "DOUBLE";
    if (t.rfind("TIMESTAMP", 0) == 0) return "TIMESTAMP";
    return t;
}

struct TCompatibilidade {
    TTipoCampo Tipo;
    const char* Nome;
    std::vector<std::string> Aceitos;
};

const std::vector<TCompatibilidade>& Compatibilidades() {
    static const std::vector<TCompatibilidade> tabela = {
        {tcString, "String", {"VARCHAR", "CHAR", "TEXT"}},
        {tcFixedChar, "FixedChar", {"CHAR", "VARCHAR", "TEXT"}},
        {tcInteger, "Integer", {"INTEGER", "INT", "SMALLINT", "BIGINT"}},
        {tcAutoInc, "AutoInc", {"INTEGER", "INT", "SMALLINT", "BIGINT"}},
        {tcBoolean, "Boolean", {"BOOLEAN"}},
        {tcFloat, "Float", {"FLOAT", "REAL", "DOUBLE"}},
        {tcMemo, "Memo", {"TEXT"}},
        {tcDate, "Date", {"DATE"}},
        {tcDateTime, "DateTime", {"TIMESTAMP", "DATETIME"}},
    };
    return tabela;
}

const TCompatibilidade& Compatibilidade(TTipoCampo t) {
    return *std::find_if(Compatibilidades().begin(), Compatibilidades().end(),
                         [t](const TCompatibilidade& c) { return c.Tipo == t; });
}

// The stored column's type as a field type name, for the mismatch message.
std::string NomeTipoArmazenado(const std::string& tipo) {
    static const std::vector<std::pair<std::string, const char*>> nomes = {
        {"VARCHAR", "String"}, {"CHAR", "FixedChar"}, {"TEXT", "Memo"},     {"INTEGER", "Integer"},
        {"INT", "Integer"},    {"SMALLINT", "SmallInt"}, {"BIGINT", "LargeInt"}, {"BOOLEAN", "Boolean"},
        {"FLOAT", "Float"},    {"REAL", "Float"},      {"DOUBLE", "Float"},   {"DATE", "Date"},
        {"TIMESTAMP", "DateTime"}, {"DATETIME", "DateTime"},
    };
    const std::string t = TipoNormalizado(tipo);
    for (const auto& [sql, nome] : nomes)
        if (t == sql) return nome;
    return tipo.empty() ? "Unknown" : tipo;
}

bool TipoAceito(TTipoCampo declarado, const std::string& armazenado) {
    const auto& aceitos = Compatibilidade(declarado).Aceitos;
    return std::find(aceitos.begin(), aceitos.end(), TipoNormalizado(armazenado)) != aceitos.end();
}

TValor ValorDe(const QVariant& v, TTipoCampo tipo) {
    if (v.isNull()) return std::monostate{};
    bool ok = false;
    switch (tipo) {
        case tcInteger:
        case tcAutoInc:
            if (const qlonglong i = v.toLongLong(&ok); ok) return static_cast<int64_t>(i);
            break;
        case tcFloat:
            if (const double d = v.toDouble(&ok); ok) return d;
            break;
        case tcBoolean:
            if (v.typeId() == QMetaType::Bool) return v.toBool();
            if (const qlonglong i = v.toLongLong(&ok); ok) return i != 0;
            if (const QString s = v.toString().toLower(); s == QLatin1String("true") || s == QLatin1String("t"))
                return true;
            else if (s == QLatin1String("false") || s == QLatin1String("f"))
                return false;
            break;
        case tcDate:
            if (v.typeId() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
            break;
        case tcDateTime:
            if (v.typeId() == QMetaType::QDateTime)
                return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
            break;
        case tcFixedChar: {
            // A fixed-length column pads with blanks on some engines; the text is the same on all.
            QString s = v.toString();
            while (s.endsWith(QLatin1Char(' '))) s.chop(1);
            return s.toStdString();
        }
        case tcString:
        case tcMemo:
            break;
    }
    // Anything the column's type does not explain is kept as the stored text.
    return v.toString().toStdString();
}

// "YYYY-MM-DD[ HH:MM:SS]" as "DD/MM/YYYY[ HH:MM:SS]"; other texts unchanged.
std::string DataComoTexto(const std::string& s) {
    if (s.size() < 10 || s[4] != '-' || s[7] != '-') return s;
    return s.substr(8, 2) + "/" + s.substr(5, 2) + "/" + s.substr(0, 4) + s.substr(10);
}

}  // namespace

int InteiroEstrito(std::string_view texto) {
    const auto v = perif::TextoParaInteiro(texto);
    if (!v || *v > std::numeric_limits<int>::max() || *v < std::numeric_limits<int>::min())
        throw EConvertError("''" + std::string(texto) + "'' is not a valid integer value");
    return static_cast<int>(*v);
}

std::string NomeTipoCampo(TTipoCampo t) {
    return Compatibilidade(t).Nome;
}

// ---- TCampo ------------------------------------------------------------------------------------

std::string TCampo::Texto() const {
    struct Visitante {
        TTipoCampo tipo;
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return perif::RealParaTexto(d); }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(const std::string& s) const {
            return tipo == tcDate || tipo == tcDateTime ? DataComoTexto(s) : s;
        }
    };
    return std::visit(Visitante{def_->Tipo}, valor_);
}

int TCampo::InteiroPrefixado() const {
    return InteiroEstrito("0" + Texto());
}

int TCampo::InteiroOuZero() const {
    return perif::StrToIntDef(Texto(), 0);
}

bool TCampo::TextoVerdadeiro() const {
    return TextoParaBooleano(Texto());
}

bool TCampo::Verdade() const {
    if (const bool* b = std::get_if<bool>(&valor_)) return *b;
    if (const int64_t* i = std::get_if<int64_t>(&valor_)) return *i != 0;
    if (const double* d = std::get_if<double>(&valor_)) return *d != 0;
    return TextoVerdadeiro();
}

double TCampo::Real() const {
    if (const double* d = std::get_if<double>(&valor_)) return *d;
    if (const int64_t* i = std::get_if<int64_t>(&valor_)) return static_cast<double>(*i);
    if (const bool* b = std::get_if<bool>(&valor_)) return *b ? 1 : 0;
    if (IsNull()) return 0;
    const std::string texto = Texto();
    const auto v = perif::TextoParaReal(texto);
    if (!v) throw EConvertError("'" + texto + "' is not a valid floating point value");
    return *v;
}

// ---- TPrazoBanco -------------------------------------------------------------------------------

namespace {
thread_local TPrazoBanco* unidadeAtual = nullptr;
}

TPrazoBanco::TPrazoBanco() : restante_(perif::espera::kTrabalhoBanco), externa_(unidadeAtual == nullptr) {
    if (externa_) unidadeAtual = this;
}

TPrazoBanco::~TPrazoBanco() {
    if (!externa_) return;
    unidadeAtual = nullptr;
    if (avisos_ > kAvisosPorUnidade)
        RegistrarNoLog("Banco de dados: avisos do servidor omitidos: " + std::to_string(avisos_ - kAvisosPorUnidade));
}

bool AvisoRegistravel() {
    return !unidadeAtual || ++unidadeAtual->avisos_ <= kAvisosPorUnidade;
}

TEsperaServidor::TEsperaServidor() {
    if (!unidadeAtual) propria_.emplace();
    unidade_ = unidadeAtual;
    inicio_ = std::chrono::steady_clock::now();
    fim_ = inicio_ + std::max(unidade_->restante_, std::chrono::steady_clock::duration::zero());
}

TEsperaServidor::~TEsperaServidor() {
    unidade_->restante_ -= std::chrono::steady_clock::now() - inicio_;
}

// ---- TSessao -----------------------------------------------------------------------------------

TSessao::TSessao(std::string sessionName) : nome_(std::move(sessionName)) {}

void TSessao::ExigirInativa() const {
    if (ativa_) throw EDatabaseError("Cannot perform this operation on an active session");
}

void TSessao::SetSessionType(TSessionType t) {
    ExigirInativa();
    tipo_ = t;
}
void TSessao::SetPrivateDir(std::string dir) {
    ExigirInativa();
    privateDir_ = std::move(dir);
}
void TSessao::SetRemoteHost(std::string host) {
    ExigirInativa();
    remoteHost_ = std::move(host);
}
void TSessao::SetRemoteAddress(std::string address) {
    ExigirInativa();
    remoteAddress_ = std::move(address);
}
void TSessao::SetRemotePort(int port) {
    ExigirInativa();
    remotePort_ = port;
}
void TSessao::SetRemoteUser(std::string user) {
    ExigirInativa();
    remoteUser_ = std::move(user);
}
void TSessao::SetRemotePassword(std::string password) {
    ExigirInativa();
    remotePassword_ = std::move(password);
}
void TSessao::SetRemoteEncryptionPassword(std::string password) {
    ExigirInativa();
    remoteEncryptionPassword_ = std::move(password);
}

// The server is reached when a database of the session opens: PostgreSQL logs in per database.
void TSessao::Open() {
    ativa_ = true;
}

void TSessao::Close() {
    ativa_ = false;
}

void TSessao::AddPassword(std::string password) {
    senhas_.push_back(std::move(password));
}

std::vector<std::string> TSessao::Segredos() const {
    std::vector<std::string> s = senhas_;
    s.push_back(remotePassword_);
    s.push_back(remoteEncryptionPassword_);
    return s;
}

// ---- TBanco ------------------------------------------------------------------------------------

TBanco::TBanco(std::string databaseName, TSessao& sessao) : nome_(std::move(databaseName)), sessao_(&sessao) {}

TBanco::~TBanco() = default;

void TBanco::SetDirectory(std::filesystem::path dir) {
    if (Connected()) throw EDatabaseError("Cannot perform this operation on an open database");
    directory_ = std::move(dir);
}

void TBanco::SetRemoteDatabase(std::string name) {
    if (Connected()) throw EDatabaseError("Cannot perform this operation on an open database");
    remoteDatabase_ = std::move(name);
}

void TBanco::Open() {
    if (motor_ && motor_->Utilizavel()) return;
    // A connection found broken (the server restarted, the link died, a wait passed its limit) is
    // given up and made again, so that the station goes on by itself once the server is back.
    motor_.reset();
    if (!sessao_->Active()) sessao_->Open();
    if (sessao_->SessionType() == stLocal) {
        motor_ = AbrirPastaSQLite(directory_.empty() ? std::filesystem::current_path() : directory_);
        return;
    }
    TParametrosRemotos p;
    p.Host = sessao_->RemoteHost();
    p.Endereco = sessao_->RemoteAddress();
    p.Porta = sessao_->RemotePort();
    p.Usuario = sessao_->RemoteUser();
    p.Senha = sessao_->RemotePassword();
    p.Banco = remoteDatabase_;
    p.Segredos = sessao_->Segredos();
    motor_ = ConectarPostgres(p);
}

void TBanco::Close() {
    motor_.reset();
}

TMotorBanco& TBanco::Motor() {
    Open();
    return *motor_;
}

// ---- TTabela -----------------------------------------------------------------------------------

// A declared data field's stored column as the last check found it, and what a read needs of it
// without looking it up again.
struct TLigacaoCampo {
    std::string Coluna;  // empty for a calculated field
    // A type of the column's values that the field takes (the column's own at the check): a value of
    // it needs no look-up in the table of types.
    std::string Tipo;
    // Where the last row read had the column; a read checks the name there before it looks further.
    size_t Posicao = 0;
};

TTabela::TTabela(std::string tableName, TBanco& banco, std::span<const TDefCampo> campos)
    : nome_(std::move(tableName)), banco_(&banco), campos_(campos) {}

TTabela::~TTabela() = default;

namespace {

EDatabaseError CampoNaoEncontrado(std::string_view nome) {
    return EDatabaseError("Field '" + std::string(nome) + "' not found");
}

EDatabaseError CampoIlegivel(std::string_view nome, const std::string& porque) {
    return EDatabaseError("Field '" + std::string(nome) + "' cannot be read: " + porque);
}

// The stored column of each declared field (none for calculated fields), checking names and types.
std::vector<TLigacaoCampo> LigarCampos(std::span<const TDefCampo> campos, const std::vector<TColunaArmazenada>& colunas) {
    std::vector<TLigacaoCampo> ligacao;
    for (const TDefCampo& c : campos) {
        if (c.Calculado) {
            ligacao.emplace_back();
            continue;
        }
        const auto col = std::find_if(colunas.begin(), colunas.end(),
                                      [&](const TColunaArmazenada& a) { return MesmoNome(a.Nome, c.Nome); });
        if (col == colunas.end()) throw CampoNaoEncontrado(c.Nome);
        if (!TipoAceito(c.Tipo, col->Tipo))
            throw EDatabaseError(std::string("Type mismatch for field '") + c.Nome + "', expecting: " +
                                 NomeTipoCampo(c.Tipo) + " actual: " + NomeTipoArmazenado(col->Tipo));
        ligacao.push_back({col->Nome, col->Tipo});
    }
    return ligacao;
}

// Rows come in key order when the table has an auto-increment key, else in stored order.
QString Ordem(std::span<const TDefCampo> campos, const std::vector<TLigacaoCampo>& ligacao) {
    for (size_t i = 0; i < campos.size(); ++i)
        if (campos[i].Tipo == tcAutoInc) return QStringLiteral(" ORDER BY ") + IdentificadorSql(ligacao[i].Coluna);
    return {};
}

// The value of the field's column in a row read, nothing when the row lacks it. The columns of a
// table's rows stay in their places from one read to the next, so the place of the last one is tried
// first.
const TValorLido* ValorDaColuna(const TLinhaLida& linha, TLigacaoCampo& ligacao) {
    if (ligacao.Posicao < linha.size() && MesmoNome(linha[ligacao.Posicao].Coluna, ligacao.Coluna))
        return &linha[ligacao.Posicao];
    const auto lido = std::find_if(linha.begin(), linha.end(),
                                   [&](const TValorLido& v) { return MesmoNome(v.Coluna, ligacao.Coluna); });
    if (lido == linha.end()) return nullptr;
    ligacao.Posicao = static_cast<size_t>(lido - linha.begin());
    return &*lido;
}

}  // namespace

QString TArmazemTabela::Selecao(const std::vector<std::string>&) const {
    return QStringLiteral("*");
}

void TTabela::Open() {
    if (Active()) return;
    const TPrazoBanco unidade;  // the check of the fields and the first row
    TMotorBanco& motor = banco_->Motor();
    auto armazem = motor.AbrirTabela(nome_);
    try {
        ligacao_ = LigarCampos(campos_, armazem->Colunas());
        armazem_ = std::move(armazem);
        Ler(QStringLiteral("SELECT %1 FROM %2%3 LIMIT 1")
                .arg(Selecao(), IdentificadorSql(armazem_->NomeArmazenado()), Ordem(campos_, ligacao_)),
            {});
    } catch (...) {
        // A table mended meanwhile is looked at anew at its next opening.
        motor.EsquecerTabela(nome_);
        Close();
        throw;
    }
}

void TTabela::Close() {
    armazem_.reset();
    linha_.clear();
    ligacao_.clear();
}

void TTabela::ExigirAberta() const {
    if (!Active()) throw EDatabaseError(kTabelaFechada);
}

const TDefCampo& TTabela::Definicao(std::string_view nome) const {
    for (const TDefCampo& c : campos_)
        if (MesmoNome(c.Nome, nome)) return c;
    throw CampoNaoEncontrado(nome);
}

QString TTabela::Selecao() const {
    std::vector<std::string> colunas;
    for (const TLigacaoCampo& c : ligacao_)
        if (!c.Coluna.empty()) colunas.push_back(c.Coluna);
    return armazem_->Selecao(colunas);
}

void TTabela::ConferirDeNovo() {
    TMotorBanco& motor = banco_->Motor();
    motor.EsquecerTabela(nome_);
    try {
        ligacao_ = LigarCampos(campos_, motor.AbrirTabela(nome_)->Colunas());
    } catch (...) {
        // What was found now lacks a field: the next opening looks again, the column may be back.
        motor.EsquecerTabela(nome_);
        throw;
    }
}

void TTabela::TipoMudou(const TDefCampo& campo) {
    ConferirDeNovo();
    // The column is of the field's type again (changed back meanwhile), but the value read is not.
    throw CampoIlegivel(campo.Nome, "its type changed while it was read");
}

bool TTabela::Ler(const QString& sql, const QVariant& parametro) {
    std::optional<TLinhaLida> registro;
    try {
        registro = armazem_->PrimeiraLinha(sql, parametro);
    } catch (const EColunaAusente&) {
        ConferirDeNovo();
        throw;  // every column is there again (put back meanwhile): the server's reason stands
    }
    if (!registro) return false;
    std::vector<TValor> linha;
    for (size_t i = 0; i < campos_.size(); ++i) {
        const TDefCampo& campo = campos_[i];
        if (campo.Calculado) {
            linha.emplace_back();
            continue;
        }
        // A column that the row lacks is no null value: the table changed since its opening.
        TLigacaoCampo& ligacao = ligacao_[i];
        const TValorLido* lido = ValorDaColuna(*registro, ligacao);
        if (!lido) {
            banco_->Motor().EsquecerTabela(nome_);
            throw CampoNaoEncontrado(campo.Nome);
        }
        // Nor is a value of a type that the field does not take (a boolean read as a price): the
        // column's type changed since the check.
        if (lido->Tipo && *lido->Tipo != ligacao.Tipo) {
            if (!TipoAceito(campo.Tipo, *lido->Tipo)) TipoMudou(campo);
            ligacao.Tipo = *lido->Tipo;
        }
        if (!lido->Valor)
            throw CampoIlegivel(campo.Nome, "its value is not a valid " + lido->Tipo.value_or("value"));
        linha.push_back(ValorDe(*lido->Valor, campo.Tipo));
    }
    linha_ = std::move(linha);
    return true;
}

bool TTabela::Locate(std::string_view campo, std::string_view valor) {
    ExigirAberta();
    const TDefCampo& def = Definicao(campo);
    if (def.Calculado) return false;  // never stored, so never equal
    QVariant parametro;
    if (def.Tipo == tcInteger || def.Tipo == tcAutoInc) {
        const auto i = perif::TextoParaInteiro(valor);
        if (!i) return false;
        parametro = static_cast<qlonglong>(*i);
    } else if (def.Tipo == tcFloat) {
        const auto d = perif::TextoParaReal(valor);
        if (!d) return false;
        parametro = *d;
    } else {
        parametro = QString::fromUtf8(valor.data(), static_cast<qsizetype>(valor.size()));
    }
    const size_t indice = static_cast<size_t>(&def - campos_.data());
    return Ler(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4%5 LIMIT 1")
                   .arg(Selecao(), IdentificadorSql(armazem_->NomeArmazenado()), IdentificadorSql(ligacao_[indice].Coluna),
                        armazem_->Parametro(), Ordem(campos_, ligacao_)),
               parametro);
}

TCampo TTabela::Campo(std::string_view nome) const {
    const TDefCampo& def = Definicao(nome);
    if (linha_.empty()) return TCampo(def, std::monostate{});
    return TCampo(def, linha_[static_cast<size_t>(&def - campos_.data())]);
}

}  // namespace station
