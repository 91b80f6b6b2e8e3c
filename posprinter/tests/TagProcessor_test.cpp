/*
 * Tests the tag scanner, the normalising of tag names and the tag processor's decoding of simple
 * tags and blocks. The fixture registers three simple tags and three blocks, and its handlers make
 * each path visible: a simple tag becomes its name in square brackets and a block's content is
 * wrapped in braces, except under <q>, whose handler sets no output and so leaves the raw content.
 * The cases cover unregistered and unclosed tags, blocks without a nesting count, the ignore block
 * and the two switches. They also show that changes to the tag table, made through indexing, New
 * or Add, take effect from the next decoding on.
 */
#include "posprinter/PerifTagProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/CodePage.h"

namespace {

using perif::BuscarProximaTag;
using perif::ByteString;
using perif::TPerifStringList;
using perif::TPerifTag;
using perif::TPerifTagProcessor;

// Each case gives the text, a 1-based start, and the expected tag lower-cased at its 1-based
// position, or an empty tag at position 0 when none is found. In "ab<e>cd<n>" from 4, the "<" at 3
// lies before the start, so <e> is skipped and <n> is found at 8.
TEST(BuscarProximaTag, Scanning) {
    struct Caso {
        std::string texto;
        int inicio;
        std::string tag;
        int posicao;
    };
    const Caso casos[] = {
        {"", 1, "", 0},
        {"abc", 1, "", 0},
        {"ab<E>cd", 1, "<e>", 3},
        {"ab<e>cd<n>", 4, "<n>", 8},
        {"a<b", 1, "", 0},               // "<" without ">": plain text
        {"a>b<c>", 1, "<c>", 4},         // lone ">" is text
        {"<x <Y>z>", 1, "<y>", 4},       // the last "<" before ">" opens the tag
        {"< 1 A >", 1, "< 1 a >", 1},    // blanks and digits belong to the tag
        {"<>", 1, "<>", 1},
    };
    for (const Caso& c : casos) {
        const auto achada = BuscarProximaTag(c.texto, c.inicio);
        EXPECT_EQ(achada.Tag, c.tag) << c.texto;
        EXPECT_EQ(achada.Posicao, c.posicao) << c.texto;
    }
}

// Tamanho is checked against the byte length of the normalised name, so "e" gives "<e>" with
// length 3.
TEST(TPerifTag, NameIsNormalised) {
    struct Caso {
        std::string valor;
        std::string nome;
    };
    const Caso casos[] = {
        {"e", "<e>"},        {"<E>", "<e>"},   {"  </Corte>  ", "</corte>>"},  // trailing blanks after ">"
        {"<ab", "<ab>"},     {"fb>", "<fb>"},  {"", "<>"},
    };
    for (const Caso& c : casos) {
        TPerifTag tag;
        tag.SetNome(c.valor);
        EXPECT_EQ(tag.Nome(), c.nome) << "[" << c.valor << "]";
        EXPECT_EQ(tag.Tamanho(), static_cast<int>(c.nome.size()));
    }
}

// Simple tags <n>, </n>, </x>; blocks <b>, <q>, <ignorar_tags>. Translations are visible marks.
class Processor : public ::testing::Test {
protected:
    // AddTags takes names, translations and the block flag; the two translations go to the first
    // two names, so </x> has none, as the listing in RegistryAndListing shows with "</x> - ".
    void SetUp() override {
        p.AddTags({"<n>", "</n>", "</x>"}, {"Negrito", "Fim"}, false);
        p.AddTags({"<b>", "<q>", "<ignorar_tags>"}, {}, true);
        // Records each simple tag reached and keeps its name inside square brackets, so "<n>"
        // becomes "[n]" and "</n>" becomes "[/n]".
        p.OnTraduzirTag = [this](const ByteString& tag, ByteString& traduzida) {
            tags.push_back(tag);
            traduzida = "[" + tag.substr(1, tag.size() - 2) + "]";
        };
        // Records the opening tag joined to the content it receives, which has already been
        // decoded.
        p.OnTraduzirTagBloco = [this](const ByteString& tag, const ByteString& conteudo, ByteString& traduzido) {
            blocos.push_back(tag + conteudo);
            if (tag == "<q>") return;  // leaves the raw content
            traduzido = "{" + conteudo + "}";
        };
        // Collects the pieces the processor reports while it builds its result.
        p.OnAdicionarBlocoResposta = [this](const ByteString& pedaco) { pedacos.push_back(pedaco); };
    }

    TPerifTagProcessor p;
    // Simple tags in the order the handler met them.
    std::vector<std::string> tags;
    std::vector<std::string> blocos;
    std::vector<std::string> pedacos;
};

TEST_F(Processor, Decoding) {
    struct Caso {
        std::string entrada;
        std::string saida;
    };
    // In "<b>1<b>2</b>3</b>" the first "</b>" ends the outer block. Its content "1<b>2" is decoded
    // with the inner block left open, so that "<b>" vanishes and the block yields "{12}", while
    // the last "</b>" stays as text.
    const Caso casos[] = {
        {"", ""},
        {"texto sem tags", "texto sem tags"},
        {"a<N>b</n>c", "a[n]b[/n]c"},
        {"<PRODUTO 1 KG>", "<produto 1 kg>"},               // unregistered: stays, lower-cased
        {"a<b", "a<b"},
        {"1 > 0", "1 > 0"},
        {"x<y<n>z", "x<y[n]z"},
        {"<b>sem fim <n>", "sem fim [n]"},                   // open block vanishes
        {"<b>1<b>2</b>3</b>", "{12}3</b>"},                 // no nesting count; lone closing stays text
        {"<b>a<n>b</b>", "{a[n]b}"},                         // content decoded first
        {"<b><q>x</q></b>", "{x}"},                          // inner block's raw content kept by its handler
        {"<ignorar_tags><n>x</n><b>y</b></ignorar_tags>", "<n>x</n><b>y</b>"},
        {"<ignorar_tags><n>", "[n]"},                        // missing closing: opening vanishes
        {"</x>", "[/x]"},                                    // closing met on its own, registered
        {"</b>", "</b>"},                                    // closing met on its own, unregistered
    };
    // Chamada() must be back at 0 after every decoding.
    for (const Caso& c : casos) {
        EXPECT_EQ(p.DecodificarTagsFormatacao(c.entrada), c.saida) << c.entrada;
        EXPECT_EQ(p.Chamada(), 0);
    }
}

// Inside <ignorar_tags> the tags come out as written, and no handler is called, not even the block
// handler for the ignore block itself.
TEST_F(Processor, IgnoredBlockCallsNoHandler) {
    EXPECT_EQ(p.DecodificarTagsFormatacao("<ignorar_tags><n></ignorar_tags>"), "<n>");
    EXPECT_TRUE(tags.empty());
    EXPECT_TRUE(blocos.empty());
}

// The block handler gets the content after its inner tags were translated, so "<n>" arrives as
// "[n]".
TEST_F(Processor, BlockHandlerReceivesDecodedContent) {
    p.DecodificarTagsFormatacao("<b>a<n>b</b>");
    EXPECT_EQ(blocos, (std::vector<std::string>{"<b>a[n]b"}));
}

// Pieces come in order: plain text, each top-level tag or block as translated, and an unregistered
// tag as a piece of its own. The "[n]" inside the block is not reported apart, empty input reports
// nothing, and an unclosed block reports only its remaining text.
TEST_F(Processor, PiecesReportedAtTopLevelOnly) {
    p.DecodificarTagsFormatacao("ab<n><b>c<n>d</b><z>e");
    EXPECT_EQ(pedacos, (std::vector<std::string>{"ab", "[n]", "{c[n]d}", "<z>", "e"}));
    pedacos.clear();
    p.DecodificarTagsFormatacao("");
    EXPECT_TRUE(pedacos.empty());
    p.DecodificarTagsFormatacao("<b>sem fim");
    EXPECT_EQ(pedacos, (std::vector<std::string>{"sem fim"}));
}

// With translation off, the text comes back unchanged, upper case included, and no piece is
// reported. With ignoring on, registered tags are dropped, the block's content "y<n>" is kept as
// written, and the unregistered "<Z>" stays but lower-cased.
TEST_F(Processor, SwitchesOff) {
    p.SetTraduzirTags(false);
    EXPECT_EQ(p.DecodificarTagsFormatacao("<N>x<b>y</b>"), "<N>x<b>y</b>");
    EXPECT_TRUE(pedacos.empty());

    p.SetTraduzirTags(true);
    p.SetIgnorarTags(true);
    EXPECT_EQ(p.DecodificarTagsFormatacao("<n>x</n><b>y<n></b><Z>"), "xy<n><z>");
    EXPECT_TRUE(tags.empty());
    EXPECT_TRUE(blocos.empty());
}

// An exception thrown by a handler inside a block reaches the caller, and the depth is back at 0
// afterwards.
TEST_F(Processor, HandlerExceptionRestoresDepth) {
    p.OnTraduzirTag = [](const ByteString&, ByteString&) { throw std::runtime_error("falhou"); };
    EXPECT_THROW(p.DecodificarTagsFormatacao("<b>a<n></b>"), std::runtime_error);
    EXPECT_EQ(p.Chamada(), 0);
}

// The registry keeps its blocks' closing tags as tags are added and changed: each change through
// the table counts from the next decoding on, and a name registered twice closes until neither
// registration is a block.
TEST_F(Processor, TableChangesCountFromTheNextDecoding) {
    struct Passo {
        std::string mudanca;
        std::function<void()> mudar;
        std::string entrada;
        std::string saida;
    };
    const std::vector<Passo> passos = {
        {"none", [] {}, "<b>x</b><n>y</n>", "{x}[n]y[/n]"},
        {"<n> made a block", [this] { p.Tags()[0].SetEhBloco(true); }, "<b>x</b><n>y</n>", "{x}{y}"},
        {"<b> made simple", [this] { p.Tags()[3].SetEhBloco(false); }, "<b>x</b>", "[b]x</b>"},
        {"<b> a block again", [this] { p.Tags()[3].SetEhBloco(true); }, "<b>x</b>", "{x}"},
        {"<b> registered again, that one made simple",
         [this] {
             // The second "<b>" lands at index 6; making it simple leaves the first one a block,
             // so "</b>" still closes.
             p.AddTags({"<b>"}, {}, true);
             p.Tags()[6].SetEhBloco(false);
         },
         "<b>x</b>", "{x}"},
        {"the first <b> renamed", [this] { p.Tags()[3].SetNome("<bb>"); }, "<bb>x</bb><b>y</b>", "{x}[b]y</b>"},
        {"a block made through New",
         [this] {
             // A name and block flag set after New still count at the next decoding; "novo" is
             // normalised to "<novo>", so "<NOVO>" matches it.
             TPerifTag& t = p.Tags().New();
             t.SetNome("novo");
             t.SetEhBloco(true);
         },
         "<NOVO>x</novo>", "{x}"},
        {"a block made before it is added",
         [this] {
             // A tag flagged as a block before Add is taken as a block from the start.
             auto t = std::make_unique<TPerifTag>();
             t->SetNome("<fora>");
             t->SetEhBloco(true);
             p.Tags().Add(std::move(t));
         },
         "<fora>x</fora>", "{x}"},
        // Names are UTF-8 and the text is in the 8-bit page.
        {"a block named outside ASCII", [this] { p.AddTags({"<ação>"}, {}, true); },
         perif::Utf8ParaAnsi("<AçãO>x</ação>"), "{x}"},
    };
    // Changes build up across the steps, so each index refers to the table as the earlier steps
    // left it.
    for (const Passo& passo : passos) {
        passo.mudar();
        EXPECT_EQ(p.DecodificarTagsFormatacao(passo.entrada), passo.saida) << passo.mudanca;
    }
}

// Adding "<N>" again makes 7 tags, and the new one at index 6 has Sequencia 7. An unknown name
// gives nullptr, and indexing past the end throws std::out_of_range.
TEST_F(Processor, RegistryAndListing) {
    p.AddTags({"<N>"}, {"Duplicada"}, true);
    EXPECT_EQ(p.Tags().Count(), 7);
    EXPECT_EQ(p.Tags()[6].Sequencia(), 7);
    EXPECT_EQ(p.Tags().AcharTag("<N>"), &p.Tags()[0]);  // the first registration wins
    EXPECT_EQ(p.Tags().AcharTag("<nada>"), nullptr);
    EXPECT_THROW(p.Tags()[7], std::out_of_range);

    // RetornarTags replaces what the list held ("antiga" is gone). With true, each line is the
    // name, then "Bloco" for a block, then the translation, which is empty when none was given.
    TPerifStringList linhas;
    linhas.Add("antiga");
    p.RetornarTags(linhas, true);
    EXPECT_EQ(linhas.Linhas(), (std::vector<std::string>{"<n> - Negrito", "</n> - Fim", "</x> - ", "<b> - Bloco - ",
                                                         "<q> - Bloco - ", "<ignorar_tags> - Bloco - ",
                                                         "<n> - Bloco - Duplicada"}));
    // With false, only the names are listed, so index 3 is "<b>".
    p.RetornarTags(linhas, false);
    EXPECT_EQ(linhas[3], "<b>");
}

}  // namespace
