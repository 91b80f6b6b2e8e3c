// The command generator for Daruma receipt printers. It is the one generator that configures itself
// on activation: on a port that can answer (serial, TCP, hook) it reads the printer's model and column
// count, sets the component's normal column count and the condensed-font ratio from them, and sends
// the printer its parameter command; on any other port (a file, as the station prints) the parameter
// command goes in front of every initialisation instead.
//
// Barcodes end with a NUL byte rather than carrying a length, so data holding a NUL are refused; QR
// data whose length does not fit the command's two bytes are refused too. Both raise
// EPosPrinterException instead of sending a command the printer would misread.
#pragma once

#include <string>

#include "posprinter/PerifPosPrinterClass.h"

namespace perif {

class TPerifEscDaruma : public TPerifPosPrinterClass {
public:
    explicit TPerifEscDaruma(TPerifPosPrinter& AOwner);

    ByteString ComandoCodBarras(const std::string& ATag, const ByteString& ACodigo) override;
    // Codes above 256 bytes raise a stored LarguraModulo below 4 to 4, for later codes.
    ByteString ComandoQrCode(const ByteString& ACodigo) override;
    ByteString ComandoGaveta(int NumGaveta) override;
    // Without the parameter command sent by Configurar, it leads the initialisation.
    ByteString ComandoInicializa() override;
    // Failures of the printer's reads propagate, leaving the columns and ratio as they were.
    void Configurar() override;
    // Never raises: a failed or timed-out query adds stErroLeitura and ends the read.
    void LerStatus(TPerifPosPrinterStatus& AStatus) override;
    std::string LerInfo() override;
    // The logo stored in the printer; the logo settings are not used.
    ByteString ComandoLogo() override;

    // The parameter command setting only parameter 31 to `c`; "X" leaves the others unchanged.
    static ByteString ComandoConfiguracao(char c);

private:
    bool FConfigurado = false;
};

}  // namespace perif
