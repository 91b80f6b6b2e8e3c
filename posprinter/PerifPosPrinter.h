// The receipt-printer component. It owns the port's device, one command generator chosen by `Modelo`,
// the tag processor loaded with the printer tag table, a line buffer and the settings objects. Its
// print pipeline takes 8-bit text in the tag language, converts it to the printer's code page,
// normalises line breaks, turns tags into the model's command bytes and writes them to the port, with
// the model's initialisation in front of the first bytes sent after the port opens.
//
// Where the code lives:
//   PerifPosPrinter.cpp        construction, model, activation, print pipeline, sending, log, commands
//   PerifPosPrinterTags.cpp    the tag table, the tag handlers, RetornarTags, ImprimirTags,
//                              AjustarCodBarras, ComandoImagemTag, ComandoPosicaoTag
//   PerifPosPrinterStatus.cpp  status, information, capabilities and the cash drawer (TxRx,
//                              LerStatusImpressora, LerInfoImpressora, Tem*, AbrirGaveta)
//   PerifPosPrinterCheque.cpp  cheques (ImprimirCheque, ImprimirTextoCheque, EjetarCheque, LerCMC7,
//                              LeituraCheque, AguardarCheque)
//   PerifPosPrinterImagem.cpp  images and stored logos (Imprimir*Imagem*, *Logo*, AtribuirKeyCodes) and
//                              the height calculations
//   PerifPosPrinterModoPagina.cpp  ConfigurarRegiaoModoPagina
//   PerifPosPrinterHook.cpp    hook ports (ConfigurarHook, LiberarHook, DoHook*) and the hook registry
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Log.h"
#include "platform/PerifDevice.h"
#include "posprinter/PerifPosCheque.h"
#include "posprinter/PerifPosConfig.h"
#include "posprinter/PerifPosPrinterClass.h"
#include "posprinter/PerifPosPrinterHook.h"
#include "posprinter/PerifStringList.h"
#include "posprinter/PerifTagProcessor.h"

namespace perif {

enum TPerifPosOperacaoCheque : int { agcCancelado, agcConcluido, agcSleep, agcImpressao, agcLerCMC7 };
using TPerifPosOnAguardarCheque =
    std::function<void(TPerifPosPrinterStatus AStatus, TPerifPosOperacaoCheque Operacao, bool& CancelarEspera)>;

class TPerifPosPrinter {
public:
    TPerifPosPrinter();
    ~TPerifPosPrinter();
    TPerifPosPrinter(const TPerifPosPrinter&) = delete;
    TPerifPosPrinter& operator=(const TPerifPosPrinter&) = delete;

    // ---- published ----
    TPerifPosPrinterModelo Modelo() const { return FModelo; }
    void SetModelo(TPerifPosPrinterModelo AValue);
    const std::string& Porta() const;
    void SetPorta(std::string_view AValue);
    TPerifDevice& Device() { return *FDevice; }
    const TPerifDevice& Device() const { return *FDevice; }

    TPerifPosPaginaCodigo PaginaDeCodigo = pc850;
    int ColunasFonteNormal = 48;
    uint8_t EspacoEntreLinhas = 0;

    TPerifECFConfigBarras& ConfigBarras() { return FConfigBarras; }
    TPerifConfigQRCode& ConfigQRCode() { return FConfigQRCode; }
    TPerifConfigLogo& ConfigLogo() { return FConfigLogo; }
    TPerifConfigGaveta& ConfigGaveta() { return FConfigGaveta; }
    TPerifConfigModoPagina& ConfigModoPagina() { return FConfigModoPagina; }

    int LinhasEntreCupons() const { return FLinhasEntreCupons; }
    void SetLinhasEntreCupons(int v) { FLinhasEntreCupons = v; }
    bool CortaPapel() const { return FCortaPapel; }
    void SetCortaPapel(bool v) { FCortaPapel = v; }
    TPerifPosTipoCorte TipoCorte() const { return FTipoCorte; }
    void SetTipoCorte(TPerifPosTipoCorte v) { FTipoCorte = v; }
    bool TraduzirTags() const { return FTagProcessor.TraduzirTags(); }
    void SetTraduzirTags(bool v) { FTagProcessor.SetTraduzirTags(v); }
    bool IgnorarTags() const { return FTagProcessor.IgnorarTags(); }
    void SetIgnorarTags(bool v) { FTagProcessor.SetIgnorarTags(v); }
    int LinhasBuffer() const { return FLinhasBuffer; }
    void SetLinhasBuffer(int v) { FLinhasBuffer = v; }
    bool ControlePorta() const { return FControlePorta; }
    void SetControlePorta(bool v) { FControlePorta = v; }
    bool VerificarImpressora() const { return FVerificarImpressora; }
    void SetVerificarImpressora(bool v) { FVerificarImpressora = v; }
    const std::string& ArqLOG() const { return FArqLOG; }
    void SetArqLOG(std::string v) { FArqLOG = std::move(v); }
    // While True, a "<bmp>" block whose content names a file prints nothing and leaves a log entry:
    // text from outside must not make the printer read a local file. Images given in the text itself
    // (ASCII art, Base64) print as always.
    bool RecusarImagemArquivo() const { return FRecusarImagemArquivo; }
    void SetRecusarImagemArquivo(bool v) { FRecusarImagemArquivo = v; }

    TPerifGravarLog OnGravarLog;
    // Takes over sending: receives the bytes as UTF-8 text; setting Tratado keeps them off the port.
    TPerifGravarLog OnEnviarStringDevice;
    TPerifPosOnAguardarCheque OnAguardarCheque;

    // ---- public ----
    TPerifPosPrinterClass& PosPrinter() const { return *FPosPrinterClass; }
    // The maker's-library hook of a hook port ("DLL[:brand]"), none otherwise.
    TPerifPosPrinterHook* Hook() const { return FHook.get(); }
    bool Ativo() const { return FAtivo; }
    void SetAtivo(bool AValue);
    TPerifTagProcessor& TagProcessor() { return FTagProcessor; }
    TPerifStringList& TagsNaoSuportadas() const { return FPosPrinterClass->TagsNaoSuportadas(); }
    TPerifStringList& Buffer() { return FBuffer; }
    int Colunas() const;
    int ColunasFonteCondensada() const;
    int ColunasFonteExpandida() const;
    TPerifPosFonte FonteStatus() const { return FFonteStatus; }
    TPerifPosTipoAlinhamento Alinhamento() const { return FAlinhamento; }
    bool Inicializada() const { return FInicializada; }
    bool ModoPagina() const { return FModoPagina; }
    // Logs "GetLeituraCheque" and reads the CMC-7 line from the printer (the generator's read).
    ByteString LeituraCheque();
    // A generator supplied and owned by the caller; it must outlive its use here.
    TPerifPosPrinterClass* ModeloExterno() const { return FModeloExterno; }
    void SetModeloExterno(TPerifPosPrinterClass* AValue);

    // Stored settings have been applied: the current send handler becomes the one restored when an
    // external generator is left.
    void Loaded();

    // ---- operations ----
    void Ativar();
    void Desativar();
    void Imprimir(const ByteString& AString, bool PulaLinha = true, bool DecodificarTags = true,
                  bool CodificarPagina = true, int Copias = 1);
    void ImprimirLinha(const ByteString& AString);
    void ImprimirCmd(const ByteString& AString);
    void Zerar();
    void Inicializar();
    void Reset();
    void PularLinhas(int NumLinhas = 0);
    void CortarPapel(bool Parcial = false);
    // AString is 8-bit text: UTF-8 names (ports, files) are converted before they are logged.
    void GravarLog(std::string_view AString, bool Traduz = false, bool AdicionaTempo = true);
    bool PodeLerDaPorta() const;
    bool ValidaLogoBmp(const std::string& APathLogo) const;

    // Tag table.
    void RetornarTags(TPerifStringList& AStringList, bool IncluiAjuda = true) const;
    void ImprimirTags();
    ByteString AjustarCodBarras(const ByteString& ABarCode, const ByteString& ABarCodeTag) const;

    // Status, information, capabilities and drawer (PerifPosPrinterStatus.cpp).
    ByteString TxRx(const ByteString& ACmd, uint8_t BytesToRead, int ATimeOut, bool WaitForTerminator);
    TPerifPosPrinterStatus LerStatusImpressora(int Tentativas);
    std::string LerInfoImpressora();
    int TemGuilhotina();
    int TemCheque();
    int TemAutenticacao();
    int TemMICR();
    void AbrirGaveta(int NumGaveta);

    // Cheques (PerifPosPrinterCheque.cpp). Texts are UTF-8; AString is 8-bit.
    void ImprimirCheque(int CodBanco, double AValor, std::chrono::year_month_day ADataEmissao,
                        const std::string& AFavorecido, const std::string& ACidade, const std::string& AComplemento,
                        bool LerCMC7, int SegundosEspera);
    void ImprimirTextoCheque(int X, int Y, const ByteString& AString, bool AguardaCheque, int SegundosEspera);
    void EjetarCheque();
    void LerCMC7(bool AguardaCheque, int SegundosEspera);

    // Images and stored logos (PerifPosPrinterImagem.cpp). A negative key code or factor leaves its
    // setting unchanged; the settings stay changed after the call.
    void ImprimirImagemStream(std::istream& ABMPStream);
    void ImprimirImagemArquivo(const std::string& ArquivoBMP);
    void ImprimirImagemRasterStr(const ByteString& ARasterStr, int AWidth, int AHeight);
    void ImprimirLogo(int AKC1, int AKC2, int AFatorX, int AFatorY);
    void GravarLogoStream(std::istream& ABMPStream, int AKC1, int AKC2);
    void GravarLogoArquivo(const std::string& ArquivoBMP, int AKC1, int AKC2);
    void ApagarLogo(int AKC1, int AKC2);
    int CalcularAlturaTexto(int ALinhas) const;
    int CalcularLinhasAltura(int AAltura) const;
    int CalcularAlturaQRCodeAlfaNumM(const std::string& QRCodeData) const;

    // Page mode (PerifPosPrinterModoPagina.cpp): the region as tag text to print; sends nothing.
    std::string ConfigurarRegiaoModoPagina(int AEsquerda, int ATopo, int AAltura, int ALargura,
                                           TPerifPosDirecao ADirecao);

    // Internal steps, public so the other modules of the drivers can use them.
    void EnviarStringDevice(const ByteString& AString);
    void AtivarPorta();
    void DesativarPorta();
    ByteString DecodificarTexto(ByteString AString);
    ByteString CodificarPaginaDeCodigo(const ByteString& AString) const;
    static int PaginaCodigoToCodePage(TPerifPosPaginaCodigo APagCodigo);
    ByteString ComandoImagemTag(const ByteString& AConteudo);
    ByteString ComandoPosicaoTag(const ByteString& AConteudo);
    bool AguardarCheque(TPerifPosOperacaoCheque Operacao);
    ByteString IniciarModoPaginaCheque();
    ByteString PosicionarTextoCheque(const ByteString& AString, TPoint APonto, TPoint ADimensao);
    TPerifPosCheques& PosCheques() { return FPosCheques; }

protected:
    // Capability cache: -2 not read yet, -1 port cannot be read (status module).
    int FTemGuilhotina = -2;
    int FTemCheque = -2;
    int FTemAutenticacao = -2;
    int FTemMICR = -2;
    std::unique_ptr<TPerifPosPrinterHook> FHook;
    void VerificarLeituraPorta();
    void LerRecursosImpressora();

private:
    void RegistrarTags();
    void AtribuirKeyCodes(int AKC1, int AKC2);
    // Hook ports (PerifPosPrinterHook.cpp).
    void ConfigurarHook();
    void LiberarHook();
    void DoHookAtivar(const std::string& APort, const std::string& Params);
    void DoHookDesativar(const std::string& APort);
    void DoHookEnviaString(const ByteString& AString);
    void DoHookLeString(int NumBytes, int ATimeOut, ByteString& Retorno);
    void DoTraduzirTag(const ByteString& ATag, ByteString& TagTraduzida);
    void DoTraduzirTagBloco(const ByteString& ATag, const ByteString& ConteudoBloco, ByteString& BlocoTraduzido);
    void DoAdicionarBlocoResposta(const ByteString& ConteudoBloco);
    ByteString TraducaoTagSimples(const ByteString& ATag);
    void AtualizarEstadoFonte(const ByteString& ATag);
    ByteString TraducaoBloco(const ByteString& ATag, const ByteString& ConteudoBloco);
    void VerificarBuffer();
    void EnviarComPrefixo(const ByteString& AString, bool inicializarAposReset);
    void ZerarCapacidades();
    void DeixarGeradorAtual();
    // Whether a log entry goes anywhere: without it, no entry's text is built.
    bool LogAtivo() const;

    std::unique_ptr<TPerifDevice> FDevice;
    TPerifPosPrinterModelo FModelo = ppTexto;
    std::unique_ptr<TPerifPosPrinterClass> FGeradorProprio;   // owned generator, unless external
    TPerifPosPrinterClass* FPosPrinterClass = nullptr;         // the current generator
    TPerifPosPrinterClass* FModeloExterno = nullptr;
    TPerifECFConfigBarras FConfigBarras;
    TPerifConfigQRCode FConfigQRCode;
    TPerifConfigLogo FConfigLogo;
    TPerifConfigGaveta FConfigGaveta;
    TPerifConfigModoPagina FConfigModoPagina;
    TPerifTagProcessor FTagProcessor;
    TPerifStringList FBuffer;
    int FLinhasEntreCupons = 0;
    bool FCortaPapel = true;
    TPerifPosTipoCorte FTipoCorte = ctTotal;
    int FLinhasBuffer = 0;
    bool FControlePorta = false;
    bool FVerificarImpressora = false;
    std::string FArqLOG;
    bool FRecusarImagemArquivo = false;
    bool FAtivo = false;
    TPerifPosFonte FFonteStatus{ftNormal};
    TPerifPosTipoAlinhamento FAlinhamento = alEsquerda;
    bool FInicializada = false;
    bool FModoPagina = false;
    TPerifGravarLog FOnEnviarStringDeviceSalvo;
    bool FCancelarEsperaCheque = false;
    TPerifPosCheques FPosCheques;  // cheque layouts, loaded on the first lookup
    int FResetsDecodificados = 0;  // "</reset>" tags translated, to place the initialisation after them
};

}  // namespace perif
