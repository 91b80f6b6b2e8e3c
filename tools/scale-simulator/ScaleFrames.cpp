/*
 * Builds, for each scale model, the bytes its driver sends to ask for a weight and the bytes a
 * scale of that model sends back for one reading, so a simulated scale can answer the drivers like
 * a real one. Text typed by a user or read from a script becomes a Leitura through LerLeitura.
 * Pedido and Quadro then take the model and pick the request and the framing function. Quadro
 * answers a silent scale itself and gives every model without a function of its own the generic
 * six-byte frame, so the framing functions only see weights, unstable and overload.
 */
#include "tools/scale-simulator/ScaleFrames.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace scalesim {

using namespace perif;

namespace {

constexpr char SOH = '\x01';
constexpr char STX = '\x02';
constexpr char ETX = '\x03';

// v with `casas` decimals, padded on the left to `largura` with blanks or, with `zeros`, zeros.
std::string Fixo(double v, int casas, int largura = 0, bool zeros = false) {
    // The '*' fields take largura as the minimum width and casas as the number of decimals; with
    // zeros the padding goes between the sign and the digits. Example: Fixo(1.5, 3, 8, true) gives
    // "0001.500", and without zeros "   1.500".
    char buf[64];
    if (zeros)
        std::snprintf(buf, sizeof buf, "%0*.*f", largura, casas, v);
    else
        std::snprintf(buf, sizeof buf, "%*.*f", largura, casas, v);
    return buf;
}

// Pads with zeros on the left up to largura and never cuts a longer number: Digitos(42, 5) gives
// "00042", and Digitos(1234567, 5) keeps all seven digits. Callers pass only numbers of zero or
// more, so no minus sign gets zeros in front of it.
std::string Digitos(long long n, int largura) {
    std::string s = std::to_string(n);
    if (static_cast<int>(s.size()) < largura) s.insert(0, static_cast<size_t>(largura) - s.size(), '0');
    return s;
}

// Absolute grams, rounded to the nearest, because the frames write the sign apart: -0.25 kg gives
// 250.
long long Gramas(double kg) { return std::llround(std::fabs(kg) * 1000); }

// Some models write the decimals after a comma: "1.500" becomes "1,500".
std::string ComVirgula(std::string s) {
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

// The status letter a model writes in place of the value: I unstable, S overload, N below zero.
char Letra(const Leitura& l) {
    if (l.estado == Estado::Instavel) return 'I';
    if (l.estado == Estado::Sobrecarga) return 'S';
    // Any other state gives N; for a weight, callers reach this only when it is below zero.
    return 'N';
}

// True for every reading that goes out as status letters instead of digits: any status, and any
// negative weight.
bool Status(const Leitura& l) { return l.estado != Estado::Peso || l.kg < 0; }

// Signed grams in six bytes: read with the cut kPosIniGenerica/kPosFimGenerica.
std::string Generica(const Leitura& l) {
    // A status fills all six bytes with its letter; a negative weight takes a minus and five
    // digits so the field stays six bytes: 1.234 kg gives "001234" and -0.25 kg gives "-00250".
    if (l.estado != Estado::Peso) return STX + std::string(6, Letra(l)) + ETX;
    return STX + (l.kg < 0 ? "-" + Digitos(Gramas(l.kg), 5) : Digitos(Gramas(l.kg), 6)) + ETX;
}

std::string Filizola(const Leitura& l) {
    // Five digits of grams, or five status letters for unstable, overload and below zero: 1.234 kg
    // gives STX "01234" ETX.
    return STX + (Status(l) ? std::string(5, Letra(l)) : Digitos(Gramas(l.kg), 5)) + ETX;
}

std::string Toledo(const Leitura& l) {
    // Unstable and overload have fixed frames; a negative weight falls through to the signed
    // digits, the same as in the generic frame.
    switch (l.estado) {
    case Estado::Instavel: return STX + std::string("+III,III") + ETX;
    case Estado::Sobrecarga: return STX + std::string("+SSS,SSS") + ETX;
    default: break;
    }
    return STX + (l.kg < 0 ? "-" + Digitos(Gramas(l.kg), 5) : Digitos(Gramas(l.kg), 6)) + ETX;
}

std::string Toledo2090(const Leitura& l) {
    char status = 'x';
    // The seven digits carry no sign, so a negative weight shows only through the status r, and a
    // plain weight and unstable both keep x. Example: 1.234 kg gives CR LF STX "0x0" "0001234"
    // "00000".
    std::string valor = Digitos(Gramas(l.kg), 7);
    if (l.estado == Estado::Sobrecarga) status = 's';
    if (l.estado == Estado::Peso && l.kg < 0) status = 'r';
    if (l.estado == Estado::Instavel) valor = "IIIIIII";  // no unstable status: the driver reads -9
    return "\r\n" + std::string(1, STX) + "0" + status + "0" + valor + "00000";
}

std::string Toledo2180(const Leitura& l) {
    // A backquote, then the first six characters of the kilograms with three decimals padded with
    // zeros, then CR: 1.5 gives "`01.500", and 123.456 is cut to "123.45".
    auto linha = [](double kg) { return "`" + Fixo(kg, 3, 6, true).substr(0, 6) + "\r"; };
    if (l.estado == Estado::Sobrecarga) {  // no overload code: lines that do not convert read 0
        std::string r;
        for (int i = 0; i < 5; ++i) r += "`SSSSSS\r";
        return r;
    }
    // Unstable lines carry a zero weight; four identical lines always come before the last one.
    const double kg = l.estado == Estado::Instavel ? 0 : l.kg;
    std::string r;
    for (int i = 0; i < 4; ++i) r += linha(kg);
    // Unstable: the last line moves, so the last three do not agree.
    return r + linha(l.estado == Estado::Instavel ? kg + 0.001 : kg);
}

std::string Urano(const Leitura& l) {
    // The value is written with a comma. The unstable frame starts with two blanks, and a negative
    // weight puts its minus where the blank after the colon goes: -0.5 gives "PESO:-0,500kg".
    if (l.estado == Estado::Instavel) return "  PESO: " + ComVirgula(Fixo(l.kg, 3)) + "kg";
    if (l.estado == Estado::Sobrecarga) return "PESO: SSSSSkg";
    if (l.kg < 0) return "PESO:-" + ComVirgula(Fixo(-l.kg, 3)) + "kg";
    return "PESO: " + ComVirgula(Fixo(l.kg, 3)) + "kg";
}

std::string LucasTec(const Leitura& l) {
    // Each line holds net, tare and gross in kilograms with a comma. A weight goes out as four
    // equal lines with net and gross set. A negative weight goes out as its size in the tare, with
    // net and gross 0. Unstable goes out as four lines whose second line differs.
    auto linha = [](double liquido, double tara, double bruto) {
        return STX + ("L: " + ComVirgula(Fixo(liquido, 3)) + "kg L T: " +
                      ComVirgula(Fixo(tara, 3)) + "kg T B: " + ComVirgula(Fixo(bruto, 3)) +
                      "kg B \r");
    };
    if (l.estado == Estado::Sobrecarga) return std::string(4, '\r');  // no label: the driver reads 0
    if (l.estado == Estado::Instavel) return linha(0, 0, 0) + linha(0.001, 0, 0.001) + linha(0, 0, 0) + linha(0, 0, 0);
    const std::string r = l.kg < 0 ? linha(0, -l.kg, 0) : linha(l.kg, 0, l.kg);
    return r + r + r + r;
}

std::string Magna(const Leitura& l) {
    if (Status(l)) return "\t " + std::string(1, Letra(l)) + " kg\r";  // only N means something
    // A tab, a blank, the weight with three decimals, " kg" and CR: 1.5 gives "\t 1.500 kg\r".
    return "\t " + Fixo(l.kg, 3) + " kg\r";
}

std::string Digitron(const Leitura& l) {
    // Hundredths of a kilogram in five digits: 1.23 kg gives "00123".
    return STX + (Status(l) ? std::string(5, Letra(l)) : Digitos(std::llround(l.kg * 100), 5)) + ETX;
}

std::string Magellan(const Leitura& l) {
    // The same field as Filizola, but the frame ends with CR instead of ETX.
    return STX + (Status(l) ? std::string(5, Letra(l)) : Digitos(Gramas(l.kg), 5)) + "\r";
}

std::string UranoPOP(const Leitura& l) {
    // Example: 1.5 gives "PESO L: 1,500kg".
    return "PESO L: " + (Status(l) ? std::string(5, Letra(l)) : ComVirgula(Fixo(l.kg, 3))) + "kg";
}

std::string Lider(const Leitura& l) {
    // No code for overload or below zero: a status letter the driver does not know reads 0.
    const char status = l.estado == Estado::Instavel ? 'I' : Status(l) ? 'X' : 'E';
    // SOH, then the size of the weight with three decimals right-aligned in seven characters, then
    // the status letter, and STX last: 1.5 kg gives SOH "  1.500" E STX. E is a stable weight, and
    // X is overload or below zero.
    return SOH + Fixo(std::fabs(l.kg), 3, 7) + status + STX;
}

std::string Rinnert(const Leitura& l) {
    // Seven characters after the plus: the weight padded with zeros ("001.500" for 1.5 kg), or
    // seven status letters.
    return "+" + (Status(l) ? std::string(7, Letra(l)) : Fixo(l.kg, 3, 7, true)) + ETX;
}

std::string Muller(const Leitura& l) {
    if (Status(l)) return "+" + std::string(6, Letra(l)) + ETX;
    // The field must end in ETX within seven bytes, or only its digits would count.
    std::string valor = Fixo(l.kg, 3);
    // Decimals are dropped one at a time until the text fits in six characters or none are left:
    // 123.456 becomes "123.46", and 12345.6 goes through "12345.60" and "12345.6" to "12346".
    for (int casas = 2; valor.size() > 6 && casas >= 0; --casas) valor = Fixo(l.kg, casas);
    return "+" + valor + ETX;
}

std::string Saturno(const Leitura& l) {
    // Example: 1.5 gives "1,500E"; a status gives three letters before the E.
    return (Status(l) ? std::string(3, Letra(l)) : ComVirgula(Fixo(l.kg, 3))) + "E";
}

std::string AFTS(const Leitura& l) {
    std::string valor = Status(l) ? std::string(1, Letra(l)) : Fixo(l.kg, 3);
    // The text goes out reversed and padded with blanks to at least seven characters after the
    // '=': 1.5 gives "005.1  ", and a status gives its letter and six blanks.
    std::reverse(valor.begin(), valor.end());
    valor.resize(std::max<size_t>(valor.size(), 7), ' ');
    return "=" + valor;
}

std::string Libratek(const Leitura& l) {
    switch (l.estado) {
    // Unstable is sent as US with a zero weight padded to eight characters. Overload and a
    // negative weight both go as OL, with the largest value positive or negative. A weight of 1.5
    // gives "ST,GS,+0001.500kg".
    case Estado::Instavel: return "US,GS,+" + Fixo(0, 3, 8, true) + "kg\r\n";
    case Estado::Sobrecarga: return "OL,GS,+9999.999kg\r\n";
    default: break;
    }
    if (l.kg < 0) return "OL,GS,-9999.999kg\r\n";
    return "ST,GS,+" + Fixo(l.kg, 3, 8, true) + "kg\r\n";
}

}  // namespace

std::optional<Leitura> LerLeitura(std::string_view texto) {
    while (!texto.empty() && std::isspace(static_cast<unsigned char>(texto.front()))) texto.remove_prefix(1);
    while (!texto.empty() && std::isspace(static_cast<unsigned char>(texto.back()))) texto.remove_suffix(1);
    if (texto == "unstable") return Leitura{Estado::Instavel, 0};
    if (texto == "overload") return Leitura{Estado::Sobrecarga, 0};
    if (texto == "silent") return Leitura{Estado::Silencio, 0};
    std::string numero(texto);
    // A comma becomes the decimal point, so "1,5" reads as 1.5 kg.
    std::replace(numero.begin(), numero.end(), ',', '.');
    if (numero.empty()) return std::nullopt;
    char* fim = nullptr;
    const double kg = std::strtod(numero.c_str(), &fim);
    // strtod must use up the whole text, so "1.5kg" is refused, and so are infinity and NaN. Any
    // other text strtod takes whole is a weight: "1e3" is 1000 kg.
    if (fim != numero.c_str() + numero.size() || !std::isfinite(kg)) return std::nullopt;
    return Leitura{Estado::Peso, kg};
}

std::string Pedido(TPerifBALModelo modelo) {
    // Lider and Libratek get an empty request, which the simulator takes to mean a scale that
    // sends on its own. Magna and Magellan send one letter, and every other model sends the byte
    // 0x05.
    switch (modelo) {
    case balMagna: return "P";
    case balMagellan: return "W";
    case balLider:
    case balLibratek: return "";
    default: return "\x05";
    }
}

std::string Quadro(TPerifBALModelo modelo, const Leitura& l) {
    // A silent scale answers nothing for every model, so the framing functions below never see
    // Silencio.
    if (l.estado == Estado::Silencio) return "";
    switch (modelo) {
    case balFilizola: return Filizola(l);
    case balToledo: return Toledo(l);
    case balToledo2090: return Toledo2090(l);
    case balToledo2180: return Toledo2180(l);
    // Both Urano models share one framing.
    case balUrano:
    case balUranoUDC: return Urano(l);
    case balLucasTec: return LucasTec(l);
    case balMagna: return Magna(l);
    case balDigitron: return Digitron(l);
    case balMagellan: return Magellan(l);
    case balUranoPOP: return UranoPOP(l);
    case balLider: return Lider(l);
    case balRinnert: return Rinnert(l);
    case balMuller: return Muller(l);
    case balSaturno: return Saturno(l);
    case balAFTS: return AFTS(l);
    case balLibratek: return Libratek(l);
    // Every model without a case of its own gets the generic frame.
    default: return Generica(l);
    }
}

}  // namespace scalesim
