#include "posprinter/PerifTagProcessor.h"

#include <stdexcept>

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

}  // namespace

void TPerifTag::SetNome(std::string_view valor) {
    std::string nome = LowerCase(Trim(valor));
    if (nome.empty() || nome.front() != '<') nome.insert(nome.begin(), '<');
    // Tested on the value as passed, so "e> " gains a second ">".
    if (valor.empty() || valor.back() != '>') nome += '>';
    FNome = std::move(nome);
}

TPerifTag& TPerifTags::New() {
    auto tag = std::make_unique<TPerifTag>();
    TPerifTag& ref = *tag;
    Add(std::move(tag));
    return ref;
}

int TPerifTags::Add(std::unique_ptr<TPerifTag> Obj) {
    tags_.push_back(std::move(Obj));
    tags_.back()->SetSequencia(Count());
    return Count() - 1;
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
    const size_t de = inicio < 1 ? 0 : static_cast<size_t>(inicio - 1);
    size_t abre = texto.find('<', de);
    if (abre == std::string_view::npos) return {};
    const size_t fecha = texto.find('>', abre + 1);
    if (fecha == std::string_view::npos) return {};
    // Of "<" ... "<" ... ">" only the last "<" opens the tag.
    abre = texto.rfind('<', fecha);
    return {LowerCase(texto.substr(abre, fecha - abre + 1)), static_cast<int>(abre) + 1};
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

    ByteString resultado;
    size_t consumido = 0;  // bytes of the text already handled
    TagEncontrada achada = BuscarProximaTag(ABinaryString, 1);
    while (achada.Posicao > 0) {
        const size_t inicioTag = static_cast<size_t>(achada.Posicao - 1);
        AnexarBloco(resultado, ByteString(ABinaryString.substr(consumido, inicioTag - consumido)));

        ByteString pedaco;
        size_t fimConsumo = inicioTag + achada.Tag.size();
        const TPerifTag* registrada = FTags.AcharTag(AnsiParaUtf8(achada.Tag));
        if (registrada == nullptr) {
            pedaco = achada.Tag;
        } else if (!registrada->EhBloco()) {
            pedaco = TraduzirTag(achada.Tag);
        } else {
            const ByteString fechamento = "</" + achada.Tag.substr(1);
            TagEncontrada candidata = achada;
            bool fechou = false;
            for (;;) {
                candidata = BuscarProximaTag(ABinaryString,
                                             candidata.Posicao + static_cast<int>(candidata.Tag.size()));
                if (candidata.Posicao == 0) break;
                if (candidata.Tag == fechamento) {
                    fechou = true;
                    break;
                }
            }
            if (fechou) {
                const size_t inicioConteudo = inicioTag + achada.Tag.size();
                const size_t inicioFechamento = static_cast<size_t>(candidata.Posicao - 1);
                const ByteString conteudo(ABinaryString.substr(inicioConteudo, inicioFechamento - inicioConteudo));
                pedaco = TraduzirTagBloco(achada.Tag, conteudo);
                fimConsumo = inicioFechamento + fechamento.size();
            }
            // A block without its closing tag vanishes; the text after it is decoded as usual.
        }
        AnexarBloco(resultado, pedaco);
        consumido = fimConsumo;
        achada = BuscarProximaTag(ABinaryString, static_cast<int>(consumido) + 1);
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
