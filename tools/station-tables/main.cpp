// station-tables: creates a station working directory for the demo and for manual trials: path.db
// and iescpos.db in it, sistema.db and produtos.db in its data folder, filled with a demonstration
// shop (a product sold by weight, a fixed-price product, a command profile).
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "station/CriarTabelas.h"

namespace {

const char* const kUso =
    "usage: station-tables DIR [options]\n"
    "  --data DIR                 data folder (default DIR/dados)\n"
    "  --scale-model N            NFCE_Balanca_Checkout_modelo (default 2)\n"
    "  --scale-port PATH          NFCE_Balanca_Checkout_porta (default /dev/ttyS0)\n"
    "  --scale-baud N             NFCE_Balanca_Checkout_porta_Baud (default 9600)\n"
    "  --scale-interval MS        NFCE_Balanca_Checkout_intervalo (default 1000)\n"
    "  --scale-parity N           parity code 0-4 (default 0)\n"
    "  --scale-stop-bits N        stop-bits code 0-2 (default 0)\n"
    "  --scale-data-bits N        data-bits code 0-3 (default 3: 8 bits)\n"
    "  --scale-handshake N        handshake code 0-3 (default 0)\n"
    "  --printer-model TEXT       NFCE_modelo_impressora_ESC_POS (default 4)\n"
    "  --printer-profile N        nfce_impressora_padrao (default 1)\n"
    "  --columns N                Nao_Fiscal_Qtde_Colunas (default 48)\n"
    "  --feed N                   NFCE_avanco_impressora_ESC_POS (default 5)\n"
    "  --code-page N              IMPRESSORA_Nao_Fiscal_codigo 0-6 (default 2)\n"
    "  --queue NAME               nfce_porta_40, the print queue (default none)\n"
    "  --economic                 Nao_Fiscal_Modo_economico True\n"
    "  --extra-text-folder DIR    Caminho_Servidor_de_Arquivos\n"
    "  --product N                Balanca_auto_codProd (default 1)\n"
    "  --fixed-price-product N    Balanca_auto_codProdLivre (default none)\n"
    "  --mask MASK                balanca_mascara_leitura (default 2CCCCCCTTTTTD)\n"
    "  --remote HOST              local True: data on the server HOST\n"
    "  --database NAME            banco (default nfce)\n"
    "  --user NAME                user\n"
    "  --password-env VAR         pw taken from the environment variable VAR\n";

int Inteiro(const std::string& s) {
    size_t fim = 0;
    int v = 0;
    try {
        v = std::stoi(s, &fim);
    } catch (const std::logic_error&) {
        fim = std::string::npos;
    }
    if (fim != s.size()) throw std::invalid_argument("not a whole number: " + s);
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2 || std::string(argv[1]).rfind("--", 0) == 0) {
        std::fputs(kUso, stderr);
        return 2;
    }
    const std::string trabalho = argv[1];
    station::TOpcoesDemo o;
    using Acao = std::function<void(const std::string&)>;
    const std::map<std::string, Acao> comValor = {
        {"--data", [&](const std::string& v) { o.Dados = v; }},
        {"--scale-model", [&](const std::string& v) { o.ModeloBalanca = Inteiro(v); }},
        {"--scale-port", [&](const std::string& v) { o.PortaBalanca = v; }},
        {"--scale-baud", [&](const std::string& v) { o.Baud = Inteiro(v); }},
        {"--scale-interval", [&](const std::string& v) { o.Intervalo = Inteiro(v); }},
        {"--scale-parity", [&](const std::string& v) { o.Paridade = Inteiro(v); }},
        {"--scale-stop-bits", [&](const std::string& v) { o.StopBits = Inteiro(v); }},
        {"--scale-data-bits", [&](const std::string& v) { o.DataBits = Inteiro(v); }},
        {"--scale-handshake", [&](const std::string& v) { o.Handshake = Inteiro(v); }},
        {"--printer-model", [&](const std::string& v) { o.ModeloImpressora = v; }},
        {"--printer-profile", [&](const std::string& v) { o.PerfilImpressora = Inteiro(v); }},
        {"--columns", [&](const std::string& v) { o.Colunas = Inteiro(v); }},
        {"--feed", [&](const std::string& v) { o.Avanco = Inteiro(v); }},
        {"--code-page", [&](const std::string& v) { o.PaginaCodigo = Inteiro(v); }},
        {"--queue", [&](const std::string& v) { o.Fila = v; }},
        {"--extra-text-folder", [&](const std::string& v) { o.CaminhoServidorArquivos = v; }},
        {"--product", [&](const std::string& v) { o.CodProd = Inteiro(v); }},
        {"--fixed-price-product", [&](const std::string& v) { o.CodProdLivre = Inteiro(v); }},
        {"--mask", [&](const std::string& v) { o.Mascara = v; }},
        {"--remote", [&](const std::string& v) { o.Remoto = true; o.HostServer = v; }},
        {"--database", [&](const std::string& v) { o.Banco = v; }},
        {"--user", [&](const std::string& v) { o.Usuario = v; }},
        {"--password-env", [&](const std::string& v) {
             const char* s = std::getenv(v.c_str());
             if (!s) throw std::invalid_argument("environment variable " + v + " is not set");
             o.Senha = s;
         }},
    };
    try {
        for (int i = 2; i < argc; ++i) {
            const std::string opcao = argv[i];
            if (opcao == "--economic") {
                o.ModoEconomico = true;
                continue;
            }
            const auto acao = comValor.find(opcao);
            if (acao == comValor.end() || i + 1 >= argc) {
                std::fprintf(stderr, "station-tables: bad option %s\n%s", opcao.c_str(), kUso);
                return 2;
            }
            acao->second(argv[++i]);
        }
        station::CriarDiretorioTrabalho(trabalho, o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station-tables: %s\n", e.what());
        return 1;
    }
    return 0;
}
