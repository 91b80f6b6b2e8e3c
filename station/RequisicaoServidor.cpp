#include "station/RequisicaoServidor.h"

#include <curl/curl.h>

#include <QtGlobal>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/Bytes.h"
#include "platform/CodePage.h"
#include "platform/WaitLimits.h"
#include "posprinter/PerifTagProcessor.h"
#include "station/Aplicacao.h"
#include "station/Dm.h"
#include "station/Uteis.h"

namespace station {

namespace {

constexpr int kPortaServidor = 12003;
constexpr long kMaximoRedirecionamentos = 5;

Tdm& ModuloDados() {
    if (dm == nullptr) throw std::logic_error("The data module does not exist");
    return *dm;
}

// ---- HTTP over libcurl ----------------------------------------------------------------------------

struct LiberarCurl {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct LiberarLista {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlPtr = std::unique_ptr<CURL, LiberarCurl>;
using ListaPtr = std::unique_ptr<curl_slist, LiberarLista>;

class ErroHttp : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void IniciarCurl() {
    static const CURLcode inicio = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (inicio != CURLE_OK) throw ErroHttp(curl_easy_strerror(inicio));
}

template <typename T>
void Definir(CURL* c, CURLoption opcao, T valor) {
    const CURLcode r = curl_easy_setopt(c, opcao, valor);
    if (r != CURLE_OK) throw ErroHttp(curl_easy_strerror(r));
}

// The reply body, never more than kMaximoResposta bytes.
struct Corpo {
    std::string bytes;
    bool excedeu = false;
};

size_t Acumular(char* dados, size_t tamanho, size_t quantidade, void* destino) {
    auto* corpo = static_cast<Corpo*>(destino);
    const size_t n = tamanho * quantidade;
    if (n > kMaximoResposta - corpo->bytes.size()) {
        corpo->excedeu = true;
        return CURL_WRITEFUNC_ERROR;
    }
    corpo->bytes.append(dados, n);
    return n;
}

std::string TextoExcedeu() { return "The reply is larger than " + std::to_string(kMaximoResposta) + " bytes"; }

ListaPtr Cabecalhos() {
    ListaPtr lista;
    for (const char* linha : {"Accept: text/html, */*",
                              "User-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0",
                              "Content-Type: application/x-www-form-urlencoded",
                              "Expect:"}) {  // the body goes at once, without waiting for "100 Continue"
        curl_slist* nova = curl_slist_append(lista.get(), linha);
        if (nova == nullptr) throw ErroHttp("Cannot build the request headers");
        (void)lista.release();
        lista.reset(nova);
    }
    return lista;
}

// The charset parameter of a Content-Type, lower-cased and unquoted; "" when there is none.
std::string Charset(const char* contentType) {
    if (contentType == nullptr) return {};
    const std::string tipo = perif::LowerCase(contentType);
    size_t p = tipo.find("charset=");
    if (p == std::string::npos) return {};
    p += 8;
    size_t fim = tipo.find(';', p);
    std::string valor = perif::Trim(tipo.substr(p, fim == std::string::npos ? std::string::npos : fim - p));
    if (valor.size() >= 2 && valor.front() == '"' && valor.back() == '"') valor = valor.substr(1, valor.size() - 2);
    return valor;
}

std::string Latin1ParaUtf8(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (char c : s) perif::AcrescentarUtf8(r, static_cast<unsigned char>(c));
    return r;
}

// Well-formed UTF-8: a malformed sequence becomes U+FFFD.
std::string Utf8Valido(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (size_t pos = 0; pos < s.size();) perif::AcrescentarUtf8(r, perif::LerUtf8(s, pos));
    return r;
}

std::string DecodificarResposta(const std::string& corpo, const char* contentType) {
    const std::string charset = Charset(contentType);
    if (charset == "utf-8" || charset == "utf8") return Utf8Valido(corpo);
    if (charset == "windows-1252" || charset == "cp1252") return perif::AnsiParaUtf8(corpo);
    return Latin1ParaUtf8(corpo);
}

struct LiberarMulti {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
using MultiPtr = std::unique_ptr<CURLM, LiberarMulti>;

// One easy handle running inside a multi handle, taken out again on every way out.
class Transferencia {
public:
    Transferencia(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) {
        if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) throw ErroHttp("Cannot start the request");
    }
    ~Transferencia() { curl_multi_remove_handle(multi_, easy_); }
    Transferencia(const Transferencia&) = delete;
    Transferencia& operator=(const Transferencia&) = delete;

private:
    CURLM* multi_;
    CURL* easy_;
};

using Relogio = std::chrono::steady_clock;

// When the request last moved: set when a connection is ready to carry it (also after a redirect).
struct Atividade {
    Relogio::time_point ultima = Relogio::now();
    bool conectado = false;
};

int Conectado(void* atividade, char*, char*, int, int) {
    auto* a = static_cast<Atividade*>(atividade);
    a->ultima = Relogio::now();
    a->conectado = true;
    return CURL_PREREQFUNC_OK;
}

// Bytes moved so far, request body and reply headers and body together.
curl_off_t BytesMovidos(CURL* c) {
    curl_off_t enviados = 0;
    curl_off_t recebidos = 0;
    long cabecalhos = 0;
    curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &enviados);
    curl_easy_getinfo(c, CURLINFO_SIZE_DOWNLOAD_T, &recebidos);
    curl_easy_getinfo(c, CURLINFO_HEADER_SIZE, &cabecalhos);
    return enviados + recebidos + cabecalhos;
}

// Runs the request to its end. The read time-out is the longest wait for the next byte once a
// connection is up; the connect time-out is libcurl's own; the total one bounds the whole request.
CURLcode Executar(CURL* c, std::chrono::milliseconds tempoLeitura, std::chrono::milliseconds tempoTotal) {
    const auto prazo = Relogio::now() + tempoTotal;
    MultiPtr multi(curl_multi_init());
    if (!multi) throw ErroHttp("Cannot create the HTTP client");
    Atividade atividade;
    Definir(c, CURLOPT_PREREQFUNCTION, &Conectado);
    Definir(c, CURLOPT_PREREQDATA, static_cast<void*>(&atividade));
    const Transferencia transferencia(multi.get(), c);

    curl_off_t movidos = 0;
    for (;;) {
        int ativos = 0;
        if (curl_multi_perform(multi.get(), &ativos) != CURLM_OK) throw ErroHttp("The request failed");
        if (ativos == 0) break;
        const auto agora = Relogio::now();
        if (const curl_off_t m = BytesMovidos(c); m != movidos) {
            movidos = m;
            atividade.ultima = agora;
        }
        if (atividade.conectado && agora - atividade.ultima >= tempoLeitura) throw ErroHttp("Read time-out");
        if (agora >= prazo) throw ErroHttp("The request took longer than its total time-out");
        curl_multi_poll(multi.get(), nullptr, 0, 50, nullptr);
    }
    int restantes = 0;
    for (CURLMsg* msg = curl_multi_info_read(multi.get(), &restantes); msg != nullptr;
         msg = curl_multi_info_read(multi.get(), &restantes)) {
        if (msg->msg == CURLMSG_DONE) return msg->data.result;
    }
    throw ErroHttp("The request did not finish");
}

// The post; raises ErroHttp for every failure.
std::string Postar(const std::string& url, const std::string& corpo, std::chrono::milliseconds tempoConexao,
                   std::chrono::milliseconds tempoLeitura, std::chrono::milliseconds tempoTotal) {
    IniciarCurl();
    // What the handle points to outlives it.
    const ListaPtr cabecalhos = Cabecalhos();
    Corpo resposta;
    char erro[CURL_ERROR_SIZE] = {};
    CurlPtr curl(curl_easy_init());
    if (!curl) throw ErroHttp("Cannot create the HTTP client");

    CURL* c = curl.get();
    Definir(c, CURLOPT_ERRORBUFFER, erro);
    Definir(c, CURLOPT_URL, url.c_str());
    Definir(c, CURLOPT_PROTOCOLS_STR, "http,https");
    Definir(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Definir(c, CURLOPT_PROXY, "");  // the suite's server is reached directly
    Definir(c, CURLOPT_NOSIGNAL, 1L);
    Definir(c, CURLOPT_POST, 1L);
    Definir(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo.size()));
    Definir(c, CURLOPT_COPYPOSTFIELDS, corpo.c_str());
    Definir(c, CURLOPT_HTTPHEADER, cabecalhos.get());
    Definir(c, CURLOPT_FOLLOWLOCATION, 1L);
    Definir(c, CURLOPT_MAXREDIRS, kMaximoRedirecionamentos);
    // A 301 or 302 keeps the request a POST with its body, so the server it points to gets it too.
    Definir(c, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_301 | CURL_REDIR_POST_302));
    Definir(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(tempoConexao.count()));
    Definir(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaximoResposta));  // a declared length
    Definir(c, CURLOPT_WRITEFUNCTION, &Acumular);
    Definir(c, CURLOPT_WRITEDATA, static_cast<void*>(&resposta));

    const CURLcode r = Executar(c, tempoLeitura, tempoTotal);
    if (resposta.excedeu || r == CURLE_FILESIZE_EXCEEDED) throw ErroHttp(TextoExcedeu());
    if (r != CURLE_OK) throw ErroHttp(erro[0] != '\0' ? erro : curl_easy_strerror(r));
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) throw ErroHttp("HTTP status " + std::to_string(status));
    char* contentType = nullptr;
    curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &contentType);
    return DecodificarResposta(resposta.bytes, contentType);
}

// ---- the form body --------------------------------------------------------------------------------

bool Branco(char32_t c) { return c <= 0x20; }

std::string ValorFormulario(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string r;
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || c == '*' || c == '-' ||
            c == '.' || c == '_') {
            r += c;
        } else if (c == ' ') {
            r += '+';
        } else {
            r += '%';
            r += kHex[b >> 4];
            r += kHex[b & 0x0F];
        }
    }
    return r;
}

std::string EscaparXml(std::string_view s) {
    std::string r;
    for (char c : s) {
        switch (c) {
        case '&': r += "&amp;"; break;
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        default: r += c;
        }
    }
    return r;
}

// ---- image blocks that load a file ----------------------------------------------------------------

std::u32string Caracteres(std::string_view utf8) {
    std::u32string r;
    for (size_t pos = 0; pos < utf8.size();) r += perif::LerUtf8(utf8, pos);
    return r;
}

// How the printer's tag scanner may meet a character, as one byte. Tags are made of ASCII, so in every
// code page but one the other characters only matter as "not ASCII" ('?'). The accent strip of the
// page pcNone is the exception: it turns some letters into ASCII ("÷" into "/", "Þ" into "b").
char Visto(char32_t c, bool semAcentos) {
    if (c < 0x80 || !semAcentos) return c < 0x80 ? static_cast<char>(c) : '?';
    std::string u;
    perif::AcrescentarUtf8(u, c);
    const std::string b = perif::RemoverAcentos(perif::Utf8ParaAnsi(u));
    return b.size() == 1 ? b[0] : '?';
}

// What a trim of the printer's takes away: control characters and the space.
bool BrancoVisto(char c) { return static_cast<unsigned char>(c) <= 0x20; }

bool LetraBase64(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// `tag` is `minusculo` in any letter case.
bool MesmaTag(std::string_view tag, std::string_view minusculo) {
    return tag.size() == minusculo.size() && std::equal(tag.begin(), tag.end(), minusculo.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? static_cast<char>(x - 'A' + 'a') : x) == y;
           });
}

// The text while image blocks are taken out: its characters as well-formed UTF-8, and the two ways
// the printer may see each (plain, and with accents stripped; the second only when some character
// is not ASCII, since the two are the same otherwise).
struct Texto {
    std::string utf8;
    std::string visto[2];

    size_t size() const { return visto[0].size(); }
    bool DuasVistas() const { return !visto[1].empty(); }
};

// Bytes of the UTF-8 character whose first byte is `b`.
size_t BytesDoCaractere(char b) {
    const auto u = static_cast<unsigned char>(b);
    return u < 0x80 ? 1 : u < 0xE0 ? 2 : u < 0xF0 ? 3 : 4;
}

// Writes the text over itself, character by character: characters move only towards the start.
class Compactador {
public:
    explicit Compactador(Texto& t) : t_(t) {}
    size_t Tamanho() const { return tamanho_; }
    size_t Bytes() const { return bytes_; }
    // The next character read goes to the end of what is kept.
    void Manter() {
        const size_t n = BytesDoCaractere(t_.utf8[lidoBytes_]);
        for (size_t k = 0; k < n; ++k) t_.utf8[bytes_ + k] = t_.utf8[lidoBytes_ + k];
        t_.visto[0][tamanho_] = t_.visto[0][lido_];
        if (t_.DuasVistas()) t_.visto[1][tamanho_] = t_.visto[1][lido_];
        lidoBytes_ += n;
        bytes_ += n;
        ++lido_;
        ++tamanho_;
    }
    bool Fim() const { return lido_ == t_.size(); }
    size_t Lido() const { return lido_; }
    // The characters up to `ate` are read and dropped.
    void Saltar(size_t ate) {
        for (; lido_ < ate; ++lido_) lidoBytes_ += BytesDoCaractere(t_.utf8[lidoBytes_]);
    }
    // What is kept goes back to its first `tamanho` characters, `bytes` bytes.
    void Voltar(size_t tamanho, size_t bytes) {
        tamanho_ = tamanho;
        bytes_ = bytes;
    }
    void Concluir() {
        t_.utf8.resize(bytes_);
        t_.visto[0].resize(tamanho_);
        if (t_.DuasVistas()) t_.visto[1].resize(tamanho_);
    }

private:
    Texto& t_;
    size_t lido_ = 0;
    size_t lidoBytes_ = 0;
    size_t tamanho_ = 0;
    size_t bytes_ = 0;
};

// A "<" met by the scan.
struct Menor {
    size_t pos;    // in characters
    size_t bytes;  // in the UTF-8 text
};

// Where the scan of the accent-stripped view takes up again when the text from a tag on is cut away:
// the end of the tag before it and the "<" met since.
struct RetomadaAntes {
    size_t varredura;
    std::vector<Menor> menores;
};

// While the accent-stripped view is scanned: the first plain "<bmp>" of the chain kept so far that
// no plain "</bmp>" follows, and whether a later one made its content name a file whatever follows.
struct AberturaPlana {
    Menor inicio;
    size_t fim;  // after the ">"
    bool certa;
    // Where to take up again should its block go: known when the scan waited for it as an opening
    // of its own (a block of the accent-stripped view that holds it goes with it otherwise).
    std::shared_ptr<const RetomadaAntes> retomada;
};

// A "<bmp>" met in the chain of tags that waits for its "</bmp>", with what the scan must take up
// again if the text from its start on is cut away.
struct Abertura {
    size_t inicio;          // the "<"
    size_t inicioBytes;     // the same in the UTF-8 text
    size_t fim;             // after the ">"
    size_t varreduraAntes;  // where the scan for this tag started
    size_t menoresAntes;    // how many of the scan's "<" came before it
    std::optional<AberturaPlana> planaAntes;  // Passada's `plana` before it
};

// The first character of `v` in [de, ate) that is not blank, `ate` when there is none.
size_t NaoBranco(const std::string& v, size_t de, size_t ate) {
    while (de < ate && BrancoVisto(v[de])) ++de;
    return de;
}

// Whether the content of `v` in [de, ate), trimmed, begins with 10 characters "0" or "1": ASCII art.
bool Arte(const std::string& v, size_t de, size_t ate) {
    const size_t f = NaoBranco(v, de, ate);
    if (ate - f < 10) return false;
    return std::all_of(v.begin() + static_cast<std::ptrdiff_t>(f), v.begin() + static_cast<std::ptrdiff_t>(f + 10),
                       [](char c) { return c == '0' || c == '1'; });
}

// Whether the content of `v` in [de, ate) names a file for the printer: neither empty once trimmed,
// nor ASCII art (its first 10 characters, or all when fewer, "0" or "1"), nor Base64.
// The same on the content already trimmed to [f, ate), not empty; `soBase64(fim)` tells whether
// [f, fim) holds only Base64 letters.
template <class SoBase64>
bool AparadoNomeiaArquivo(const std::string& v, size_t f, size_t ate, SoBase64 soBase64) {
    const auto inicio = v.begin() + static_cast<std::ptrdiff_t>(f);
    if (std::all_of(inicio, inicio + static_cast<std::ptrdiff_t>(std::min<size_t>(10, ate - f)),
                    [](char c) { return c == '0' || c == '1'; }))
        return false;
    if ((ate - f) % 4 != 0) return true;
    size_t fim = ate;
    for (int i = 0; i < 2 && fim > f && v[fim - 1] == '='; ++i) --fim;
    return !soBase64(fim);
}

bool NomeiaArquivo(const std::string& v, size_t de, size_t ate) {
    while (ate > de && BrancoVisto(v[ate - 1])) --ate;
    const size_t f = NaoBranco(v, de, ate);
    if (f == ate) return false;
    return AparadoNomeiaArquivo(v, f, ate, [&](size_t fim) {
        return std::all_of(v.begin() + static_cast<std::ptrdiff_t>(f), v.begin() + static_cast<std::ptrdiff_t>(fim),
                           LetraBase64);
    });
}

// What the plain view holds from any point of a text on, found in constant time: the next "</bmp>"
// of the chain of tags and whether a stretch names a file. Made once over the text as a scan of the
// accent-stripped view starts, and asked only about the part that scan has not read, which stays
// as it was.
class PlanaAdiante {
public:
    static constexpr size_t npos = std::string::npos;

    explicit PlanaAdiante(const std::string& v)
        : v_(v), fechamento_(v.size() + 1, npos), naoBranco_(v.size() + 1, v.size()),
          ultimoNaoBranco_(v.size() + 1, npos), naoBase64_(v.size() + 1, v.size()) {
        // The chain from any point holds the tags of the chain from the start whose "<" lies at or
        // after it, so the chain from the start says where each next "</bmp>" is.
        size_t menor = npos;
        for (size_t k = 0; k < v.size(); ++k) {
            if (v[k] == '<') menor = k;
            if (v[k] == '>' && menor != npos) {
                if (MesmaTag(std::string_view(v).substr(menor, k + 1 - menor), "</bmp>")) fechamento_[menor] = menor;
                menor = npos;
            }
        }
        for (size_t k = v.size(); k-- > 0;) {
            if (fechamento_[k] == npos) fechamento_[k] = fechamento_[k + 1];
            naoBranco_[k] = BrancoVisto(v[k]) ? naoBranco_[k + 1] : k;
            naoBase64_[k] = LetraBase64(v[k]) ? naoBase64_[k + 1] : k;
        }
        for (size_t k = 0; k < v.size(); ++k) ultimoNaoBranco_[k + 1] = BrancoVisto(v[k]) ? ultimoNaoBranco_[k] : k;
    }

    // The "<" of the first "</bmp>" of the chain from `de` on, npos when there is none.
    size_t Fechamento(size_t de) const { return fechamento_[de]; }

    // NomeiaArquivo on [de, ate), without walking the stretch.
    bool NomeiaArquivo(size_t de, size_t ate) const {
        const size_t f = naoBranco_[de];
        if (f >= ate) return false;
        // A non-blank lies in [f, ate), so the last one is at f or after.
        return AparadoNomeiaArquivo(v_, f, ultimoNaoBranco_[ate] + 1, [&](size_t fim) { return naoBase64_[f] >= fim; });
    }

private:
    const std::string& v_;
    std::vector<size_t> fechamento_;
    std::vector<size_t> naoBranco_;        // first non-blank at or after
    std::vector<size_t> ultimoNaoBranco_;  // last non-blank before, npos when none
    std::vector<size_t> naoBase64_;        // first character at or after that is no Base64 letter
};

// One left-to-right scan that takes out blocks exactly as searching the whole text again after each
// removal would, as the printer's scanner of one view sees it: the tags are the chain found by
// looking for a "<", the next ">" and the last "<" before it, again after each tag; a block runs
// from a "<bmp>" to the next "</bmp>" of the chain, and the first block whose content names a file
// goes. After a removal the text before it stays and is scanned again from the last tag before the
// block, so only the join can make new tags.
//
// At most one opening waits at a time. When a second one comes, the first one's content holds its
// "<": that content names a file whatever follows, unless ASCII art comes before the "<", and then
// it never does. So the first one either is sure to go with the next "</bmp>" (and the openings in
// between go with it) or can be forgotten.
//
// The scan of the accent-stripped view runs on a text the plain view has no block in, and may only
// go on while that stays so. The chain's tags are the same in both views (they are made by "<" and
// ">", which both views keep), so a removal changes the plain view's blocks only through a tag that
// the join makes across the removed block. When that tag opens a plain block, the block lies ahead
// of the join; when it closes one, the block reaches back to the first plain "<bmp>" still open,
// which the scan also waited for as an opening of its own, and the scan takes up again from where
// it stood before that one. Either block goes at once, and its own join is looked at the same way.
// Should the scan not know where to take up again, it stops for the caller to start again from the
// plain view.
struct ResultadoPassada {
    bool removeu = false;
    bool parou = false;  // stopped after a removal, with text left unscanned
};

ResultadoPassada Passada(Texto& texto, int vista) {
    Compactador saida(texto);  // the output, read only below its size
    const std::string& v = texto.visto[vista];

    size_t varredura = 0;  // end of the last tag of the chain
    // The "<" met since then; while an opening waits, those of its own scan come first.
    std::vector<Menor> menores;
    size_t base = 0;  // menores[base] is the current scan's first "<", when there is one
    std::optional<Abertura> aberta;
    bool certa = false;  // `aberta` goes with the next "</bmp>", whatever it holds
    ResultadoPassada r;

    const std::string& plana_ = texto.visto[0];
    std::optional<AberturaPlana> plana;  // only while the accent-stripped view is scanned
    std::optional<PlanaAdiante> adiante;  // made the first time it is needed

    // After a removal from the output's end: whether the plain view now holds a block. Only the tag
    // that the join makes across the removed block can give it one: as a "<bmp>" that the plain view
    // closes further on with a file name between (the block is then ahead, and `fim` is its end), or
    // as a "</bmp>" that closes the plain "<bmp>" still open with a file name between (the block
    // then reaches back into what was kept). Anything else leaves the plain view without blocks, and
    // the scan goes on.
    struct BlocoDaJuncao {
        bool atras = false;
        size_t fim = 0;  // where the block ends, in the text still to read; 0 for no block
    };
    const auto blocoPlanoDaJuncao = [&]() -> BlocoDaJuncao {
        if (vista == 0 || menores.empty()) return {};
        const size_t esquerda = saida.Tamanho() - menores.back().pos;
        for (size_t k = saida.Lido(); k < texto.size() && esquerda + (k - saida.Lido()) < 6; ++k) {
            if (plana_[k] == '<') return {};
            if (plana_[k] != '>') continue;
            const std::string junta = plana_.substr(menores.back().pos, esquerda) +
                                      plana_.substr(saida.Lido(), k + 1 - saida.Lido());
            if (MesmaTag(junta, "</bmp>")) {
                if (!plana) return {};
                // With a "<" in it, the content names a file unless it starts with ASCII art.
                const size_t menor = menores.back().pos;
                const bool temMenor = varredura > plana->fim || menores.size() >= 2;
                const bool arquivo = plana->certa || (temMenor ? !Arte(plana_, plana->fim, menor)
                                                               : NomeiaArquivo(plana_, plana->fim, menor));
                if (!arquivo) return {};
                return {true, k + 1};
            }
            if (!MesmaTag(junta, "<bmp>")) return {};
            if (!adiante) adiante.emplace(plana_);
            const size_t fechamento = adiante->Fechamento(k + 1);
            if (fechamento == PlanaAdiante::npos || !adiante->NomeiaArquivo(k + 1, fechamento)) return {};
            return {false, fechamento + 6};
        }
        return {};
    };

    while (!saida.Fim()) {
        const size_t bytes = saida.Bytes();
        saida.Manter();
        const size_t p = saida.Tamanho() - 1;
        if (v[p] == '<') {
            menores.push_back({p, bytes});
            continue;
        }
        if (v[p] != '>' || base >= menores.size()) continue;

        const Menor inicio = menores.back();
        const std::string_view tag = std::string_view(v).substr(inicio.pos, p + 1 - inicio.pos);
        bool esperada = false;  // this tag is the opening the scan now waits for
        if (MesmaTag(tag, "<bmp>")) {
            if (!aberta || (!certa && Arte(v, aberta->fim, inicio.pos))) {
                // The one that waited, if any, is forgotten, and with it what its scan met.
                menores.erase(menores.begin(), menores.begin() + static_cast<std::ptrdiff_t>(base));
                aberta = Abertura{inicio.pos, inicio.bytes, p + 1, varredura, menores.size() - 1, plana};
                esperada = true;
            } else {
                certa = true;  // this one lies inside the block that will go
            }
        } else if (MesmaTag(tag, "</bmp>") && aberta) {
            const Abertura a = *aberta;
            aberta.reset();
            if (certa || NomeiaArquivo(v, a.fim, inicio.pos)) {
                certa = false;
                saida.Voltar(a.inicio, a.inicioBytes);
                menores.resize(a.menoresAntes);
                base = 0;
                varredura = a.varreduraAntes;
                plana = a.planaAntes;
                r.removeu = true;
                // A plain block ahead of the join goes at once: it comes before any other, and the
                // text kept before it stays as it is. One that reaches back ends the scan.
                for (BlocoDaJuncao bloco = blocoPlanoDaJuncao(); bloco.fim > 0 && !r.parou;
                     bloco = blocoPlanoDaJuncao()) {
                    if (!bloco.atras) {
                        saida.Voltar(menores.back().pos, menores.back().bytes);
                        menores.pop_back();
                    } else if (plana->retomada) {
                        saida.Voltar(plana->inicio.pos, plana->inicio.bytes);
                        varredura = plana->retomada->varredura;
                        menores = plana->retomada->menores;
                        // What opened before it starts with ASCII art, and stays so.
                        plana.reset();
                    } else {
                        r.parou = true;
                        break;
                    }
                    saida.Saltar(bloco.fim);
                }
                if (r.parou) break;
                continue;
            }
        }
        if (vista == 1) {
            // The plain view has no block: of its openings that no closing follows, only the first
            // can make one, and only while a later one has not shown that it starts with ASCII art.
            const std::string_view tagPlana = std::string_view(plana_).substr(inicio.pos, p + 1 - inicio.pos);
            if (MesmaTag(tagPlana, "</bmp>")) {
                plana.reset();
            } else if (MesmaTag(tagPlana, "<bmp>")) {
                if (!plana || (!plana->certa && Arte(plana_, plana->fim, inicio.pos))) {
                    std::shared_ptr<const RetomadaAntes> retomada;
                    if (esperada)
                        retomada = std::make_shared<const RetomadaAntes>(
                            RetomadaAntes{varredura, std::vector<Menor>(menores.begin(), menores.end() - 1)});
                    plana = AberturaPlana{inicio, p + 1, false, std::move(retomada)};
                } else
                    plana->certa = true;
            }
        }
        varredura = p + 1;
        // What later scans meet is needed only while an opening waits, and only its own scan's.
        menores.resize(aberta ? aberta->menoresAntes + 1 : 0);
        base = menores.size();
    }
    while (!saida.Fim()) saida.Manter();
    saida.Concluir();
    return r;
}

}  // namespace

// ---- public routines ------------------------------------------------------------------------------

std::string detalhe::RequisicaoTextoAdicional(std::string_view pasta, std::string_view arquivo) {
    return "<mkm><req><tpreq>RECTXT</tpreq><pasta>" + EscaparXml(pasta) + "</pasta><arquivo>" + EscaparXml(arquivo) +
           "</arquivo></req></mkm>";
}

std::string detalhe::CorpoRequisicao(std::string_view requisicao) {
    std::u32string texto = Caracteres(requisicao);
    const auto inicio = std::find_if_not(texto.begin(), texto.end(), Branco);
    const auto fim = std::find_if_not(texto.rbegin(), texto.rend(), Branco).base();
    std::string ascii;
    for (auto it = inicio; it < fim; ++it) ascii += *it > 127 ? '?' : static_cast<char>(*it);
    const size_t igual = ascii.find('=');
    if (igual == std::string::npos) return ascii;
    return ascii.substr(0, igual + 1) + ValorFormulario(std::string_view(ascii).substr(igual + 1));
}

std::string detalhe::EnviarRequisicao(const std::string& url, const std::string& requisicao,
                                      std::chrono::milliseconds tempoConexao, std::chrono::milliseconds tempoLeitura,
                                      std::chrono::milliseconds tempoTotal) {
    try {
        return Postar(url, CorpoRequisicao(requisicao), tempoConexao, tempoLeitura, tempoTotal);
    } catch (const std::exception& e) {
        // The callers only tell success from failure by the reply's status; the log keeps why.
        qWarning("Servidor: %s: %s", url.c_str(), e.what());
        return std::string(kRespostaFalha);
    }
}

std::string detalhe::UrlServidor(const std::string& endereco) {
    return "http://" + endereco + ":" + std::to_string(PortaDoAmbiente("STATION_SERVER_PORT", kPortaServidor));
}

std::string EnviarRequisicaoServidor(const std::string& requisicao) {
    const std::string endereco = ResolverIPHost(ModuloDados().tblpath.Campo("hostserver").Texto());
    return detalhe::EnviarRequisicao(detalhe::UrlServidor(endereco), requisicao, perif::espera::kConexaoServidor,
                                     perif::espera::kLeituraServidor, perif::espera::kRequisicaoServidor);
}

std::string LerTextoAdicional(const std::string& pasta, const std::string& arquivo) {
    std::string texto;
    if (ModuloDados().sessao.SessionType() == stRemote) {
        const std::string resposta =
            perif::Utf8ParaAnsi(EnviarRequisicaoServidor(detalhe::RequisicaoTextoAdicional(pasta, arquivo)));
        if (ValorTagXML("status", resposta) == "OK") texto = perif::AnsiParaUtf8(ValorTagXML("texto", resposta));
    } else {
        const std::filesystem::path caminho = pasta + "/" + arquivo;
        std::error_code ec;
        if (std::filesystem::is_regular_file(caminho, ec)) texto = LerArquivoTexto(caminho.string());
    }
    return RemoverImagensDeArquivo(texto);
}

std::string ValorTagXML(std::string_view tag, std::string_view xml) {
    const std::string n = perif::Trim(perif::Utf8ParaAnsi(tag));
    const int a = perif::Pos("<" + n + ">", xml);
    if (a == 0) return {};
    const int s = a + static_cast<int>(n.size()) + 2;
    const int e = perif::Pos("</" + n + ">", xml);
    if (e > 0 && s < e) return perif::Copy(xml, s, e - s);
    return {};
}

std::string RemoverImagensDeArquivo(std::string_view texto) {
    if (texto.find('<') == std::string_view::npos) return std::string(texto);
    Texto t;
    t.utf8.reserve(texto.size());
    t.visto[0].reserve(texto.size());
    bool soAscii = true;
    for (size_t pos = 0; pos < texto.size();) {
        const char32_t c = perif::LerUtf8(texto, pos);
        perif::AcrescentarUtf8(t.utf8, c);
        t.visto[0] += Visto(c, false);
        soAscii = soAscii && c < 0x80;
    }
    if (!soAscii) {
        t.visto[1].reserve(t.size());
        for (size_t pos = 0; pos < t.utf8.size();) t.visto[1] += Visto(perif::LerUtf8(t.utf8, pos), true);
    }
    // Blocks the plain view sees go first, all of them; then those that only the accent-stripped view
    // sees, for as long as the plain view has none again.
    bool removeu = false;
    for (;;) {
        removeu |= Passada(t, 0).removeu;
        if (!t.DuasVistas() || t.visto[0] == t.visto[1]) break;
        const ResultadoPassada r = Passada(t, 1);
        removeu |= r.removeu;
        if (!r.parou) break;
    }
    if (!removeu) return std::string(texto);
    return std::move(t.utf8);
}

}  // namespace station
