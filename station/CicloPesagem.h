// The weighing cycle's decisions, apart from the window that shows them: when two successive readings
// make a stable weight, and when the wait after a receipt is over.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace station {

// The scale's status for no reply.
inline constexpr double kPesoSemResposta = -9;

// How long the scale may go without a reply (kPesoSemResposta), from its last reply, before the screen
// says it is not answering: a few seconds of silence are an unsteady line, not a dead scale.
inline constexpr std::chrono::milliseconds kLimiteSemResposta{5000};

class TCicloPesagem {
public:
    // The scale's last reading (kilograms, or a negative status code), as the scale reported it.
    double peso_lido_da_balanca = 0;
    // The reading that was priced for the last receipt: the wait goes on while the scale repeats it.
    double peso_lido_da_balanca_ant = 0;
    // The first and the second reading of the current pair have been taken.
    bool pesagem1 = false;
    bool pesagem2 = false;
    // The texts of the screen's first and second weight fields. The pair is compared by the numbers
    // written there, that is rounded to three decimals.
    std::string lbpeso1 = "0,000";
    std::string lbpeso2 = "0,000";

    // The window was activated: no reading, an empty pair. The two texts stay as they are.
    void Reiniciar();

    // Takes `peso_lido_da_balanca` into the pair and says whether the weight is stable. A reading of
    // 0 or a status neither counts nor breaks the pair. The first positive reading fills `lbpeso1`,
    // the next `lbpeso2`; when the two texts disagree the pair starts again (both "0,00000"). The
    // caller sells a stable weight, or fails to, and either way calls VendaConcluida.
    bool PesoEstavel();

    // The receipt for `peso_lido_da_balanca` was printed, or its sale failed: it becomes the wait's
    // reference and the pair starts again.
    void VendaConcluida();

    // The scale weighs 0 or a weight other than the priced reading (exact comparison). A status
    // (unstable, negative, overload, no reply) says nothing of the goods: a customer touching the bag,
    // or a scale unplugged and plugged back with them still on it, must not sell them again.
    bool EsperaTerminou() const {
        return peso_lido_da_balanca >= 0 && peso_lido_da_balanca != peso_lido_da_balanca_ant;
    }

    // The live weight's text: "Estabilizando" for every status, else the weight with three decimals.
    static std::string TextoLeitura(double peso);

    // Takes the time of a reading: true once the scale has given no reply for longer than
    // `limiteSemResposta` since its last reply (since its first no-reply when it never replied),
    // false again from the next reading that is not a no-reply.
    bool SemResposta(double peso, std::chrono::steady_clock::time_point agora);
    std::chrono::milliseconds limiteSemResposta = kLimiteSemResposta;
    // Where SemResposta counts from; none before the first reading.
    std::optional<std::chrono::steady_clock::time_point> UltimaResposta() const { return ultimaResposta_; }

private:
    void LimparPar();

    std::optional<std::chrono::steady_clock::time_point> ultimaResposta_;
};

}  // namespace station
