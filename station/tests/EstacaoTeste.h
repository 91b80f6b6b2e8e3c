// Helpers for the station's tests: a scale on a pseudo-terminal that answers the driver's requests
// with the simulator's frames, and a station on a working directory of demonstration tables (data
// module and printer data module, reachable through the globals while it lives) with the options of
// the weighing cycle's tests or of the receipt tests.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>
#include <deque>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/tests/support/TestSupport.h"
#include "scale/PerifBALModelo.h"
#include "station/Aplicacao.h"
#include "station/ConexaoSql.h"
#include "station/CriarTabelas.h"
#include "station/Dm.h"
#include "station/DmPerif.h"
#include "station/tests/Apoio.h"
#include "tools/scale-simulator/ScaleFrames.h"

namespace estacaoteste {

inline scalesim::Leitura Kg(double kg) { return {scalesim::Estado::Peso, kg}; }
inline scalesim::Leitura Instavel() { return {scalesim::Estado::Instavel, 0}; }
inline scalesim::Leitura Silencio() { return {scalesim::Estado::Silencio, 0}; }

// A scale of model `modelo` on the master side of a pseudo-terminal. Every request of the driver is
// answered with the next reading of the sequence; the last reading holds.
class BalancaSimulada {
public:
    explicit BalancaSimulada(perif::TPerifBALModelo modelo = perif::balToledo)
        : modelo_(modelo), pedido_(scalesim::Pedido(modelo)), thread_([this] { Rodar(); }) {}
    ~BalancaSimulada() {
        parar_ = true;
        thread_.join();
    }
    BalancaSimulada(const BalancaSimulada&) = delete;
    BalancaSimulada& operator=(const BalancaSimulada&) = delete;

    const std::string& Porta() const { return pty_.SlavePath(); }
    int Pedidos() const { return pedidos_.load(); }

    void Sequencia(std::vector<scalesim::Leitura> leituras) {
        std::lock_guard trava(mutex_);
        leituras_.assign(leituras.begin(), leituras.end());
    }
    void Peso(double kg) { Sequencia({Kg(kg)}); }

private:
    scalesim::Leitura Proxima() {
        std::lock_guard trava(mutex_);
        const scalesim::Leitura l = leituras_.empty() ? Kg(0) : leituras_.front();
        if (leituras_.size() > 1) leituras_.pop_front();
        return l;
    }

    void Rodar() {
        std::string recebido;
        while (!parar_) {
            pollfd p{pty_.MasterFd(), POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
            char buf[256];
            const ssize_t n = ::read(pty_.MasterFd(), buf, sizeof buf);
            if (n <= 0) continue;
            recebido.append(buf, static_cast<size_t>(n));
            for (size_t i; !pedido_.empty() && (i = recebido.find(pedido_)) != std::string::npos;) {
                recebido.erase(0, i + pedido_.size());
                const std::string quadro = scalesim::Quadro(modelo_, Proxima());
                ++pedidos_;
                if (!quadro.empty()) pty_.Write(quadro);
            }
        }
    }

    perif::TPerifBALModelo modelo_;
    std::string pedido_;
    testsupport::PtyPair pty_;
    std::mutex mutex_;
    std::deque<scalesim::Leitura> leituras_{Kg(0)};
    std::atomic<int> pedidos_{0};
    std::atomic<bool> parar_{false};
    std::thread thread_;
};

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
        apoio::App();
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

    apoio::DiretorioTrabalho trabalho;
    station::Tdm tdm;
    station::Tdmperif tdmperif;
};

}  // namespace estacaoteste
