// Amounts of money in Brazilian Portuguese words, as a cheque writes them: "mil duzentos e trinta e
// quatro reais e cinquenta centavos". The amount is rounded to centavos first, the same way the
// amount in figures is.
#pragma once

#include <stdexcept>
#include <string>

namespace perif {

class EPerifExtenso : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TPerifExtenso {
public:
    // The largest amount that has words here.
    static constexpr double ValorMaximo = 999999999999.99;

    double Valor() const { return FValor; }
    // Raises EPerifExtenso "Valor acima do permitido" when the rounded amount is past ValorMaximo
    // (or is no number at all); Valor and Texto then keep what they held.
    void SetValor(double AValor);
    // UTF-8.
    const std::string& Texto() const { return FTexto; }

private:
    double FValor = 0.0;
    std::string FTexto = "zero reais";
};

}  // namespace perif
