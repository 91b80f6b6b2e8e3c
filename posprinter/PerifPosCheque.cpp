/*
 * Loads the cheque layouts lazily: the first FindPosCheque calls Load, which clears the list and
 * reads the INI file if it exists, or else the built-in text. Either source is turned into UTF-8
 * lines by LinhasDoTexto and parsed by IniMemoria. LerPosCheques then builds one layout per
 * section with a positive number, checking every coordinate against the bounds. Load then makes
 * BancoPadrao name a layout that exists. FLoaded is the shared switch: SetFileName clears it, so
 * the next lookup reads the layouts again.
 */
#include "posprinter/PerifPosCheque.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/Bytes.h"
#include "platform/CodePage.h"
#include "posprinter/PerifStringList.h"

namespace perif {

namespace {

using namespace std::string_view_literals;

// Joined to the program's folder when the constructor receives no path.
constexpr std::string_view kNomeArquivo = "PerifPosCheque.ini";
constexpr std::string_view kNomeRecurso = "PerifPosCheque";

// The layouts the program carries. Each bank section also states a Dimensao, which is not read.
constexpr std::string_view kLayoutsEmbutidos =
    "; Posicoes dos campos do cheque, por banco.\r\n"
    ";\r\n"
    "; [Cheque]\r\n"
    ";   Dimensao    = X,Y: tamanho do cheque; as posicoes sao medidas a partir dele\r\n"
    ";   BancoPadrao = banco cujas posicoes servem ao banco que nao tem as suas\r\n"
    "; [NNN]         uma secao por banco, com o numero do banco (ex.: 001)\r\n"
    ";   Nome        = nome do banco\r\n"
    ";   Valor, Extenso, Favorecido, Cidade, Dia, Mes, Ano, Complemento = X,Y de cada campo\r\n"
    "\r\n"
    "[Cheque]\r\n"
    "Dimensao=154,93\r\n"
    "BancoPadrao=341\r\n"
    "\r\n"
    "[001]\r\nNome=BANCO DO BRASIL\r\nDimensao=165,93\r\nValor=43,63\r\nExtenso=145,60\r\nFavorecido=165,45\r\n"
    "Cidade=100,38\r\nDia=70,38\r\nMes=55,38\r\nAno=17,38\r\nComplemento=165,10\r\n"
    "\r\n"
    "[033]\r\nNome=SANTANDER\r\nDimensao=165,93\r\nValor=50,65\r\nExtenso=145,58\r\nFavorecido=165,47\r\n"
    "Cidade=95,40\r\nDia=60,40\r\nMes=45,40\r\nAno=14,40\r\nComplemento=165,12\r\n"
    "\r\n"
    "[104]\r\nNome=CAIXA\r\nDimensao=165,93\r\nValor=45,68\r\nExtenso=148,60\r\nFavorecido=165,48\r\n"
    "Cidade=103,38\r\nDia=67,38\r\nMes=53,38\r\nAno=14,38\r\nComplemento=165,12\r\n"
    "\r\n"
    "[237]\r\nNome=BRADESCO\r\nDimensao=165,93\r\nValor=46,67\r\nExtenso=150,58\r\nFavorecido=165,45\r\n"
    "Cidade=105,38\r\nDia=67,38\r\nMes=55,38\r\nAno=17,38\r\nComplemento=165,14\r\n"
    "\r\n"
    "[341]\r\nNome=ITAU UNIBANCO\r\nDimensao=165,93\r\nValor=45,67\r\nExtenso=150,60\r\nFavorecido=165,47\r\n"
    "Cidade=95,40\r\nDia=60,40\r\nMes=50,40\r\nAno=18,40\r\nComplemento=165,10\r\n"
    "\r\n"
    "[389]\r\nNome=MERCANTIL\r\nDimensao=165,93\r\nValor=45,65\r\nExtenso=150,60\r\nFavorecido=165,45\r\n"
    "Cidade=113,38\r\nDia=56,38\r\nMes=45,38\r\nAno=13,38\r\nComplemento=165,12\r\n"
    "\r\n"
    "[399]\r\nNome=HSBC\r\nDimensao=165,93\r\nValor=45,68\r\nExtenso=145,60\r\nFavorecido=165,47\r\n"
    "Cidade=90,40\r\nDia=60,40\r\nMes=50,40\r\nAno=17,40\r\nComplemento=165,10\r\n"
    "\r\n"
    "[748]\r\nNome=SICREDI\r\nDimensao=165,93\r\nValor=45,67\r\nExtenso=155,60\r\nFavorecido=165,48\r\n"
    "Cidade=100,41\r\nDia=70,41\r\nMes=57,41\r\nAno=20,41\r\nComplemento=165,13\r\n"
    "\r\n"
    "[756]\r\nNome=SICOOB\r\nDimensao=165,93\r\nValor=43,65\r\nExtenso=145,60\r\nFavorecido=165,50\r\n"
    "Cidade=105,42\r\nDia=67,42\r\nMes=55,42\r\nAno=23,42\r\nComplemento=165,15\r\n";

// The fallback when a layout text defines no bank at all.
TPerifPosCheque LayoutPadrao() {
    TPerifPosCheque l;
    // Bank 0 never comes from a layout text, because LerPosCheques skips sections whose number is
    // not positive. The positions are the same as bank 001's in the built-in text.
    l.CodBanco = 0;
    l.Nome = "PADRAO";
    l.Valor = {43, 63};
    l.Extenso = {145, 60};
    l.Favorecido = {165, 45};
    l.Cidade = {100, 38};
    l.Dia = {70, 38};
    l.Mes = {55, 38};
    l.Ano = {17, 38};
    l.Complemento = {165, 10};
    return l;
}

std::string PastaDoPrograma() {
    std::error_code erro;
    // Reads the Linux link to the running executable. The trailing "/" lets the file name be
    // appended directly.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", erro);
    if (erro) return {};  // the name alone then stands for the working folder
    return exe.parent_path().string() + "/";
}

// UTF-16 code units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ParaUtf8(std::string_view bytes, bool bigEndian) {
    std::string r;
    auto unidade = [&](size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (char32_t(a) << 8 | b) : (char32_t(b) << 8 | a);
    };
    // A final odd byte has no partner and is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t cp = unidade(i);
        // A high surrogate needs two more bytes and a low surrogate after it; otherwise it is
        // passed on alone.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t baixa = unidade(i + 2);
            if (baixa >= 0xDC00 && baixa <= 0xDFFF) {
                // Example: units 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (baixa - 0xDC00);
                i += 2;
            }
        }
        AcrescentarUtf8(r, cp);
    }
    return r;
}

// A byte-order mark chooses the encoding; without one the text is in the system's 8-bit code page.
std::vector<std::string> LinhasDoTexto(std::string_view bytes) {
    std::string texto;
    // The UTF-8 mark is only stripped; the bytes after it are already UTF-8.
    if (bytes.starts_with("\xEF\xBB\xBF"sv)) {
        texto = std::string(bytes.substr(3));
    } else if (bytes.starts_with("\xFF\xFE"sv)) {
        texto = Utf16ParaUtf8(bytes.substr(2), false);
    } else if (bytes.starts_with("\xFE\xFF"sv)) {
        texto = Utf16ParaUtf8(bytes.substr(2), true);
    } else {
        texto = AnsiParaUtf8(bytes);
    }
    TPerifStringList linhas;
    linhas.SetText(texto);
    return linhas.Linhas();
}

// The INI text in memory: sections in order of appearance, the first of a name answering lookups.
class IniMemoria {
public:
    // Keys before the first section are dropped, as are lines without "=". The text splits at the
    // first "=", so a value may itself contain "=".
    explicit IniMemoria(const std::vector<std::string>& linhas) {
        for (const std::string& linha : linhas) {
            const std::string s = Trim(linha);
            if (s.empty() || s.front() == ';') continue;
            if (s.front() == '[' && s.back() == ']') {
                secoes_.push_back({Trim(std::string_view(s).substr(1, s.size() - 2)), {}});
            } else if (!secoes_.empty()) {
                const size_t igual = s.find('=');
                if (igual == std::string::npos) continue;
                secoes_.back().Chaves.emplace_back(Trim(std::string_view(s).substr(0, igual)),
                                                   Trim(std::string_view(s).substr(igual + 1)));
            }
        }
    }

    // In order of appearance, with repeated names kept, so LerPosCheques meets a repeated bank
    // once per occurrence.
    std::vector<std::string> Secoes() const {
        std::vector<std::string> nomes;
        for (const Secao& s : secoes_) nomes.push_back(s.Nome);
        return nomes;
    }

    // Returns an empty string for a missing section or key. Callers read that as 0 (StrToIntDef)
    // or as (0, 0) (LerPonto).
    std::string Ler(std::string_view secao, std::string_view chave) const {
        for (const Secao& s : secoes_) {
            if (!Iguais(s.Nome, secao)) continue;
            for (const auto& [nome, valor] : s.Chaves) {
                if (Iguais(nome, chave)) return valor;
            }
            // Only the first section with a matching name is searched. A key that appears only in
            // a later section of the same name reads as empty.
            return {};
        }
        return {};
    }

private:
    struct Secao {
        std::string Nome;
        std::vector<std::pair<std::string, std::string>> Chaves;
    };
    static bool Iguais(std::string_view a, std::string_view b) { return UpperCase(a) == UpperCase(b); }
    std::vector<Secao> secoes_;
};

// "X,Y": each part 0 when empty or not an integer; without a comma the whole text is X.
TPoint LerPonto(std::string_view texto) {
    // Example: "43, 63" gives (43, 63), and "12" gives (12, 0).
    const size_t virgula = texto.find(',');
    if (virgula == std::string_view::npos) return {StrToIntDef(Trim(texto), 0), 0};
    return {StrToIntDef(Trim(texto.substr(0, virgula)), 0), StrToIntDef(Trim(texto.substr(virgula + 1)), 0)};
}

// The pair of `chave` in `secao`, refused when it lies outside the bounds.
TPoint LerCoordenada(const IniMemoria& ini, std::string_view secao, std::string_view chave) {
    // A missing key reads as (0, 0), which passes the bound check, so that field is placed at the
    // origin with no error. The message names the entry, for example "[001] Valor=43,63".
    const std::string texto = ini.Ler(secao, chave);
    const TPoint ponto = LerPonto(texto);
    VerificarCoordenadaCheque(ponto, "[" + std::string(secao) + "] " + std::string(chave) + "=" + texto);
    return ponto;
}

}  // namespace

void VerificarCoordenadaCheque(TPoint ponto, std::string_view onde) {
    // Both ends are inclusive: -5000 and 5000 pass, and 5001 raises.
    const auto dentro = [](int v) { return v >= -kCoordenadaMaximaCheque && v <= kCoordenadaMaximaCheque; };
    if (!dentro(ponto.X) || !dentro(ponto.Y)) {
        const std::string limite = std::to_string(kCoordenadaMaximaCheque);
        throw EPosPrinterException("Coordenada do cheque fora do limite de -" + limite + " a " + limite + ": " +
                                   std::string(onde));
    }
}

// Nothing is read here. Clear only sets the defaults, and FLoaded stays false until the first
// lookup.
TPerifPosCheques::TPerifPosCheques(std::string APosChequeIni, std::string AResourceName)
    : FFileName(APosChequeIni.empty() ? PastaDoPrograma() + std::string(kNomeArquivo) : std::move(APosChequeIni)),
      FResourceName(AResourceName.empty() ? std::string(kNomeRecurso) : std::move(AResourceName)) {
    Clear();
}

TPerifPosCheques::~TPerifPosCheques() = default;

void TPerifPosCheques::Clear() {
    // Load calls this first, so a reload replaces the layouts rather than appending to them.
    FItens.clear();
    FDimensao = {154, 93};
    FBancoPadrao = 0;
}

std::string_view TPerifPosCheques::TextoEmbutido() { return kLayoutsEmbutidos; }

// No check is made for a bank that is already listed; lookups return the first one added.
int TPerifPosCheques::Add(std::unique_ptr<TPerifPosCheque> Obj) {
    FItens.push_back(std::move(Obj));
    return Count() - 1;
}

TPerifPosCheque& TPerifPosCheques::operator[](int index) const {
    if (index < 0 || index >= Count()) {
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    }
    return *FItens[static_cast<size_t>(index)];
}

void TPerifPosCheques::SetFileName(const std::string& AValue) {
    if (AValue == FFileName) return;
    // Existence is checked only now. If the file is gone by load time, CarregarDoArquivo returns
    // false and the built-in text is used.
    if (!AValue.empty() && !std::filesystem::exists(AValue)) {
        throw EPosPrinterException("Arquivo: " + AValue + " não encontrado");
    }
    FFileName = AValue;
    FLoaded = false;
}

void TPerifPosCheques::Load() {
    Clear();
    if (!CarregarDoArquivo()) CarregarDoRecurso();
    // Must be set before the lookup below, because FindPosCheque calls Load while FLoaded is
    // false. If reading raises, FLoaded stays false and the next lookup loads from scratch.
    FLoaded = true;
    // Example: a file with BancoPadrao=999 and sections [001] and [033] ends with BancoPadrao 1,
    // the bank of the first section read.
    if (FindPosCheque(FBancoPadrao, false) != nullptr) return;
    if (!FItens.empty()) {
        FBancoPadrao = FItens.front()->CodBanco;
    } else {
        FBancoPadrao = 0;
        FItens.insert(FItens.begin(), std::make_unique<TPerifPosCheque>(LayoutPadrao()));
    }
}

bool TPerifPosCheques::CarregarDoArquivo() {
    // False only when there is no name or no such file. A file that exists but cannot be opened
    // raises below.
    if (FFileName.empty() || !std::filesystem::exists(FFileName)) return false;
    std::ifstream arquivo(FFileName, std::ios::binary);
    if (!arquivo) {
        // The operator put the file there to be used: printing with other positions would be worse
        // than stopping.
        throw EPosPrinterException("Arquivo: " + FFileName + " não pôde ser lido: " + std::strerror(errno));
    }
    // Read in binary so the byte-order mark and the line ends reach LinhasDoTexto unchanged.
    const std::string bytes((std::istreambuf_iterator<char>(arquivo)), std::istreambuf_iterator<char>());
    LerPosCheques(LinhasDoTexto(bytes));
    return true;
}

bool TPerifPosCheques::CarregarDoRecurso() {
    // Resource names, like section names, are compared without case.
    if (UpperCase(FResourceName) != UpperCase(kNomeRecurso)) {
        throw EPerifRecursoNaoEncontrado("Recurso " + FResourceName + " não encontrado");
    }
    LerPosCheques(LinhasDoTexto(kLayoutsEmbutidos));
    return true;
}

void TPerifPosCheques::LerPosCheques(const std::vector<std::string>& ALinhas) {
    const IniMemoria ini(ALinhas);
    // Without a Dimensao key, the size becomes (0, 0), not Clear's 154,93.
    FDimensao = LerCoordenada(ini, "Cheque", "Dimensao");
    FBancoPadrao = StrToIntDef(ini.Ler("Cheque", "BancoPadrao"), 0);
    // A repeated section name yields one layout per occurrence, each filled from the first section
    // of that name.
    for (const std::string& secao : ini.Secoes()) {
        // "Cheque" and other non-numeric names give 0 and are skipped; "001" gives bank 1.
        const int banco = StrToIntDef(secao, 0);
        if (banco <= 0) continue;
        auto layout = std::make_unique<TPerifPosCheque>();
        layout->CodBanco = banco;
        layout->Nome = ini.Ler(secao, "Nome");
        layout->Valor = LerCoordenada(ini, secao, "Valor");
        layout->Extenso = LerCoordenada(ini, secao, "Extenso");
        layout->Favorecido = LerCoordenada(ini, secao, "Favorecido");
        layout->Cidade = LerCoordenada(ini, secao, "Cidade");
        layout->Dia = LerCoordenada(ini, secao, "Dia");
        layout->Mes = LerCoordenada(ini, secao, "Mes");
        layout->Ano = LerCoordenada(ini, secao, "Ano");
        layout->Complemento = LerCoordenada(ini, secao, "Complemento");
        Add(std::move(layout));
    }
}

TPerifPosCheque* TPerifPosCheques::FindPosCheque(int ACodBanco, bool UsaPadraoSeNaoAchar) {
    // Clear leaves FLoaded true, so a lookup after Clear finds nothing instead of loading again.
    if (!FLoaded) Load();
    auto procurar = [this](int banco) -> TPerifPosCheque* {
        for (const auto& l : FItens) {
            if (l->CodBanco == banco) return l.get();
        }
        return nullptr;
    };
    TPerifPosCheque* achado = procurar(ACodBanco);
    // Falls back only when asked. After Load, BancoPadrao names a listed layout, so the fallback
    // finds one unless the list was changed since.
    if (achado == nullptr && UsaPadraoSeNaoAchar) achado = procurar(FBancoPadrao);
    return achado;
}

}  // namespace perif
