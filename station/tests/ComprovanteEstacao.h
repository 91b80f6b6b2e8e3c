// A station that prints receipts in tests: a working directory with the demonstration tables (the
// printer settings as the test chooses), the data module started on it, the printer data module, and
// the globals `dm` and `dmperif` pointing at them while it lives. Any field of the tables' rows can be
// changed between receipts.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "station/Aplicacao.h"
#include "station/ConexaoSql.h"
#include "station/CriarTabelas.h"
#include "station/Dm.h"
#include "station/DmPerif.h"
#include "station/tests/Apoio.h"

namespace comprovante {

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

class Estacao {
public:
    explicit Estacao(station::TOpcoesDemo o = OpcoesTexto()) {
        apoio::App();
        if (o.Dados.empty()) o.Dados = trabalho.Path() / "dados";
        station::CriarDiretorioTrabalho(trabalho.Path(), o);
        station::dm = &tdm;
        station::dmperif = &perif;
        tdm.DataModuleCreate();
    }
    ~Estacao() {
        station::dmperif = nullptr;
        station::dm = nullptr;
    }
    Estacao(const Estacao&) = delete;
    Estacao& operator=(const Estacao&) = delete;

    // Sets `campo` in every row of `tabela` (path and iescpos in the working folder, sistema and
    // produtos in the data folder); `path` is read again at once.
    void Alterar(const std::string& tabela, const std::string& campo, const QVariant& valor) {
        const bool trabalhoLocal = tabela == "path" || tabela == "iescpos";
        const auto arquivo = (trabalhoLocal ? trabalho.Path() : trabalho.Path() / "dados") / (tabela + ".db");
        {
            station::TConexaoSql conexao(QStringLiteral("QSQLITE"));
            QSqlDatabase db = conexao.Banco();
            db.setDatabaseName(QString::fromStdString(arquivo.string()));
            if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
            QSqlQuery q(db);
            q.prepare(QStringLiteral("UPDATE %1 SET %2 = ?")
                          .arg(station::IdentificadorSql(tabela), station::IdentificadorSql(campo)));
            q.addBindValue(valor);
            if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
            db.close();
        }
        if (tabela == "path") {
            tdm.tblpath.Close();
            tdm.tblpath.Open();
        }
    }

    std::string Cupom() const { return testsupport::ReadFile(trabalho / "cupom.txt"); }

    apoio::DiretorioTrabalho trabalho;
    station::Tdm tdm;
    station::Tdmperif perif;
};

}  // namespace comprovante
