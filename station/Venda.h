// The sale that ends a weighing: the price of the goods (per kilogram, capped by a fixed-price product
// when one is configured), the in-store scale barcode built from the shop's mask, and the receipt lines
// that carry them. The pure steps are free functions; ExecutarVenda runs them on the station's tables
// and prints the receipt.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "station/RequisicaoServidor.h"

namespace station {

// The last `n` digits of `valor`, zero-filled on the left: n zeros followed by the decimal text, of
// which the last n characters are kept. 1234 with 3 -> "234", 5 with 4 -> "0005", anything with 0 -> "".
std::string ZerosEsquerda(int64_t valor, int n);

bool EhPar(int64_t i);

// The EAN-13 check digit of the first 12 characters of `s`, as one digit. Fewer than 12 characters,
// or one that is not a digit, raise EConvertError.
std::string DigitoEAN13(std::string_view s);

// The scale barcode for a mask. In the mask C, T and P stand for the digits of the product code, the
// total in cents and the weight in hundredths of a kilogram: each field is written once, right-aligned
// and zero-filled, at the first position of its letter, over as many positions as the mask holds of
// that letter. D is the EAN-13 check digit of what was built before it, and the mask character right
// after a D is skipped. Any other character is copied. The barcode ends with the check digit of the
// last D; a mask without D gives "". Raises EConvertError when a D comes before 12 digits were built.
std::string MontarCodigoBalanca(std::string_view mascara, int64_t codigo, int64_t centavos, int64_t centesimos);

// The receipt a weighing tick starts before it reads the scale: the printer configured from the
// settings, the title "COMPROVANTE DE PESAGEM" centred in expanded font (on more lines when the
// expanded width is narrower than it, each line between its own expanded-font commands), and a rule
// as wide as the receipt in normal font (`colunas`, the width the sale's lines use too).
struct TComprovanteIniciado {
    std::vector<std::string> linhas;
    int colunas = 0;
};
TComprovanteIniciado IniciarComprovante();

// The largest price (per kilogram or fixed) and the largest weight a sale takes: far above any
// shop's, far below what the total in cents can hold.
inline constexpr double kMaiorPreco = 1'000'000.0;  // reais
inline constexpr double kMaiorPeso = 100'000.0;     // kilograms

// A price or weight that is not a finite number within those limits: the sale is refused, as one
// that cannot be priced.
class EValorInvalido : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the customer pays for one weighing.
struct TPrecoVenda {
    double total = 0;        // rounded to two decimals by the ABNT rule
    int64_t centavos = 0;    // the total in cents
    double quantidade = 0;   // weight carried in the barcode: the reading, or 1 when capped
    int64_t centesimos = 0;  // quantidade in units of 10 grams
    bool limitado = false;   // the fixed-price product set the total
};

// The price of `peso` kilograms at `vendaKg` per kilogram. With `vendaFixo`, a fixed price at or below
// that total replaces it (quantity 1). Raises EValorInvalido for a value beyond kMaiorPreco or
// kMaiorPeso, infinite or not a number.
TPrecoVenda CalcularPreco(double vendaKg, double peso, std::optional<double> vendaFixo);

// A money amount as the receipt prints it: the shortest decimal text, decimal comma, no thousands
// separator, no trailing zeros (16.00 -> "16", 29.90 -> "29,9").
std::string ValorMonetario(double valor);

// The printer's command texts that the sale lines use.
struct TComandosVenda {
    std::string codigoBarras;  // the command printing the barcode
    std::string ativaExpandido;
    std::string desativaExpandido;
};

// Adds the sale's lines to a receipt: the barcode, its digits in expanded font, a rule, the price per
// kilogram, the total, a rule, and the extra text as one item (also when it is empty). Returns the
// indices in `linhas` of the lines whose text came from the suite's server.
std::vector<size_t> AcrescentarLinhasVenda(std::vector<std::string>& linhas, const TComandosVenda& comandos,
                                           std::string_view codigoBarras, double vendaKg, double total, int colunas,
                                           TTextoAdicional textoAdicional);

// The file of the extra receipt text, in the folder of `Caminho_Servidor_de_Arquivos` or of `dados`.
inline constexpr std::string_view kArquivoTextoAdicional = "infos_adicionais_impressao_app_pesagens.txt";

// A configured product code that matches no product: the sale is refused rather than priced from
// whichever row happens to be current.
class EProdutoNaoEncontrado : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The sale of a stable reading `peso` on the station's tables: re-reads the catalogue, prices the
// product of `Balanca_auto_codProd` (capped by `Balanca_auto_codProdLivre`), builds the barcode from
// the mask of `sistema`, adds the sale's lines to `linhas` (the receipt the weighing started, `colunas`
// wide) and prints it. Any failure raises and nothing is printed. Its statements on the database
// server share one limit (TPrazoBanco).
void ExecutarVenda(std::vector<std::string>& linhas, int colunas, double peso);
// The same up to the receipt's lines, without printing. Returns the indices in `linhas` of the lines
// whose text came from the suite's server.
std::vector<size_t> MontarVenda(std::vector<std::string>& linhas, int colunas, double peso);

}  // namespace station
