/*
 * Runs the weighing cycle's pair of readings. PesoEstavel fills lbpeso1, then lbpeso2, and reports
 * a stable weight when the two agree. VendaConcluida keeps the priced reading and clears the pair.
 * SemResposta times the scale's silence.
 */
#include "station/CicloPesagem.h"

#include "station/Uteis.h"

namespace station {

void TCicloPesagem::Reiniciar() {
    peso_lido_da_balanca = 0;
    pesagem1 = false;
    pesagem2 = false;
}

bool TCicloPesagem::PesoEstavel() {
    const double peso = peso_lido_da_balanca;
    if (peso <= 0) return false;
    if (!pesagem1) {
        lbpeso1 = FormatarPeso(peso);
        pesagem1 = true;
        return false;
    }
    lbpeso2 = FormatarPeso(peso);
    pesagem2 = true;
    // Compared as formatted text, so readings that match once formatted count as stable.
    if (ConverterPeso(lbpeso2) != ConverterPeso(lbpeso1)) {
        LimparPar();
        return false;
    }
    return true;
}

void TCicloPesagem::VendaConcluida() {
    peso_lido_da_balanca_ant = peso_lido_da_balanca;
    LimparPar();
}

std::string TCicloPesagem::TextoLeitura(double peso) {
    return peso < 0 ? "Estabilizando" : FormatarPeso(peso);
}

bool TCicloPesagem::SemResposta(double peso, std::chrono::steady_clock::time_point agora) {
    // The first reading, even a no-reply, starts the clock, so a scale that never answered counts
    // from then.
    if (peso != kPesoSemResposta || !ultimaResposta_) ultimaResposta_ = agora;
    return agora - *ultimaResposta_ > limiteSemResposta;
}

void TCicloPesagem::LimparPar() {
    pesagem1 = false;
    pesagem2 = false;
    lbpeso1 = FormatarDecimal5(0);
    lbpeso2 = FormatarDecimal5(0);
}

}  // namespace station
