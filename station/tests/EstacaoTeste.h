// Helpers for the station's tests: a station on a working directory of demonstration tables (data
// module and printer data module, reachable through the globals while it lives) with the options of
// the weighing cycle's tests or of the receipt tests, and the simulated scale (BalancaSimulada.h).
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/tests/support/TestSupport.h"
#include "station/Aplicacao.h"
#include "station/ConexaoSql.h"
#include "station/CriarTabelas.h"
#include "station/Dm.h"
#include "station/DmPerif.h"
#include "station/tests/Apoio.h"
#include "station/tests/BalancaSimulada.h"

namespace stationtest {

// The options of the cycle's tests: a Toledo scale on `porta` whose weighing timer never fires by
// itself (interval 0: the test runs the ticks), an ESC/POS printer in tag mode, 40 columns, no print
// queue; the product sold by weight costs 29.90 (code 123), the fixed-price one 39.90 (code 456).
inline station::TOpcoesDemo Opcoes(const std::string& porta) {
    station::TOpcoesDemo o;
    o.ModeloBalanca = 2;
    o.PortaBalanca = porta;
    o.Intervalo = 0;
    o.ModeloImpressora = "4";
    o.Colunas = 40;
    o.Fila = "";
    return o;
}

// Plain-text printer (no command bytes), 20 columns, two lines fed before the cut, code page 850,
// the full header, no print queue.
inline station::TOpcoesDemo OpcoesTexto() {
    station::TOpcoesDemo o;
    o.ModeloImpressora = "5";
    o.Colunas = 20;
    o.Avanco = 2;
    o.PaginaCodigo = 2;
    o.Fila = "";
    o.ModoEconomico = false;
    return o;
}

// A station's data modules on a working directory of demonstration tables (the data folder under it
// unless the options name one). Any field of the tables' rows can be changed between receipts.
class Estacao {
public:
    explicit Estacao(station::TOpcoesDemo o = OpcoesTexto()) {
        stationtest::App();
        if (o.Dados.empty()) o.Dados = trabalho.Path() / "dados";
        station::CriarDiretorioTrabalho(trabalho.Path(), o);
        station::dm = &tdm;
        station::dmperif = &tdmperif;
        tdm.DataModuleCreate();
    }
    ~Estacao() {
        station::dmperif = nullptr;
        station::dm = nullptr;
    }
    Estacao(const Estacao&) = delete;
    Estacao& operator=(const Estacao&) = delete;

    // Sets `campo` in every row of `tabela` (path and iescpos in the working folder, sistema and
    // produtos in the data folder); `path`, and `sistema` when it is open, are read again at once.
    void Alterar(const std::string& tabela, const std::string& campo, const QVariant& valor) {
        const auto pasta = tabela == "path" || tabela == "iescpos" ? trabalho.Path() : trabalho.Path() / "dados";
        {
            station::TConexaoSql conexao(QStringLiteral("QSQLITE"));
            QSqlDatabase db = conexao.Banco();
            db.setDatabaseName(QString::fromStdString((pasta / (tabela + ".db")).string()));
            if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
            QSqlQuery q(db);
            q.prepare(QStringLiteral("UPDATE %1 SET %2 = ?")
                          .arg(station::IdentificadorSql(tabela), station::IdentificadorSql(campo)));
            q.addBindValue(valor);
            if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
            db.close();
        }
        for (station::TTabela* t : {&tdm.tblpath, &tdm.tblsistema}) {
            if (t->TableName() != tabela || !t->Active()) continue;
            t->Close();
            t->Open();
        }
    }

    // The receipt's bytes; "" before the first.
    std::string Cupom() const {
        return std::filesystem::exists(trabalho / "cupom.txt") ? testsupport::ReadFile(trabalho / "cupom.txt") : "";
    }

    stationtest::DiretorioTrabalho trabalho;
    station::Tdm tdm;
    station::Tdmperif tdmperif;
};

}  // namespace stationtest
