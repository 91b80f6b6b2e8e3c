// Toledo: five frame layouts told apart by their bytes, the layout of the last reply remembered for
// the log, a status bit that switches integer weights to hundredths for good, and the only model that
// takes a price per kilogram.
#pragma once

#include "scale/PerifBALSelfCheckout.h"

namespace perif {

class TPerifBALToledo : public TPerifBALSelfCheckout {
public:
    explicit TPerifBALToledo(TPerifBAL* AOwner);

    void LeSerial(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(std::string_view aResposta) override;
    // Sends STX + the price in cents as six digits + ETX and answers whether the scale sent ACK.
    // A price outside 0 to 9999.99 raises before anything is sent: six digits cannot carry it.
    bool EnviarPrecoKg(double aValor, int aMillisecTimeOut) override;

    // The layout of the last reply parsed, as the log shows it.
    const ByteString& Protocolo() const { return fpProtocolo; }

private:
    bool EhProtocoloEth(int b, std::string_view r) const;
    bool EhProtocoloA(int b, std::string_view r) const;
    bool EhProtocoloB(int b, std::string_view r) const;
    bool EhProtocoloP03(int b, std::string_view r) const;
    ByteString InterpretarProtocoloA(std::string_view r);
    ByteString InterpretarProtocoloB(std::string_view r);
    ByteString InterpretarProtocoloC(std::string_view r);
    ByteString InterpretarProtocoloEth(std::string_view r);
    ByteString InterpretarProtocoloP03(std::string_view r);

    ByteString fpProtocolo;  // in the 8-bit code page, as it goes into the log
    int fpDecimais = 1000;
};

}  // namespace perif
