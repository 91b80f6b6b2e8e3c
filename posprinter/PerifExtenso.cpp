/*
 * Spells an amount of money in Portuguese words. SetValor rounds the amount to centavos through
 * its figures and splits it into reais and centavos. Inteiro breaks the reais into groups of three
 * digits, from billions down, and Classe and Ate999 spell each group from the three word tables.
 * Ate999 alone spells the centavos.
 */
#include "posprinter/PerifExtenso.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/Bytes.h"

namespace perif {

namespace {

constexpr std::array<const char*, 20> kAteVinte = {
    "",      "um",    "dois",   "três",     "quatro",  "cinco",     "seis",      "sete",      "oito",   "nove",
    "dez",   "onze",  "doze",   "treze",    "quatorze", "quinze",   "dezesseis", "dezessete", "dezoito", "dezenove",
};
constexpr std::array<const char*, 10> kDezenas = {
    "", "", "vinte", "trinta", "quarenta", "cinquenta", "sessenta", "setenta", "oitenta", "noventa",
};
constexpr std::array<const char*, 10> kCentenas = {
    "",           "cento",      "duzentos",  "trezentos", "quatrocentos",
    "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos",
};

// 1 to 999.
std::string Ate999(int v) {
    // 100 alone is "cem"; 101 to 199 take "cento" from the table, so 150 gives "cento e
    // cinquenta".
    if (v == 100) return "cem";
    std::string r;
    const int c = v / 100;
    const int resto = v % 100;
    if (c > 0) r = kCentenas[static_cast<size_t>(c)];
    if (resto == 0) return r;
    if (!r.empty()) r += " e ";
    // Below 20 the word comes straight from kAteVinte, so 315 gives "trezentos e quinze".
    if (resto < 20) return r + kAteVinte[static_cast<size_t>(resto)];
    r += kDezenas[static_cast<size_t>(resto / 10)];
    // For example, 47 gives "quarenta e sete", while 40 stops at "quarenta".
    if (resto % 10 != 0) r += std::string(" e ") + kAteVinte[static_cast<size_t>(resto % 10)];
    return r;
}

std::string Classe(int v, int ordem) {
    switch (ordem) {
    // A single thousand is "mil", never "um mil"; 2 gives "dois mil".
    case 1: return v == 1 ? "mil" : Ate999(v) + " mil";
    case 2: return Ate999(v) + (v == 1 ? " milhão" : " milhões");
    case 3: return Ate999(v) + (v == 1 ? " bilhão" : " bilhões");
    default: return Ate999(v);
    }
}

// 1 to 999 999 999 999. Classes follow each other without commas; the last one is joined with "e"
// when it is below a hundred or a round hundred ("dois mil e quinhentos", "mil duzentos e dez").
std::string Inteiro(int64_t n) {
    struct Parte {
        int Valor;
        int Ordem;
    };
    std::vector<Parte> partes;
    // Walks the classes from billions (ordem 3) down to units and drops the zero ones, so 1 000
    // 005 gives two parts: 1 at ordem 2 and 5 at ordem 0.
    for (int ordem = 3; ordem >= 0; --ordem) {
        int64_t divisor = 1;
        for (int i = 0; i < ordem; ++i) divisor *= 1000;
        const int v = static_cast<int>((n / divisor) % 1000);
        if (v > 0) partes.push_back({v, ordem});
    }
    std::string r;
    for (size_t i = 0; i < partes.size(); ++i) {
        if (i > 0) {
            const int v = partes[i].Valor;
            const bool ultima = i + 1 == partes.size();
            // For example, 2500 gives "dois mil e quinhentos", 1210 gives "mil duzentos e dez",
            // and 1 000 005 gives "um milhão e cinco".
            r += (ultima && (v < 100 || v % 100 == 0)) ? " e " : " ";
        }
        r += Classe(partes[i].Valor, partes[i].Ordem);
    }
    return r;
}

}  // namespace

void TPerifExtenso::SetValor(double AValor) {
    // ValorMaximo counted in centavos: 999 999 999 999.99 times 100.
    constexpr int64_t kMaximoCentavos = 99999999999999;
    if (!std::isfinite(AValor)) throw EPerifExtenso("Valor acima do permitido");
    // The digits of the amount in figures with two decimals, so words and figures always agree.
    const std::string digitos = SomenteNumeros(FormatarFixo(std::fabs(AValor), 2, false));
    // More than 15 digits is refused before stoll, so stoll never meets a number past the range of
    // int64.
    if (digitos.size() > 15) throw EPerifExtenso("Valor acima do permitido");
    const int64_t centavosTotal = std::stoll(digitos);
    if (centavosTotal > kMaximoCentavos) throw EPerifExtenso("Valor acima do permitido");

    const int64_t reais = centavosTotal / 100;
    const int centavos = static_cast<int>(centavosTotal % 100);
    std::string texto;
    if (reais > 0) {
        texto = Inteiro(reais);
        if (reais == 1) {
            texto += " real";
        } else if (reais % 1000000 == 0) {
            texto += " de reais";  // "um milhão de reais"
        } else {
            texto += " reais";
        }
    }
    if (centavos > 0) {
        if (!texto.empty()) texto += " e ";
        texto += Ate999(centavos) + (centavos == 1 ? " centavo" : " centavos");
    }
    // An amount that rounds to 0.00, with no reais and no centavos, reads "zero reais".
    if (texto.empty()) texto = "zero reais";
    // An amount like -0.004 rounds to zero centavos and stays "zero reais" with no "menos"; -1.5
    // gives "menos um real e cinquenta centavos".
    if (AValor < 0 && centavosTotal > 0) texto = "menos " + texto;
    // Both fields change only here, after every check has passed.
    FValor = AValor;
    FTexto = std::move(texto);
}

}  // namespace perif
