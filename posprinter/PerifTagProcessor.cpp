#include "posprinter/PerifTagProcessor.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "platform/CodePage.h"

namespace perif {

namespace {

// Restores the nesting depth on every way out of a decoding, an exception included.
class Profundidade {
public:
    explicit Profundidade(int& contador) : contador_(contador) { ++contador_; }
    ~Profundidade() { --contador_; }
    Profundidade(const Profundidade&) = delete;
    Profundidade& operator=(const Profundidade&) = delete;

private:
    int& contador_;
};

// A tag of the text: from its "<" to one past its ">".
struct TagNaCadeia {
    size_t Inicio;
    size_t Fim;
};

// The next tag at or after the 0-based `de`.
std::optional<TagNaCadeia> LocalizarTag(std::string_view texto, size_t de) {
    const size_t abre = texto.find('<', de);
    if (abre == std::string_view::npos) return std::nullopt;
    const size_t fecha = texto.find('>', abre + 1);
    if (fecha == std::string_view::npos) return std::nullopt;
    // Of "<" ... "<" ... ">" only the last "<" opens the tag.
    return TagNaCadeia{texto.rfind('<', fecha), fecha + 1};
}

// The tags found by scanning from the start and again right after each tag found.
std::vector<TagNaCadeia> CadeiaDeTags(std::string_view texto) {
    std::vector<TagNaCadeia> cadeia;
    // Each tag takes a ">" of its own: reserved at once, the chain never holds twice its size while
    // it grows.
    cadeia.reserve(static_cast<size_t>(std::count(texto.begin(), texto.end(), '>')));
    for (auto t = LocalizarTag(texto, 0); t; t = LocalizarTag(texto, t->Fim)) cadeia.push_back(*t);
    return cadeia;
}

// Whether a tag of the text closes a registered block. The registry's names are UTF-8 and the text
// is in the system's 8-bit page: an ASCII tag is the same bytes in both.
bool FechaBloco(const TPerifTags& tags, std::string_view tag) {
    if (!tag.starts_with("</")) return false;
    const bool ascii = std::all_of(tag.begin(), tag.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? tags.EhFechamento(tag) : tags.EhFechamento(AnsiParaUtf8(tag));
}

}  // namespace

void TPerifTag::SetNome(std::string_view valor) {
    std::string nome = LowerCase(Trim(valor));
    if (nome.empty() || nome.front() != '<') nome.insert(nome.begin(), '<');
    // Tested on the value as passed, so "e> " gains a second ">".
    if (valor.empty() || valor.back() != '>') nome += '>';
    if (FDono != nullptr) FDono->ContarFechamento(*this, -1);
    FNome = std::move(nome);
    if (FDono != nullptr) FDono->ContarFechamento(*this, 1);
}

void TPerifTag::SetEhBloco(bool valor) {
    if (valor == FEhBloco) return;
    if (FDono != nullptr) FDono->ContarFechamento(*this, -1);
    FEhBloco = valor;
    if (FDono != nullptr) FDono->ContarFechamento(*this, 1);
}

TPerifTag& TPerifTags::New() {
    auto tag = std::make_unique<TPerifTag>();
    TPerifTag& ref = *tag;
    Add(std::move(tag));
    return ref;
}

int TPerifTags::Add(std::unique_ptr<TPerifTag> Obj) {
    tags_.push_back(std::move(Obj));
    TPerifTag& tag = *tags_.back();
    tag.SetSequencia(Count());
    tag.FDono = this;
    ContarFechamento(tag, 1);
    return Count() - 1;
}

void TPerifTags::ContarFechamento(const TPerifTag& tag, int delta) {
    // A tag without a name is never found in a text, so it never opens a block.
    if (!tag.EhBloco() || tag.Nome().empty()) return;
    const std::string fechamento = "</" + tag.Nome().substr(1);
    if (delta > 0) {
        ++fechamentos_[fechamento];
    } else if (const auto f = fechamentos_.find(fechamento); f != fechamentos_.end() && --f->second == 0) {
        fechamentos_.erase(f);
    }
}

TPerifTag& TPerifTags::operator[](int index) const {
    if (index < 0 || index >= Count()) {
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    }
    return *tags_[static_cast<size_t>(index)];
}

TPerifTag* TPerifTags::AcharTag(std::string_view NomeTag) const {
    const std::string nome = LowerCase(NomeTag);
    for (const auto& tag : tags_) {
        if (tag->Nome() == nome) return tag.get();
    }
    return nullptr;
}

TagEncontrada BuscarProximaTag(std::string_view texto, int inicio) {
    const auto t = LocalizarTag(texto, inicio < 1 ? 0 : static_cast<size_t>(inicio - 1));
    if (!t) return {};
    return {LowerCase(texto.substr(t->Inicio, t->Fim - t->Inicio)), static_cast<int>(t->Inicio) + 1};
}

void TPerifTagProcessor::AddTags(const std::vector<std::string>& nomes, const std::vector<std::string>& ajudas,
                                 bool EhBloco) {
    for (size_t i = 0; i < nomes.size(); ++i) {
        TPerifTag& tag = FTags.New();
        tag.SetNome(nomes[i]);
        if (i < ajudas.size()) tag.SetAjuda(ajudas[i]);
        tag.SetEhBloco(EhBloco);
    }
}

ByteString TPerifTagProcessor::DecodificarTagsFormatacao(std::string_view ABinaryString) {
    if (!FTraduzirTags) return ByteString(ABinaryString);
    Profundidade profundidade(FChamada);

    // The decoding resumes right after every tag or block it handles, so the tags it meets are those
    // of one scan of the whole text, and a block's closing tag is the next of that name in the same
    // scan. Both are found once, so the work stays linear in the text even when blocks never close.
    const ByteString minusculo = LowerCase(ABinaryString);
    const std::vector<TagNaCadeia> cadeia = CadeiaDeTags(minusculo);
    const auto tag = [&minusculo](const TagNaCadeia& t) {
        return std::string_view(minusculo).substr(t.Inicio, t.Fim - t.Inicio);
    };
    // Positions in `cadeia` of each closing tag of a registered block that the text holds, in order;
    // made when the first block needs them. Other tags never close a block, so a text of many
    // different tags costs nothing here.
    std::unordered_map<std::string_view, std::vector<size_t>> ocorrencias;
    bool indexado = false;
    const auto fechamentoApos = [&](std::string_view fechamento, size_t i) -> std::optional<size_t> {
        if (!indexado) {
            indexado = true;
            for (size_t k = 0; k < cadeia.size(); ++k) {
                if (FechaBloco(FTags, tag(cadeia[k]))) ocorrencias[tag(cadeia[k])].push_back(k);
            }
        }
        const auto achado = ocorrencias.find(fechamento);
        if (achado == ocorrencias.end()) return std::nullopt;
        const auto j = std::upper_bound(achado->second.begin(), achado->second.end(), i);
        if (j == achado->second.end()) return std::nullopt;
        return *j;
    };

    ByteString resultado;
    size_t consumido = 0;  // bytes of the text already handled
    size_t i = 0;
    while (i < cadeia.size()) {
        const TagNaCadeia& achada = cadeia[i];
        const ByteString texto(tag(achada));
        AnexarBloco(resultado, ByteString(ABinaryString.substr(consumido, achada.Inicio - consumido)));

        ByteString pedaco;
        size_t fimConsumo = achada.Fim;
        size_t proxima = i + 1;
        const TPerifTag* registrada = FTags.AcharTag(AnsiParaUtf8(texto));
        if (registrada == nullptr) {
            pedaco = texto;
        } else if (!registrada->EhBloco()) {
            pedaco = TraduzirTag(texto);
        } else if (const auto j = fechamentoApos("</" + texto.substr(1), i)) {
            const size_t inicioFechamento = cadeia[*j].Inicio;
            const std::string_view conteudo = ABinaryString.substr(achada.Fim, inicioFechamento - achada.Fim);
            pedaco = TraduzirTagBloco(texto, ByteString(conteudo));
            fimConsumo = cadeia[*j].Fim;
            proxima = *j + 1;
        }
        // A block without its closing tag vanishes; the text after it is decoded as usual.
        AnexarBloco(resultado, pedaco);
        consumido = fimConsumo;
        i = proxima;
    }
    AnexarBloco(resultado, ByteString(ABinaryString.substr(consumido)));
    return resultado;
}

ByteString TPerifTagProcessor::TraduzirTag(const ByteString& ATag) {
    ByteString traduzida;
    if (!ATag.empty() && !FIgnorarTags && OnTraduzirTag) OnTraduzirTag(ATag, traduzida);
    return traduzida;
}

ByteString TPerifTagProcessor::TraduzirTagBloco(const ByteString& ATag, const ByteString& ConteudoBloco) {
    ByteString traduzido = ConteudoBloco;
    if (!ATag.empty() && !FIgnorarTags && ATag != "<ignorar_tags>") {
        const ByteString decodificado = DecodificarTagsFormatacao(ConteudoBloco);
        if (OnTraduzirTagBloco) OnTraduzirTagBloco(ATag, decodificado, traduzido);
    }
    return traduzido;
}

void TPerifTagProcessor::RetornarTags(TPerifStringList& AStringList, bool IncluiAjuda) const {
    AStringList.Clear();
    for (int i = 0; i < FTags.Count(); ++i) {
        const TPerifTag& tag = FTags[i];
        std::string linha = tag.Nome();
        if (IncluiAjuda) {
            if (tag.EhBloco()) linha += " - Bloco";
            linha += " - " + tag.Ajuda();
        }
        AStringList.Add(std::move(linha));
    }
}

void TPerifTagProcessor::AnexarBloco(ByteString& resultado, const ByteString& bloco) const {
    if (bloco.empty()) return;
    resultado += bloco;
    if (FChamada <= 1 && OnAdicionarBlocoResposta) OnAdicionarBlocoResposta(bloco);
}

}  // namespace perif
