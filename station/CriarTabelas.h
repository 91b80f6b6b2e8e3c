// Creates the station's tables with their full structure, for the table tool and the tests: one
// SQLite file per table in a folder, or the data tables in a PostgreSQL database, optionally filled
// with a demonstration shop.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include "station/Banco.h"

namespace station {

enum TDialetoSql { dsSQLite, dsPostgres };

// One row: field name and value (a null QVariant for a null field).
using TLinha = std::vector<std::pair<std::string, QVariant>>;

// CREATE TABLE for a declared structure, a column per line; calculated fields are not stored.
QString SqlCriarTabela(std::string_view nome, std::span<const TDefCampo> campos, TDialetoSql dialeto);
// The CREATE TABLE statements of the data tables `sistema` and `produtos`, each ending in ";" and a
// line break: what a server must hold for a remote station.
QString SqlTabelasDados(TDialetoSql dialeto);
// Creates the table on an open connection and inserts the rows (values bound, never pasted).
void CriarTabela(const QSqlDatabase& db, std::string_view nome, std::span<const TDefCampo> campos,
                 TDialetoSql dialeto, const std::vector<TLinha>& linhas = {});
// The SQLite file `<pasta>/<nome>.db` holding that table; an existing file is replaced. With
// `soDoDono` the file is made readable and writable by its owner only (mode 600) before anything is
// written into it: table `path` can hold the server's password.
void CriarArquivoTabela(const std::filesystem::path& pasta, std::string_view nome, std::span<const TDefCampo> campos,
                        const std::vector<TLinha>& linhas = {}, bool soDoDono = false);
// Sets the given fields of every row of the table in the SQLite file `<pasta>/<nome>.db`, in one
// statement, and leaves every other field as it is; a table without rows is an error. The file is made
// readable by its owner only first when `soDoDono`.
void AlterarArquivoTabela(const std::filesystem::path& pasta, std::string_view nome, const TLinha& valores,
                          bool soDoDono = false);

// What the demonstration tables say about the station's devices and data.
struct TOpcoesDemo {
    std::filesystem::path Dados;  // data folder, stored absolute; "<working directory>/dados" when empty

    // Remote data session (`local` True) at this server.
    bool Remoto = false;
    std::string HostServer = "127.0.0.1";
    std::string Banco = "nfce";
    std::string Usuario;
    std::string Senha;

    int ModeloBalanca = 2;  // Toledo
    std::string PortaBalanca = "/dev/ttyS0";
    int Baud = 9600;
    int Intervalo = 1000;
    int Paridade = 0;
    int StopBits = 0;
    int DataBits = 3;  // 8 bits
    int Handshake = 0;

    std::string ModeloImpressora = "4";  // ESC/POS Epson
    int PerfilImpressora = 1;
    int Colunas = 48;
    int Avanco = 5;
    int PaginaCodigo = 2;  // 850
    std::string Fila;      // print queue of the receipts
    bool ModoEconomico = false;
    std::string CaminhoServidorArquivos;

    int CodProd = 1;                     // product sold by weight
    std::optional<int> CodProdLivre;     // fixed-price product capping the total
    std::string Mascara = "2CCCCCCTTTTTD";
};

TLinha LinhaPathDemo(const TOpcoesDemo& o);
std::vector<TLinha> LinhasSistemaDemo(const TOpcoesDemo& o);
std::vector<TLinha> LinhasProdutosDemo();
std::vector<TLinha> LinhasIescposDemo();

// path.db (owner only) and iescpos.db in `trabalho`; sistema.db and produtos.db in the data folder
// (created), unless the data are remote: then the station reads no data folder, and none is written.
// Existing tables are replaced.
void CriarDiretorioTrabalho(const std::filesystem::path& trabalho, const TOpcoesDemo& o);
// Tables sistema and produtos, with the demonstration rows, in an open database.
void CriarTabelasDados(const QSqlDatabase& db, TDialetoSql dialeto, const TOpcoesDemo& o);

}  // namespace station
