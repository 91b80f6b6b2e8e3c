#include "station/Uteis.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/Bytes.h"
#include "platform/CodePage.h"
#include "platform/ResolucaoNome.h"

namespace station {

namespace {

// Holds a floating-point rounding mode for one scope and puts the caller's back afterwards.
class ModoDeArredondamento {
public:
    explicit ModoDeArredondamento(int modo) : anterior_(std::fegetround()) { std::fesetround(modo); }
    ~ModoDeArredondamento() { std::fesetround(anterior_); }
    ModoDeArredondamento(const ModoDeArredondamento&) = delete;
    ModoDeArredondamento& operator=(const ModoDeArredondamento&) = delete;

private:
    int anterior_;
};

double Fracao(double v) { return v - std::trunc(v); }

// Byte offsets where each UTF-8 character of `s` starts, with s.size() at the end. A malformed byte
// counts as one character.
std::vector<size_t> Inicios(std::string_view s) {
    std::vector<size_t> r;
    for (size_t i = 0; i < s.size();) {
        r.push_back(i);
        perif::LerUtf8(s, i);
    }
    r.push_back(s.size());
    return r;
}

std::string Utf16ParaUtf8(std::string_view bytes, bool bigEndian) {
    std::string r;
    const size_t unidades = bytes.size() / 2;
    auto unidade = [&](size_t k) -> char16_t {
        const auto a = static_cast<unsigned char>(bytes[2 * k]);
        const auto b = static_cast<unsigned char>(bytes[2 * k + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    for (size_t k = 0; k < unidades; ++k) {
        const char16_t u = unidade(k);
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < unidades) {
            const char16_t baixo = unidade(k + 1);
            if (baixo >= 0xDC00 && baixo <= 0xDFFF) {
                perif::AcrescentarUtf8(r, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (baixo - 0xDC00));
                ++k;
                continue;
            }
        }
        perif::AcrescentarUtf8(r, u);  // a lone surrogate becomes U+FFFD
    }
    if (bytes.size() % 2 != 0) perif::AcrescentarUtf8(r, 0xFFFD);
    return r;
}

std::string LerBytes(const std::string& caminho) {
    const auto falha = [&] {
        throw std::system_error(errno, std::generic_category(), "Não foi possível ler o arquivo \"" + caminho + "\"");
    };
    struct Descritor {
        int fd;
        ~Descritor() {
            if (fd >= 0) ::close(fd);
        }
    } const arquivo{::open(caminho.c_str(), O_RDONLY | O_CLOEXEC)};
    const int fd = arquivo.fd;
    if (fd < 0) falha();
    std::string r;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) falha();
        if (n == 0) break;
        r.append(buf, static_cast<size_t>(n));
    }
    return r;
}

std::function<void()>& HookEventos() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

double ArredondarABNT(double valor, int casas, double tolerancia) {
    if (!std::isfinite(valor)) return valor;
    ModoDeArredondamento guarda(FE_TONEAREST);

    const double P = std::pow(10.0, std::abs(casas));
    const double V = std::fabs(valor) / 10;
    const double I = std::trunc(V);
    const double F = V - I;
    // Through 9 decimals first, so that representation errors of the product do not decide a half.
    const double W = std::round(F * 10 * P * 1e9) / 1e9;
    double C = std::trunc(W);
    const double R = std::trunc(Fracao(W) * 100);  // the two digits after the last one kept
    if (R > 50) {
        C += 1;
    } else if (R == 50) {
        if (std::fmod(C, 2) != 0)
            C += 1;
        else if (Fracao(W * 10) > tolerancia)
            C += 1;
    }
    const double r = I * 10 + C / P;
    return valor < 0 ? -r : r;
}

std::string FormatarPeso(double peso) {
    // Through the 15-digit text and back, so that a weight like 0.0015 (stored just below) rounds as
    // it reads.
    const double lido = perif::TextoParaReal(perif::RealParaTexto(peso, '.'), '.').value_or(peso);
    const double v = ArredondarABNT(lido, 3, 0.00001);
    return DireitaTexto(Espacos(10) + perif::FormatarFixo(v, 3, true), 14);
}

std::string FormatarDecimal5(double valor) {
    return DireitaTexto(perif::FormatarFixo(ArredondarABNT(valor, 5, 0.00001), 5, true), 14);
}

double ConverterPeso(std::string_view texto) {
    const char separador = perif::Formato().DecimalSeparator;
    std::string numero;
    if (texto.empty()) numero = std::string("0") + separador + "00";
    for (char c : texto)
        if ((c >= '0' && c <= '9') || c == separador || c == '-') numero += c;
    return perif::TextoParaReal(numero, separador).value_or(0.0);
}

std::string Centralizar(std::string_view texto, int largura) {
    if (largura <= 0) return {};
    const auto inicios = Inicios(texto);
    const auto L = static_cast<long>(inicios.size() - 1);
    const long n = largura;
    // Positions within `n` spaces + texto + `n` spaces, counted from 0.
    const long inicio = (2 * n + L) / 2 - n / 2;
    std::string r;
    for (long k = inicio; k < inicio + n; ++k) {
        const long c = k - n;  // character of `texto`, when inside it
        if (c < 0 || c >= L)
            r += ' ';
        else
            r.append(texto.substr(inicios[static_cast<size_t>(c)], inicios[static_cast<size_t>(c) + 1] - inicios[static_cast<size_t>(c)]));
    }
    return r;
}

std::vector<std::string> CentralizarEmLinhas(std::string_view texto, int largura) {
    const auto inicios = Inicios(texto);
    const size_t L = inicios.size() - 1;
    if (largura <= 0 || L <= static_cast<size_t>(largura)) return {Centralizar(texto, largura)};
    const auto n = static_cast<size_t>(largura);
    const auto espaco = [&](size_t k) { return texto[inicios[k]] == ' '; };
    const auto linha = [&](size_t de, size_t ate) {
        return Centralizar(texto.substr(inicios[de], inicios[ate] - inicios[de]), largura);
    };

    // Each line takes as many words as fit. The look back for a space stops at the line's start and
    // the characters it passes begin the next line (or go into a piece of a wide word), so each is
    // visited a few times at most.
    std::vector<std::string> linhas;
    size_t i = 0;
    for (;;) {
        while (i < L && espaco(i)) ++i;
        if (i == L) break;
        size_t fim = std::min(i + n, L);  // just past a full line
        if (fim < L && !espaco(fim)) {
            size_t j = fim;
            while (j > i && !espaco(j)) --j;
            if (j == i) {
                // One word wider than the line: cut, it would print a wrong address. It goes on in
                // pieces of a full line, whole characters each, and its last piece has its line to
                // itself, so that no other word seems to belong to it.
                size_t fimPalavra = fim;
                while (fimPalavra < L && !espaco(fimPalavra)) ++fimPalavra;
                for (; fimPalavra - i > n; i += n) linhas.push_back(linha(i, i + n));
                linhas.push_back(linha(i, fimPalavra));
                i = fimPalavra;
                continue;
            }
            fim = j;
        }
        while (espaco(fim - 1)) --fim;  // stops at the word that starts the line
        linhas.push_back(linha(i, fim));
        i = fim;
    }
    if (linhas.empty()) linhas.push_back(Espacos(largura));  // nothing but spaces
    return linhas;
}

int Comprimento(std::string_view texto) {
    int n = 0;
    for (char c : texto) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string RepetirCaractere(char c, int quantidade) {
    return quantidade > 0 ? std::string(static_cast<size_t>(quantidade), c) : std::string();
}

std::string Espacos(int quantidade) { return RepetirCaractere(' ', quantidade); }

std::string DireitaTexto(std::string_view texto, int quantidade) {
    if (quantidade <= 0) return {};
    const auto inicios = Inicios(texto);
    const size_t L = inicios.size() - 1;
    const auto n = static_cast<size_t>(quantidade);
    if (L <= n) return std::string(texto);
    return std::string(texto.substr(inicios[L - n]));
}

bool TextoParaBooleano(std::string_view texto) { return perif::UpperCase(texto) == "TRUE"; }

std::string LerArquivoTexto(const std::string& caminho) {
    const std::string bytes = LerBytes(caminho);
    const std::string_view b(bytes);
    std::string texto;
    if (b.substr(0, 3) == "\xEF\xBB\xBF")
        texto = b.substr(3);
    else if (b.substr(0, 2) == "\xFF\xFE")
        texto = Utf16ParaUtf8(b.substr(2), false);
    else if (b.substr(0, 2) == "\xFE\xFF")
        texto = Utf16ParaUtf8(b.substr(2), true);
    else
        texto = perif::AnsiParaUtf8(b);

    // Lines end at CR LF, a lone CR or a lone LF; a break at the very end makes no extra line.
    std::string r;
    size_t i = 0;
    while (i < texto.size()) {
        const size_t fim = texto.find_first_of("\r\n", i);
        if (fim == std::string::npos) {
            r.append(texto, i, std::string::npos);
            r += "\r\n";
            break;
        }
        r.append(texto, i, fim - i);
        r += "\r\n";
        i = fim + (texto.compare(fim, 2, "\r\n") == 0 ? 2 : 1);
    }
    return r;
}

std::string NomeComputador() {
    char nome[256] = {};
    if (::gethostname(nome, sizeof nome - 1) != 0) return {};
    return std::string(nome).substr(0, 15);
}

std::string ResolverIPHost(std::string_view host) {
    std::string nome(host);
    if (nome.empty()) {
        char local[256] = {};
        if (::gethostname(local, sizeof local - 1) != 0) return {};
        nome = local;
    }
    for (const perif::TEnderecoRede& e : perif::ResolverNome(nome).Enderecos) {
        if (e.Familia() != AF_INET) continue;
        char texto[INET_ADDRSTRLEN] = {};
        const auto& ip = reinterpret_cast<const sockaddr_in&>(e.Endereco);
        return ::inet_ntop(AF_INET, &ip.sin_addr, texto, sizeof texto) ? texto : std::string();
    }
    return {};
}

int PortaDoAmbiente(const char* variavel, int padrao) {
    const char* porta = std::getenv(variavel);
    const int n = porta ? perif::StrToIntDef(porta, 0) : 0;
    return n > 0 && n <= 65535 ? n : padrao;
}

void IgnorarSinalDeTamanhoDeArquivo() { std::signal(SIGXFSZ, SIG_IGN); }

void LiberarMemoria() {
    ::malloc_trim(0);
    // A copy: the hook may be replaced while events are being processed.
    const auto processar = HookEventos();
    if (processar) processar();
}

void SetProcessarEventosPendentes(std::function<void()> processar) { HookEventos() = std::move(processar); }

}  // namespace station
