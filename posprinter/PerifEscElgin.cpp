/*
 * Builds Elgin command bytes on top of the Bematech generator. The QR code is set up and printed
 * in one GS o / GS k sequence. The drawer pulse takes one duration. Status comes from a single ENQ
 * reply byte, decoded by the shared rule helper.
 */
#include "posprinter/PerifEscElgin.h"

#include <algorithm>

#include "posprinter/PerifEscPosEpson.h"
#include "posprinter/PerifPosPrinter.h"

namespace perif {

using namespace std::string_literals;

TPerifEscElgin::TPerifEscElgin(TPerifPosPrinter& AOwner) : TPerifEscBematech(AOwner) { FModeloStr = "EscElgin"; }

ByteString TPerifEscElgin::ComandoQrCode(const ByteString& ACodigo) {
    // The printer would end the code at the NUL and read the rest as commands and text.
    if (ACodigo.find('\0') != ByteString::npos) {
        throw EPosPrinterException("QRCode não pode conter o byte 00 nesta impressora: ele encerra os dados");
    }
    const TPerifConfigQRCode& qr = PosPrinter().ConfigQRCode();
    const char nivel = escpos::LetraNivelQRCode(qr.ErrorLevel(), 'L');
    // Module width and type go in as single raw bytes, and the data follows the level letter and
    // "A,".
    return "\x1D\x6F\x00"s + static_cast<char>(qr.LarguraModulo()) + '\x00' + static_cast<char>(qr.Tipo()) +
           "\x1D\x6B\x0B"s + nivel + "A,"s + ACodigo + '\x00';
}

ByteString TPerifEscElgin::ComandoGaveta(int) {
    const TPerifConfigGaveta& g = PosPrinter().ConfigGaveta();
    // The drawer number is ignored and the longer configured time is sent: TempoON 50 and TempoOFF
    // 100 send 100.
    return "\x1B\x76\x6E"s + static_cast<char>(std::max(g.TempoON, g.TempoOFF));
}

void TPerifEscElgin::LerStatus(TPerifPosPrinterStatus& AStatus) {
    static constexpr RegraStatus kRegras[] = {
        {0, 0, false, stOffLine},     {0, 1, true, stSemPapel},   {0, 2, true, stGavetaAberta},
        {0, 3, false, stTampaAberta}, {0, 4, true, stPoucoPapel},
    };
    LerStatusComRegras("\x05"s, 1, 0, kRegras, AStatus);
}

}  // namespace perif
