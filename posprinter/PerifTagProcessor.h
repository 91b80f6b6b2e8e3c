// The receipt tag language: formatting marks in angle brackets ("<e>", "</corte_total>") and blocks
// ("<ean13>" ... "</ean13>"). The processor knows no printer command: it keeps a registry of tag
// names, scans a byte string and hands every registered tag to its owner through events, splicing the
// owner's answers into the output in place of the tags.
//
// Rules, briefly: a tag runs from the last "<" before a ">" to that ">"; names are lower-cased before
// lookup; an unregistered tag stays as lower-cased text; a simple tag is replaced by its translation;
// a block runs to the first later tag equal to "</" + name (no nesting count) and its decoded content
// goes to the block handler; a block without its closing tag vanishes; "<ignorar_tags>" yields its
// content raw. Positions are 1-based.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Bytes.h"
#include "posprinter/PerifStringList.h"

namespace perif {

class TPerifTags;

class TPerifTag {
public:
    TPerifTag() = default;
    // A registered tag tells its registry of changes; a copy would belong to none.
    TPerifTag(const TPerifTag&) = delete;
    TPerifTag& operator=(const TPerifTag&) = delete;

    const std::string& Ajuda() const { return FAjuda; }
    void SetAjuda(std::string valor) { FAjuda = std::move(valor); }
    bool EhBloco() const { return FEhBloco; }
    void SetEhBloco(bool valor);
    const std::string& Nome() const { return FNome; }
    // Trimmed and lower-cased; a missing leading "<" is added, and a ">" is appended when the value
    // as passed does not end with one.
    void SetNome(std::string_view valor);
    int Sequencia() const { return FSequencia; }
    void SetSequencia(int valor) { FSequencia = valor; }
    int Tamanho() const { return static_cast<int>(FNome.size()); }

private:
    friend class TPerifTags;

    std::string FAjuda;
    bool FEhBloco = false;
    std::string FNome;
    int FSequencia = 0;
    TPerifTags* FDono = nullptr;  // the registry holding the tag
};

// The registry: owns its tags.
class TPerifTags {
public:
    TPerifTags() = default;
    TPerifTags(const TPerifTags&) = delete;
    TPerifTags& operator=(const TPerifTags&) = delete;

    TPerifTag& New();
    // Appends and numbers the tag (Sequencia = new count); returns its 0-based index.
    int Add(std::unique_ptr<TPerifTag> Obj);
    int Count() const { return static_cast<int>(tags_.size()); }
    // Raises std::out_of_range "List index out of bounds (N)" outside the list.
    TPerifTag& operator[](int index) const;
    // First tag whose Nome equals the lower-cased name; nullptr when none.
    TPerifTag* AcharTag(std::string_view NomeTag) const;
    // Whether `tag` (lower case, UTF-8) is the closing tag of a registered block: "</" followed by
    // the block's name without its "<".
    bool EhFechamento(std::string_view tag) const { return fechamentos_.contains(tag); }

private:
    friend class TPerifTag;
    // Counts the tag's closing tag in or out (`delta` 1 or -1) when the tag is a named block.
    void ContarFechamento(const TPerifTag& tag, int delta);

    std::vector<std::unique_ptr<TPerifTag>> tags_;
    // The closing tags of the registered blocks with the number of blocks each closes, kept as tags
    // are added and changed, so that no decoding has to make them.
    std::map<std::string, int, std::less<>> fechamentos_;
};

using TPerifTagOnTraduzirTag = std::function<void(const ByteString& ATag, ByteString& TagTraduzida)>;
using TPerifTagOnTraduzirTagBloco =
    std::function<void(const ByteString& ATag, const ByteString& ConteudoBloco, ByteString& BlocoTraduzido)>;
using TPerifTagOnAdicionarBlocoResposta = std::function<void(const ByteString& ConteudoBloco)>;

// The next tag at or after the 1-based `inicio`: its lower-cased text and its position (0 and an empty
// tag when there is none).
struct TagEncontrada {
    ByteString Tag;
    int Posicao = 0;
};
TagEncontrada BuscarProximaTag(std::string_view texto, int inicio);

class TPerifTagProcessor {
public:
    TPerifTagProcessor() = default;
    TPerifTagProcessor(const TPerifTagProcessor&) = delete;
    TPerifTagProcessor& operator=(const TPerifTagProcessor&) = delete;

    bool IgnorarTags() const { return FIgnorarTags; }
    void SetIgnorarTags(bool valor) { FIgnorarTags = valor; }
    bool TraduzirTags() const { return FTraduzirTags; }
    void SetTraduzirTags(bool valor) { FTraduzirTags = valor; }
    TPerifTags& Tags() { return FTags; }
    const TPerifTags& Tags() const { return FTags; }

    TPerifTagOnAdicionarBlocoResposta OnAdicionarBlocoResposta;
    TPerifTagOnTraduzirTag OnTraduzirTag;
    TPerifTagOnTraduzirTagBloco OnTraduzirTagBloco;

    // Registers each name in order; help texts by index where there is one.
    void AddTags(const std::vector<std::string>& nomes, const std::vector<std::string>& ajudas, bool EhBloco);

    ByteString DecodificarTagsFormatacao(std::string_view ABinaryString);
    ByteString TraduzirTag(const ByteString& ATag);
    ByteString TraduzirTagBloco(const ByteString& ATag, const ByteString& ConteudoBloco);

    // One line per tag: its name, with help " - Bloco" for blocks and then " - " + help.
    void RetornarTags(TPerifStringList& AStringList, bool IncluiAjuda) const;

    // Depth of nested decoding, 0 when idle.
    int Chamada() const { return FChamada; }

private:
    void AnexarBloco(ByteString& resultado, const ByteString& bloco) const;

    bool FIgnorarTags = false;
    TPerifTags FTags;
    bool FTraduzirTags = true;
    int FChamada = 0;
};

}  // namespace perif
