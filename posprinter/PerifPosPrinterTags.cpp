// The printer tag table and its translation into the current generator's commands.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>

#include "platform/CodePage.h"
#include "posprinter/PerifImagem.h"
#include "posprinter/PerifPosPrinter.h"

namespace perif {

namespace {

struct TagFonte {
    std::string_view Tag;
    TPerifPosTipoFonte Tipo;
    bool Ligar;
};

// Both TraducaoTagSimples and AtualizarEstadoFonte look tags up here, so one row makes a tag emit
// the generator's font command and also change FFonteStatus. "</fb>" switches ftFonteB on and
// "</fa>" switches it off again, back to font A.
constexpr TagFonte kTagsFonte[] = {
    {"<e>", ftExpandido, true},    {"</e>", ftExpandido, false},  {"<a>", ftAlturaDupla, true},
    {"</a>", ftAlturaDupla, false}, {"<n>", ftNegrito, true},      {"</n>", ftNegrito, false},
    {"<s>", ftSublinhado, true},   {"</s>", ftSublinhado, false}, {"<c>", ftCondensado, true},
    {"</c>", ftCondensado, false}, {"<i>", ftItalico, true},      {"</i>", ftItalico, false},
    {"<in>", ftInvertido, true},   {"</in>", ftInvertido, false}, {"</fb>", ftFonteB, true},
    {"</fa>", ftFonteB, false},
};

// Linear search on exact text, first match wins. A null result tells both callers that the tag is
// not a font tag, and they fall through to their other cases.
const TagFonte* AcharTagFonte(std::string_view tag) {
    for (const TagFonte& t : kTagsFonte) {
        if (t.Tag == tag) return &t;
    }
    return nullptr;
}

// "</fn>" clears with the first mask, which drops font B as well. "</zera>" and "</reset>" use the
// second mask, which leaves font B as it was.
constexpr uint32_t kMascaraMenosNormal = 0x01FE;  // every attribute but ftNormal
constexpr uint32_t kMascaraZera = 0x017E;         // all but ftNormal and ftFonteB

// Membership here decides whether TraducaoBloco sends a block's content through AjustarCodBarras
// and ComandoCodBarras. The comparison is exact and case-sensitive, so the entries must match the
// names registered in RegistrarTags.
constexpr std::string_view kTagsCodBarras[] = {
    "<ean8>",  "<ean13>", "<std>", "<inter>",   "<code11>", "<code39>",   "<code93>",   "<code128>",
    "<upca>",  "<upce>",  "<codabar>", "<msi>", "<code128a>", "<code128b>", "<code128c>", "<qrcode>",
};

bool EhTagCodBarras(std::string_view tag) {
    return std::find(std::begin(kTagsCodBarras), std::end(kTagsCodBarras), tag) != std::end(kTagsCodBarras);
}

// The -1 for anything outside 0-9, a-f and A-F is what makes LerInteiro reject the whole text.
int ValorHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Whole text as an integer: leading blanks, an optional sign, then decimal digits, or hexadecimal
// digits after "$", "x" or "0x"; nothing after the digits. Hexadecimal takes 32 bits as they are.
std::optional<int> LerInteiro(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negativo = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativo = s[i++] == '-';
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i < s.size() && (s[i] == 'x' || s[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A text with no digits after the prefix is rejected, for example "-", "$" or "0x".
    if (i >= s.size()) return std::nullopt;
    uint64_t valor = 0;
    for (; i < s.size(); ++i) {
        const int d = base == 16 ? ValorHex(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
        if (d < 0) return std::nullopt;
        valor = valor * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        // The check runs after every digit, so valor never exceeds 32 bits before the next
        // multiply. The 64-bit accumulator therefore cannot wrap.
        if (valor > 0xFFFFFFFFull) return std::nullopt;
    }
    int64_t resultado;
    if (base == 16) {
        // Hexadecimal keeps the bit pattern: "$FFFFFFFF" reads as -1, and "-$FFFFFFFF" then
        // becomes 1.
        resultado = static_cast<int32_t>(static_cast<uint32_t>(valor));
    } else {
        resultado = static_cast<int64_t>(valor);
        // Decimal allows one more on the negative side. "-2147483648" passes as 2147483648 and is
        // then negated, while "2147483648" is rejected.
        if (resultado > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + (negativo ? 1 : 0)) {
            return std::nullopt;
        }
    }
    if (negativo) resultado = -resultado;
    return static_cast<int>(resultado);
}

// Any text that LerInteiro refuses gives padrao, so "abc" in a settings block keeps the current
// value.
int ComoInteiro(std::string_view s, int padrao) { return LerInteiro(s).value_or(padrao); }

// Tried in order: integer, then real, then "true"/"false" in any case. So "0.0" is false, "TRUE"
// is true, and any other word returns padrao.
bool ComoBooleano(std::string_view s, bool padrao) {
    if (auto n = LerInteiro(s)) return *n != 0;
    if (auto r = TextoParaReal(s)) return *r != 0.0;
    const std::string minusculo = LowerCase(s);
    if (minusculo == "true") return true;
    if (minusculo == "false") return false;
    return padrao;
}

// Keeps the low 8 bits. For example, 300 becomes 44 and -1 becomes 255.
uint8_t ByteBaixo(int v) { return static_cast<uint8_t>(static_cast<unsigned>(v) & 0xFFu); }

// A zero or negative count gives an empty string instead of a huge length.
ByteString Brancos(int n) { return ByteString(n > 0 ? static_cast<size_t>(n) : 0, ' '); }

// Keeps the accepted bytes in their order and drops the rest. Nothing is converted.
ByteString Somente(std::string_view s, bool (*aceita)(unsigned char)) {
    ByteString r;
    for (char c : s) {
        if (aceita(static_cast<unsigned char>(c))) r += c;
    }
    return r;
}

bool EhDigito(unsigned char c) { return c >= '0' && c <= '9'; }
// Only upper-case letters pass, so lower-case letters are dropped rather than upper-cased.
bool EhCode39(unsigned char c) {
    return EhDigito(c) || (c >= 'A' && c <= 'Z') || std::string_view(" $%*+-./").find(static_cast<char>(c)) !=
                                                         std::string_view::npos;
}
bool EhAscii(unsigned char c) { return c <= 127; }
bool EhCodabar(unsigned char c) {
    return EhDigito(c) || (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd') ||
           std::string_view("$+-./:").find(static_cast<char>(c)) != std::string_view::npos;
}

// Zeros in front up to `tamanho`, then the first `tamanho` characters.
ByteString AjustarTamanho(ByteString digitos, size_t tamanho) {
    // Pads or cuts to the length. "123" padded to 7 becomes "0000123", and "12345678" cut to 7
    // becomes "1234567".
    if (digitos.size() < tamanho) digitos.insert(0, tamanho - digitos.size(), '0');
    return digitos.substr(0, tamanho);
}

bool EhBase64(std::string_view t) {
    // The length must be a multiple of 4. '=' may only sit in the last two positions, and after a
    // '=' only another '=' may follow. So "QQ==" passes and "Q=Q=" fails.
    if (t.size() % 4 != 0) return false;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '=') {
            if (i + 2 < t.size()) return false;
            continue;
        }
        if (i > 0 && t[i - 1] == '=') return false;
        const bool alfabeto = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '+' || c == '/';
        if (!alfabeto) return false;
    }
    return true;
}

std::vector<std::string> DividirLinhas(std::string_view t) {
    TPerifStringList linhas;
    // Line splitting is left to TPerifStringList::SetText, so line-break handling is the same as
    // the rest of the component's text lists.
    linhas.SetText(t);
    return linhas.Linhas();
}

// Settings blocks: each changes one of the component's settings and prints nothing. A content that is
// not a number keeps the current value, except the page-mode direction, which falls back to 0.
struct BlocoAjuste {
    std::string_view Tag;
    void (*Aplicar)(TPerifPosPrinter& p, std::string_view c);
};

// Searched by TraducaoBloco only after the tags it handles itself. Each entry passes the current
// value as the fallback, so a non-numeric content changes nothing.
const BlocoAjuste kBlocosAjuste[] = {
    {"<qrcode_tipo>", [](TPerifPosPrinter& p, std::string_view c) {
         p.ConfigQRCode().SetTipo(ComoInteiro(c, p.ConfigQRCode().Tipo()));
     }},
    {"<qrcode_largura>", [](TPerifPosPrinter& p, std::string_view c) {
         p.ConfigQRCode().SetLarguraModulo(ComoInteiro(c, p.ConfigQRCode().LarguraModulo()));
     }},
    {"<qrcode_error>", [](TPerifPosPrinter& p, std::string_view c) {
         p.ConfigQRCode().SetErrorLevel(ComoInteiro(c, p.ConfigQRCode().ErrorLevel()));
     }},
    {"<mp_direcao>", [](TPerifPosPrinter& p, std::string_view c) {
         // The direction gets no current-value fallback. Bad text sets direction 0, and any number
         // is reduced to its low byte.
         p.ConfigModoPagina().Direcao = static_cast<TPerifPosDirecao>(ByteBaixo(ComoInteiro(c, 0)));
     }},
    {"<mp_esquerda>", [](TPerifPosPrinter& p, std::string_view c) {
         p.ConfigModoPagina().Esquerda = ComoInteiro(c, p.ConfigModoPagina().Esquerda);
     }},
    {"<mp_topo>", [](TPerifPosPrinter& p, std::string_view c) {
         p.ConfigModoPagina().Topo = ComoInteiro(c, p.ConfigModoPagina().Topo);
     }},
    {"<mp_altura>", [](TPerifPosPrinter& p, std::string_view c) {
         p.ConfigModoPagina().Altura = ComoInteiro(c, p.ConfigModoPagina().Altura);
     }},
    {"<mp_espaco>", [](TPerifPosPrinter& p, std::string_view c) {
         // The spacing is stored as a byte, so 300 becomes 44.
         p.ConfigModoPagina().EspacoEntreLinhas = ByteBaixo(ComoInteiro(c, p.ConfigModoPagina().EspacoEntreLinhas));
     }},
    {"<mp_largura>", [](TPerifPosPrinter& p, std::string_view c) {
         p.ConfigModoPagina().Largura = ComoInteiro(c, p.ConfigModoPagina().Largura);
     }},
    {"<barra_mostrar>", [](TPerifPosPrinter& p, std::string_view c) {
         p.ConfigBarras().MostrarCodigo = ComoBooleano(c, p.ConfigBarras().MostrarCodigo);
     }},
    {"<barra_largura>", [](TPerifPosPrinter& p, std::string_view c) {
         p.ConfigBarras().LarguraLinha = ComoInteiro(c, p.ConfigBarras().LarguraLinha);
     }},
    {"<barra_altura>", [](TPerifPosPrinter& p, std::string_view c) {
         p.ConfigBarras().Altura = ComoInteiro(c, p.ConfigBarras().Altura);
     }},
    // 1 prints the stored logo on "</logo>", 0 suppresses it.
    {"<logo_imprimir>", [](TPerifPosPrinter& p, std::string_view c) {
         // The fallback passed is the current "print" state, so unreadable text leaves IgnorarLogo
         // as it was. "0" sets IgnorarLogo, and "1" clears it.
         p.ConfigLogo().IgnorarLogo = !ComoBooleano(c, !p.ConfigLogo().IgnorarLogo);
     }},
    {"<logo_kc1>", [](TPerifPosPrinter& p, std::string_view c) {
         // Only the low byte is kept: 304 becomes 48.
         p.ConfigLogo().KeyCode1 = ByteBaixo(ComoInteiro(c, p.ConfigLogo().KeyCode1));
     }},
    {"<logo_kc2>", [](TPerifPosPrinter& p, std::string_view c) {
         p.ConfigLogo().KeyCode2 = ByteBaixo(ComoInteiro(c, p.ConfigLogo().KeyCode2));
     }},
    {"<logo_fatorx>", [](TPerifPosPrinter& p, std::string_view c) {
         p.ConfigLogo().FatorX = ByteBaixo(ComoInteiro(c, p.ConfigLogo().FatorX));
     }},
    {"<logo_fatory>", [](TPerifPosPrinter& p, std::string_view c) {
         p.ConfigLogo().FatorY = ByteBaixo(ComoInteiro(c, p.ConfigLogo().FatorY));
     }},
};

}  // namespace

// Registers every tag name with its help text. The last argument of AddTags, and bloco in umaTag,
// mark tags that enclose content and go to DoTraduzirTagBloco instead of DoTraduzirTag.
void TPerifPosPrinter::RegistrarTags() {
    FTagProcessor.AddTags({"<e>", "</e>", "<a>", "</a>", "<n>", "</n>", "<s>", "</s>", "<c>", "</c>", "<i>", "</i>",
                           "</fn>"},
                          {"Liga Expandido", "Desliga Expandido", "Liga Altura Dupla", "Desliga Altura Dupla",
                           "Liga Negrito", "Desliga Negrito", "Liga Sublinhado", "Desliga Sublinhado",
                           "Liga Condensado", "Desliga Condensado", "Liga Italico", "Desliga Italico",
                           "Fonte Normal"},
                          false);
    FTagProcessor.AddTags({"</fa>", "</fb>", "<in>", "</in>", "</ae>", "</ce>", "</ad>"},
                          {"Liga Fonte Tipo A (normal)", "Liga Fonte Tipo B (condensada)",
                           "Liga Fonte Invertida (Fundo Preto)", "Desliga Fonte Invertida",
                           "Liga Alinhamento a Esquerda", "Liga Alinhamento ao Centro", "Liga Alinhamento a Direita"},
                          false);
    FTagProcessor.AddTags({"</linha_simples>", "</linha_dupla>", "</pular_linhas>"},
                          {"Imprime Linha Simples", "Imprime Linha Dupla",
                           "Pula N Linhas de acordo com propriedade do componente"},
                          false);
    FTagProcessor.AddTags(
        {"</logo>", "</corte>", "</corte_parcial>", "</corte_total>", "</abre_gaveta>", "</beep>", "</zera>", "</lf>",
         "</cr>", "</reset>"},
        {"Imprime Logotipo já gravado na Impressora (use utilitário do fabricante)",
         "Efetua Corte, conforme configuração de \"TipoCorte\"",
         "Efetua Corte Parcial no Papel (não disponivel em alguns modelos)", "Efetua Corte Total no papel",
         "Aciona a abertura da Gaveta de Dinheiro", "Emite um Beep na Impressora (não disponivel em alguns modelos)",
         "Reseta as configurações de Fonte Alinhamento.<LF>Ajusta Página de Código e Espaço entre Linhas",
         "Pula para a própxima linha", "Retorna para o Inicio da Linha", "Reseta as configurações de Fonte Alinhamento"},
        false);
    // These alignment tags are blocks that pad their content. The "</ae>", "</ce>" and "</ad>"
    // forms above only switch the printer's alignment.
    FTagProcessor.AddTags({"<ad>", "<ae>", "<ce>"},
                          {"Texto Alinhado a Direita", "Texto Alinhado a Esquerda", "Texto Centralizado"}, true);
    FTagProcessor.AddTags(
        {"<ean8>", "<ean13>", "<std>", "<inter>", "<code11>", "<code39>", "<code93>", "<code128>", "<upca>", "<upce>",
         "<codabar>", "<msi>", "<code128a>", "<code128b>", "<code128c>", "<qrcode>"},
        {"Cod.Barras EAN8 - 7 numeros e 1 dig.verificador", "Cod.Barras EAN13 - 12 numeros e 1 dig.verificador",
         "Cod.Barras \"Standard 2 of 5\" - apenas números, tamanho livre",
         "Cod.Barras \"Interleaved 2 of 5\" - apenas números, tamanho PAR",
         "Cod.Barras Code11 - apenas números, tamanho livre",
         "Cod.Barras Code39 - Aceita: 0..9,A..Z, ,$,%,*,+,-,.,/, tamanho livre",
         "Cod.Barras Code93 - Aceita: 0..9,A..Z,-,., ,$,/,+,%, tamanho livre",
         "Cod.Barras Code128 - Todos os caracteres ASCII, tamanho livre",
         "Cod.Barras UPCA - 11 numeros e 1 dig.verificador", "Cod.Barras UPCE - 11 numeros e 1 dig.verificador",
         "Cod.Barras CodaBar - Aceita: 0..9,A..D,a..d,$,+,-,.,/,:, tamanho livre",
         "Cod.Barra MSI - Apenas números, 1 dígito verificador", "Cod.Barras Code128 - Subtipo A",
         "Cod.Barras Code128 - Subtipo B (padrão) = <code128>",
         "Cod.Barras Code128 - Subtipo C (informar valores em BCD)", "Cod.Barras QrCode"},
        true);

    // Adds one tag through Tags().New() for names that need their own help text or bloco flag.
    const auto umaTag = [this](const char* nome, const char* ajuda, bool bloco) {
        TPerifTag& tag = FTagProcessor.Tags().New();
        tag.SetNome(nome);
        tag.SetAjuda(ajuda);
        tag.SetEhBloco(bloco);
    };
    umaTag("<abre_gaveta>", "Abertura de Gaveta Específica (1 ou 2)", true);
    umaTag("<barra_mostrar>", "Configura se deve exibir conteudo abaixo do Cod.Barras: 0-NAO; 1-SIM", true);
    umaTag("<barra_largura>", "Configura a Largura das Barras do Cod.Barras: 0 a 5. (0=default)", true);
    umaTag("<barra_altura>", "Configura a Altura do Cod.Barras: 0 a 255. (0=default)", true);
    umaTag("<qrcode>", "Imprime QRCode de acordo com \"ConfigQRCode\"", true);
    umaTag("<qrcode_tipo>", "Configura o Tipo de QRCode: 1,2", true);
    umaTag("<qrcode_largura>", "Configura a Largura do QRCode: 1 a 16", true);
    umaTag("<qrcode_error>", "Configura o Error Level do QRCode: 0 a 3", true);
    umaTag("<bmp>",
           "Imprime Imagem BMP monocromática. Conteúdo pode ser: Path da Imagem, Stream em Base64 ou AscII Art (0 e 1)",
           true);
    // "<mp>" and "</mp>" are single tags. Their translation turns page mode on or off, and
    // AtualizarEstadoFonte tracks it in FModoPagina.
    umaTag("<mp>", "Liga Modo de Impressão em Página (em memória)", false);
    umaTag("</mp>", "Desliga Modo de Impressão Página (em memória)", false);
    umaTag("</mp_imprimir>", "Comanda a Impressão da Página na memória", false);
    umaTag("<mp_direcao>",
           "Direção Texto no Modo Página: 0-Esquerda/Direta, 1-Topo/Baixo, 2-Direita/Esquerda, 3-Baixo/Topo", true);
    umaTag("<mp_esquerda>", "Posição Inicial Horizontal Modo Página (Esquerda)", true);
    umaTag("<mp_topo>", "Posição Inicial Vertical Modo Página (Topo)", true);
    umaTag("<mp_largura>", "Largura da Região no Modo Página", true);
    umaTag("<mp_altura>", "Altura da Região no Modo Página", true);
    umaTag("<mp_espaco>", "Espaço entre Linhas na Região no Modo Página", true);
    umaTag("</mp_configurar>", "Envia a configuração de Coordenadas da Região e direção do Modo Página", false);
    // The content is "X,Y", parsed by ComandoPosicaoTag.
    umaTag("<mp_pos>", "Define Posição X,Y no Modo Página", true);
    umaTag("<logo_imprimir>", "Configura a Impressão ou não do Logo Tipo: 0-NÃO, 1-SIM (default = 1)", true);
    umaTag("<logo_kc1>", "Configura a posição KC1 do Logo a ser impresso. Ex: 0=48", true);
    umaTag("<logo_kc2>", "Configura a posição KC2 do Logo a ser impresso. Ex: 1=49", true);
    umaTag("<logo_fatorx>", "Configura o aumento Horizonal do Logo, de 1 a 4", true);
    umaTag("<logo_fatory>", "Configura o aumento Vertical do Logo, de 1 a 4", true);
    umaTag("<ignorar_tags>", "Ignora todas as Tags contidas no Bloco", true);
}

void TPerifPosPrinter::DoTraduzirTag(const ByteString& ATag, ByteString& TagTraduzida) {
    // Cleared first, so a tag listed in TagsNaoSuportadas translates to nothing and leaves the
    // font state untouched.
    TagTraduzida.clear();
    if (TagsNaoSuportadas().IndexOf(ATag) >= 0) return;
    // The generator gets the first chance. A false return means it does not handle the tag, and
    // the table translation below is used.
    if (!FPosPrinterClass->TraduzirTag(ATag, TagTraduzida)) TagTraduzida = TraducaoTagSimples(ATag);
    // State is updated only after the translation, so TraducaoTagSimples sees the state from
    // before the tag. The update runs whether or not the generator translated it.
    AtualizarEstadoFonte(ATag);
    if (LogAtivo()) GravarLog("TraduzirTag(" + ATag + ") -> " + TagTraduzida, true, true);
}

// Computed with the state from before the tag.
ByteString TPerifPosPrinter::TraducaoTagSimples(const ByteString& ATag) {
    TPerifPosPrinterClass& g = *FPosPrinterClass;
    const TPerifPosComandos& cmd = g.Cmd();
    // Font tags are checked first and delegated to the generator's ComandoFonte with the on/off
    // flag from the table.
    if (const TagFonte* f = AcharTagFonte(ATag)) return g.ComandoFonte(f->Tipo, f->Ligar);
    if (ATag == "</fn>") return cmd.FonteNormal;
    if (ATag == "</ae>") return cmd.AlinhadoEsquerda;
    if (ATag == "</ce>") return cmd.AlinhadoCentro;
    if (ATag == "</ad>") return cmd.AlinhadoDireita;
    // "</zera>" adds the generator's initialise command after the reset, while "</reset>" sends
    // the reset alone.
    if (ATag == "</zera>") return cmd.Zera + g.ComandoInicializa();
    if (ATag == "</reset>") return cmd.Zera;
    // A negative column count is clamped to zero, so the line is empty. With 48 columns it is 48
    // dashes.
    if (ATag == "</linha_simples>") return ByteString(static_cast<size_t>(std::max(Colunas(), 0)), '-');
    if (ATag == "</linha_dupla>") return ByteString(static_cast<size_t>(std::max(Colunas(), 0)), '=');
    if (ATag == "</pular_linhas>") return g.ComandoPuloLinhas(FLinhasEntreCupons);
    // "</corte>" follows FTipoCorte and cuts only when it is ctParcial or ctTotal. Any other value
    // reaches the empty result at the end.
    const bool corteParcial = ATag == "</corte_parcial>" || (ATag == "</corte>" && FTipoCorte == ctParcial);
    const bool corteTotal = ATag == "</corte_total>" || (ATag == "</corte>" && FTipoCorte == ctTotal);
    if (corteParcial || corteTotal) {
        // The line feeds are always sent before the cut, so with FCortaPapel off the paper still
        // advances but is not cut.
        ByteString r = g.ComandoPuloLinhas(FLinhasEntreCupons);
        if (FCortaPapel) r += corteParcial ? cmd.CorteParcial : cmd.CorteTotal;
        return r;
    }
    if (ATag == "</abre_gaveta>") return g.ComandoGaveta(1);
    if (ATag == "</beep>") return cmd.Beep;
    // Empty while "<logo_imprimir>" has turned the logo off.
    if (ATag == "</logo>") return FConfigLogo.IgnorarLogo ? ByteString() : g.ComandoLogo();
    if (ATag == "</lf>") return g.ComandoPuloLinhas(1);
    if (ATag == "</cr>") return ByteString("\r");
    if (ATag == "<mp>") return cmd.LigaModoPagina;
    // The page held in memory is printed first, then page mode is left.
    if (ATag == "</mp>") return cmd.ImprimePagina + cmd.DesligaModoPagina;
    if (ATag == "</mp_imprimir>") return cmd.ImprimePagina;
    // Built by the generator from ConfigModoPagina, which the "<mp_...>" settings blocks fill.
    // ConfigurarRegiaoModoPagina writes exactly those blocks followed by this tag.
    if (ATag == "</mp_configurar>") return g.ComandoConfiguraModoPagina();
    return {};
}

// Mirrors the tags in the component's own state. The block tags "<ae>", "<ce>" and "<ad>" pad text
// only and do not change FAlinhamento.
void TPerifPosPrinter::AtualizarEstadoFonte(const ByteString& ATag) {
    if (const TagFonte* f = AcharTagFonte(ATag)) {
        if (f->Ligar) {
            FFonteStatus.Incluir(f->Tipo);
        } else {
            FFonteStatus.Excluir(f->Tipo);
        }
    } else if (ATag == "</fn>") {
        FFonteStatus.ExcluirMascara(kMascaraMenosNormal);
    } else if (ATag == "</ae>") {
        FAlinhamento = alEsquerda;
    } else if (ATag == "</ce>") {
        FAlinhamento = alCentro;
    } else if (ATag == "</ad>") {
        FAlinhamento = alDireita;
    } else if (ATag == "</zera>") {
        // "</zera>" leaves the printer marked as initialised and "</reset>" as not. Only
        // "</reset>" is counted in FResetsDecodificados.
        FInicializada = true;
        FFonteStatus.ExcluirMascara(kMascaraZera);
    } else if (ATag == "</reset>") {
        FInicializada = false;
        FFonteStatus.ExcluirMascara(kMascaraZera);
        ++FResetsDecodificados;
    } else if (ATag == "<mp>") {
        // Only "<mp>" and "</mp>" change FModoPagina. "</mp_imprimir>" prints the page but stays
        // in page mode.
        FModoPagina = true;
    } else if (ATag == "</mp>") {
        FModoPagina = false;
    }
}

void TPerifPosPrinter::DoTraduzirTagBloco(const ByteString& ATag, const ByteString& ConteudoBloco,
                                          ByteString& BlocoTraduzido) {
    // The content is the default result, so a block tag in TagsNaoSuportadas prints its content
    // unchanged.
    BlocoTraduzido = ConteudoBloco;
    if (TagsNaoSuportadas().IndexOf(ATag) >= 0) return;
    // A block the generator handles returns here, so only the component's own translation is
    // logged.
    if (FPosPrinterClass->TraduzirTagBloco(ATag, ConteudoBloco, BlocoTraduzido)) return;
    BlocoTraduzido = TraducaoBloco(ATag, ConteudoBloco);
    if (LogAtivo()) {
        GravarLog("TraduzirTagBloco(" + ATag + ", " + ConteudoBloco + ") -> " + BlocoTraduzido, true, true);
    }
}

ByteString TPerifPosPrinter::TraducaoBloco(const ByteString& ATag, const ByteString& c) {
    TPerifPosPrinterClass& g = *FPosPrinterClass;
    // A negative column count is treated as zero. Every alignment block then returns an empty
    // string.
    const auto cols = static_cast<size_t>(std::max(Colunas(), 0));
    // Pads on the right or cuts to the column count. With 10 columns, "abc" becomes "abc" plus 7
    // blanks.
    if (ATag == "<ae>") return c.size() >= cols ? c.substr(0, cols) : c + Brancos(static_cast<int>(cols - c.size()));
    if (ATag == "<ad>") return c.size() >= cols ? c.substr(0, cols) : Brancos(static_cast<int>(cols - c.size())) + c;
    if (ATag == "<ce>") {
        if (c.size() >= cols) return c.substr(0, cols);
        // The odd blank goes to the right. With 10 columns and "abc", there are 3 blanks before
        // and 4 after.
        const size_t esquerda = (cols - c.size()) / 2;
        return Brancos(static_cast<int>(esquerda)) + c + Brancos(static_cast<int>(cols - c.size() - esquerda));
    }
    // Content that is not a number opens drawer 1.
    if (ATag == "<abre_gaveta>") return g.ComandoGaveta(ComoInteiro(c, 1));
    if (ATag == "<qrcode>") return g.ComandoQrCode(c);
    if (ATag == "<bmp>") return ComandoImagemTag(c);
    if (ATag == "<mp_pos>") return ComandoPosicaoTag(c);
    // Settings blocks change the component and return an empty string, so their content never
    // reaches the paper.
    for (const BlocoAjuste& ajuste : kBlocosAjuste) {
        if (ajuste.Tag == ATag) {
            ajuste.Aplicar(*this, c);
            return {};  // a settings block prints nothing
        }
    }
    // The content is filtered for the tag's symbology first. The generator gets the tag as
    // written, not lower-cased.
    if (EhTagCodBarras(ATag)) return g.ComandoCodBarras(ATag, AjustarCodBarras(c, ATag));
    // Any other block passes its content through unchanged.
    return c;
}

void TPerifPosPrinter::DoAdicionarBlocoResposta(const ByteString& ConteudoBloco) {
    FPosPrinterClass->AdicionarBlocoResposta(ConteudoBloco);
}

void TPerifPosPrinter::RetornarTags(TPerifStringList& AStringList, bool IncluiAjuda) const {
    FTagProcessor.RetornarTags(AStringList, IncluiAjuda);
}

void TPerifPosPrinter::ImprimirTags() {
    GravarLog("ImprimirTags");
    // Clearing first keeps earlier lines from being printed between the listing's own lines.
    FBuffer.Clear();  // lines waiting in the buffer are dropped
    TPerifStringList listagem;
    FTagProcessor.RetornarTags(listagem, true);
    // The listing enters the buffer in one change, already wrapped: an automatic flush must never
    // print listed tag names outside "<ignorar_tags>", where they would open the drawer or cut.
    std::vector<std::string> linhas;
    // Reserves room for the listing plus the three lines added around it.
    linhas.reserve(static_cast<size_t>(listagem.Count()) + 3);
    // Resets the font and switches on condensed before the ignore block starts, so the names print
    // as plain text.
    linhas.emplace_back("</zera><c><ignorar_tags>");
    linhas.insert(linhas.end(), listagem.Linhas().begin(), listagem.Linhas().end());
    linhas.emplace_back("</ignorar_tags>");
    linhas.emplace_back("</corte_total>");
    FBuffer.Assign(std::move(linhas));
    Imprimir(ByteString(), false, true, true, 1);
}

ByteString TPerifPosPrinter::AjustarCodBarras(const ByteString& ABarCode, const ByteString& ABarCodeTag) const {
    // Lower-cased, so "<EAN13>" is adjusted like "<ean13>".
    const std::string tag = LowerCase(ABarCodeTag);
    // The data are never cut to a length limit: a shortened code scans as another value. A generator
    // whose command cannot hold them raises instead.
    if (tag == "<upca>") return AjustarTamanho(Somente(ABarCode, EhDigito), 11);
    if (tag == "<ean13>") return AjustarTamanho(Somente(ABarCode, EhDigito), 12);
    if (tag == "<ean8>") return AjustarTamanho(Somente(ABarCode, EhDigito), 7);
    if (tag == "<inter>") {
        ByteString d = Somente(ABarCode, EhDigito);
        // Interleaved 2 of 5 needs an even count, so "123" becomes "0123".
        if (d.size() % 2 != 0) d.insert(d.begin(), '0');
        return d;
    }
    // Digits only, with the length kept as given.
    if (tag == "<upce>" || tag == "<code128c>" || tag == "<std>" || tag == "<code11>" || tag == "<msi>") {
        return Somente(ABarCode, EhDigito);
    }
    if (tag == "<code39>") return Somente(ABarCode, EhCode39);
    // Code93 keeps any byte up to 127, wider than its help text lists.
    if (tag == "<code93>") return Somente(ABarCode, EhAscii);
    if (tag == "<codabar>") return Somente(ABarCode, EhCodabar);
    // Any other barcode tag, such as the Code128 forms, keeps the content as given.
    return ABarCode;
}

ByteString TPerifPosPrinter::ComandoPosicaoTag(const ByteString& AConteudo) {
    // Without a comma, substr(0, npos) takes the whole text for X and Y is 0.
    const size_t virgula = AConteudo.find(',');
    const std::string_view c(AConteudo);
    TPoint ponto;
    ponto.X = ComoInteiro(c.substr(0, virgula), 0);
    // Each part is read by ComoInteiro, so leading blanks are allowed but trailing ones are not.
    // "10, 20" gives (10,20), while "10 ,20" gives X 0 and Y 20.
    ponto.Y = virgula == std::string_view::npos ? 0 : ComoInteiro(c.substr(virgula + 1), 0);
    return FPosPrinterClass->ComandoPosicionaModoPagina(ponto);
}

ByteString TPerifPosPrinter::ComandoImagemTag(const ByteString& AConteudo) {
    const ByteString t = Trim(AConteudo);
    if (t.empty()) return {};
    // Only the first ten characters are tested. A first row shorter than ten followed by another
    // row fails the test, because the line break falls inside the sample.
    const std::string_view inicio = std::string_view(t).substr(0, 10);
    const bool asciiArt = std::all_of(inicio.begin(), inicio.end(), [](char c) { return c == '0' || c == '1'; });
    // This is tested before Base64, so a Base64 text made only of 0 and 1, such as "0101", is
    // taken as ASCII art.
    if (asciiArt) {
        const RasterImagem img = AsciiParaRasterStr(DividirLinhas(t));
        // An image that converts to nothing prints nothing rather than sending an empty raster
        // command.
        if (img.Raster.empty() || img.Largura <= 0 || img.Altura <= 0) return {};
        return FPosPrinterClass->ComandoImprimirImagemRasterStr(img.Raster, img.Largura, img.Altura);
    }
    if (EhBase64(t)) {
        // The decoded bytes are handed over as a stream, as if read from a file.
        std::istringstream bmp(DecodificarBase64(t));
        return FPosPrinterClass->ComandoImprimirImagemStream(bmp);
    }
    // Anything that is neither ASCII art nor Base64 is taken as a file path. While
    // FRecusarImagemArquivo is set, it is only logged and prints nothing.
    if (FRecusarImagemArquivo) {
        // Named control characters: the name must not be able to write log lines of its own.
        if (LogAtivo()) GravarLog("ImprimirImagemArquivo( " + t + " ) recusado", true, true);
        return {};
    }
    // The path is passed to the generator as trimmed, with no further checks here.
    return FPosPrinterClass->ComandoImprimirImagemArquivo(t);
}

}  // namespace perif
