// station-tables: creates a station working directory for the demo and for manual trials: path.db
// and iescpos.db in it, sistema.db and produtos.db in its data folder, filled with a demonstration
// shop (a product sold by weight, a fixed-price product, a command profile). A station whose data
// are on the suite's server gets no data folder: the server's tables are the suite's. Every value
// is checked before anything is written, and the tool says what it wrote and where the data are read.
#include <QCoreApplication>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <algorithm>
#include <array>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/Bytes.h"
#include "platform/PerifDevice.h"
#include "station/CriarTabelas.h"
#include "station/Dm.h"
#include "station/ModelosDosAjustes.h"
#include "tools/common/PalavrasSerial.h"

namespace {

namespace fs = std::filesystem;
using station::TOpcoesDemo;

// A value the station could not use: refused before anything is written.
class ValorRecusado : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using ferramentas::kDataBits;
using ferramentas::kHandshakes;
using ferramentas::kParidades;
using ferramentas::kStopBits;
// IMPRESSORA_Nao_Fiscal_codigo 0 to 6.
constexpr std::array<std::string_view, 7> kPaginas = {"none", "437", "850", "852", "860", "utf8", "1252"};

// Digits, with a minus sign in front at most: no blanks, no plus sign, nothing after them.
std::optional<long long> Inteiro(const std::string& texto) {
    const size_t inicio = texto.starts_with('-') ? 1 : 0;
    if (texto.size() == inicio || texto.find_first_not_of("0123456789", inicio) != std::string::npos) return {};
    return perif::TextoParaInteiro(texto);
}

long long Numero(const std::string& opcao, const std::string& texto, long long minimo, long long maximo) {
    const auto v = Inteiro(texto);
    if (!v) throw ValorRecusado(opcao + " " + texto + ": not a whole number");
    if (*v < minimo || *v > maximo)
        throw ValorRecusado(opcao + " " + texto + ": must be from " + std::to_string(minimo) + " to " +
                            std::to_string(maximo));
    return *v;
}

template <size_t N>
int Escolha(const std::string& opcao, const std::string& texto, const std::array<std::string_view, N>& palavras) {
    if (const auto i = ferramentas::Posicao(palavras, texto)) return *i;
    throw ValorRecusado(opcao + " " + texto + ": must be one of " + ferramentas::Juntar(palavras));
}

int ModeloBalanca(const std::string& texto) {
    const auto m = perif::ModeloBALDoTexto(texto);
    if (!m) throw ValorRecusado("--scale-model " + texto + ": not a scale model (--list-models lists them)");
    if (*m > station::kUltimoModeloBalanca)
        throw ValorRecusado("--scale-model " + texto + ": the station takes scale models 0 to " +
                            std::to_string(station::kUltimoModeloBalanca) + " only (--list-models lists them)");
    return *m;
}

// A name the station cannot open as a scale's port (a bare ttyUSB0, a file, a print queue) is refused
// with the device's own message.
std::string PortaBalanca(const std::string& texto) {
    if (const std::string recusa = perif::ConferirPortaDeBalanca(texto).recusa; !recusa.empty())
        throw ValorRecusado("--scale-port " + texto + ": " + recusa);
    return texto;
}

// The setting's number as text: a number of the station's table, or the name of a model it selects.
std::string ModeloImpressora(const std::string& texto) {
    const auto v = Inteiro(texto);
    if (v && station::ModeloImpressoraDoAjuste(*v)) return std::to_string(*v);
    if (!v) {
        if (const auto m = perif::ModeloDoTexto(texto))
            if (const auto n = station::AjusteDoModeloImpressora(*m)) return std::to_string(*n);
    }
    throw ValorRecusado("--printer-model " + texto + ": not a printer model the station takes (--list-models " +
                        "lists them)");
}

// A code page by its number or name, or by the setting's own code 0 to 6.
int PaginaCodigo(const std::string& texto) {
    if (texto.size() == 1 && texto[0] >= '0' && texto[0] <= '6') return texto[0] - '0';
    return Escolha("--code-page", perif::LowerCase(texto) == "utf-8" ? std::string("utf8") : texto, kPaginas);
}

struct Opcao {
    const char* nome;
    const char* valor;  // nullptr for an option without a value
    const char* ajuda;
    std::function<void(TOpcoesDemo&, const std::string&)> aplicar;
};

const std::vector<Opcao>& Opcoes() {
    constexpr long long kMaxInt = 2147483647;
    static const std::vector<Opcao> opcoes = {
        {"--data", "DIR", "data folder; the station adds dados to a folder of another name (default DIR/dados)",
         [](TOpcoesDemo& o, const std::string& v) { o.Dados = v; }},
        {"--scale-model", "MODEL", "scale model, number or name; 0 for none (default 2, Toledo)",
         [](TOpcoesDemo& o, const std::string& v) { o.ModeloBalanca = ModeloBalanca(v); }},
        {"--scale-port", "PORT",
         "scale port: a /dev path (/dev/ttyUSB0), a link to one, or COMn (COM1 = /dev/ttyS0);\n"
         "                            default /dev/ttyS0; a bare name (ttyUSB0), a file or a print queue is refused",
         [](TOpcoesDemo& o, const std::string& v) { o.PortaBalanca = PortaBalanca(v); }},
        {"--scale-baud", "N", "baud rate, 50 to 4000000 (default 9600)",
         [](TOpcoesDemo& o, const std::string& v) { o.Baud = static_cast<int>(Numero("--scale-baud", v, 50, 4000000)); }},
        {"--scale-interval", "MS", "milliseconds between weighings, 1 to 60000 (default 1000)",
         [](TOpcoesDemo& o, const std::string& v) {
             o.Intervalo = static_cast<int>(Numero("--scale-interval", v, 1, 60000));
         }},
        {"--scale-parity", "P", "parity: none, odd, even, mark or space (default none)",
         [](TOpcoesDemo& o, const std::string& v) { o.Paridade = Escolha("--scale-parity", v, kParidades); }},
        {"--scale-stop-bits", "S",
         "stop bits: 1, 1.5 or 2 (default 1), in bits, not the setting's code: 1 is one stop\n"
         "                            bit (earlier versions took 1 as the setting's code 1, 1.5 stop bits)",
         [](TOpcoesDemo& o, const std::string& v) { o.StopBits = Escolha("--scale-stop-bits", v, kStopBits); }},
        {"--scale-data-bits", "N", "data bits: 5, 6, 7 or 8 (default 8)",
         [](TOpcoesDemo& o, const std::string& v) { o.DataBits = Escolha("--scale-data-bits", v, kDataBits); }},
        {"--scale-handshake", "H", "flow control: none, xonxoff, rtscts or dtrdsr (default none)",
         [](TOpcoesDemo& o, const std::string& v) { o.Handshake = Escolha("--scale-handshake", v, kHandshakes); }},
        {"--printer-model", "MODEL", "printer model, the setting's number or a name (default 4, EscPosEpson)",
         [](TOpcoesDemo& o, const std::string& v) { o.ModeloImpressora = ModeloImpressora(v); }},
        {"--printer-profile", "N", "command profile of iescpos used by printer model 7 (default 1)",
         [](TOpcoesDemo& o, const std::string& v) {
             o.PerfilImpressora = static_cast<int>(Numero("--printer-profile", v, 1, kMaxInt));
         }},
        {"--columns", "N", "columns of the paper in the normal font, 1 to 255 (default 48)",
         [](TOpcoesDemo& o, const std::string& v) { o.Colunas = static_cast<int>(Numero("--columns", v, 1, 255)); }},
        {"--feed", "N", "lines fed before the paper is cut, 0 to 255 (default 5)",
         [](TOpcoesDemo& o, const std::string& v) { o.Avanco = static_cast<int>(Numero("--feed", v, 0, 255)); }},
        {"--code-page", "CP", "code page: none, 437, 850, 852, 860, utf8, 1252, or the code 0 to 6 (default 850)",
         [](TOpcoesDemo& o, const std::string& v) { o.PaginaCodigo = PaginaCodigo(v); }},
        {"--queue", "NAME", "CUPS queue that prints the receipts (nfce_porta_40; default none)",
         [](TOpcoesDemo& o, const std::string& v) { o.Fila = v; }},
        {"--economic", nullptr, "short receipt header: trade and company name only",
         [](TOpcoesDemo& o, const std::string&) { o.ModoEconomico = true; }},
        {"--extra-text-folder", "DIR", "folder of the extra receipt text (default: the data folder)",
         [](TOpcoesDemo& o, const std::string& v) { o.CaminhoServidorArquivos = v; }},
        {"--product", "N", "code of the product sold by weight (default 1)",
         [](TOpcoesDemo& o, const std::string& v) { o.CodProd = static_cast<int>(Numero("--product", v, 1, kMaxInt)); }},
        {"--fixed-price-product", "N", "code of the fixed-price product that caps the total (default none)",
         [](TOpcoesDemo& o, const std::string& v) {
             o.CodProdLivre = static_cast<int>(Numero("--fixed-price-product", v, 1, kMaxInt));
         }},
        {"--mask", "MASK", "scale barcode mask (default 2CCCCCCTTTTTD)",
         [](TOpcoesDemo& o, const std::string& v) { o.Mascara = v; }},
        {"--remote", "HOST", "data on the suite's database server HOST, not in a data folder",
         [](TOpcoesDemo& o, const std::string& v) {
             o.Remoto = true;
             o.HostServer = v;
         }},
        {"--database", "NAME", "database on that server (default nfce)",
         [](TOpcoesDemo& o, const std::string& v) { o.Banco = v; }},
        {"--user", "NAME", "user on that server", [](TOpcoesDemo& o, const std::string& v) { o.Usuario = v; }},
        {"--password-env", "VAR", "that user's password, taken from the environment variable VAR",
         [](TOpcoesDemo& o, const std::string& v) {
             const char* s = std::getenv(v.c_str());
             if (!s) throw ValorRecusado("--password-env " + v + ": the environment variable is not set");
             o.Senha = s;
         }},
    };
    return opcoes;
}

void ListarModelos(std::ostream& out) {
    out << "Scale models (NFCE_Balanca_Checkout_modelo):\n";
    for (int m = 0; m <= station::kUltimoModeloBalanca; ++m)
        out << "  " << m << '\t' << (m == 0 ? "none: the station weighs nothing" : perif::NomeModeloBAL(m)) << '\n';
    out << "Printer models (NFCE_modelo_impressora_ESC_POS):\n";
    for (size_t n = 0; n < station::kModelosImpressora.size(); ++n) {
        out << "  " << n << '\t' << perif::NomeModelo(station::kModelosImpressora[n]).substr(2);
        if (static_cast<int>(n) == station::kModeloImpressoraPerfil) out << ", commands from a profile of iescpos";
        out << '\n';
    }
}

void Ajuda(std::ostream& out) {
    out << "Usage: station-tables DIR [options]\n\n"
           "Writes the station's tables for a working directory DIR: path.db (the settings) and iescpos.db\n"
           "(a command profile) in DIR, sistema.db and produtos.db (a demonstration shop and its products)\n"
           "in the data folder, unless the data are on the server (--remote). Existing tables there are\n"
           "replaced. DIR and the data folder are created when missing, but only inside a folder that exists.\n"
           "\nOptions:\n";
    for (const Opcao& o : Opcoes()) {
        std::string nome = std::string(o.nome) + (o.valor ? std::string(" ") + o.valor : "");
        nome.resize(std::max<size_t>(nome.size() + 1, 26), ' ');
        out << "  " << nome << o.ajuda << '\n';
    }
    out << "  --list-models             the scale and printer models, as below\n"
           "  --help                    this text\n\n";
    ListarModelos(out);
    out << "\nExit status: 0 when the tables were written, 1 when they could not be, 2 for a refused option.\n";
}

// The folder a path names, absolute, with no trailing '/'.
fs::path Pasta(const fs::path& caminho) {
    const fs::path p = fs::absolute(caminho).lexically_normal();
    return p.has_filename() ? p : p.parent_path();
}

// A folder the tool may create: only inside a folder that exists, so that a mistyped path makes nothing.
void ConferirPasta(const fs::path& pasta, const char* qual) {
    const fs::path pai = Pasta(pasta).parent_path();
    if (!fs::is_directory(pai))
        throw ValorRecusado(std::string(qual) + " " + pasta.string() + ": the folder " + pai.string() +
                            " does not exist; create it first");
}

// The folder the station reads the tables from, given the text of `dados`: the tables are written
// there. No trailing '/': the station would look in "dados//dados".
fs::path PastaLidaPelaEstacao(const fs::path& dados) { return station::DiretorioDados(Pasta(dados).string()); }

std::string Descrever(const fs::path& trabalho, TOpcoesDemo o) {
    if (o.Dados.empty()) o.Dados = trabalho / "dados";
    std::ostringstream s;
    const fs::path t = fs::absolute(trabalho);
    s << "Wrote " << (t / "path.db").string() << " (settings) and " << (t / "iescpos.db").string()
      << " (command profile 1)\n";
    if (o.Remoto) {
        s << "Data is read from the database " << o.Banco << " on the server " << o.HostServer
          << ": no demonstration shop was written\n(tools/station-tables/remote-schema.sql creates tables sistema "
             "and produtos there).\nAt every sale the extra receipt text is asked of that server.\n";
    } else {
        s << "Wrote " << (fs::absolute(o.Dados) / "sistema.db").string() << " and "
          << (fs::absolute(o.Dados) / "produtos.db").string() << " (a demonstration shop; products 1 and 2)\n";
    }
    if (o.ModeloBalanca == 0) {
        s << "Scale: none\n";
    } else {
        s << "Scale: " << perif::NomeModeloBAL(o.ModeloBalanca) << " (" << o.ModeloBalanca << ") on "
          << o.PortaBalanca << ", " << o.Baud << " baud, " << kDataBits[static_cast<size_t>(o.DataBits)]
          << " data bits, parity " << kParidades[static_cast<size_t>(o.Paridade)] << ", stop bits "
          << kStopBits[static_cast<size_t>(o.StopBits)] << ", handshake "
          << kHandshakes[static_cast<size_t>(o.Handshake)] << ", every " << o.Intervalo << " ms\n";
        const std::string linha = perif::ConferirPortaDeBalanca(o.PortaBalanca).caminho;
        std::error_code ec;
        if (!linha.empty() && !fs::exists(linha, ec))
            s << "Note: " << linha << " does not exist yet (is the scale plugged in?)\n";
    }
    const int n = static_cast<int>(perif::StrToIntDef(o.ModeloImpressora, 0));
    s << "Printer: " << perif::NomeModelo(*station::ModeloImpressoraDoAjuste(n)).substr(2) << " (" << n << "), "
      << o.Colunas << " columns, code page " << kPaginas[static_cast<size_t>(o.PaginaCodigo)] << ", " << o.Avanco
      << " lines fed before the cut, queue " << (o.Fila.empty() ? "none" : "\"" + o.Fila + "\"") << '\n';
    return s.str();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args) {
        if (a == "--help") {
            Ajuda(std::cout);
            return 0;
        }
        if (a == "--list-models") {
            ListarModelos(std::cout);
            return 0;
        }
    }
    TOpcoesDemo o;
    std::string trabalho;
    try {
        if (args.empty() || args[0].starts_with("--"))
            throw ValorRecusado("the working directory DIR comes first");
        trabalho = args[0];
        for (size_t i = 1; i < args.size(); ++i) {
            const Opcao* opcao = nullptr;
            for (const Opcao& op : Opcoes())
                if (args[i] == op.nome) opcao = &op;
            if (!opcao) throw ValorRecusado("unknown option " + args[i]);
            if (opcao->valor && i + 1 >= args.size()) throw ValorRecusado(args[i] + " needs a value");
            opcao->aplicar(o, opcao->valor ? args[++i] : std::string());
        }
        ConferirPasta(trabalho, "DIR");
        // With remote data the folder is only a name handed to the server, with the extra text's request.
        if (!o.Dados.empty() && !o.Remoto) {
            ConferirPasta(o.Dados, "--data");
            o.Dados = PastaLidaPelaEstacao(o.Dados);
        }
    } catch (const ValorRecusado& e) {
        std::cerr << "station-tables: " << e.what() << "\n(station-tables --help explains the options)\n";
        return 2;
    }
    try {
        station::CriarDiretorioTrabalho(trabalho, o);
    } catch (const std::exception& e) {
        std::cerr << "station-tables: " << e.what() << "\n";
        return 1;
    }
    std::cout << Descrever(trabalho, o);
    return 0;
}
