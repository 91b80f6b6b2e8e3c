#include "scale/PerifBALUranoPOP.h"

#include "platform/Clock.h"
#include "scale/PerifBALTexto.h"

namespace perif {

using namespace baltexto;

TPerifBALUranoPOP::TPerifBALUranoPOP(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Urano"; }

double TPerifBALUranoPOP::LePeso(int MillisecTimeOut) {
    SolicitarPeso();
    Pausa(600);
    LeSerial(MillisecTimeOut);
    return fpUltimoPesoLido;
}

double TPerifBALUranoPOP::InterpretarRepostaPeso(std::string_view aResposta) {
    ByteString texto;
    if (const int p = Pos("PESO L:", aResposta); p > 0) {
        texto = Copy(aResposta, p, 16);
        const int a = Pos(":", texto);
        if (texto.size() > 1) {
            const int g = Pos("g", texto);
            texto = Copy(texto, a + 2, g - a - 3);
        }
    } else if (Pos("TARA:", aResposta) > 0) {
        texto.clear();
    } else if (const int k = Pos("kg", aResposta); k > 0) {
        texto = Copy(aResposta, k - 7, 6);
    }
    if (texto.empty()) return 0;

    texto = SeparadorCompleto(texto);
    if (auto valor = InteiroOuDecimal(texto, 1000)) return *valor;
    const double status = LetraDeStatus(texto, 0);
    return status == -10 ? 0 : status;  // "S" means nothing to this scale
}

}  // namespace perif
