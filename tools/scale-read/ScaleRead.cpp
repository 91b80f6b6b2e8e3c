// scale-read: opens a scale's port with a model, weighs once and prints one line: the value ('.' as
// the separator, no trailing zeros), a tab, and the raw reply in hexadecimal.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <array>
#include <map>
#include <optional>
#include <string>

#include "platform/Bytes.h"
#include "platform/PerifDevice.h"
#include "scale/PerifBAL.h"
#include "tools/common/PalavrasSerial.h"

namespace {

using namespace perif;

// Printed to standard output by --help and, after every refused option, to standard error by Uso.
const char* const kUso = R"(Usage: scale-read --port PORT --model MODEL [options]

Weighs once and prints the value and the raw reply: "1.234<TAB>02 30 31 32 33 34 03".
A value below zero is a status: -1 unstable, -2 below zero, -9 no reply, -10 overload.
0 is an empty scale or nothing usable: a 0 with a raw reply you did not expect means a wrong model
(try another --model).

  --port PORT          the scale's port: a /dev path (/dev/ttyUSB0), a link to one, or COMn, which
                       is /dev/ttyS{n-1} (COM1 is /dev/ttyS0). A bare name (ttyUSB0), a file or a
                       print queue is refused, and nothing is ever created at PORT
  --model MODEL        the scale model, by number (0..36) or name (Toledo, Filizola, ...)
  --list-models        print the models' numbers and names, then end
  --baud N             baud rate (default 9600)
  --data-bits N        5 to 8 (default 8)
  --parity P           none, odd, even, mark or space (default none)
  --stop S             1, 1.5 or 2 (default 1)
  --handshake H        none, xonxoff, rtscts or dtrdsr (default none)
  --timeout MS         time allowed for the weighing (default 1000)
  --pos-ini N          start of the value for models read with the generic cut
  --pos-fim N          length of the value for those models
  --log FILE           append the driver's log to FILE

Exit status: 0 after a weighing (whatever the scale said), 1 when the port cannot be opened (a
missing device, or a name that is no scale's port), 2 for a bad option.
)";

// Ends the process with status 2, the status the usage text gives for a bad option; because it is
// noreturn, callers such as Inteiro need no value after calling it.
[[noreturn]] void Uso(const std::string& erro) {
    std::cerr << "scale-read: " << erro << "\n\n" << kUso;
    std::exit(2);
}

// A value is refused when the conversion gives nothing, when it falls outside the 32-bit int
// range, or when the text holds a blank anywhere, whatever the conversion makes of it.
int Inteiro(const std::string& opcao, const std::string& texto) {
    const auto v = TextoParaInteiro(texto);
    if (!v || *v < INT32_MIN || *v > INT32_MAX || texto.find(' ') != std::string::npos)
        Uso("bad value for " + opcao + ": " + texto);
    // The range check above keeps this cast from changing the value.
    return static_cast<int>(*v);
}

// The word's position in palavras becomes a value of T through a plain cast, so each word list
// must follow the order of T's enumerators. A word that is not in the list ends the run through
// Uso.
template <class T, size_t N>
T Escolha(const std::string& opcao, const std::string& texto, const std::array<std::string_view, N>& palavras) {
    const auto i = ferramentas::Posicao(palavras, texto);
    if (!i) Uso("bad value for " + opcao + ": " + texto);
    return static_cast<T>(*i);
}

// Bytes are read as unsigned, so one above 0x7F still prints as two digits. Each byte gives two
// uppercase hex digits, with one blank between bytes and none at the ends; an empty reply gives an
// empty string. Example: the bytes 0x02 and 0x41 give "02 41".
std::string Hex(std::string_view bytes) {
    std::string r;
    char buf[4];
    for (unsigned char b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        if (!r.empty()) r += ' ';
        r += buf;
    }
    return r;
}

// Plain decimal text: the general float text, never in exponent form.
std::string Valor(double v) {
    std::string t = RealParaTexto(v, '.');
    if (t.find('E') == std::string::npos) return t;
    // Exponent form is redone with 15 fixed decimals, then trailing zeros and a bare point are
    // cut: 1e-05 gives 0.000010000000000, then 0.00001. The point that %f always writes stops the
    // zero loop, so the zeros of a whole number such as 1e20 stay. The buffer holds the widest
    // such text of any double: over 300 integer digits.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.15f", v);
    t = buf;
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
    return t;
}

}  // namespace

// Arguments are read left to right, and each known option takes the next argument as its value, so
// --port --help takes --help as the port. --help and --list-models act where they stand, once the
// arguments before them have been accepted.
int main(int argc, char** argv) {
    std::map<std::string, std::string> opcoes;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::cout << kUso;
            return 0;
        }
        if (a == "--list-models") {
            for (int m = 0; m <= kPerifBALModeloMax; ++m) std::cout << m << '\t' << NomeModeloBAL(m) << '\n';
            return 0;
        }
        static const char* const kConhecidas[] = {"--port",  "--model",     "--baud",    "--data-bits",
                                                  "--parity", "--stop",     "--handshake", "--timeout",
                                                  "--pos-ini", "--pos-fim", "--log"};
        bool conhecida = false;
        for (const char* k : kConhecidas) conhecida = conhecida || a == k;
        if (!conhecida) Uso("unknown option: " + a);
        if (i + 1 >= argc) Uso("missing value for " + a);
        // A repeated option keeps its last value.
        opcoes[a] = argv[++i];
    }
    if (!opcoes.count("--port")) Uso("--port is required");
    if (!opcoes.count("--model")) Uso("--model is required");
    const auto modelo = ModeloBALDoTexto(opcoes["--model"]);
    if (!modelo) Uso("unknown scale model: " + opcoes["--model"] + " (--list-models lists them)");
    const int tempo = opcoes.count("--timeout") ? Inteiro("--timeout", opcoes["--timeout"]) : 1000;

    TPerifBAL bal;
    // Any exception thrown while the port, the model and the line settings are set counts as a bad
    // option and ends with status 2, before any weighing.
    try {
        bal.SetPorta(opcoes["--port"]);
        bal.SetModelo(*modelo);
        TPerifDevice& d = bal.Device();
        if (opcoes.count("--baud")) d.SetBaud(Inteiro("--baud", opcoes["--baud"]));
        if (opcoes.count("--data-bits")) d.SetData(Inteiro("--data-bits", opcoes["--data-bits"]));
        if (opcoes.count("--parity"))
            d.SetParity(Escolha<TPerifSerialParity>("--parity", opcoes["--parity"], ferramentas::kParidades));
        if (opcoes.count("--stop")) d.SetStop(Escolha<TPerifSerialStop>("--stop", opcoes["--stop"], ferramentas::kStopBits));
        if (opcoes.count("--handshake"))
            d.SetHandShake(Escolha<TPerifHandShake>("--handshake", opcoes["--handshake"], ferramentas::kHandshakes));
        if (opcoes.count("--pos-ini")) bal.SetPosIni(Inteiro("--pos-ini", opcoes["--pos-ini"]));
        if (opcoes.count("--pos-fim")) bal.SetPosFim(Inteiro("--pos-fim", opcoes["--pos-fim"]));
        if (opcoes.count("--log")) bal.SetArqLOG(opcoes["--log"]);
    } catch (const std::exception& e) {
        Uso(e.what());  // a value the device refuses (baud rate, data bits)
    }

    double peso = 0;
    try {
        // Only a thrown exception is a failure (status 1). The statuses in the usage text come
        // back as values below zero and are printed with status 0.
        peso = bal.LePeso(tempo);
    } catch (const std::exception& e) {
        std::cerr << "scale-read: " << e.what() << "\n";
        return 1;
    }
    // The raw reply is the one kept by the weighing just done, printed after the value on the same
    // line.
    std::cout << Valor(peso) << '\t' << Hex(bal.UltimaResposta()) << '\n';
    return 0;
}
