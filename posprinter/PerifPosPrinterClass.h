// The command generator base: every printer model is a `TPerifPosPrinterClass` or a descendant that
// turns the component's requests into the model's command bytes. The base itself is the plain-text
// model (ppTexto): its command table is empty but for line and page feeds, so text goes out unchanged
// and every formatting request yields no bytes.
//
// Writing a generator for a model:
//   1. Derive from TPerifPosPrinterClass, one class per file (posprinter/PerifEscXxx.h/.cpp).
//   2. In the constructor, after the base one has run: set FModeloStr, fill FCmd with the model's
//      command table in one block (designated initialisers in the fields' order), set
//      FRazaoColunaFonte when the model's fonts differ, and list the tags the model cannot print in
//      FTagsNaoSuportadas (exact lower-case text, e.g. "</fa>", "<code128c>").
//   3. Override the virtual operations the model needs; the order below is the slot order.
//   4. Make the component create it: see posprinter/Geradores.h.
// Generators only build byte strings; the component sends them. Only status, information and cheque
// reads talk to the printer, through the component's TxRx.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Bytes.h"
#include "posprinter/PerifPosConfig.h"
#include "posprinter/PerifStringList.h"

namespace perif {

class TPerifPosPrinter;

// Failures of the printer drivers, carrying the operator's Portuguese message.
class EPosPrinterException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Printer models; the values are the ordinals the settings store.
enum TPerifPosPrinterModelo : int {
    ppTexto,
    ppEscPosEpson,
    ppEscBematech,
    ppEscDaruma,
    ppEscVox,
    ppEscDiebold,
    ppEscEpsonP2,
    ppCustomPos,
    ppEscPosStar,
    ppEscZJiang,
    ppEscGPrinter,
    ppEscDatecs,
    ppEscSunmi,
    ppExterno,
};
constexpr int NumModelos = ppExterno + 1;
// "ppTexto", "ppEscPosEpson", ...; "" for a value outside the enumeration.
std::string NomeModelo(TPerifPosPrinterModelo modelo);
// The model a technician names: its ordinal, or its name with or without "pp", in any case ("1",
// "EscPosEpson", "ppEscPosEpson", "escposepson"); nullopt for anything else.
std::optional<TPerifPosPrinterModelo> ModeloDoTexto(std::string_view texto);

enum TPerifPosPaginaCodigo : int { pcNone, pc437, pc850, pc852, pc860, pcUTF8, pc1252 };
constexpr int NumPaginasCodigo = pc1252 + 1;

enum TPerifPosTipoAlinhamento : int { alEsquerda, alCentro, alDireita };
enum TPerifPosTipoCorte : int { ctTotal, ctParcial };

enum TPerifPosTipoFonte : int {
    ftNormal,
    ftCondensado,
    ftExpandido,
    ftNegrito,
    ftSublinhado,
    ftInvertido,
    ftItalico,
    ftFonteB,
    ftAlturaDupla,
};

// Printer conditions reported by a status read.
enum TPerifPosTipoStatus : int {
    stErro,
    stApenasEscrita,
    stPoucoPapel,
    stSemPapel,
    stGavetaAberta,
    stImprimindo,
    stOffLine,
    stTampaAberta,
    stErroLeitura,
    stSlip,
    stMICR,
    stAguardandoSlip,
    stTOF,
    stBOF,
};
// "stErro", "stApenasEscrita", ...
std::string NomeStatus(TPerifPosTipoStatus status);

// A set of a small enumeration, bit n standing for ordinal n.
template <typename E>
class PerifConjunto {
public:
    constexpr PerifConjunto() = default;
    constexpr PerifConjunto(std::initializer_list<E> valores) {
        for (E v : valores) Incluir(v);
    }
    static constexpr PerifConjunto DeMascara(uint32_t mascara) {
        PerifConjunto c;
        c.bits_ = mascara;
        return c;
    }
    constexpr bool Contem(E v) const { return (bits_ >> static_cast<int>(v)) & 1u; }
    constexpr void Incluir(E v) { bits_ |= 1u << static_cast<int>(v); }
    constexpr void Excluir(E v) { bits_ &= ~(1u << static_cast<int>(v)); }
    constexpr void ExcluirMascara(uint32_t mascara) { bits_ &= ~mascara; }
    constexpr void Limpar() { bits_ = 0; }
    constexpr bool Vazio() const { return bits_ == 0; }
    constexpr uint32_t Mascara() const { return bits_; }
    friend constexpr bool operator==(PerifConjunto a, PerifConjunto b) { return a.bits_ == b.bits_; }

private:
    uint32_t bits_ = 0;
};

using TPerifPosFonte = PerifConjunto<TPerifPosTipoFonte>;
using TPerifPosPrinterStatus = PerifConjunto<TPerifPosTipoStatus>;

struct TPoint {
    int X = 0;
    int Y = 0;
};

// The model's command table: an empty field means the model has no such command.
struct TPerifPosComandos {
    ByteString Beep;
    ByteString AlinhadoCentro;
    ByteString AlinhadoDireita;
    ByteString AlinhadoEsquerda;
    ByteString CorteParcial;
    ByteString DesligaAlturaDupla;
    ByteString DesligaInvertido;
    ByteString DesligaModoPagina;
    ByteString EspacoEntreLinhasPadrao;
    ByteString ImprimePagina;
    ByteString LigaAlturaDupla;
    ByteString LigaInvertido;
    ByteString FonteNormal;
    ByteString LigaCondensado;
    ByteString CorteTotal;
    ByteString EspacoEntreLinhas;  // the spacing byte follows it
    ByteString LigaExpandido;
    ByteString DesligaCondensado;
    ByteString DesligaExpandido;
    ByteString DesligaItalico;
    ByteString DesligaNegrito;
    ByteString DesligaSublinhado;
    ByteString FonteA;
    ByteString FonteB;
    ByteString LigaItalico;
    ByteString LigaModoPagina;
    ByteString LigaNegrito;
    ByteString LigaSublinhado;
    ByteString PuloDeLinha = "\n";
    ByteString PuloDePagina = "\f";
    ByteString Zera;

    // LF and FF for the two feeds, every other field empty.
    void Clear() { *this = TPerifPosComandos{}; }
};

// Column counts of condensed and expanded print are Trunc(ColunasFonteNormal / ratio).
struct TPerifPosRazaoColunaFonte {
    double Condensada = 0.75;
    double Expandida = 2.0;
};

class TPerifPosPrinterClass {
public:
    explicit TPerifPosPrinterClass(TPerifPosPrinter& AOwner);
    virtual ~TPerifPosPrinterClass();
    TPerifPosPrinterClass(const TPerifPosPrinterClass&) = delete;
    TPerifPosPrinterClass& operator=(const TPerifPosPrinterClass&) = delete;

    TPerifPosComandos& Cmd() { return FCmd; }
    const TPerifPosComandos& Cmd() const { return FCmd; }
    TPerifPosRazaoColunaFonte& RazaoColunaFonte() { return FRazaoColunaFonte; }
    const TPerifPosRazaoColunaFonte& RazaoColunaFonte() const { return FRazaoColunaFonte; }
    TPerifStringList& TagsNaoSuportadas() { return FTagsNaoSuportadas; }
    const TPerifStringList& TagsNaoSuportadas() const { return FTagsNaoSuportadas; }
    TPerifStringList& Info() { return FInfo; }
    const TPerifStringList& Info() const { return FInfo; }
    const std::string& ModeloStr() const { return FModeloStr; }
    TPerifPosPrinter& PosPrinter() const { return *fpPosPrinter; }

    // ---- virtual operations, in slot order ----
    // 0: before a text's tags are decoded.
    virtual void AntesDecodificar(ByteString& ABinaryString);
    // 1: every piece of decoded output at the outer level.
    virtual void AdicionarBlocoResposta(const ByteString& ConteudoBloco);
    // 2: with the decoded bytes.
    virtual void DepoisDecodificar(ByteString& ABinaryString);
    // 3, 4: return true to take over a simple tag or a block (the base never does).
    virtual bool TraduzirTag(const ByteString& ATag, ByteString& TagTraduzida);
    virtual bool TraduzirTagBloco(const ByteString& ATag, const ByteString& ConteudoBloco,
                                  ByteString& BlocoTraduzido);
    // 5: ATag is the block tag as written, lower case with brackets ("<ean13>"); ACodigo is already
    // cleaned by the component. The base prints the data as text.
    virtual ByteString ComandoCodBarras(const std::string& ATag, const ByteString& ACodigo);
    // 6
    virtual ByteString ComandoQrCode(const ByteString& ACodigo);
    // 7: 0 restores the default spacing.
    virtual ByteString ComandoEspacoEntreLinhas(uint8_t Espacos);
    // 8
    virtual ByteString ComandoPaginaCodigo(TPerifPosPaginaCodigo APagCodigo);
    // 9
    virtual ByteString ComandoGaveta(int NumGaveta);
    // 10: spacing and code page of the component; never includes Cmd.Zera.
    virtual ByteString ComandoInicializa();
    // 11: NLinhas times a space and Cmd.PuloDeLinha.
    virtual ByteString ComandoPuloLinhas(int NLinhas);
    // 12
    virtual ByteString ComandoFonte(TPerifPosTipoFonte TipoFonte, bool Ligar);
    // 13, 14: page mode.
    virtual ByteString ComandoConfiguraModoPagina();
    virtual ByteString ComandoPosicionaModoPagina(TPoint APoint);
    // 15, 16: cheque station.
    virtual ByteString ComandoCarregaCheque(bool LerCMC7, uint8_t SegundosEspera);
    virtual ByteString ComandoEjetarCheque();
    // 17: after the component's Ativar has opened the port, and when an external generator is assigned.
    virtual void Configurar();
    // 18: adds conditions to AStatus (the caller clears it first).
    virtual void LerStatus(TPerifPosPrinterStatus& AStatus);
    // 19: Name=Value lines, built in Info with AdicionarInfo.
    virtual std::string LerInfo();
    // 20, 21
    virtual ByteString ComandoLerCMC7(uint8_t SegundosEspera);
    virtual ByteString LeituraCheque();
    // 22 to 25: images and stored logos; rasters as described in PerifImagem.h.
    virtual ByteString ComandoImprimirImagemRasterStr(const ByteString& RasterStr, int AWidth, int AHeight);
    virtual ByteString ComandoLogo();
    virtual ByteString ComandoGravarLogoRasterStr(const ByteString& RasterStr, int AWidth, int AHeight);
    virtual ByteString ComandoApagarLogo();

    // ---- non-virtual ----
    ByteString ComandoImprimirImagemArquivo(const std::string& ArquivoBMP);
    ByteString ComandoImprimirImagemStream(std::istream& ABMPStream);
    ByteString ComandoGravarLogoArquivo(const std::string& ArquivoBMP);
    ByteString ComandoGravarLogoStream(std::istream& ABMPStream);
    // 0, 0 and "" for a blank name; raises "Arquivo: %s não encontrado" for a missing file; otherwise the
    // bitmap converted by luminosity (threshold 127).
    void ArquivoImagemToRasterStr(const std::string& ArquivoImagem, int& AWidth, int& AHeight,
                                  ByteString& ARasterStr);
    // Trimmed value, one leading ":" or "_" removed; an empty value stores nothing.
    void AdicionarInfo(std::string_view Nome, std::string_view Valor);
    // Without it a text literal would pick the Boolean overload.
    void AdicionarInfo(std::string_view Nome, const char* Valor) { AdicionarInfo(Nome, std::string_view(Valor)); }
    void AdicionarInfo(std::string_view Nome, bool Valor);

    // For generators that write a barcode's length into one byte: raises when `tamanho` exceeds
    // `maximo`, because a wrapped length makes the printer read data as commands. Barcode data are
    // never cut: a shortened code scans as another value.
    static void VerificarTamanhoCodBarras(std::string_view ATag, size_t tamanho, size_t maximo = 255);

protected:
    TPerifPosComandos FCmd;
    TPerifPosRazaoColunaFonte FRazaoColunaFonte;
    TPerifStringList FTagsNaoSuportadas;
    TPerifStringList FInfo;
    std::string FModeloStr = "Texto";
    TPerifPosPrinter* fpPosPrinter;
};

}  // namespace perif
