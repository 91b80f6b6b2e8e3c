// station-tables: writes a station's working directory: path.db (the settings) and iescpos.db (a
// command profile) in it and, for the demo and for trials, a demonstration shop (a product sold by
// weight, a fixed-price product) in its own data folder DIR/dados. Run again on a directory that has
// path.db, it changes only the settings its command line names: a shop's other settings, its data
// folder and its server are its own. It never writes into another data folder nor on the suite's
// server. Every value is checked before anything is written, and the tool says what it wrote and
// where the data are read.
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
#include "station/Banco.h"
#include "station/CriarTabelas.h"
#include "station/Dm.h"
#include "station/Tabelas.h"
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
    // Only an optional leading minus followed by at least one digit reaches the conversion: "",
    // "-", "+5", " 5" and "5x" give no value. For digits, the result of TextoParaInteiro is passed
    // on as it is.
    const size_t inicio = texto.starts_with('-') ? 1 : 0;
    if (texto.size() == inicio || texto.find_first_not_of("0123456789", inicio) != std::string::npos) return {};
    return perif::TextoParaInteiro(texto);
}

// Both bounds are inclusive. A refusal names the option and the text, as in "--columns 0: must be
// from 1 to 255", and comes before anything is written, because main applies every option first.
long long Numero(const std::string& opcao, const std::string& texto, long long minimo, long long maximo) {
    const auto v = Inteiro(texto);
    if (!v) throw ValorRecusado(opcao + " " + texto + ": not a whole number");
    if (*v < minimo || *v > maximo)
        throw ValorRecusado(opcao + " " + texto + ": must be from " + std::to_string(minimo) + " to " +
                            std::to_string(maximo));
    return *v;
}

// The word's position in palavras is stored as the setting's code, so each list must follow the
// codes. A word that is not in the list is refused, with the whole list joined into the message.
template <size_t N>
int Escolha(const std::string& opcao, const std::string& texto, const std::array<std::string_view, N>& palavras) {
    if (const auto i = ferramentas::Posicao(palavras, texto)) return *i;
    throw ValorRecusado(opcao + " " + texto + ": must be one of " + ferramentas::Juntar(palavras));
}

// There are two refusals: text that names no scale model at all, and a model that exists but is
// above kUltimoModeloBalanca, which the station's setting does not take.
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
    // An empty refusal means the port is accepted; the text is then stored as typed, not as the
    // path the check resolves it to.
    if (const std::string recusa = perif::ConferirPortaDeBalanca(texto).recusa; !recusa.empty())
        throw ValorRecusado("--scale-port " + texto + ": " + recusa);
    return texto;
}

// The setting's number as text: a number of the station's table, or the name of a model it selects.
std::string ModeloImpressora(const std::string& texto) {
    // A number is kept only when the station's table maps it to a model. A name is tried only when
    // the text is not a number, so an unmapped number is never retried as a name. Either way the
    // setting gets a number as text, such as "4".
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
    // A single digit 0 to 6 is the setting's own code. Anything else is looked up by name, with
    // utf-8 in any case taken as utf8. Example: "437" is at position 1 of kPaginas, and "1" gives
    // 1 directly, so both store code 1.
    if (texto.size() == 1 && texto[0] >= '0' && texto[0] <= '6') return texto[0] - '0';
    return Escolha("--code-page", perif::LowerCase(texto) == "utf-8" ? std::string("utf8") : texto, kPaginas);
}

// Each entry drives the parsing, the help text and, through campos, which fields of path are
// rewritten in an existing path.db.
struct Opcao {
    const char* nome;
    const char* valor;  // nullptr for an option without a value
    const char* ajuda;
    std::vector<const char*> campos;  // the settings of `path` it sets
    // Sets its part of TOpcoesDemo from the text and throws ValorRecusado for a value the station
    // could not use; options without a value are given an empty text.
    std::function<void(TOpcoesDemo&, const std::string&)> aplicar;
};

const std::vector<Opcao>& Opcoes() {
    // The int maximum caps these codes, so the static_cast below cannot change the value.
    constexpr long long kMaxInt = 2147483647;
    using O = TOpcoesDemo;
    using T = const std::string&;
    // Built once, on first use; the order here is the order of the help text. --mask names no
    // field, so it changes nothing in path, while --remote names two, local and hostserver.
    static const std::vector<Opcao> opcoes = {
        {"--data", "FOLDER",
         "the suite's data folder: the station reads the shop and its products in FOLDER\n"
         "                            when it is named dados, else in FOLDER/dados; nothing is written there\n"
         "                            (default DIR/dados, the tool's own folder, with a demonstration shop)",
         {"dados"}, [](O& o, T v) { o.Dados = v; }},
        {"--scale-model", "MODEL", "scale model, number or name; 0 for none (default 2, Toledo)",
         {"NFCE_Balanca_Checkout_modelo"}, [](O& o, T v) { o.ModeloBalanca = ModeloBalanca(v); }},
        {"--scale-port", "PORT",
         "scale port: a /dev path (/dev/ttyUSB0), a link to one, or COMn (COM1 = /dev/ttyS0);\n"
         "                            default /dev/ttyS0; a bare name (ttyUSB0), a file or a print queue is refused",
         {"NFCE_Balanca_Checkout_porta"}, [](O& o, T v) { o.PortaBalanca = PortaBalanca(v); }},
        {"--scale-baud", "N", "baud rate, 50 to 4000000 (default 9600)", {"NFCE_Balanca_Checkout_porta_Baud"},
         [](O& o, T v) { o.Baud = static_cast<int>(Numero("--scale-baud", v, 50, 4000000)); }},
        {"--scale-interval", "MS", "milliseconds between weighings, 1 to 60000 (default 1000)",
         {"NFCE_Balanca_Checkout_intervalo"},
         [](O& o, T v) { o.Intervalo = static_cast<int>(Numero("--scale-interval", v, 1, 60000)); }},
        {"--scale-parity", "P", "parity: none, odd, even, mark or space (default none)",
         {"NFCE_Balanca_Checkout_Paridade"}, [](O& o, T v) { o.Paridade = Escolha("--scale-parity", v, kParidades); }},
        {"--scale-stop-bits", "S",
         "stop bits: 1, 1.5 or 2 (default 1), in bits, not the setting's code: 1 is one stop\n"
         "                            bit (earlier versions took 1 as the setting's code 1, 1.5 stop bits)",
         {"NFCE_Balanca_Checkout_Stop_bits"}, [](O& o, T v) { o.StopBits = Escolha("--scale-stop-bits", v, kStopBits); }},
        {"--scale-data-bits", "N", "data bits: 5, 6, 7 or 8 (default 8)", {"NFCE_Balanca_Checkout_Data_bits"},
         [](O& o, T v) { o.DataBits = Escolha("--scale-data-bits", v, kDataBits); }},
        {"--scale-handshake", "H", "flow control: none, xonxoff, rtscts or dtrdsr (default none)",
         {"NFCE_Balanca_Checkout_Handshack"},
         [](O& o, T v) { o.Handshake = Escolha("--scale-handshake", v, kHandshakes); }},
        {"--printer-model", "MODEL", "printer model, the setting's number or a name (default 4, EscPosEpson)",
         {"NFCE_modelo_impressora_ESC_POS"}, [](O& o, T v) { o.ModeloImpressora = ModeloImpressora(v); }},
        {"--printer-profile", "N", "command profile of iescpos used by printer model 7 (default 1)",
         {"nfce_impressora_padrao"},
         [](O& o, T v) { o.PerfilImpressora = static_cast<int>(Numero("--printer-profile", v, 1, kMaxInt)); }},
        {"--columns", "N", "columns of the paper in the normal font, 1 to 255 (default 48)", {"Nao_Fiscal_Qtde_Colunas"},
         [](O& o, T v) { o.Colunas = static_cast<int>(Numero("--columns", v, 1, 255)); }},
        {"--feed", "N", "lines fed before the paper is cut, 0 to 255 (default 5)", {"NFCE_avanco_impressora_ESC_POS"},
         [](O& o, T v) { o.Avanco = static_cast<int>(Numero("--feed", v, 0, 255)); }},
        {"--code-page", "CP", "code page: none, 437, 850, 852, 860, utf8, 1252, or the code 0 to 6 (default 850)",
         {"IMPRESSORA_Nao_Fiscal_codigo"}, [](O& o, T v) { o.PaginaCodigo = PaginaCodigo(v); }},
        {"--queue", "NAME", "CUPS queue that prints the receipts (nfce_porta_40; default none)", {"nfce_porta_40"},
         [](O& o, T v) { o.Fila = v; }},
        {"--economic", nullptr, "short receipt header: trade and company name only", {"Nao_Fiscal_Modo_economico"},
         [](O& o, T) { o.ModoEconomico = true; }},
        {"--extra-text-folder", "DIR", "folder of the extra receipt text (default: the data folder)",
         {"Caminho_Servidor_de_Arquivos"}, [](O& o, T v) { o.CaminhoServidorArquivos = v; }},
        {"--product", "N", "code of the product sold by weight (default 1)", {"Balanca_auto_codProd"},
         [](O& o, T v) { o.CodProd = static_cast<int>(Numero("--product", v, 1, kMaxInt)); }},
        {"--fixed-price-product", "N", "code of the fixed-price product that caps the total (default none)",
         {"Balanca_auto_codProdLivre"},
         [](O& o, T v) { o.CodProdLivre = static_cast<int>(Numero("--fixed-price-product", v, 1, kMaxInt)); }},
        // Not a setting of path: the mask belongs to the shop (sistema).
        {"--mask", "MASK", "scale barcode mask of the demonstration shop (default 2CCCCCCTTTTTD)", {},
         [](O& o, T v) { o.Mascara = v; }},
        {"--remote", "HOST", "data on the suite's database server HOST, not in a data folder", {"local", "hostserver"},
         [](O& o, T v) {
             // --remote sets both at once, and main records both of its fields as changed.
             o.Remoto = true;
             o.HostServer = v;
         }},
        {"--database", "NAME", "database on that server (default nfce)", {"banco"}, [](O& o, T v) { o.Banco = v; }},
        {"--user", "NAME", "user on that server", {"user"}, [](O& o, T v) { o.Usuario = v; }},
        {"--password-env", "VAR", "that user's password, taken from the environment variable VAR", {"pw"},
         [](O& o, T v) {
             // The password comes from the environment, so it never appears among the arguments.
             // An unset variable is refused; a variable that is set but empty is stored as empty.
             const char* s = std::getenv(v.c_str());
             if (!s) throw ValorRecusado("--password-env " + v + ": the environment variable is not set");
             o.Senha = s;
         }},
    };
    return opcoes;
}

// Scale models run from 0 to the station's limit, with 0 shown as none. Printer models are listed
// by setting number, each name without its first two characters, and the model that reads its
// commands from a profile is marked.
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
           "Writes the station's settings for a working directory DIR: path.db (the settings, readable by\n"
           "its owner only, as it can hold the server's password: run the tool as the station's user) and\n"
           "iescpos.db (a command profile), created when missing.\n"
           "A DIR that has path.db already keeps every setting the command line does not name: only the\n"
           "options given change it, and the defaults below are those of a new DIR.\n"
           "The station reads the shop and its products from the data folder (--data) or from the suite's\n"
           "server (--remote). A demonstration shop (sistema.db and produtos.db, sold at its own prices) is\n"
           "written only into the tool's own data folder DIR/dados, and only the tables missing there;\n"
           "nothing is ever written into the suite's data folder or on its server.\n"
           "DIR is created when missing, but only inside a folder that exists.\n"
           "\nOptions:\n";
    for (const Opcao& o : Opcoes()) {
        std::string nome = std::string(o.nome) + (o.valor ? std::string(" ") + o.valor : "");
        // The name and its value are padded to at least 26 characters, with at least one blank
        // after them. With the two leading blanks, each help text then starts at column 28, where
        // the continuation lines of the longer help texts line up. Example: "--scale-model MODEL"
        // has 19 characters and gets 7 blanks.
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
    // lexically_normal leaves a path ending in '/' with an empty file name, so its parent is the
    // folder itself: "work/" run from /home/u gives /home/u/work, never /home/u/work/.
    const fs::path p = fs::absolute(caminho).lexically_normal();
    return p.has_filename() ? p : p.parent_path();
}

// A folder the tool may create: only inside a folder that exists, so that a mistyped path makes nothing.
void ConferirPasta(const fs::path& pasta, const char* qual) {
    // Only the parent must exist, and DIR itself may exist or not, so create_directories later
    // makes at most this one level. Example: DIR /srv/st/new is taken when /srv/st is a folder and
    // refused when /srv/st is missing.
    const fs::path pai = Pasta(pasta).parent_path();
    if (!fs::is_directory(pai))
        throw ValorRecusado(std::string(qual) + " " + pasta.string() + ": the folder " + pai.string() +
                            " does not exist; create it first");
}

// The folder the station reads the tables from, given the text of `dados`. No trailing '/': the
// station would look in "dados//dados".
fs::path PastaLidaPelaEstacao(const fs::path& dados) { return station::DiretorioDados(Pasta(dados).string()); }

// The settings as the station reads them from path.db in `trabalho`.
TOpcoesDemo LerAjustes(const fs::path& trabalho) {
    // path.db is read through the station's own table classes, so each value is what the station
    // would see; fields not read here keep the defaults of TOpcoesDemo. main calls this twice:
    // before writing, for the stored data folder and remote flag, and after writing, for the
    // report.
    station::TSessao sessao("local");
    station::TBanco banco("dblocal", sessao);
    banco.SetDirectory(trabalho);
    station::TTabela path("path", banco, station::CamposPath);
    path.Open();
    const auto texto = [&](const char* campo) { return path.Campo(campo).Texto(); };
    const auto inteiro = [&](const char* campo) { return path.Campo(campo).InteiroOuZero(); };
    TOpcoesDemo o;
    o.Dados = texto("dados");
    o.Remoto = path.Campo("local").TextoVerdadeiro();
    o.HostServer = texto("hostserver");
    o.Banco = texto("banco");
    o.ModeloBalanca = inteiro("NFCE_Balanca_Checkout_modelo");
    o.PortaBalanca = texto("NFCE_Balanca_Checkout_porta");
    o.Baud = inteiro("NFCE_Balanca_Checkout_porta_Baud");
    o.Intervalo = inteiro("NFCE_Balanca_Checkout_intervalo");
    o.Paridade = inteiro("NFCE_Balanca_Checkout_Paridade");
    o.StopBits = inteiro("NFCE_Balanca_Checkout_Stop_bits");
    o.DataBits = inteiro("NFCE_Balanca_Checkout_Data_bits");
    o.Handshake = inteiro("NFCE_Balanca_Checkout_Handshack");
    o.ModeloImpressora = texto("NFCE_modelo_impressora_ESC_POS");
    o.Colunas = inteiro("Nao_Fiscal_Qtde_Colunas");
    o.Avanco = inteiro("NFCE_avanco_impressora_ESC_POS");
    o.PaginaCodigo = inteiro("IMPRESSORA_Nao_Fiscal_codigo");
    o.Fila = texto("nfce_porta_40");
    return o;
}

// The word for a setting's code, or the code itself when the station has no word for it.
template <size_t N>
std::string Palavra(const std::array<std::string_view, N>& palavras, int codigo) {
    // Example: with kPaginas, 2 gives "850" and 9 gives "code 9"; a negative code also gives its
    // number.
    if (codigo >= 0 && static_cast<size_t>(codigo) < N) return std::string(palavras[static_cast<size_t>(codigo)]);
    return "code " + std::to_string(codigo);
}

// What a run did, for the report.
struct Feito {
    bool novo = false;                    // path.db written whole, not changed
    std::vector<std::string> alterados;   // the settings changed in an existing path.db
    bool perfil = false;                  // iescpos.db written
    fs::path dados;                       // the folder the station reads the data from
    bool propria = false;                 // that folder is the tool's own
    std::vector<std::string> escritas;    // data tables written there
    std::string mascara;                  // the mask set in an existing sistema.db there
};

std::string Descrever(const fs::path& trabalho, const Feito& f, const TOpcoesDemo& o) {
    std::ostringstream s;
    const fs::path caminho = trabalho / "path.db";
    const fs::path perfis = trabalho / "iescpos.db";
    if (f.novo) {
        s << "Wrote " << caminho.string() << " (settings)";
        if (f.perfil) s << " and " << perfis.string() << " (command profile 1)";
        s << '\n';
    } else {
        if (f.alterados.empty()) {
            s << "Kept every setting of " << caminho.string() << ": no option named one\n";
        } else {
            s << "Changed in " << caminho.string() << ":";
            for (const std::string& a : f.alterados) s << ' ' << a;
            s << "; kept every other setting\n";
        }
        if (f.perfil) s << "Wrote " << perfis.string() << " (command profile 1)\n";
    }
    if (o.Remoto) {
        s << "Data is read from the database " << o.Banco << " on the server " << o.HostServer
          << ": no demonstration shop was written\n(tools/station-tables/remote-schema.sql creates tables sistema "
             "and produtos there).\nAt every sale the extra receipt text is asked of that server.\n";
    } else if (f.propria) {
        // When both tables are new they share one line. Otherwise each table is reported as
        // written or kept, and a kept sistema.db shows the mask only when --mask changed it.
        if (f.escritas.size() == 2) {
            s << "Wrote " << (f.dados / f.escritas[0]).string() << " and " << (f.dados / f.escritas[1]).string()
              << " (a demonstration shop; products 1 and 2)\n";
        } else {
            for (const char* t : {"sistema.db", "produtos.db"}) {
                if (std::find(f.escritas.begin(), f.escritas.end(), t) != f.escritas.end()) {
                    s << "Wrote " << (f.dados / t).string() << " (of a demonstration shop)\n";
                    continue;
                }
                s << "Kept " << (f.dados / t).string();
                if (t == std::string_view("sistema.db") && !f.mascara.empty())
                    s << ", with the scale barcode mask " << f.mascara;
                s << '\n';
            }
        }
        s << "Data is read from " << f.dados.string() << ", the tool's own data folder (--data names the suite's)\n";
    } else {
        s << "Data is read from the folder " << f.dados.string() << ": nothing was written there\n";
        // Only the presence of the two tables is checked, and a missing one gets only a note.
        for (const char* t : {"sistema.db", "produtos.db"}) {
            std::error_code ec;
            if (!fs::exists(f.dados / t, ec))
                s << "Note: " << (f.dados / t).string() << " does not exist (is this the suite's data folder?)\n";
        }
    }
    const int m = o.ModeloBalanca;
    // The scale line takes one of three forms: none for 0, a refusal for a number outside the
    // models the station takes, or the full line settings, with the words for their codes.
    if (m == 0) {
        s << "Scale: none\n";
    } else if (m < 0 || m > station::kUltimoModeloBalanca) {
        s << "Scale: model " << m << ", which the station does not take\n";
    } else {
        s << "Scale: " << perif::NomeModeloBAL(m) << " (" << m << ") on " << o.PortaBalanca << ", " << o.Baud
          << " baud, " << Palavra(kDataBits, o.DataBits) << " data bits, parity " << Palavra(kParidades, o.Paridade)
          << ", stop bits " << Palavra(kStopBits, o.StopBits) << ", handshake " << Palavra(kHandshakes, o.Handshake)
          << ", every " << o.Intervalo << " ms\n";
        // The device path the check resolves the port to; when it is empty no note is given, and a
        // missing device is only noted, not refused.
        const std::string linha = perif::ConferirPortaDeBalanca(o.PortaBalanca).caminho;
        std::error_code ec;
        if (!linha.empty() && !fs::exists(linha, ec))
            s << "Note: " << linha << " does not exist yet (is the scale plugged in?)\n";
    }
    // Text that is not a number falls back to 0; a number with no model in the station's table is
    // printed as unknown, along with its number.
    const auto n = perif::StrToIntDef(o.ModeloImpressora, 0);
    const auto modelo = station::ModeloImpressoraDoAjuste(n);
    s << "Printer: " << (modelo ? perif::NomeModelo(*modelo).substr(2) : std::string("no model the station knows"))
      << " (" << n << "), " << o.Colunas << " columns, code page " << Palavra(kPaginas, o.PaginaCodigo) << ", "
      << o.Avanco << " lines fed before the cut, queue " << (o.Fila.empty() ? "none" : "\"" + o.Fila + "\"") << '\n';
    return s.str();
}

bool Dada(const std::vector<const Opcao*>& dadas, std::string_view nome) {
    // nome is a C string compared with a string_view, so the texts are compared, not the pointers.
    return std::any_of(dadas.begin(), dadas.end(), [&](const Opcao* o) { return o->nome == nome; });
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    // --help and --list-models are honoured anywhere and before any other check, even in the place
    // of an option's value: "DIR --user --help" prints the help.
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
    std::vector<const Opcao*> dadas;  // the options given, each once
    fs::path trabalho;
    try {
        // DIR must be the first argument; an argument starting with -- in that place is refused
        // rather than taken as a folder.
        if (args.empty() || args[0].starts_with("--"))
            throw ValorRecusado("the working directory DIR comes first");
        for (size_t i = 1; i < args.size(); ++i) {
            const Opcao* opcao = nullptr;
            for (const Opcao& op : Opcoes())
                if (args[i] == op.nome) opcao = &op;
            if (!opcao) throw ValorRecusado("unknown option " + args[i]);
            if (opcao->valor && i + 1 >= args.size()) throw ValorRecusado(args[i] + " needs a value");
            // An option without a value, such as --economic, gets an empty text. A repeated option
            // runs again, so its last value wins.
            opcao->aplicar(o, opcao->valor ? args[++i] : std::string());
            // Each option is recorded once, so a repeated option does not add its fields twice to
            // the change list.
            if (!Dada(dadas, opcao->nome)) dadas.push_back(opcao);
        }
        // DIR is checked only after every option, so all refusals in this block come before
        // anything is written.
        ConferirPasta(args[0], "DIR");
        trabalho = Pasta(args[0]);
    } catch (const ValorRecusado& e) {
        std::cerr << "station-tables: " << e.what() << "\n(station-tables --help explains the options)\n";
        return 2;
    }

    const fs::path propria = trabalho / "dados";  // the tool's own data folder
    Feito f;
    TOpcoesDemo lido;
    try {
        // What the station will read once the options are applied: the stored settings but those named.
        f.novo = !fs::exists(trabalho / "path.db");
        TOpcoesDemo antes;
        // For a new DIR the data folder defaults to the tool's own; for an existing one the stored
        // settings replace these defaults.
        antes.Dados = propria;
        if (!f.novo) antes = LerAjustes(trabalho);
        // Data are remote when --remote is given now or was stored before.
        const bool remoto = Dada(dadas, "--remote") || antes.Remoto;
        if (Dada(dadas, "--data"))
            // With remote data the folder is only a name handed to the server, with the extra text's request.
            o.Dados = remoto ? Pasta(o.Dados) : PastaLidaPelaEstacao(o.Dados);
        else
            o.Dados = antes.Dados;
        // The folder is passed through DiretorioDados again, and a relative one is taken from DIR,
        // the station's working directory, before it is compared with the tool's own folder.
        fs::path dados = station::DiretorioDados(o.Dados.string());
        if (dados.is_relative()) dados = trabalho / dados;  // the station's own working directory
        f.dados = dados.lexically_normal();
        // Only a local data folder equal to DIR/dados counts as the tool's own, and only there are
        // demonstration tables written or the mask changed.
        f.propria = !remoto && f.dados == propria;
        // Refused here, still before anything is written: with another data folder or with a
        // server, the mask belongs to a shop the tool never writes to.
        if (Dada(dadas, "--mask") && !f.propria)
            throw ValorRecusado("--mask " + o.Mascara + ": the shop's data are not the tool's own (" +
                                (remoto ? "they are on the server" : "they are read from " + f.dados.string()) +
                                "): set the mask in the shop's table sistema there");

        if (f.novo) {
            // A new path.db gets every field from LinhaPathDemo, so the options not given take its
            // defaults.
            fs::create_directories(trabalho);
            station::CriarArquivoTabela(trabalho, "path", station::CamposPath, {station::LinhaPathDemo(o)}, true);
        } else {
            // The full row is built, then only the fields of the options given are picked from it.
            // Every field named in the Opcao table must be in that row, because the result of
            // find_if is used unchecked. With no option given, the change list stays empty and the
            // report says every setting was kept.
            const station::TLinha todos = station::LinhaPathDemo(o);
            station::TLinha valores;
            for (const Opcao* d : dadas)
                for (const char* campo : d->campos) {
                    valores.push_back(*std::find_if(todos.begin(), todos.end(),
                                                    [&](const auto& v) { return v.first == campo; }));
                    f.alterados.push_back(campo);
                }
            station::AlterarArquivoTabela(trabalho, "path", valores, true);
        }
        // The command profile is written only when it is missing and is never rewritten.
        if (!fs::exists(trabalho / "iescpos.db")) {
            station::CriarArquivoTabela(trabalho, "iescpos", station::CamposIescpos, station::LinhasIescposDemo());
            f.perfil = true;
        }
        if (f.propria) {
            fs::create_directories(propria);
            // Each demonstration table is created only when it is missing. An existing sistema.db
            // gets only its mask changed, and only with --mask; an existing produtos.db is left
            // alone.
            if (!fs::exists(propria / "sistema.db")) {
                station::CriarArquivoTabela(propria, "sistema", station::CamposSistema, station::LinhasSistemaDemo(o));
                f.escritas.push_back("sistema.db");
            } else if (Dada(dadas, "--mask")) {
                station::AlterarArquivoTabela(propria, "sistema",
                                              {{"balanca_mascara_leitura", QString::fromStdString(o.Mascara)}});
                f.mascara = o.Mascara;
            }
            if (!fs::exists(propria / "produtos.db")) {
                station::CriarArquivoTabela(propria, "produtos", station::CamposProdutos, station::LinhasProdutosDemo());
                f.escritas.push_back("produtos.db");
            }
        }
        // Read back after writing, so the report shows the stored settings rather than the options
        // typed.
        lido = LerAjustes(trabalho);
    } catch (const ValorRecusado& e) {
        std::cerr << "station-tables: " << e.what() << "\n(station-tables --help explains the options)\n";
        // The --mask refusal raised in this block still ends with status 2.
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "station-tables: " << e.what() << "\n";
        // Any other error, such as a table that cannot be written, ends with status 1.
        return 1;
    }
    std::cout << Descrever(trabalho, f, lido);
    return 0;
}
