/*
 * Parses a Saturno reply in three steps. High-bit digits become ASCII, and line ends are removed
 * along with their bracketed spellings. The text before the first 'E' or 'O' is then converted, or
 * read as a status letter when conversion fails.
 */
#include "scale/PerifBALSaturno.h"

#include "scale/PerifBALTexto.h"

namespace perif {

using namespace baltexto;

TPerifBALSaturno::TPerifBALSaturno(TPerifBAL* AOwner) : TPerifBALClass(AOwner) { fpModeloStr = "Saturno"; }

double TPerifBALSaturno::InterpretarRepostaPeso(std::string_view aResposta) {
    ByteString limpo = Trim(aResposta);
    if (!limpo.empty()) {
        for (char& c : limpo) {
            const auto b = static_cast<unsigned char>(c);
            // Bytes 0xB0 to 0xB9 map in order onto '0' to '9', so 0xB3 becomes '3'.
            if (b >= 0xB0 && b <= 0xB9) c = static_cast<char>('0' + (b - 0xB0));
        }
        for (std::string_view lixo : {"\r", "\n", "[CR]", "[LF]"}) limpo = StringReplaceAll(limpo, lixo, "");
    }
    if (Trim(limpo).empty()) return 0;

    limpo = UpperCase(limpo);
    ByteString texto;
    // With no 'E' or 'O', the first nine bytes are used. An 'E' or 'O' in the first place leaves
    // nothing, which gives 0.
    if (const int e = Pos("E", limpo); e > 0)
        texto = Copy(limpo, 1, e - 1);
    else if (const int o = Pos("O", limpo); o > 0)
        texto = Copy(limpo, 1, o - 1);
    else
        texto = Copy(limpo, 1, 9);
    if (texto.empty()) return 0;

    if (auto valor = TextoParaReal(texto)) return *valor;
    return LetraDeStatus(texto, 0);
}

}  // namespace perif
