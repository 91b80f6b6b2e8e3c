/*
 * Builds CREATE TABLE statements from field declarations, in SQLite or PostgreSQL wording, and
 * creates tables whose rows are inserted through bound values. CriarTabela runs the statement and
 * the inserts on a connection that is already open. CriarArquivoTabela and AlterarArquivoTabela
 * wrap that work around a SQLite file named after the table, opened through a TConexaoSql that
 * lives only for the call. The Linhas*Demo functions supply the demonstration rows.
 * CriarDiretorioTrabalho and CriarTabelasDados put those rows in place: settings tables in the
 * working folder, and data tables in a data folder or in an open database. Every failure surfaces
 * as EDatabaseError carrying the driver's text.
 */
#include "station/CriarTabelas.h"

#include <fcntl.h>

#include <cerrno>
#include <system_error>

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include "platform/Descritor.h"
#include "station/ConexaoSql.h"
#include "station/Tabelas.h"

namespace station {

namespace {

// Tamanho is read only by the two character types: a tcString of 30 gives "VARCHAR(30)", and a
// tcFixedChar of 2 gives "CHAR(2)". An auto-increment field carries its own PRIMARY KEY clause in
// both dialects, so the field needs no separate key declaration.
QString TipoSql(const TDefCampo& c, TDialetoSql d) {
    const QString n = QString::number(c.Tamanho);
    switch (c.Tipo) {
        case tcString: return QStringLiteral("VARCHAR(%1)").arg(n);
        case tcFixedChar: return QStringLiteral("CHAR(%1)").arg(n);
        case tcInteger: return QStringLiteral("INTEGER");
        case tcAutoInc: return d == dsSQLite ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT") : QStringLiteral("SERIAL PRIMARY KEY");
        case tcBoolean: return QStringLiteral("BOOLEAN");
        case tcFloat: return d == dsSQLite ? QStringLiteral("FLOAT") : QStringLiteral("DOUBLE PRECISION");
        case tcMemo: return QStringLiteral("TEXT");
        case tcDate: return QStringLiteral("DATE");
        case tcDateTime: return QStringLiteral("TIMESTAMP");
    }
    // A type that no case matches gives an empty type text, so the column is written with its
    // quoted name only.
    return {};
}

// Runs a query that was already prepared and bound. On failure the message starts with `oque` and
// ends with the driver's error text.
void Executar(QSqlQuery& q, std::string_view oque) {
    if (!q.exec()) throw EDatabaseError(std::string(oque) + ": " + q.lastError().text().toStdString());
}

}  // namespace

// Calculated fields are skipped, and table and column names go through IdentificadorSql, so a name
// holding a quote stays one identifier. Stored fields a INTEGER and b TEXT give "CREATE TABLE
// \"t\" (\n  \"a\" INTEGER,\n  \"b\" TEXT\n)".
QString SqlCriarTabela(std::string_view nome, std::span<const TDefCampo> campos, TDialetoSql dialeto) {
    QStringList colunas;
    for (const TDefCampo& c : campos)
        if (!c.Calculado)
            colunas << QStringLiteral("  ") + IdentificadorSql(c.Nome) + QLatin1Char(' ') + TipoSql(c, dialeto);
    return QStringLiteral("CREATE TABLE %1 (\n%2\n)").arg(IdentificadorSql(nome), colunas.join(QStringLiteral(",\n")));
}

// sistema comes before produtos, and each statement ends in ";\n", so the text can be run as a
// script.
QString SqlTabelasDados(TDialetoSql dialeto) {
    return SqlCriarTabela("sistema", CamposSistema, dialeto) + QStringLiteral(";\n") +
           SqlCriarTabela("produtos", CamposProdutos, dialeto) + QStringLiteral(";\n");
}

// The table is created before any row is inserted. There is no transaction, so an insert that
// fails throws after the table and the earlier rows already exist.
void CriarTabela(const QSqlDatabase& db, std::string_view nome, std::span<const TDefCampo> campos,
                 TDialetoSql dialeto, const std::vector<TLinha>& linhas) {
    QSqlQuery q(db);
    // Run directly: PostgreSQL cannot prepare a CREATE TABLE (and it has nothing to bind).
    if (!q.exec(SqlCriarTabela(nome, campos, dialeto)))
        throw EDatabaseError("Cannot create table '" + std::string(nome) + "': " + q.lastError().text().toStdString());
    // Each row gets its own INSERT built from that row's field names. Rows may therefore name
    // different fields, and a column a row leaves out takes its default.
    for (const TLinha& linha : linhas) {
        QStringList nomes;
        QStringList marcas;
        for (const auto& [campo, valor] : linha) {
            nomes << IdentificadorSql(campo);
            marcas << QStringLiteral("?");
        }
        QSqlQuery ins(db);
        ins.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(IdentificadorSql(nome), nomes.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))));
        // Values are bound by position, in the same order the names were listed in the statement.
        for (const auto& [campo, valor] : linha) ins.addBindValue(valor);
        Executar(ins, "Cannot add a row to table '" + std::string(nome) + "'");
    }
}

void CriarArquivoTabela(const std::filesystem::path& pasta, std::string_view nome, std::span<const TDefCampo> campos,
                        const std::vector<TLinha>& linhas, bool soDoDono) {
    // A file that already exists is removed first, so CREATE TABLE never meets the old table.
    // Removing a file that does not exist is not an error.
    const std::filesystem::path arquivo = pasta / (std::string(nome) + ".db");
    std::filesystem::remove(arquivo);
    // Made with its mode, empty (SQLite takes it for an empty database): a secret written next is
    // never readable by others, not even for a moment. SQLite gives its journal the file's mode.
    if (soDoDono) {
        // O_EXCL fails if something appeared under the name after the removal, and O_NOFOLLOW
        // fails if the name is a symbolic link. Either way an error is raised instead of writing
        // elsewhere. The descriptor is only there to create the file with mode 0600; nothing is
        // written through it.
        const perif::TDescritor fd(::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.Fd() < 0)
            throw EDatabaseError("Cannot create '" + arquivo.string() + "': " +
                                 std::system_category().message(errno));
    }
    // The connection name belongs to `conexao`, so it is closed and removed when this function
    // leaves, including when it leaves by an exception.
    TConexaoSql conexao(QStringLiteral("QSQLITE"));
    QSqlDatabase db = conexao.Banco();
    db.setDatabaseName(QString::fromStdString(arquivo.string()));
    if (!db.open()) throw EDatabaseError("Cannot create '" + arquivo.string() + "': " + db.lastError().text().toStdString());
    CriarTabela(db, nome, campos, dsSQLite, linhas);
    db.close();
}

void AlterarArquivoTabela(const std::filesystem::path& pasta, std::string_view nome, const TLinha& valores,
                          bool soDoDono) {
    const std::filesystem::path arquivo = pasta / (std::string(nome) + ".db");
    // Checked first because opening a missing file through SQLite would create an empty one rather
    // than report the table by name.
    if (!std::filesystem::is_regular_file(arquivo)) throw EDatabaseError("Table '" + std::string(nome) + "' does not exist");
    // Before the new values go in: an older file may have been readable by others.
    if (soDoDono)
        std::filesystem::permissions(arquivo, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    TConexaoSql conexao(QStringLiteral("QSQLITE"));
    QSqlDatabase db = conexao.Banco();
    db.setDatabaseName(QString::fromStdString(arquivo.string()));
    if (!db.open()) throw EDatabaseError("Cannot open '" + arquivo.string() + "': " + db.lastError().text().toStdString());
    const QString tabela = IdentificadorSql(nome);
    QSqlQuery q(db);
    int linhas = 0;
    // With no values there is nothing to set, so the call only checks that the table holds a row:
    // an empty table counts 0 and ends in the no-row error below.
    if (valores.empty()) {
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabela));
        Executar(q, "Cannot read table '" + std::string(nome) + "'");
        linhas = q.next() ? q.value(0).toInt() : 0;
    } else {
        QStringList campos;
        for (const auto& [campo, valor] : valores) campos << IdentificadorSql(campo) + QStringLiteral(" = ?");
        // A single UPDATE without WHERE gives every row the same values. Values {{"pw", v}} give
        // UPDATE "path" SET "pw" = ?.
        q.prepare(QStringLiteral("UPDATE %1 SET %2").arg(tabela, campos.join(QStringLiteral(", "))));
        for (const auto& [campo, valor] : valores) q.addBindValue(valor);
        Executar(q, "Cannot change table '" + std::string(nome) + "'");
        // A driver that cannot tell how many rows changed returns -1 here, and that also ends in
        // the no-row error.
        linhas = q.numRowsAffected();
    }
    if (linhas <= 0) throw EDatabaseError("Table '" + std::string(nome) + "' has no row");
    // Releases the query's statement before the database is closed.
    q.finish();
    db.close();
}

// One row of table path, keyed by the column names the station reads. "local" takes the Remoto
// flag. A missing CodProdLivre becomes a null QVariant, which is stored as SQL NULL rather than 0.
TLinha LinhaPathDemo(const TOpcoesDemo& o) {
    const QVariant nulo;
    return {
        {"dados", QString::fromStdString(o.Dados.string())},
        {"local", o.Remoto},
        {"hostserver", QString::fromStdString(o.HostServer)},
        {"banco", QString::fromStdString(o.Banco)},
        {"user", QString::fromStdString(o.Usuario)},
        {"pw", QString::fromStdString(o.Senha)},
        {"NFCE_Balanca_Checkout_modelo", o.ModeloBalanca},
        {"NFCE_Balanca_Checkout_porta", QString::fromStdString(o.PortaBalanca)},
        {"NFCE_Balanca_Checkout_porta_Baud", o.Baud},
        {"NFCE_Balanca_Checkout_intervalo", o.Intervalo},
        {"NFCE_Balanca_Checkout_Paridade", o.Paridade},
        {"NFCE_Balanca_Checkout_Stop_bits", o.StopBits},
        {"NFCE_Balanca_Checkout_Data_bits", o.DataBits},
        {"NFCE_Balanca_Checkout_Handshack", o.Handshake},
        {"NFCE_modelo_impressora_ESC_POS", QString::fromStdString(o.ModeloImpressora)},
        {"nfce_impressora_padrao", o.PerfilImpressora},
        {"Nao_Fiscal_Qtde_Colunas", o.Colunas},
        {"NFCE_avanco_impressora_ESC_POS", o.Avanco},
        {"IMPRESSORA_Nao_Fiscal_codigo", o.PaginaCodigo},
        {"nfce_porta_40", QString::fromStdString(o.Fila)},
        {"Nao_Fiscal_Modo_economico", o.ModoEconomico},
        {"Caminho_Servidor_de_Arquivos", QString::fromStdString(o.CaminhoServidorArquivos)},
        {"Balanca_auto_codProd", o.CodProd},
        {"Balanca_auto_codProdLivre", o.CodProdLivre ? QVariant(*o.CodProdLivre) : nulo},
    };
}

// Only the reading mask comes from the options. The other fields are fixed demonstration text.
std::vector<TLinha> LinhasSistemaDemo(const TOpcoesDemo& o) {
    return {{
        {"fantasia", QStringLiteral("MERCADO MODELO")},
        {"razao", QStringLiteral("Mercado Modelo Comércio de Alimentos Ltda")},
        {"cnpj", QStringLiteral("12.345.678/0001-95")},
        {"ie", QStringLiteral("110.042.490.114")},
        {"endereco", QStringLiteral("Rua das Flores")},
        {"nro", QStringLiteral("100")},
        {"bairro", QStringLiteral("Centro")},
        {"cidade", QStringLiteral("São Paulo")},
        {"uf", QStringLiteral("SP")},
        {"cep", QStringLiteral("01001-000")},
        {"telefone", QStringLiteral("(11) 3333-4444")},
        {"email", QStringLiteral("contato@mercadomodelo.com.br")},
        {"balanca_mascara_leitura", QString::fromStdString(o.Mascara)},
    }};
}

// Two product rows, one with balanca true and one with balanca false. Fields not named here are
// left to the column defaults.
std::vector<TLinha> LinhasProdutosDemo() {
    return {
        {{"descricao", QStringLiteral("QUEIJO MINAS FRESCAL KG")}, {"un", QStringLiteral("KG")},
         {"venda", 29.90}, {"codigo_balanca", QStringLiteral("123")}, {"balanca", true}, {"ativo", true}},
        {{"descricao", QStringLiteral("BUFFET PREÇO FIXO")}, {"un", QStringLiteral("UN")},
         {"venda", 39.90}, {"codigo_balanca", QStringLiteral("456")}, {"balanca", false}, {"ativo", true}},
    };
}

// Command texts are stored exactly as written. DmPerif's DecodificarComando turns their
// '#'-separated numbers into characters when a receipt is printed.
std::vector<TLinha> LinhasIescposDemo() {
    return {{
        {"descricao", QStringLiteral("ESC/POS 48 colunas")},
        {"inicializar", QStringLiteral("#27#64")},
        {"guilhotina", QStringLiteral("#29#86#66#0")},
        {"barras", QStringLiteral("#29#107#2")},
        {"ativa_expandido", QStringLiteral("#27#33#32")},
        {"desativa_expandido", QStringLiteral("#27#33#0")},
        {"largura", 48},
        {"gaveta", QStringLiteral("#27#112#0#25#250")},
        {"avanco", 5},
        {"ativa_negrito", QStringLiteral("#27#69#1")},
        {"desativa_negrito", QStringLiteral("#27#69#0")},
        {"ativa_comprimido", QStringLiteral("#27#77#1")},
        {"desativa_comprimido", QStringLiteral("#27#77#0")},
        {"largura_comprimido", 64},
    }};
}

void CriarDiretorioTrabalho(const std::filesystem::path& trabalho, const TOpcoesDemo& o) {
    // Works on a copy because the data folder is filled in and made absolute here without changing
    // the caller's options.
    TOpcoesDemo opcoes = o;
    if (opcoes.Dados.empty()) opcoes.Dados = trabalho / "dados";
    // The station reads the folder from its own working directory: a relative one would move.
    opcoes.Dados = std::filesystem::absolute(opcoes.Dados);
    std::filesystem::create_directories(trabalho);
    // Only path is made owner-only, because its pw field can hold the server's password.
    CriarArquivoTabela(trabalho, "path", CamposPath, {LinhaPathDemo(opcoes)}, true);
    CriarArquivoTabela(trabalho, "iescpos", CamposIescpos, LinhasIescposDemo());
    // A remote station gets only its two local tables, and no data folder is created.
    if (opcoes.Remoto) return;
    std::filesystem::create_directories(opcoes.Dados);
    CriarArquivoTabela(opcoes.Dados, "sistema", CamposSistema, LinhasSistemaDemo(opcoes));
    CriarArquivoTabela(opcoes.Dados, "produtos", CamposProdutos, LinhasProdutosDemo());
}

// The tables are created without IF NOT EXISTS, so a database that already has either table makes
// CriarTabela throw EDatabaseError.
void CriarTabelasDados(const QSqlDatabase& db, TDialetoSql dialeto, const TOpcoesDemo& o) {
    CriarTabela(db, "sistema", CamposSistema, dialeto, LinhasSistemaDemo(o));
    CriarTabela(db, "produtos", CamposProdutos, dialeto, LinhasProdutosDemo());
}

}  // namespace station
