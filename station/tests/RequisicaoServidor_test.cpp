// The suite server's request over HTTP against a real server on loopback, the XML value search, the
// form body, and the extra receipt text from the server or a file.
#include "station/RequisicaoServidor.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "station/CriarTabelas.h"
#include "station/Dm.h"
#include "station/tests/Apoio.h"
#include "station/tests/Avisos.h"

using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

using station::detalhe::EnviarRequisicao;
using stationtest::VariavelDeAmbiente;

// The exact User-Agent value every post must carry; the server's recorded header is compared with
// it byte for byte.
constexpr std::string_view kAgente = "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0";

// One request as the server saw it, copied under the mutex inside the server thread so the test
// thread can read it after the reply has come back.
struct Recebida {
    std::string Metodo;
    std::string Caminho;
    std::string Accept;
    std::string Agente;
    std::string ContentType;
    std::string Corpo;
};

// An HTTP server on 127.0.0.1 in a thread of its own; it records every request its handlers get.
class ServidorHttp {
public:
    // With port 0 the server binds to any free loopback port and keeps the number returned. With a
    // given port, porta_ is set only if binding succeeds, so it stays -1 on failure and Iniciar
    // then never starts the thread.
    explicit ServidorHttp(int porta = 0) {
        if (porta == 0) {
            porta_ = srv_.bind_to_any_port("127.0.0.1");
        } else if (srv_.bind_to_port("127.0.0.1", porta)) {
            porta_ = porta;
        }
    }
    // stop() makes listen_after_bind return so the join can finish. The tests declare a handler's
    // captured state before the server, so that state is still alive while this runs.
    ~ServidorHttp() {
        Iniciar();  // a bound server is only let go of by stopping it while it runs
        srv_.stop();
        if (thread_.joinable()) thread_.join();
    }

    // Tests assert this is positive before building a URL or passing the port through the
    // environment.
    int Porta() const { return porta_; }
    // A POST handler that records the request first.
    void Post(const std::string& caminho, httplib::Server::Handler handler) {
        // The recording wrapper runs before the test's handler, so a request whose handler blocks
        // or never answers is still in the list.
        srv_.Post(caminho, [this, handler](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard trava(mutex_);
                recebidas_.push_back({req.method, req.path, req.get_header_value("Accept"),
                                      req.get_header_value("User-Agent"), req.get_header_value("Content-Type"),
                                      req.body});
            }
            handler(req, res);
        });
    }
    // Answers every POST to "/" with `corpo` and the status and Content-Type given.
    void Responder(std::string corpo, std::string contentType = "text/xml", int status = 200) {
        // The lambda captures by copy, so the body, type and status stay valid in the server
        // thread after Responder returns.
        Post("/", [=](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(corpo, contentType.c_str());
        });
    }
    // Starts serving, once the handlers are in place.
    void Iniciar() {
        // Returns early without a bound port or once started, so Url, the destructor and the tests
        // can all call it any number of times.
        if (porta_ <= 0 || thread_.joinable()) return;
        // The thread listens on the socket bound in the constructor, so Porta() is the port
        // actually served.
        thread_ = std::thread([this] { srv_.listen_after_bind(); });
        // Polls every millisecond for up to 5 seconds, until the server reports it is running, so
        // that a request sent at once does not race the thread's start. On time-out it goes on
        // without error.
        const auto limite = std::chrono::steady_clock::now() + 5s;
        while (!srv_.is_running() && std::chrono::steady_clock::now() < limite) std::this_thread::sleep_for(1ms);
    }
    std::string Url(const std::string& caminho = "") {
        Iniciar();
        return "http://127.0.0.1:" + std::to_string(porta_) + caminho;
    }
    // Returns a copy taken under the lock, so the caller can use it while the server thread may
    // still append.
    std::vector<Recebida> Recebidas() {
        std::lock_guard trava(mutex_);
        return recebidas_;
    }

private:
    httplib::Server srv_;
    // Stays -1 until a bind succeeds.
    int porta_ = -1;
    std::thread thread_;
    // Guards recebidas_ only; the server and thread are used from the test thread alone.
    std::mutex mutex_;
    std::vector<Recebida> recebidas_;
};

// Posts to the server's root with the third argument fixed at 5000ms and `leitura` as the read
// time-out, the one the time-out tests shorten.
std::string Enviar(ServidorHttp& s, const std::string& requisicao = "<mkm><req/></mkm>",
                   std::chrono::milliseconds leitura = 5000ms) {
    return EnviarRequisicao(s.Url(), requisicao, 5000ms, leitura);
}

// ---- the XML value search ----------------------------------------------------------------------------

TEST(ValorTagXML, PlainSubstringSearch) {
    // The expected values show a plain byte search from the first "<tag>" to the first "</tag>"
    // after position 0, not an XML parse. For example, "<texto>a<texto>b</texto>" yields
    // "a<texto>b".
    struct Caso {
        const char* tag;
        std::string xml;
        std::string esperado;
    } casos[] = {
        {"status", "<mkm><resp><status>OK</status><texto> a\r\nb </texto></resp></mkm>", "OK"},
        {"texto", "<mkm><resp><status>OK</status><texto> a\r\nb </texto></resp></mkm>", " a\r\nb "},
        {" texto\t", "<texto>x</texto>", "x"},                      // the tag is trimmed
        {"status", "<status></status>", ""},                          // empty: start equals end
        {"status", "</status>OK<status>", ""},                        // closing before opening
        {"status", "<Status>OK</Status>", ""},                        // case-sensitive
        {"texto", "<texto>um</texto><texto>dois</texto>", "um"},     // the first one
        {"texto", "<texto>a<texto>b</texto>", "a<texto>b"},          // the first opening, the first closing
        {"texto", "</texto><texto>abc</texto>", ""},                  // the closing is searched from the start
        {"texto", "<texto>sem fim", ""},
        {"nada", "<texto>x</texto>", ""},
        {"texto", "<texto>\xE7\xE3o\x00z</texto>"s, "\xE7\xE3o\x00z"s},  // 8-bit and NUL bytes as they stand
        {"texto", "<texto>&amp;</texto>", "&amp;"},                  // entities are not decoded
    };
    // The "s" literals keep the embedded NUL, so both sides are compared as std::string with their
    // full length. The streamed tag and document name the failing case.
    for (const auto& c : casos) EXPECT_EQ(station::ValorTagXML(c.tag, c.xml), c.esperado) << c.tag << " in " << c.xml;
}

// ---- the request text and body ------------------------------------------------------------------------

TEST(RequisicaoTextoAdicional, EscapesTheNamesItCarries) {
    // The request type is RECTXT, and the folder and file name are escaped: "&" becomes "&amp;"
    // and "<" and ">" become "&lt;" and "&gt;". An empty folder still gives an empty element.
    EXPECT_EQ(station::detalhe::RequisicaoTextoAdicional("/srv/suite", "info.txt"),
              "<mkm><req><tpreq>RECTXT</tpreq><pasta>/srv/suite</pasta><arquivo>info.txt</arquivo></req></mkm>");
    EXPECT_EQ(station::detalhe::RequisicaoTextoAdicional("a&b", "<x>.txt"),
              "<mkm><req><tpreq>RECTXT</tpreq><pasta>a&amp;b</pasta><arquivo>&lt;x&gt;.txt</arquivo></req></mkm>");
    EXPECT_EQ(station::detalhe::RequisicaoTextoAdicional("", "f"),
              "<mkm><req><tpreq>RECTXT</tpreq><pasta></pasta><arquivo>f</arquivo></req></mkm>");
}

// Non-ASCII text is replaced character by character, not byte by byte. The two-byte "ã" and the
// three-byte "€" each give a single "?".
TEST(CorpoRequisicao, OneAsciiLine) {
    struct Caso {
        std::string requisicao;
        std::string corpo;
    } casos[] = {
        {"<mkm><req/></mkm>", "<mkm><req/></mkm>"},
        {" \t\r\n<a>x y</a>\r\n\x01 ", "<a>x y</a>"},       // blanks and control characters trimmed at both ends
        {"<p>São</p>", "<p>S?o</p>"},                      // one "?" per character above 127
        {"<p>€ ✓</p>", "<p>? ?</p>"},
        {"<p>a=b c&d<é>=</p>", "<p>a=b+c%26d%3C%3F%3E%3D%3C%2Fp%3E"},  // after the first "=", a form value
        {"=", "="},
        {"", ""},
    };
    for (const auto& c : casos) EXPECT_EQ(station::detalhe::CorpoRequisicao(c.requisicao), c.corpo) << c.requisicao;
}

// ---- the post over HTTP -------------------------------------------------------------------------------

TEST(EnviarRequisicao, PostsTheBodyWithTheHeadersAndReturnsTheReply) {
    ServidorHttp s;
    ASSERT_GT(s.Porta(), 0);
    const std::string resposta = "<mkm><resp><status>OK</status><texto>Volte sempre</texto></resp></mkm>";
    s.Responder(resposta);

    // The request has leading blanks, a trailing CRLF and two non-ASCII characters, and the reply
    // must still come back unchanged.
    EXPECT_EQ(Enviar(s, "  <mkm><req><pasta>Conceição</pasta></req></mkm>\r\n"), resposta);
    const auto recebidas = s.Recebidas();
    ASSERT_EQ(recebidas.size(), 1u);
    EXPECT_EQ(recebidas[0].Metodo, "POST");
    EXPECT_EQ(recebidas[0].Caminho, "/");
    // These three headers are what the server must receive on every post.
    EXPECT_EQ(recebidas[0].Accept, "text/html, */*");
    EXPECT_EQ(recebidas[0].Agente, kAgente);
    EXPECT_EQ(recebidas[0].ContentType, "application/x-www-form-urlencoded");
    // The blanks are trimmed and "ç" and "ã" become one "?" each. With no "=" in the text, nothing
    // is form-encoded.
    EXPECT_EQ(recebidas[0].Corpo, "<mkm><req><pasta>Concei??o</pasta></req></mkm>");
}

TEST(EnviarRequisicao, AReplyWithoutStatusOkIsReturnedAsItIs) {
    ServidorHttp s;
    // The XML status is not checked here; any successful HTTP reply is returned as received.
    s.Responder("<mkm><resp><status>ERRO</status></resp></mkm>");
    EXPECT_EQ(Enviar(s), "<mkm><resp><status>ERRO</status></resp></mkm>");
}

TEST(EnviarRequisicao, EveryFailureGivesTheFailureReply) {
    const std::string falha = "<mkm><resp><status>FALHA</status></resp></mkm>";

    // The listener closes at the end of its block, so the port was free a moment ago and a
    // connection to it should be refused.
    int livre = 0;
    {
        testsupport::LoopbackListener fechado;  // a port that was free a moment ago: nothing listens on it now
        livre = fechado.Port();
    }
    {
        // Captures the warnings logged while it is in scope, so the reason for the refusal can be
        // checked.
        const stationtest::RegistroAvisos registro;
        EXPECT_EQ(EnviarRequisicao("http://127.0.0.1:" + std::to_string(livre), "<x/>", 5000ms, 5000ms), falha)
            << "connection refused";
        EXPECT_NE(registro.Texto().find("Couldn't connect"), std::string::npos) << "the reason is logged: "
                                                                                 << registro.Texto();
    }
    // A URL with a port but no host also gives the failure reply.
    EXPECT_EQ(EnviarRequisicao("http://:12003", "<x/>", 5000ms, 5000ms), falha) << "no address";

    // Each of these statuses gives the failure reply even though the body says OK.
    for (int status : {301, 400, 404, 500, 503}) {
        ServidorHttp s;
        s.Responder("<mkm><resp><status>OK</status></resp></mkm>", "text/xml", status);
        EXPECT_EQ(Enviar(s), falha) << "status " << status;
    }
}

TEST(EnviarRequisicao, AServerThatAnswersAfterTheReadTimeOutIsAFailure) {
    // The handler's state outlives the server, whose thread may still run the handler when it stops.
    std::mutex m;
    std::condition_variable cv;
    bool liberado = false;
    ServidorHttp s;
    s.Post("/", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock trava(m);
        // Blocks for up to 10 seconds or until released, so the server is still silent when the
        // client gives up after its 1-second read time-out.
        cv.wait_for(trava, 10s, [&] { return liberado; });
        res.set_content("<mkm><resp><status>OK</status></resp></mkm>", "text/xml");
    });

    const auto inicio = std::chrono::steady_clock::now();
    const std::string r = Enviar(s, "<x/>", 1000ms);
    const auto decorrido = std::chrono::steady_clock::now() - inicio;
    {
        // The handler is released only after the request has returned, so the client really hit
        // its time-out; the server thread can then finish before the destructor stops it.
        std::lock_guard trava(m);
        liberado = true;
    }
    cv.notify_all();
    EXPECT_EQ(r, "<mkm><resp><status>FALHA</status></resp></mkm>");
    // Under 5 seconds shows the client did not wait for the handler's 10 seconds.
    EXPECT_LT(decorrido, 5s);
}

TEST(EnviarRequisicao, TheReadTimeOutIsPerWaitNotForTheWholeReply) {
    ServidorHttp s;
    s.Post("/", [](const httplib::Request&, httplib::Response& res) {
        // Four chunks, each sent after 400ms, take 1.6s in all, more than the 1000ms read
        // time-out, but no single gap reaches it, so the whole body arrives.
        res.set_chunked_content_provider("text/xml", [](size_t, httplib::DataSink& sink) {
            for (const char* pedaco : {"<mkm>", "<resp>", "</resp>", "</mkm>"}) {
                std::this_thread::sleep_for(400ms);
                sink.write(pedaco, std::strlen(pedaco));
            }
            sink.done();
            return true;
        });
    });
    EXPECT_EQ(Enviar(s, "<x/>", 1000ms), "<mkm><resp></resp></mkm>");
}

// A server that keeps sending a byte now and then, never pausing as long as the read time-out,
// is given up at the total deadline.
TEST(EnviarRequisicao, TheWholeRequestEndsAtItsTotalDeadline) {
    // Lets the provider stop early once the test has its result, instead of running 100 × 200ms =
    // 20s.
    std::atomic<bool> parar{false};
    ServidorHttp s;
    s.Post("/", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/xml", [&](size_t, httplib::DataSink& sink) {
            // One byte every 200ms keeps every gap well under the 1000ms read time-out.
            for (int i = 0; i < 100 && !parar; ++i) {
                std::this_thread::sleep_for(200ms);
                // A failed write ends the provider, as when the client has stopped reading.
                if (!sink.write("<", 1)) break;
            }
            sink.done();
            return true;
        });
    });
    const stationtest::RegistroAvisos registro;
    const auto inicio = std::chrono::steady_clock::now();
    // The fifth argument, 2000ms, is the total deadline. The read time-out of 1000ms alone would
    // never fire against this server.
    const std::string r = EnviarRequisicao(s.Url(), "<x/>", 5000ms, 1000ms, 2000ms);
    const auto decorrido = std::chrono::steady_clock::now() - inicio;
    parar = true;
    EXPECT_EQ(r, "<mkm><resp><status>FALHA</status></resp></mkm>");
    // The 2-second deadline plus slack; a client ruled only by the read time-out would run until
    // the provider stopped.
    EXPECT_LT(decorrido, 4s);
    EXPECT_NE(registro.Texto().find("total time-out"), std::string::npos) << registro.Texto();
}

// The reply is taken up to kMaximoResposta bytes, whether its length is declared or not; a larger
// one is a failure, and the log says why.
TEST(EnviarRequisicao, AReplyLargerThanTheCapIsAFailure) {
    struct Caso {
        size_t tamanho;
        bool declarado;  // Content-Length, else chunked
        bool aceito;
    } casos[] = {
        {station::kMaximoResposta, true, true},
        {station::kMaximoResposta, false, true},
        {station::kMaximoResposta + 1, true, false},
        {station::kMaximoResposta + 1, false, false},
        {8 * station::kMaximoResposta, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.tamanho) + (c.declarado ? " declared" : " chunked"));
        const std::string corpo(c.tamanho, 'a');
        ServidorHttp s;
        // Captures c and corpo by reference; both outlive s, which is declared after them and
        // destroyed first in each iteration.
        s.Post("/", [&](const httplib::Request&, httplib::Response& res) {
            if (c.declarado) {
                res.set_content(corpo, "text/xml");
                return;
            }
            res.set_chunked_content_provider("text/xml", [&](size_t, httplib::DataSink& sink) {
                // Writes 64 KiB slices. For example, a 150000-byte body goes out as 65536, 65536
                // and 18928 bytes. The loop stops at the first failed write.
                for (size_t feito = 0; feito < corpo.size(); feito += 65536) {
                    if (!sink.write(corpo.data() + feito, std::min<size_t>(65536, corpo.size() - feito))) break;
                }
                sink.done();
                return true;
            });
        });
        const stationtest::RegistroAvisos registro;
        const std::string r = Enviar(s);
        if (c.aceito) {
            EXPECT_EQ(r.size(), c.tamanho);
        } else {
            EXPECT_EQ(r, "<mkm><resp><status>FALHA</status></resp></mkm>");
            // The log must name the cap, e.g. "larger than " followed by kMaximoResposta in
            // decimal.
            EXPECT_NE(registro.Texto().find("larger than " + std::to_string(station::kMaximoResposta)),
                      std::string::npos)
                << registro.Texto();
        }
    }
}

// Each reply is decoded to UTF-8 by the charset in its Content-Type.
TEST(EnviarRequisicao, TheReplyIsDecodedByItsCharset) {
    struct Caso {
        std::string contentType;
        std::string corpo;
        std::string texto;  // UTF-8
    } casos[] = {
        {"text/xml; charset=ISO-8859-1", "<texto>Promo\xE7\xE3o</texto>", "<texto>Promoção</texto>"},
        {"text/xml", "<texto>\xE7\x80</texto>", "<texto>ç\u0080</texto>"},                 // none named: Latin-1
        {"text/xml; charset=koi8-r", "<texto>\xE7</texto>", "<texto>ç</texto>"},           // not recognised
        {"text/xml; charset=\"UTF-8\"", "<texto>Promoção</texto>", "<texto>Promoção</texto>"},
        {"text/xml;charset=utf-8", "<texto>a\xFF</texto>", "<texto>a\uFFFD</texto>"},       // malformed byte
        {"text/xml; charset=windows-1252", "<texto>\x80 \xE7</texto>", "<texto>€ ç</texto>"},
    };
    for (const auto& c : casos) {
        ServidorHttp s;
        s.Responder(c.corpo, c.contentType);
        EXPECT_EQ(Enviar(s), c.texto) << c.contentType;
    }
}

TEST(EnviarRequisicao, RedirectsAreFollowedWithTheBody) {
    ServidorHttp s;
    // The redirect is a 302 to "/recibo"; the body must still arrive there by POST.
    s.Post("/", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/recibo", 302); });
    s.Post("/recibo", [](const httplib::Request& req, httplib::Response& res) {
        // Echoes the body it received inside <texto>, so the reply shows what was re-sent.
        res.set_content("<mkm><resp><status>OK</status><texto>" + req.body + "</texto></resp></mkm>", "text/xml");
    });

    EXPECT_EQ(Enviar(s, "<x/>"), "<mkm><resp><status>OK</status><texto><x/></texto></resp></mkm>");
    const auto recebidas = s.Recebidas();
    // Two records, the root and then "/recibo", show the redirect was followed with a second POST.
    ASSERT_EQ(recebidas.size(), 2u);
    EXPECT_EQ(recebidas[1].Metodo, "POST");
    EXPECT_EQ(recebidas[1].Caminho, "/recibo");

    ServidorHttp circulo;
    // A 307 back to itself. Fewer than 20 recorded posts shows the loop is cut off and ends as a
    // failure.
    circulo.Post("/", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/", 307); });
    EXPECT_EQ(Enviar(circulo), "<mkm><resp><status>FALHA</status></resp></mkm>");
    EXPECT_LT(circulo.Recebidas().size(), 20u);
}

TEST(UrlServidor, Port12003UnlessTheEnvironmentNamesAnother) {
    struct Caso {
        std::optional<std::string> variavel;
        const char* url;
    } casos[] = {
        {std::nullopt, "http://192.0.2.10:12003"},
        {"18080", "http://192.0.2.10:18080"},
        {"", "http://192.0.2.10:12003"},
        {"0", "http://192.0.2.10:12003"},
        {"65536", "http://192.0.2.10:12003"},
        {"porta", "http://192.0.2.10:12003"},
    };
    for (const auto& c : casos) {
        // nullopt stands for an absent variable, as the printed "(unset)" shows. An empty value,
        // "0", "65536" (beyond the port range) and non-digits all fall back to 12003.
        const VariavelDeAmbiente porta("STATION_SERVER_PORT", c.variavel);
        EXPECT_EQ(station::detalhe::UrlServidor("192.0.2.10"), c.url) << c.variavel.value_or("(unset)");
    }
}

// ---- the extra text ----------------------------------------------------------------------------------

// A working directory with the station's tables and the data module, its data session of the type
// given (a remote one is not connected: only its type matters here).
class TextoAdicional : public ::testing::Test {
protected:
    // Order matters. The application comes first, then the working directory and its tables, then
    // the data module with its session type. The global dm is set last, so code reaching it sees a
    // module whose path table is already open.
    void Preparar(station::TSessionType tipo) {
        stationtest::App();
        dir_ = std::make_unique<stationtest::DiretorioTrabalho>();
        station::TOpcoesDemo o;
        o.HostServer = "127.0.0.1";
        station::CriarDiretorioTrabalho(dir_->Path(), o);
        tdm_ = std::make_unique<station::Tdm>();
        tdm_->sessao.SetSessionType(tipo);
        tdm_->tblpath.Open();
        station::dm = tdm_.get();
    }
    // dm is cleared before the module it points to is destroyed, and the directory the module used
    // goes last.
    void TearDown() override {
        station::dm = nullptr;
        tdm_.reset();
        dir_.reset();
    }

    std::unique_ptr<stationtest::DiretorioTrabalho> dir_;
    std::unique_ptr<station::Tdm> tdm_;
};

TEST_F(TextoAdicional, LocalSessionReadsTheFileInTheFolder) {
    Preparar(station::stLocal);
    const auto pasta = dir_->Path() / "textos";
    std::filesystem::create_directories(pasta);
    // Latin-1 bytes with a bare LF and a bare CR.
    testsupport::WriteFile(pasta / "infos.txt", "Promo\xE7\xE3o\nda semana<bmp>logo.bmp</bmp>\r<n>fim</n>");

    const station::TTextoAdicional texto = station::LerTextoAdicional(pasta.string(), "infos.txt");
    // Decoded to UTF-8, and every line end, LF or CR, becomes CRLF, with a final CRLF added. The
    // <bmp> tag is kept as text.
    EXPECT_EQ(texto.texto, "Promoção\r\nda semana<bmp>logo.bmp</bmp>\r\n<n>fim</n>\r\n");
    EXPECT_FALSE(texto.doServidor);
    // A missing file gives empty text, as does an empty name, which points at the folder itself.
    EXPECT_EQ(station::LerTextoAdicional(pasta.string(), "falta.txt").texto, "");
    EXPECT_EQ(station::LerTextoAdicional(pasta.string(), "").texto, "") << "a folder is not a file";
}

// The server listens on a free port that STATION_SERVER_PORT passes on to the station.
TEST_F(TextoAdicional, RemoteSessionAsksTheServer) {
    Preparar(station::stRemote);
    // The handler's state outlives the server, whose thread may still run the handler when it stops.
    std::string resposta;
    std::string tipo;
    int status = 200;
    std::mutex m;
    ServidorHttp s;
    ASSERT_GT(s.Porta(), 0);
    // Hands the server's port to the station, which builds its URL from it.
    const VariavelDeAmbiente porta("STATION_SERVER_PORT", std::to_string(s.Porta()));
    // Reads the reply under the same mutex responder writes it with, since the server thread and
    // the test thread share these three values.
    s.Post("/", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard trava(m);
        res.status = status;
        res.set_content(resposta, tipo.c_str());
    });
    auto responder = [&](std::string r, std::string t = "text/xml", int st = 200) {
        std::lock_guard trava(m);
        resposta = std::move(r);
        tipo = std::move(t);
        status = st;
    };
    // Started explicitly because LerTextoAdicional reaches the server through the environment, not
    // through Url().
    s.Iniciar();

    responder("<mkm><resp><status>OK</status>"
              "<texto>Promo\xE7\xE3o <bmp>c:\\x.bmp</bmp><e>hoje</e></texto></resp></mkm>",
              "text/xml; charset=ISO-8859-1");
    // Its images are the printer's to refuse: the text comes as it was sent, marked as the server's.
    const station::TTextoAdicional texto = station::LerTextoAdicional("/srv/a&b<c>", "infos.txt");
    // Only the <texto> content is returned, decoded from Latin-1, with its tags and backslash
    // kept.
    EXPECT_EQ(texto.texto, "Promoção <bmp>c:\\x.bmp</bmp><e>hoje</e>");
    EXPECT_TRUE(texto.doServidor);
    ASSERT_EQ(s.Recebidas().size(), 1u);
    // The folder is entity-escaped and the body has no "=", so it goes out as plain text.
    EXPECT_EQ(s.Recebidas()[0].Corpo,
              "<mkm><req><tpreq>RECTXT</tpreq><pasta>/srv/a&amp;b&lt;c&gt;</pasta>"
              "<arquivo>infos.txt</arquivo></req></mkm>");

    responder("<mkm><resp><status>OK</status><texto>✓ ok</texto></resp></mkm>", "text/xml; charset=utf-8");
    // "✓" has no 8-bit equivalent and becomes "?".
    EXPECT_EQ(station::LerTextoAdicional("", "infos.txt").texto, "? ok") << "the reply goes through the 8-bit code page";

    struct Vazio {
        std::string resposta;
        int status;
    } vazios[] = {
        {"<mkm><resp><status>FALHA</status><texto>x</texto></resp></mkm>", 200},
        {"<mkm><resp><Status>OK</Status><texto>x</texto></resp></mkm>", 200},
        {"<mkm><resp><status> OK</status><texto>x</texto></resp></mkm>", 200},
        {"<mkm><resp><texto>x</texto></resp></mkm>", 200},
        {"<mkm><resp><status>OK</status><texto>x</texto></resp></mkm>", 500},
    };
    for (const auto& v : vazios) {
        responder(v.resposta, "text/xml", v.status);
        const station::TTextoAdicional nenhum = station::LerTextoAdicional("p", "infos.txt");
        EXPECT_EQ(nenhum.texto, "") << v.resposta << " " << v.status;
        EXPECT_TRUE(nenhum.doServidor);
    }
}

}  // namespace

