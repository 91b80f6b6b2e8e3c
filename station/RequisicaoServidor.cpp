/*
 * Posts requests to the suite's server with libcurl and turns the reply into UTF-8, and reads the
 * extra receipt text either through such a request or from a local file. CorpoRequisicao trims a
 * request, reduces it to ASCII and form-encodes it. Postar then sets up an easy handle, and
 * Executar drives that handle through a multi handle, checking the read and total time-outs about
 * every 50 ms. Postar raises ErroHttp for every failure of the post, and EnviarRequisicao catches
 * any exception, logs the reason and returns kRespostaFalha, so callers only see a status element.
 * The data module dm must exist before EnviarRequisicaoServidor or LerTextoAdicional is called.
 */
#include "station/RequisicaoServidor.h"

#include <curl/curl.h>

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
#include "station/Aplicacao.h"
#include "station/Dm.h"
#include "station/Registro.h"
#include "station/Uteis.h"

namespace station {

namespace {

constexpr int kPortaServidor = 12003;
// Passed to CURLOPT_MAXREDIRS: if one more redirect is needed, libcurl ends the transfer with an
// error, which Postar raises.
constexpr long kMaximoRedirecionamentos = 5;

// Throws instead of dereferencing a null dm. In EnviarRequisicaoServidor this runs before the try
// of EnviarRequisicao, so this exception reaches the caller instead of becoming kRespostaFalha.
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
    // A function-local static, so curl_global_init runs once, on the first post. Its result is
    // kept, so a failed start fails every later post with the same text.
    static const CURLcode inicio = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (inicio != CURLE_OK) throw ErroHttp(curl_easy_strerror(inicio));
}

template <typename T>
void Definir(CURL* c, CURLoption opcao, T valor) {
    // A failing curl_easy_setopt would otherwise only return a code that nobody checks; here it
    // becomes an ErroHttp that ends the post.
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
    // The test subtracts instead of adding, so the sum of sizes cannot overflow. With 2 097 152
    // bytes already held, the room left is 0 and any further byte fails. CURL_WRITEFUNC_ERROR
    // makes libcurl abort the transfer, and excedeu lets Postar tell this abort from other errors.
    if (n > kMaximoResposta - corpo->bytes.size()) {
        corpo->excedeu = true;
        return CURL_WRITEFUNC_ERROR;
    }
    corpo->bytes.append(dados, n);
    return n;
}

std::string TextoExcedeu() { return "The reply is larger than " + std::to_string(kMaximoResposta) + " bytes"; }

// Each append hands back the list's head. Release followed by reset keeps the list owned by one
// unique_ptr, so a failed append throws with the lines added so far still owned and freed.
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
    // Example: 'text/html; Charset="UTF-8"' is lower-cased, cut after the 8 characters of
    // "charset=", trimmed and unquoted, giving "utf-8".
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
    // ISO-8859-1 maps each byte to the code point of the same value, so byte 0xE9 becomes U+00E9,
    // written as two UTF-8 bytes.
    for (char c : s) perif::AcrescentarUtf8(r, static_cast<unsigned char>(c));
    return r;
}

// Well-formed UTF-8: a malformed sequence becomes U+FFFD.
std::string Utf8Valido(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    // The loop moves forward only because LerUtf8 advances pos past what it read.
    for (size_t pos = 0; pos < s.size();) perif::AcrescentarUtf8(r, perif::LerUtf8(s, pos));
    return r;
}

std::string DecodificarResposta(const std::string& corpo, const char* contentType) {
    const std::string charset = Charset(contentType);
    if (charset == "utf-8" || charset == "utf8") return Utf8Valido(corpo);
    if (charset == "windows-1252" || charset == "cp1252") return perif::AnsiParaUtf8(corpo);
    // Every other charset name, and a reply with no Content-Type, is read as ISO-8859-1; any byte
    // sequence decodes under it.
    return Latin1ParaUtf8(corpo);
}

struct LiberarMulti {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
using MultiPtr = std::unique_ptr<CURLM, LiberarMulti>;

// One easy handle running inside a multi handle, taken out again on every way out.
class Transferencia {
public:
    // If adding fails, the constructor throws and the destructor never runs, so a handle that was
    // never added is never removed.
    Transferencia(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) {
        if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) throw ErroHttp("Cannot start the request");
    }
    // Removal has to come before curl_multi_cleanup. In Executar this object is declared after
    // multi, so it is destroyed first.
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

// The CURLOPT_PREREQFUNCTION callback, which libcurl calls when a connection is ready for a
// request, including each redirect. From here on the read time-out applies instead of the connect
// time-out.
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
    // The sum is only compared with its previous value, as a sign of progress, and is never used
    // as a count.
    return enviados + recebidos + cabecalhos;
}

// Runs the request to its end. The read time-out is the longest wait for the next byte once a
// connection is up; the connect time-out is libcurl's own; the total one bounds the whole request.
CURLcode Executar(CURL* c, std::chrono::milliseconds tempoLeitura, std::chrono::milliseconds tempoTotal) {
    const auto prazo = Relogio::now() + tempoTotal;
    // A multi handle instead of curl_easy_perform, so that this loop regains control between steps
    // and can check the read time-out.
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
        // Zero active transfers means the single transfer has ended, whether or not it succeeded;
        // its result is read from the info messages below.
        if (ativos == 0) break;
        const auto agora = Relogio::now();
        if (const curl_off_t m = BytesMovidos(c); m != movidos) {
            movidos = m;
            atividade.ultima = agora;
        }
        // Before a connection is up, only libcurl's connect time-out and the total deadline apply.
        // Example: with tempoLeitura 5000 ms and the last byte at 10.0 s, the request fails at the
        // first pass at or after 15.0 s.
        if (atividade.conectado && agora - atividade.ultima >= tempoLeitura) throw ErroHttp("Read time-out");
        if (agora >= prazo) throw ErroHttp("The request took longer than its total time-out");
        // Waits at most 50 ms for socket activity, which bounds how late either time-out is
        // noticed.
        curl_multi_poll(multi.get(), nullptr, 0, 50, nullptr);
    }
    int restantes = 0;
    for (CURLMsg* msg = curl_multi_info_read(multi.get(), &restantes); msg != nullptr;
         msg = curl_multi_info_read(multi.get(), &restantes)) {
        // The multi handle holds only this one easy handle, so the first DONE message carries its
        // result.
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
    // libcurl writes a readable message here on failure. It starts zeroed, so an empty buffer
    // falls back to curl_easy_strerror.
    char erro[CURL_ERROR_SIZE] = {};
    CurlPtr curl(curl_easy_init());
    if (!curl) throw ErroHttp("Cannot create the HTTP client");

    CURL* c = curl.get();
    Definir(c, CURLOPT_ERRORBUFFER, erro);
    Definir(c, CURLOPT_URL, url.c_str());
    // Only HTTP and HTTPS are allowed, both for the first URL and for every redirect target.
    Definir(c, CURLOPT_PROTOCOLS_STR, "http,https");
    Definir(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Definir(c, CURLOPT_PROXY, "");  // the suite's server is reached directly
    // libcurl then uses no signals, for example for name-resolution time-outs.
    Definir(c, CURLOPT_NOSIGNAL, 1L);
    Definir(c, CURLOPT_POST, 1L);
    Definir(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo.size()));
    // COPYPOSTFIELDS copies the body into the handle. The size is set first, so exactly
    // corpo.size() bytes are copied.
    Definir(c, CURLOPT_COPYPOSTFIELDS, corpo.c_str());
    Definir(c, CURLOPT_HTTPHEADER, cabecalhos.get());
    Definir(c, CURLOPT_FOLLOWLOCATION, 1L);
    Definir(c, CURLOPT_MAXREDIRS, kMaximoRedirecionamentos);
    // A 301 or 302 keeps the request a POST with its body, so the server it points to gets it too.
    Definir(c, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_301 | CURL_REDIR_POST_302));
    Definir(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(tempoConexao.count()));
    // Refuses at once a reply whose declared length is over the limit; Acumular catches replies
    // that declare none.
    Definir(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaximoResposta));  // a declared length
    Definir(c, CURLOPT_WRITEFUNCTION, &Acumular);
    Definir(c, CURLOPT_WRITEDATA, static_cast<void*>(&resposta));

    const CURLcode r = Executar(c, tempoLeitura, tempoTotal);
    // Checked before r, because Acumular's abort would otherwise look like a plain write error.
    if (resposta.excedeu || r == CURLE_FILESIZE_EXCEEDED) throw ErroHttp(TextoExcedeu());
    if (r != CURLE_OK) throw ErroHttp(erro[0] != '\0' ? erro : curl_easy_strerror(r));
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // Redirects are followed, so this is the status of the last response. For example, a 404 gives
    // "HTTP status 404".
    if (status < 200 || status > 299) throw ErroHttp("HTTP status " + std::to_string(status));
    char* contentType = nullptr;
    curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &contentType);
    // contentType belongs to the handle, so it is decoded here, before curl is freed on return.
    return DecodificarResposta(resposta.bytes, contentType);
}

// ---- the form body --------------------------------------------------------------------------------

bool Branco(char32_t c) { return c <= 0x20; }

std::string ValorFormulario(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string r;
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes other than A–Z, a–z, 0–9 and *-._ become % with two upper-case hex digits, and a
        // space becomes '+'. Example: "a b&c" becomes "a+b%26c".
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

// Quotes are left as they are: the values only go into element content, never into attributes.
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

std::u32string Caracteres(std::string_view utf8) {
    std::u32string r;
    // Decoding to code points lets trimming and the test above 127 work on characters, so a
    // two-byte "é" becomes a single '?'.
    for (size_t pos = 0; pos < utf8.size();) r += perif::LerUtf8(utf8, pos);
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
    // Branco takes every code point up to 0x20, so control characters at either end go along with
    // spaces.
    const auto inicio = std::find_if_not(texto.begin(), texto.end(), Branco);
    const auto fim = std::find_if_not(texto.rbegin(), texto.rend(), Branco).base();
    std::string ascii;
    // Example: "  tag=a é\n" is trimmed to "tag=a é", becomes "tag=a ?", and is sent as
    // "tag=a+%3F".
    for (auto it = inicio; it < fim; ++it) ascii += *it > 127 ? '?' : static_cast<char>(*it);
    // Only the first '=' splits: the name part is sent as it is, and any later '=' is encoded as
    // %3D. A request with no '=' is sent without encoding.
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
        RegistrarNoLog("Servidor: " + url + ": " + e.what());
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

TTextoAdicional LerTextoAdicional(const std::string& pasta, const std::string& arquivo) {
    TTextoAdicional r;
    if (ModuloDados().sessao.SessionType() == stRemote) {
        r.doServidor = true;
        const std::string resposta =
            perif::Utf8ParaAnsi(EnviarRequisicaoServidor(detalhe::RequisicaoTextoAdicional(pasta, arquivo)));
        // A failed post yields kRespostaFalha, whose status FALHA leaves texto empty.
        if (ValorTagXML("status", resposta) == "OK") r.texto = perif::AnsiParaUtf8(ValorTagXML("texto", resposta));
    } else {
        const std::filesystem::path caminho = pasta + "/" + arquivo;
        // With the error_code overload, a missing or unreadable path counts as no file instead of
        // throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(caminho, ec)) r.texto = LerArquivoTexto(caminho.string());
    }
    return r;
}

std::string ValorTagXML(std::string_view tag, std::string_view xml) {
    // The tag is converted to 8-bit text so that it matches the encoding of xml.
    const std::string n = perif::Trim(perif::Utf8ParaAnsi(tag));
    const int a = perif::Pos("<" + n + ">", xml);
    if (a == 0) return {};
    // Positions are 1-based, and Pos returns 0 when nothing is found. Example: tag "status" in
    // "<status>OK</status>" gives a = 1, s = 1 + 6 + 2 = 9 and e = 11, so Copy takes 2 characters
    // from position 9, "OK".
    const int s = a + static_cast<int>(n.size()) + 2;
    const int e = perif::Pos("</" + n + ">", xml);
    if (e > 0 && s < e) return perif::Copy(xml, s, e - s);
    return {};
}

}  // namespace station
