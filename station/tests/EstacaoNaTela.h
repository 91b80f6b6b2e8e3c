// The whole station as the program starts it, on a working directory that the test has made: its
// weighing screen shown and weighing on its own timers, a simulated scale under it, every modal
// window answered with Esc and recorded. The application object must exist first.
#pragma once

#include <chrono>
#include <string>

#include "station/Aplicacao.h"
#include "station/FrmPesagem.h"
#include "station/tests/Apoio.h"
#include "station/tests/Avisos.h"
#include "station/tests/BalancaSimulada.h"

namespace stationtest {

class EstacaoNaTela {
public:
    explicit EstacaoNaTela(BalancaSimulada& balanca) : balanca_(balanca) { objetos_.Criar(); }
    EstacaoNaTela(const EstacaoNaTela&) = delete;
    EstacaoNaTela& operator=(const EstacaoNaTela&) = delete;

    const VigiaModais& Vigia() const { return vigia_; }

    // Shows the screen; false when the scale has not been activated.
    bool Mostrar() {
        station::frmpesagem->showMaximized();
        return EsperarAte([] { return station::frmpesagem->balanca.Ativo(); }, std::chrono::seconds(5));
    }

    // Goods of `kg` put on the scale and left until the weighing ends in the wait, sold or not: the
    // text of the one box it showed (a receipt without a print queue ends with "Impressora não
    // encontrada").
    std::string Pesar(double kg) {
        const auto& vistas = vigia_.Vistas();
        const size_t antes = vistas.size();
        balanca_.Peso(kg);
        // A sale may wait on the database server for both its limits; the scale's waits come on top.
        if (!EsperarAte([] { return station::frmpesagem->Timerespera.Enabled(); }, std::chrono::seconds(30)))
            return "(no end of the weighing)";
        if (vistas.size() != antes + 1) return "(" + std::to_string(vistas.size() - antes) + " boxes)";
        return vistas.back().Texto;
    }

    // The goods lifted: true once the next weighing may begin.
    bool Levantar() {
        balanca_.Peso(0);
        return EsperarAte([] { return station::frmpesagem->Timerbalanca.Enabled(); }, std::chrono::seconds(10));
    }

private:
    BalancaSimulada& balanca_;
    VigiaModais vigia_;
    station::TObjetosAplicacao objetos_;
};

// The log's line for a failed sale: the box's text, word for word.
inline void EsperarNoLog(const RegistroAvisos& log, const std::string& caixa) {
    const std::string linhas = log.Texto();
    EXPECT_NE(linhas.find("Venda: " + caixa + "\n"), std::string::npos) << linhas;
}

}  // namespace stationtest
