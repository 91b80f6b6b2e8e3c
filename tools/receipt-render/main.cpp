// receipt-render: tag-language text (UTF-8) on standard input, the printer model's bytes on standard
// output. Each input line is converted to the system's 8-bit code page and printed with ImprimirLinha
// between Ativar and Desativar on a file port, exactly as the station renders a receipt.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Bytes.h"
#include "platform/CodePage.h"
#include "posprinter/PerifPosPrinter.h"
#include "station/ModelosDosAjustes.h"

namespace {

// Printed to standard output for --help. It is printed to standard error after an option error,
// and the tool then exits with status 2.
constexpr const char* kUso =
    "Usage: receipt-render [options] < receipt.txt > receipt.bin\n"
    "  --model MODEL       printer model by name (Texto, EscPosEpson, ...) or its ordinal 0..12\n"
    "                      (default Texto, 0)\n"
    "  --station-model N   printer model by the number of the station's setting\n"
    "                      NFCE_modelo_impressora_ESC_POS, 0..10 (4 EscPosEpson, 5 Texto, ...)\n"
    "  --list-models       print each model's ordinal, name and station setting number, then end\n"
    "  --list-tags         print the tags of the receipt text, each with what it does, then end\n"
    "  --code-page N       code page ordinal (0 none, 1 437, 2 850, 3 852, 4 860, 5 UTF-8, 6 1252;\n"
    "                      default 2)\n"
    "  --columns N         columns of the normal font (default 48)\n"
    "  --feed N            line feeds before a cut (default 0)\n"
    "  --line-spacing N    line spacing, 0..255 (default 0: the printer's own)\n"
    "  --barcode-width N   bar width, 0 for the model's default\n"
    "  --barcode-height N  bar height, 0 for the model's default\n"
    "  --barcode-text      print the barcode's text under it\n"
    "  --no-tags           print tags as text instead of translating them\n"
    "  --port NAME         write to this port instead of standard output\n"
    "\n"
    "The ordinals of --model are not the numbers of the station's setting: --list-models shows both.\n"
    "A setting of 7 also takes the receipt commands from a profile of table iescpos; this tool renders\n"
    "the model's own tags.\n";

// An option that is not given stays nullopt, and Configurar then leaves the printer's own default
// for it alone.
struct Opcoes {
    int Modelo = perif::ppTexto;
    std::optional<int> PaginaCodigo;
    std::optional<int> Colunas;
    std::optional<int> Avanco;
    std::optional<int> Espaco;
    std::optional<int> LarguraBarras;
    std::optional<int> AlturaBarras;
    bool TextoBarras = false;
    bool SemTags = false;
    std::optional<std::string> Porta;
};

class OpcaoInvalida : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the value with TextoParaInteiro and checks it against the inclusive range. For example,
// "--line-spacing 300" fails with "300 is not a number from 0 to 255".
int Numero(std::string_view opcao, const char* valor, int minimo, int maximo) {
    if (valor == nullptr) throw OpcaoInvalida(std::string(opcao) + " needs a value");
    const auto n = perif::TextoParaInteiro(valor);
    if (!n || *n < minimo || *n > maximo) {
        throw OpcaoInvalida(std::string(opcao) + ": " + valor + " is not a number from " + std::to_string(minimo) +
                            " to " + std::to_string(maximo));
    }
    return static_cast<int>(*n);
}

// The external model needs a generator of the caller's own: not one this tool can make.
int Modelo(const char* valor) {
    if (valor == nullptr) throw OpcaoInvalida("--model needs a value");
    const auto m = perif::ModeloDoTexto(valor);
    // ModeloDoTexto takes either a model's name or its ordinal. The external model is refused even
    // though it parses.
    if (!m || *m == perif::ppExterno)
        throw OpcaoInvalida(std::string("--model ") + valor + ": not a printer model this tool renders (--list-models)");
    return *m;
}

void ListarModelos() {
    std::cout << "ordinal\tname\tstation setting\n";
    // The loop stops before ppExterno, so the external model is never listed. Each name drops the
    // first two characters of NomeModelo, and "-" marks a model that has no station setting.
    for (int i = 0; i < perif::ppExterno; ++i) {
        const auto m = static_cast<perif::TPerifPosPrinterModelo>(i);
        const auto ajuste = station::AjusteDoModeloImpressora(m);
        std::cout << i << '\t' << perif::NomeModelo(m).substr(2) << '\t' << (ajuste ? std::to_string(*ajuste) : "-")
                  << '\n';
    }
}

// The component's own tag table: "<e> - Liga Expandido", "<ean13> - Bloco - Cod.Barras EAN13 ...".
void ListarTags() {
    perif::TPerifPosPrinter pp;
    perif::TPerifStringList tags;
    // The tags are collected into a TPerifStringList and printed line by line.
    pp.RetornarTags(tags, true);
    for (const std::string& linha : tags.Linhas()) std::cout << linha << '\n';
}

Opcoes LerOpcoes(int argc, char** argv) {
    Opcoes o;
    constexpr int kMax = 1000000;
    // Options are read left to right, and a repeated option keeps its last value. Each option that
    // takes a value consumes the next argument with ++i. --help and the two list options are only
    // recognized as the sole argument, so here they fail as unknown options.
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const char* valor = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--model") {
            o.Modelo = Modelo(valor);
            ++i;
        } else if (a == "--station-model") {
            // The number is checked against the size of kModelosImpressora before
            // ModeloImpressoraDoAjuste converts it to a model ordinal.
            const auto m = station::ModeloImpressoraDoAjuste(
                Numero(a, valor, 0, static_cast<int>(station::kModelosImpressora.size()) - 1));
            o.Modelo = *m;
            ++i;
        } else if (a == "--code-page") {
            o.PaginaCodigo = Numero(a, valor, 0, perif::NumPaginasCodigo - 1);
            ++i;
        } else if (a == "--columns") {
            o.Colunas = Numero(a, valor, 1, kMax);
            ++i;
        } else if (a == "--feed") {
            o.Avanco = Numero(a, valor, 0, kMax);
            ++i;
        } else if (a == "--line-spacing") {
            o.Espaco = Numero(a, valor, 0, 255);
            ++i;
        } else if (a == "--barcode-width") {
            o.LarguraBarras = Numero(a, valor, 0, kMax);
            ++i;
        } else if (a == "--barcode-height") {
            o.AlturaBarras = Numero(a, valor, 0, kMax);
            ++i;
        } else if (a == "--barcode-text") {
            o.TextoBarras = true;
        } else if (a == "--no-tags") {
            o.SemTags = true;
        } else if (a == "--port") {
            // An empty port name is refused just like a missing one.
            if (valor == nullptr || *valor == '\0') throw OpcaoInvalida("--port needs a port name");
            o.Porta = valor;
            ++i;
        } else {
            throw OpcaoInvalida("unknown option " + std::string(a));
        }
    }
    return o;
}

void Configurar(perif::TPerifPosPrinter& pp, const Opcoes& o) {
    // The model is set first. Each later setting changes the printer only when its option was
    // given.
    pp.SetModelo(static_cast<perif::TPerifPosPrinterModelo>(o.Modelo));
    if (o.PaginaCodigo) pp.PaginaDeCodigo = static_cast<perif::TPerifPosPaginaCodigo>(*o.PaginaCodigo);
    if (o.Colunas) pp.ColunasFonteNormal = *o.Colunas;
    if (o.Avanco) pp.SetLinhasEntreCupons(*o.Avanco);
    if (o.Espaco) pp.EspacoEntreLinhas = static_cast<uint8_t>(*o.Espaco);
    if (o.LarguraBarras) pp.ConfigBarras().LarguraLinha = *o.LarguraBarras;
    if (o.AlturaBarras) pp.ConfigBarras().Altura = *o.AlturaBarras;
    if (o.TextoBarras) pp.ConfigBarras().MostrarCodigo = true;
    if (o.SemTags) pp.SetTraduzirTags(false);
}

void Renderizar(perif::TPerifPosPrinter& pp) {
    // Ativar opens the port before the first line, and Desativar closes it after the last. main
    // reads the file port only after this function returns.
    pp.Ativar();
    std::string linha;
    while (std::getline(std::cin, linha)) {
        // Drops a trailing carriage return, so input with CRLF line endings prints the same as
        // input with LF endings.
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        pp.ImprimirLinha(perif::Utf8ParaAnsi(linha));
    }
    pp.Desativar();
}

// A private folder for the file port, removed on the way out.
class PastaTemporaria {
public:
    PastaTemporaria() {
        // mkdtemp replaces the XXXXXX in place with a unique name and creates the folder. That is
        // why it writes into modelo's buffer, and why caminho_ is taken from modelo afterwards.
        std::string modelo = (std::filesystem::temp_directory_path() / "receipt-render-XXXXXX").string();
        if (::mkdtemp(modelo.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
        caminho_ = modelo;
    }
    ~PastaTemporaria() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(caminho_, ec);
    }
    // Copying is deleted so that only one object removes the folder.
    PastaTemporaria(const PastaTemporaria&) = delete;
    PastaTemporaria& operator=(const PastaTemporaria&) = delete;
    const std::filesystem::path& Caminho() const { return caminho_; }

private:
    std::filesystem::path caminho_;
};

}  // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit then fails with its error, which is reported, instead of the
    // signal ending the tool without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    // Each of these three flags works only as the single argument. Combined with other options,
    // LerOpcoes rejects it.
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::cout << kUso;
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--list-models") {
        ListarModelos();
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--list-tags") {
        ListarTags();
        return 0;
    }
    // Exit codes: 0 on success, 2 for a bad option, and 1 for a failure while rendering or writing
    // standard output.
    Opcoes opcoes;
    try {
        opcoes = LerOpcoes(argc, argv);
    } catch (const OpcaoInvalida& e) {
        std::cerr << "receipt-render: " << e.what() << "\n" << kUso;
        return 2;
    }
    try {
        perif::TPerifPosPrinter pp;
        Configurar(pp, opcoes);
        // With --port, the bytes go straight to the named port and nothing is written to standard
        // output.
        if (opcoes.Porta) {
            pp.SetPorta(*opcoes.Porta);
            Renderizar(pp);
            return 0;
        }
        // Otherwise the printer writes to a file in the temporary folder, and that file is copied
        // to standard output. The folder is removed when pasta goes out of scope, after the copy.
        PastaTemporaria pasta;
        const std::filesystem::path arquivo = pasta.Caminho() / "cupom.txt";
        pp.SetPorta(arquivo.string());
        Renderizar(pp);
        std::ifstream bytes(arquivo, std::ios::binary);
        std::cout << bytes.rdbuf();
        std::cout.flush();
        // A failed write, including one past the file-size limit now that SIGXFSZ is ignored,
        // leaves std::cout failed, and the tool returns 1.
        return std::cout ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "receipt-render: " << e.what() << "\n";
        return 1;
    }
}
