// Page mode from the component's side: the region written as tag text. The tags themselves (and the
// "<mp_pos>" position) are handled with the rest of the tag table.
#include "posprinter/PerifPosPrinter.h"

namespace perif {

namespace {

// The tag, the content, and the tag again with every "<" made "</".
std::string MontarTagBloco(std::string_view ATag, const std::string& AConteudo) {
    std::string fecho;
    for (char c : ATag) {
        if (c == '<') {
            fecho += "</";
        } else {
            fecho += c;
        }
    }
    return std::string(ATag) + AConteudo + fecho;
}

}  // namespace

std::string TPerifPosPrinter::ConfigurarRegiaoModoPagina(int AEsquerda, int ATopo, int AAltura, int ALargura,
                                                         TPerifPosDirecao ADirecao) {
    // The spacing is the component's general one, not the region's own setting.
    return MontarTagBloco("<mp_direcao>", std::to_string(static_cast<int>(ADirecao))) +
           MontarTagBloco("<mp_esquerda>", std::to_string(AEsquerda)) +
           MontarTagBloco("<mp_topo>", std::to_string(ATopo)) +
           MontarTagBloco("<mp_altura>", std::to_string(AAltura)) +
           MontarTagBloco("<mp_largura>", std::to_string(ALargura)) +
           MontarTagBloco("<mp_espaco>", std::to_string(static_cast<int>(EspacoEntreLinhas))) + "</mp_configurar>";
}

}  // namespace perif
