#include "posprinter/PerifEscPosStar.h"

#include "posprinter/PerifPosPrinter.h"

namespace perif {

using namespace std::string_literals;
using escpos::Bit;

TPerifEscPosStar::TPerifEscPosStar(TPerifPosPrinter& AOwner) : TPerifEscPosEpson(AOwner) {
    FModeloStr = "EscPosStar";
    FCmd.Beep = "\x1B\x1D\x07\x01\x02\x05"s;
}

ByteString TPerifEscPosStar::ComandoPaginaCodigo(TPerifPosPaginaCodigo APagCodigo) {
    return "\x1C\x2E"s + TPerifEscPosEpson::ComandoPaginaCodigo(APagCodigo);
}

ByteString TPerifEscPosStar::ComandoGaveta(int NumGaveta) {
    const TPerifConfigGaveta& g = PosPrinter().ConfigGaveta();
    return "\x10\x14\x01"s + static_cast<char>(NumGaveta > 1 ? 1 : 0) + static_cast<char>(g.TempoOFF / 31);
}

void TPerifEscPosStar::LerStatus(TPerifPosPrinterStatus& AStatus) {
    try {
        PosPrinter().SetAtivo(true);
        const int papel = ConsultarByte("\x1D\x72\x01"s);
        if (papel >= 0) {
            if (Bit(papel, 0) || Bit(papel, 1)) AStatus.Incluir(stPoucoPapel);
            if (Bit(papel, 2) || Bit(papel, 3)) AStatus.Incluir(stSemPapel);
        }
        const int gaveta = ConsultarByte("\x1D\x72\x02"s);
        if (gaveta >= 0 && Bit(gaveta, 0)) AStatus.Incluir(stGavetaAberta);
    } catch (const EPerifDevice&) {
        // A printer that cannot be opened, does not answer in time or fails the line: an unreadable
        // status. Anything else (a log handler's exception, a fault of the program) passes on.
        AStatus.Incluir(stErroLeitura);
    } catch (const EPosPrinterException&) {
        // The component refused the port, or the reply was too short to read.
        AStatus.Incluir(stErroLeitura);
    }
}

std::string TPerifEscPosStar::LerInfo() {
    FInfo.Clear();
    TPerifPosPrinter& pp = PosPrinter();
    const ByteString firmware = pp.TxRx("\x1D\x49\x41"s, 0, 0, true);
    if (firmware.empty()) return {};  // not a printer that answers GS I: nothing more is asked
    AdicionarInfo("Firmware", std::string_view(firmware));
    AdicionarInfo("Fabricante", std::string_view(pp.TxRx("\x1D\x49\x42"s, 0, 0, true)));
    AdicionarInfo("Modelo", std::string_view(pp.TxRx("\x1D\x49\x43"s, 0, 0, true)));
    AdicionarInfo("Serial", std::string_view(pp.TxRx("\x1D\x49\x44"s, 0, 0, true)));
    const int recursos = ConsultarByte("\x1D\x49\x32"s);
    if (recursos >= 0) {
        AdicionarInfo("Guilhotina", Bit(recursos, 1));
        AdicionarInfo("Cheque", Bit(recursos, 3));
        AdicionarInfo(" MICR", Bit(recursos, 3));
    }
    return FInfo.Text();
}

ByteString TPerifEscPosStar::ComandoImprimirImagemRasterStr(const ByteString& RasterStr, int AWidth, int AHeight) {
    return ComandoImprimirImagemColumnStr(PosPrinter(), RasterStr, AWidth, AHeight, false);
}

}  // namespace perif
