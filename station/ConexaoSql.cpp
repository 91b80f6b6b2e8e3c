#include "station/ConexaoSql.h"

#include <algorithm>
#include <atomic>
#include <cctype>

#include "platform/Bytes.h"
#include "platform/Log.h"

namespace station {

namespace {

QString NovoNome() {
    static std::atomic<unsigned long long> contador{0};
    return QStringLiteral("station-%1").arg(++contador);
}

constexpr std::string_view kOculto = "****";

// The blanks that a server's text folds: ASCII only, so that no byte of a UTF-8 character is one
// whatever the locale.
bool Branco(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A character that continues a word: a secret next to one is part of a longer word, not a value.
bool DePalavra(char c) {
    const auto b = static_cast<unsigned char>(c);
    return std::isalnum(b) || c == '_' || b >= 0x80;
}

// The value of every "password=" as a connection text writes it: quoted with \ and ' escaped by a
// backslash, or bare up to the next blank.
std::string OcultarSenhasDeConexao(std::string_view texto) {
    static constexpr std::string_view kChave = "password=";
    std::string r;
    size_t i = 0;
    while (i < texto.size()) {
        if (!perif::IgualSemCaixa(texto.substr(i, kChave.size()), kChave) || (i > 0 && DePalavra(texto[i - 1]))) {
            r += texto[i++];
            continue;
        }
        r += texto.substr(i, kChave.size());
        i += kChave.size();
        if (i < texto.size() && texto[i] == '\'') {
            for (++i; i < texto.size() && texto[i] != '\''; ++i)
                if (texto[i] == '\\') ++i;
            ++i;  // the closing quote
        } else {
            while (i < texto.size() && !std::isspace(static_cast<unsigned char>(texto[i]))) ++i;
        }
        r += kOculto;
    }
    return r;
}

// Every occurrence of `segredo` that stands whole, neither begun nor continued by a word. Only an
// edge that is itself part of a word needs a break beside it: "@dm1n" stands whole in "x@dm1n".
std::string OcultarValor(const std::string& texto, const std::string& segredo) {
    const bool inicioDePalavra = DePalavra(segredo.front());
    const bool fimDePalavra = DePalavra(segredo.back());
    std::string r;
    size_t desde = 0;
    for (size_t p = texto.find(segredo); p != std::string::npos; p = texto.find(segredo, p + 1)) {
        if (p < desde) continue;
        const size_t fim = p + segredo.size();
        if ((inicioDePalavra && p > 0 && DePalavra(texto[p - 1])) ||
            (fimDePalavra && fim < texto.size() && DePalavra(texto[fim])))
            continue;
        r.append(texto, desde, p - desde);
        r += kOculto;
        desde = fim;
    }
    r.append(texto, desde);
    return r;
}

// `s` cut to at most `n` bytes at a character's end (UTF-8): a character that the cut would split goes
// whole. Only a character's continuation bytes are stepped back over, three at most, so a text that
// is no UTF-8 is cut at `n` itself.
void CortarEmCaractere(std::string& s, size_t n) {
    if (s.size() <= n) return;
    size_t fim = n;
    const auto continua = [&](size_t i) { return (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80; };
    while (fim > 0 && n - fim < 3 && continua(fim)) --fim;
    s.resize(continua(fim) ? n : fim);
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
    texto = OcultarSenhasDeConexao(texto);
    for (const std::string& s : segredos) {
        if (s.empty()) continue;
        // A connection text writes a value with \ and ' escaped by a backslash.
        std::string escapado;
        for (char c : s) {
            if (c == '\\' || c == '\'') escapado += '\\';
            escapado += c;
        }
        if (escapado != s) texto = OcultarValor(texto, escapado);
        texto = OcultarValor(texto, s);
    }
    return texto;
}

std::string TextoDoServidor(const char* texto, const std::vector<std::string>& segredos) {
    static constexpr std::string_view kCortado = "… (cut)";
    if (!texto) texto = "";
    // A secret may stand across the end of what is read: the last bytes read are left out with it.
    // What is read counts as it folds, a run of blanks as one, so that a reason behind many blanks is
    // reached; naming never shortens a text, so that is enough for what is kept. It is copied as it
    // stands, blanks and all, for the secrets to be found in it.
    size_t margem = 8;
    for (const std::string& s : segredos) margem = std::max(margem, 2 * s.size());  // its escaped form too
    size_t n = 0;
    for (size_t dobrado = 0; texto[n] && n < kMaximoLidoServidor && dobrado < kMaximoTextoServidor + 2 * margem; ++n)
        if (n == 0 || !Branco(texto[n]) || !Branco(texto[n - 1])) ++dobrado;
    std::string lido(texto, n);
    while (n < kMaximoLidoServidor && Branco(texto[n])) ++n;  // blanks at the end fold away
    const bool cortado = texto[n] != '\0';
    if (cortado) CortarEmCaractere(lido, lido.size() - std::min(margem, lido.size()));
    // Hidden before the controls are named: a secret that holds one is found only as it stands.
    lido = OcultarSegredos(std::move(lido), segredos);

    std::string r;
    bool branco = false;
    for (const char c : lido) {
        if (Branco(c)) {
            branco = !r.empty();
            continue;
        }
        if (branco) r += ' ';
        branco = false;
        r += c;
    }
    // The limit counts the text as shown, names included, and never splits a name or a character.
    bool alemDoLimite = false;
    r = perif::NomearControlesUtf8(r, kMaximoTextoServidor, alemDoLimite);
    if (cortado || alemDoLimite) r += kCortado;
    return r;
}

QString IdentificadorSql(std::string_view nome) {
    QString s = QString::fromUtf8(nome.data(), static_cast<qsizetype>(nome.size()));
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

}  // namespace station
