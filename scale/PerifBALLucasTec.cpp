/*
 * LucasTec reads four lines per reading, and the base helper requires the last three to agree.
 * Each line is parsed for its labelled net, tare and gross values. A failed read stores its
 * message, converted to the 8-bit code page, as the reply, so the closing log line shows the
 * reason.
 */
#include "scale/PerifBALLucasTec.h"

#include "platform/CodePage.h"
#include "scale/PerifBALTexto.h"

namespace perif {

using namespace baltexto;

TPerifBALLucasTec::TPerifBALLucasTec(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "LucasTec"; }

void TPerifBALLucasTec::LeSerial(int MillisecTimeOut) {
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    if (auto falha = FalhaDeLeitura([&] { fpUltimoPesoLido = LerLinhasConcordantes(kLinhas, MillisecTimeOut); })) {
        fpUltimoPesoLido = -9;
        fpUltimaResposta = Utf8ParaAnsi(*falha);
    }
    GravarLog(LinhaFinal(fpUltimoPesoLido, " , Resposta: ", fpUltimaResposta));
}

double TPerifBALLucasTec::ExtrairPesoRotulo(std::string_view rotulo, std::string_view texto) {
    // Labels are matched in upper case. The number taken is the last blank-separated word before
    // the label: in "0 1.250 kg L" the part before the label trims to "0 1.250", and the cut from
    // its last blank gives " 1.250".
    const int d = Pos(UpperCase(rotulo), UpperCase(texto));
    if (d == 0) return 0;
    const ByteString antes = Trim(Copy(texto, 1, d - 1));
    const auto branco = antes.rfind(' ');
    // A number with no blank before it, which is the frame's first word, gives 0.
    if (branco == ByteString::npos) return 0;
    return InteiroOuDecimal(SeparadorCompleto(antes.substr(branco)), 1000).value_or(0);
}

int TPerifBALLucasTec::DuracaoMaximaLePeso(int MillisecTimeOut) const {
    // The request's pause plus one full read time-out per line, for example 200 + 4 × 1000 = 4200
    // ms for a 1000 ms time-out.
    return kPausaPedido + kLinhas * TempoLeitura(MillisecTimeOut);
}

double TPerifBALLucasTec::InterpretarRepostaPeso(std::string_view aResposta) {
    if (aResposta.empty()) return 0;
    const int stx = Pos(std::string_view(&STX, 1), aResposta);
    const std::string_view texto = stx > 0 ? aResposta.substr(static_cast<size_t>(stx)) : aResposta;
    // A frame without the gross label is nothing usable (0), even if it carries net or tare.
    if (Pos("kg B ", texto) == 0) return 0;

    const double liquido = ExtrairPesoRotulo("kg L", texto);
    const double tara = ExtrairPesoRotulo("kg T", texto);
    const double bruto = ExtrairPesoRotulo("kg B", texto);
    // A tare above the gross weight is reported as negative (-2). Otherwise the net value wins
    // when it is above 0, and the gross value is used when it is not.
    if (tara > bruto) return -2;
    return liquido > 0 ? liquido : bruto;
}

}  // namespace perif
