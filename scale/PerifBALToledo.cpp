/*
 * Parses Toledo replies by finding the last STX and trying the frame layouts in a fixed order:
 * Eth, A, B, P03, and then C as the fallback. Each layout extracts a value text and records its
 * name in fpProtocolo. The value is then normalised: a leading '-' gives -2, an integer is divided
 * by fpDecimais, and anything else is read as a status letter. A status bit in A or P03 frames
 * sets fpDecimais to 100, and no shown code sets it back. EnviarPrecoKg frames a price and waits
 * for ACK.
 */
#include "scale/PerifBALToledo.h"

#include <cmath>

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/PerifDevice.h"
#include "scale/EPerifBAL.h"
#include "scale/PerifBALTexto.h"

namespace perif {

using namespace baltexto;

namespace {

// Returns 0 when there is no STX, so the offsets below then count from the start of the reply.
int LastStx(std::string_view r) { return UltimaPos(STX, r); }

// Bit 3 of the status byte at a 1-based position asks for weights in hundredths.
bool BitDeCentesimos(std::string_view s, int pos) {
    return pos >= 1 && static_cast<size_t>(pos) <= s.size() &&
           (static_cast<unsigned char>(s[static_cast<size_t>(pos) - 1]) & 0x08) != 0;
}

}  // namespace

TPerifBALToledo::TPerifBALToledo(TPerifBAL* AOwner)
    : TPerifBALSelfCheckout(AOwner), fpProtocolo(Utf8ParaAnsi("Não Definido")) {
    fpModeloStr = "Toledo";
}

void TPerifBALToledo::LeSerial(int MillisecTimeOut) {
    LerEInterpretar(MillisecTimeOut);
    // The base read has already stored the weight and the reply; the layout name is appended for
    // the log.
    ByteString linha = LinhaFinal(fpUltimoPesoLido, " - Resposta: ", fpUltimaResposta);
    linha += " - Protocolo: " + fpProtocolo;
    GravarLog(linha);
}

bool TPerifBALToledo::EhProtocoloEth(int b, std::string_view r) const {
    // "02" must directly follow the STX, and an ETX must sit 60 places after it. With STX at 1,
    // that is bytes 2-3 and ETX at 61.
    return Copy(r, b + 1, 2) == "02" && CaractereEm(r, b + 60, ETX);
}

// A CR must sit 21 places after the STX.
bool TPerifBALToledo::EhProtocoloA(int b, std::string_view r) const { return CaractereEm(r, b + 21, CR); }

// Any ETX after the STX qualifies. An Eth frame also has one, which is why Eth is tested first.
bool TPerifBALToledo::EhProtocoloB(int b, std::string_view r) const { return PosDepois(ETX, r, b) > 0; }

bool TPerifBALToledo::EhProtocoloP03(int, std::string_view r) const {
    // Either STX first with CR at 17, or the first STX lies exactly 16 places before the next CR.
    if (CaractereEm(r, 1, STX) && CaractereEm(r, 17, CR)) return true;
    const int a = Pos(std::string_view(&STX, 1), r);
    int c = PosDepois(CR, r, a);
    // With no CR the frame is measured to one past the end. STX at 5 in a 20-byte reply gives 21 -
    // 5 = 16, so the reply counts as P03.
    if (c == 0) c = static_cast<int>(r.size()) + 1;
    return c - a == 16;
}

ByteString TPerifBALToledo::InterpretarProtocoloEth(std::string_view r) {
    const int b = LastStx(r);
    const int e = PosDepois(ETX, r, b);
    // Without an ETX after the STX, the name from an earlier reply stays.
    if (e > 0) fpProtocolo = "Protocolo Eth";
    const ByteString valor = Trim(Copy(r, b + 6, 6));
    // The log and the caller see the frame alone, without what came around it.
    fpUltimaResposta = Copy(r, b, e - b);
    return valor;
}

ByteString TPerifBALToledo::InterpretarProtocoloA(std::string_view r) {
    const int b = LastStx(r);
    fpProtocolo = "Protocolo A";
    // The status byte is counted from the start of the reply, not from the STX.
    if (BitDeCentesimos(r, 9)) fpDecimais = 100;
    // Skips the STX and the one byte after it, then takes six bytes.
    return Trim(Copy(r, b + 2, 6));
}

ByteString TPerifBALToledo::InterpretarProtocoloB(std::string_view r) {
    const int b = LastStx(r);
    const int e = PosDepois(ETX, r, b);
    if (e > 0) fpProtocolo = "Protocolo B";
    // The bytes strictly between the STX and the first ETX. For "\x02" "01234\x03", b = 1 and e =
    // 7, which gives "01234".
    return Trim(Copy(r, b + 1, e - b - 1));
}

ByteString TPerifBALToledo::InterpretarProtocoloP03(std::string_view r) {
    fpProtocolo = "Protocolo P03";
    const int a = Pos(std::string_view(&STX, 1), r);
    int c = PosDepois(CR, r, a);
    // With no CR, the frame runs to the last byte of the reply.
    if (c == 0) c = static_cast<int>(r.size());
    // The frame starts at the first STX, so its bit byte and value positions are counted from that
    // STX.
    const ByteString quadro = Copy(r, a, c - a + 1);
    if (BitDeCentesimos(quadro, 2)) fpDecimais = 100;
    return Copy(quadro, 5, 6);
}

ByteString TPerifBALToledo::InterpretarProtocoloC(std::string_view r) {
    const int b = LastStx(r);
    int c = PosDepois(CR, r, b);
    if (c > 0)
        fpProtocolo = "Protocolo C";
    else
        c = static_cast<int>(r.size()) + 1;
    // With no CR the layout name is not updated, and the text runs to the end. Any "kg" unit is
    // removed.
    return StringReplaceAll(Trim(Copy(r, b + 1, c - b - 1)), "kg", "");
}

double TPerifBALToledo::InterpretarRepostaPeso(std::string_view aResposta) {
    if (aResposta.empty()) return 0;
    const int b = LastStx(aResposta);

    ByteString valor;
    if (EhProtocoloEth(b, aResposta))
        valor = InterpretarProtocoloEth(aResposta);
    else if (EhProtocoloA(b, aResposta))
        valor = InterpretarProtocoloA(aResposta);
    else if (EhProtocoloB(b, aResposta))
        valor = InterpretarProtocoloB(aResposta);
    else if (EhProtocoloP03(b, aResposta))
        valor = InterpretarProtocoloP03(aResposta);
    else
        valor = InterpretarProtocoloC(aResposta);

    ByteString texto = NormalizarResposta(valor);
    if (texto.empty()) return 0;
    // A signed value below zero must never pass as the same weight above zero.
    if (texto[0] == '-') return -2;

    texto = SeparadorCompleto(texto);
    // "01234" becomes 1234 / 1000 = 1.234, or 12.34 once the hundredths bit has been seen.
    if (auto peso = InteiroOuDecimal(texto, fpDecimais)) return *peso;

    const ByteString t = Trim(texto);
    switch (t.empty() ? ' ' : t[0]) {
    // 'C' and 'E' are checked before the shared I/N/S letters.
    case 'C': return -11;
    case 'E': return -12;
    default: return LetraDeStatus(t, 0);
    }
}

bool TPerifBALToledo::EnviarPrecoKg(double aValor, int aMillisecTimeOut) {
    // The price is a currency amount of four decimals; cents are then rounded half away from zero.
    const double valor = std::round(aValor * 10000.0) / 10000.0;
    // For 12.5, the cents are 1250, and the padding below gives "001250".
    const double centavos = std::round(valor * 100.0);
    // The negated test also rejects NaN, since every comparison with it is false.
    if (!(aValor >= 0 && centavos <= 999999))
        throw EPerifBAL("Preço por Kg fora da faixa aceita pela balança: " + RealParaTexto(aValor));

    ByteString digitos = std::to_string(static_cast<long long>(centavos));
    digitos.insert(0, 6 - digitos.size(), '0');
    const ByteString quadro = STX + digitos + ETX;

    GravarLog(LinhaHora(" TX -> ", quadro));
    // Clears the device first so that a stale byte is not taken for the answer.
    fpDevice->Limpar();
    fpDevice->EnviaString(quadro);
    Pausa(200);
    // True only when the whole answer is exactly one ACK byte.
    return fpDevice->LeString(aMillisecTimeOut, 0, {}) == std::string_view(&ACK, 1);
}

}  // namespace perif
