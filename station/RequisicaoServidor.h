// The extra text at the foot of a receipt, and the request protocol with the suite's server: one XML
// request posted over plain HTTP to port 12003 of the host in `path`.`hostserver`, one reply searched
// for its `status` and `texto` elements. With a local data session the text comes from a file instead.
//
// Texts are UTF-8 except where a routine says it works on 8-bit (Windows-1252) text.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/WaitLimits.h"

namespace station {

// What EnviarRequisicaoServidor returns for any failure of the post.
inline constexpr std::string_view kRespostaFalha = "<mkm><resp><status>FALHA</status></resp></mkm>";

// The largest reply body taken from the server; a larger one is a failure.
inline constexpr size_t kMaximoResposta = 2 * 1024 * 1024;

// Posts `requisicao` to "http://" + the address of `hostserver` + ":12003" (or the port named by
// STATION_SERVER_PORT) and returns the reply body decoded by the charset of its Content-Type
// (ISO-8859-1 unless UTF-8 or windows-1252 is named). Any failure (no address, refused, a time-out,
// a status outside 200..299, a reply larger than kMaximoResposta) gives kRespostaFalha, and its
// reason goes to the log. The waits are those of perif::espera (WaitLimits.h).
std::string EnviarRequisicaoServidor(const std::string& requisicao);

// The extra receipt text, "" when there is none, and where it came from.
struct TTextoAdicional {
    std::string texto;
    // Fetched from the suite's server: text from outside, whose image blocks must not make the
    // printer read a local file (the printer's RecusarImagemArquivo, set while its lines print).
    bool doServidor = false;
};

// Remote data session: a RECTXT request for `pasta` and `arquivo`, the text of `texto` when `status`
// is exactly OK. Local: the file `pasta` + "/" + `arquivo` when it exists (its read errors reach the
// caller).
TTextoAdicional LerTextoAdicional(const std::string& pasta, const std::string& arquivo);

// The content of the first `tag` element in the 8-bit text `xml`: from the first "<tag>" up to the
// first "</tag>" of the whole text; "" when either is missing or the closing one is not after the
// opening one. A plain, case-sensitive substring search; `tag` is trimmed.
std::string ValorTagXML(std::string_view tag, std::string_view xml);

namespace detalhe {

// The RECTXT request for a folder and a file, with &, < and > in them escaped.
std::string RequisicaoTextoAdicional(std::string_view pasta, std::string_view arquivo);

// The one-line form body sent for a request: trimmed of blanks and control characters, every
// character above 127 as "?", and the part after a first "=" percent-encoded as a form value.
std::string CorpoRequisicao(std::string_view requisicao);

// The post itself, to any URL and with any time-outs (EnviarRequisicaoServidor uses 5000 ms for
// connecting and reading). The read time-out is the longest wait for the next byte once the
// connection is up; the total one bounds the whole request, redirects included.
std::string EnviarRequisicao(const std::string& url, const std::string& requisicao,
                             std::chrono::milliseconds tempoConexao, std::chrono::milliseconds tempoLeitura,
                             std::chrono::milliseconds tempoTotal = perif::espera::kRequisicaoServidor);

// "http://" + `endereco` + ":" + the server's port: 12003, unless STATION_SERVER_PORT names another.
std::string UrlServidor(const std::string& endereco);

}  // namespace detalhe

}  // namespace station
