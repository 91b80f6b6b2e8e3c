#include "station/Venda.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>

#include "platform/Bytes.h"
#include "platform/CodePage.h"
#include "station/Aplicacao.h"
#include "station/Banco.h"
#include "station/Dm.h"
#include "station/DmPerif.h"
#include "station/RequisicaoServidor.h"
#include "station/Uteis.h"

namespace station {

namespace {

constexpr double kTolerancia = 0.00001;

// Nearest integer, an exact half to the even one, whatever the rounding mode of the moment.
int64_t ArredondarInteiro(double v) {
    const double piso = std::floor(v);
    const double resto = v - piso;  // exact
    double r = piso;
    if (resto > 0.5 || (resto == 0.5 && std::fmod(piso, 2.0) != 0)) r = piso + 1;
    return static_cast<int64_t>(r);
}

// `valor` is finite and at most `limite` in size; else the sale is refused, naming what was wrong.
void ExigirValor(double valor, double limite, const char* oque) {
    if (std::isfinite(valor) && std::fabs(valor) <= limite) return;
    std::ostringstream texto;
    texto << oque << " inválido: " << valor;
    throw EValorInvalido(texto.str());
}

// The mask split into its characters (UTF-8), so that a copied character is never cut in two.
std::vector<std::string_view> Caracteres(std::string_view s) {
    std::vector<std::string_view> r;
    for (size_t i = 0; i < s.size();) {
        const size_t inicio = i;
        perif::LerUtf8(s, i);
        r.push_back(s.substr(inicio, i - inicio));
    }
    return r;
}

// Makes the product of code `codigo` the current row of `produtos`.
void LocalizarProduto(const std::string& codigo) {
    if (!dm->tblprod.Locate("codigo", codigo))
        throw EProdutoNaoEncontrado("Produto " + codigo + " não encontrado");
}

}  // namespace

std::string ZerosEsquerda(int64_t valor, int n) {
    if (n <= 0) return {};
    const std::string s = std::string(static_cast<size_t>(n), '0') + std::to_string(valor);
    return s.substr(s.size() - static_cast<size_t>(n));
}

bool EhPar(int64_t i) {
    return i % 2 == 0;
}

std::string DigitoEAN13(std::string_view s) {
    int soma = 0;
    for (int posicao = 1; posicao <= 12; ++posicao) {
        // Each character on its own must be a number: a missing one reads as an empty text.
        const size_t i = static_cast<size_t>(posicao - 1);
        soma += InteiroEstrito(s.substr(std::min(i, s.size()), 1)) * (EhPar(posicao) ? 3 : 1);
    }
    return std::string(1, static_cast<char>('0' + (10 - soma % 10) % 10));
}

std::string MontarCodigoBalanca(std::string_view mascara, int64_t codigo, int64_t centavos, int64_t centesimos) {
    const std::vector<std::string_view> m = Caracteres(mascara);
    const auto primeira = [&](char letra) {
        for (size_t i = 0; i < m.size(); ++i)
            if (m[i].size() == 1 && m[i][0] == letra) return i + 1;
        return size_t{0};
    };
    const auto quantas = [&](char letra) {
        int n = 0;
        for (const auto c : m) n += c.size() == 1 && c[0] == letra;
        return n;
    };
    const size_t posC = primeira('C');
    const size_t posT = primeira('T');
    const size_t posP = primeira('P');
    const int nC = quantas('C');
    const int nT = quantas('T');
    const int nP = quantas('P');

    std::string montado;
    std::string resultado;
    for (size_t g = 1; g <= m.size();) {
        if (g == posC) {
            montado += ZerosEsquerda(codigo, nC);
            g += static_cast<size_t>(nC);
        } else if (g == posT) {
            montado += ZerosEsquerda(centavos, nT);
            g += static_cast<size_t>(nT);
        } else if (g == posP) {
            montado += ZerosEsquerda(centesimos, nP);
            g += static_cast<size_t>(nP);
        } else if (m[g - 1] == "D") {
            montado += DigitoEAN13(montado);
            resultado = montado;
            g += 2;
        } else {
            montado += m[g - 1];
            g += 1;
        }
    }
    return resultado;
}

TComprovanteIniciado IniciarComprovante() {
    Tdmperif& p = *dmperif;
    p.ConfigurarImpressora(99);
    TComprovanteIniciado r;
    r.colunas = p.ColunasNormal();
    const std::string liga = p.ComandoAtivaExpandido();
    const std::vector<std::string> titulo = CentralizarEmLinhas("COMPROVANTE DE PESAGEM", p.ColunasExpandido());
    const std::string desliga = p.ComandoDesativaExpandido();
    for (const std::string& linha : titulo) r.linhas.push_back(liga + linha + desliga);
    r.linhas.push_back(RepetirCaractere('-', r.colunas));
    return r;
}

TPrecoVenda CalcularPreco(double vendaKg, double peso, std::optional<double> vendaFixo) {
    // Checked before any of them is rounded or turned into whole cents.
    ExigirValor(peso, kMaiorPeso, "Peso");
    ExigirValor(vendaKg, kMaiorPreco, "Preço por quilo");
    if (vendaFixo) ExigirValor(*vendaFixo, kMaiorPreco, "Preço fixo");
    TPrecoVenda p;
    p.total = ArredondarABNT(vendaKg * peso, 2, kTolerancia);
    p.centavos = ArredondarInteiro(p.total * 100);
    p.quantidade = peso;
    if (vendaFixo && !(*vendaFixo > p.total)) {
        p.total = ArredondarABNT(*vendaFixo, 2, kTolerancia);
        p.centavos = ArredondarInteiro(p.total * 100);
        p.quantidade = 1.00;
        p.limitado = true;
    }
    p.centesimos = ArredondarInteiro(ArredondarABNT(p.quantidade, 2, kTolerancia) * 100);
    return p;
}

std::string ValorMonetario(double valor) {
    return perif::RealParaTexto(valor);
}

std::vector<size_t> AcrescentarLinhasVenda(std::vector<std::string>& linhas, const TComandosVenda& comandos,
                                           std::string_view codigoBarras, double vendaKg, double total, int colunas,
                                           TTextoAdicional textoAdicional) {
    const std::string& liga = comandos.ativaExpandido;
    const std::string& desliga = comandos.desativaExpandido;
    linhas.push_back(comandos.codigoBarras);
    linhas.push_back(liga + std::string(codigoBarras) + desliga);
    linhas.push_back(RepetirCaractere('-', colunas));
    linhas.push_back(liga + "Valor KG: R$" + ValorMonetario(ArredondarABNT(vendaKg, 2, kTolerancia)) + " " + desliga);
    linhas.push_back(liga + "Valor Total: R$" + ValorMonetario(total) + " " + desliga);
    linhas.push_back(RepetirCaractere('-', colunas));
    linhas.push_back(std::move(textoAdicional.texto));
    if (textoAdicional.doServidor) return {linhas.size() - 1};
    return {};
}

std::vector<size_t> MontarVenda(std::vector<std::string>& linhas, int colunas, double peso) {
    const TPrazoBanco unidade;  // the sale's statements share one limit
    TTabela& produtos = dm->tblprod;
    const TTabela& path = dm->tblpath;
    // Closed and opened again so that the current prices are read.
    produtos.Close();
    produtos.Open();

    const std::string codProd = path.Campo("Balanca_auto_codProd").Texto();
    LocalizarProduto(codProd);
    const double vendaKg = produtos.Campo("venda").Real();
    std::optional<double> vendaFixo;
    const std::string codLivre = path.Campo("Balanca_auto_codProdLivre").Texto();
    if (!codLivre.empty()) {
        LocalizarProduto(codLivre);
        vendaFixo = produtos.Campo("venda").Real();
    }
    const TPrecoVenda preco = CalcularPreco(vendaKg, peso, vendaFixo);
    // Under the cap the fixed-price product stays current: its code and price go on the receipt.
    if (vendaFixo && !preco.limitado) LocalizarProduto(codProd);

    const int codigo = InteiroEstrito(produtos.Campo("codigo_balanca").Texto());
    // Opened at start-up, unless it failed there: a shop table mended since then is read now.
    dm->tblsistema.Open();
    const std::string mascara = dm->tblsistema.Campo("balanca_mascara_leitura").Texto();
    const std::string codigoBarras = MontarCodigoBalanca(mascara, codigo, preco.centavos, preco.centesimos);

    const TComandosVenda comandos{dmperif->ComandoCodigoBarras(codigoBarras), dmperif->ComandoAtivaExpandido(),
                                  dmperif->ComandoDesativaExpandido()};
    const std::string caminhoServidor = path.Campo("Caminho_Servidor_de_Arquivos").Texto();
    const std::string pasta = caminhoServidor.empty() ? path.Campo("dados").Texto() : caminhoServidor;
    return AcrescentarLinhasVenda(linhas, comandos, codigoBarras, produtos.Campo("venda").Real(), preco.total,
                                  colunas, LerTextoAdicional(pasta, std::string(kArquivoTextoAdicional)));
}

void ExecutarVenda(std::vector<std::string>& linhas, int colunas, double peso) {
    // The receipt reads the shop's data again: still the sale's database work.
    const TPrazoBanco unidade;
    const std::vector<size_t> doServidor = MontarVenda(linhas, colunas, peso);
    dmperif->ImprimirComprovante(linhas, true, doServidor);
}

}  // namespace station
