// Amounts in Brazilian Portuguese words, as they go on a cheque.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "posprinter/PerifExtenso.h"

namespace {

// Each amount is set, then both its words and the amount read back are checked.
TEST(AmountInWords, AmountsInWords) {
    struct Caso {
        double Valor;
        std::string Texto;
    };
    // 0.005 rounds up to one centavo and 3.333 down to 33; a million or billion with nothing below
    // it takes "de reais" ("um milhão de reais", cents aside), while anything below joins with "e"
    // ("um milhão e um reais").
    const std::vector<Caso> casos = {
        {0, "zero reais"},
        {0.01, "um centavo"},
        {0.5, "cinquenta centavos"},
        {0.005, "um centavo"},  // rounded like the amount in figures
        {1, "um real"},
        {1.01, "um real e um centavo"},
        {2, "dois reais"},
        {3.333, "três reais e trinta e três centavos"},
        {14, "quatorze reais"},
        {19.99, "dezenove reais e noventa e nove centavos"},
        {21, "vinte e um reais"},
        {100, "cem reais"},
        {101, "cento e um reais"},
        {110.1, "cento e dez reais e dez centavos"},
        {999, "novecentos e noventa e nove reais"},
        {1000, "mil reais"},
        {1001, "mil e um reais"},
        {1100, "mil e cem reais"},
        {1234.5, "mil duzentos e trinta e quatro reais e cinquenta centavos"},
        {2500, "dois mil e quinhentos reais"},
        {21000, "vinte e um mil reais"},
        {100000, "cem mil reais"},
        {1000000, "um milhão de reais"},
        {1000000.5, "um milhão de reais e cinquenta centavos"},
        {1000001, "um milhão e um reais"},
        {1500000, "um milhão e quinhentos mil reais"},
        {2000000, "dois milhões de reais"},
        {2001000, "dois milhões e mil reais"},
        {1234567.89,
         "um milhão duzentos e trinta e quatro mil quinhentos e sessenta e sete reais e oitenta e nove centavos"},
        {1000000000, "um bilhão de reais"},
        {3000000200, "três bilhões e duzentos reais"},
        {999999999999.99,
         "novecentos e noventa e nove bilhões novecentos e noventa e nove milhões novecentos e noventa e nove mil "
         "novecentos e noventa e nove reais e noventa e nove centavos"},
        {-12, "menos doze reais"},
        {-0.001, "zero reais"},  // rounds to nothing: no sign
    };
    perif::TPerifExtenso extenso;
    for (const Caso& c : casos) {
        // The same object is reused, so each SetValor must replace the text built for the amount
        // before.
        extenso.SetValor(c.Valor);
        EXPECT_EQ(extenso.Texto(), c.Texto) << c.Valor;
        // Valor returns the amount as set, not rounded: 3.333 reads back as 3.333.
        EXPECT_EQ(extenso.Valor(), c.Valor);
    }
}

TEST(AmountInWords, AmountsAboveTheLimitAreRefused) {
    // Infinity and NaN get the same refusal and message as the amounts of 1e12 and above.
    const std::vector<double> valores = {
        1e12,
        999999999999.995,  // rounds past the limit
        -1e12,
        1e300,
        std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
    };
    perif::TPerifExtenso extenso;
    // A valid amount first, so the loop can check that each refusal leaves 7 and "sete reais".
    extenso.SetValor(7);
    for (double v : valores) {
        try {
            extenso.SetValor(v);
            // Reached only when SetValor returns without throwing.
            ADD_FAILURE() << "no exception for " << v;
        } catch (const perif::EPerifExtenso& e) {
            EXPECT_STREQ(e.what(), "Valor acima do permitido") << v;
        }
        // A refused amount leaves the last one.
        EXPECT_EQ(extenso.Valor(), 7);
        EXPECT_EQ(extenso.Texto(), "sete reais");
    }
}

}  // namespace
