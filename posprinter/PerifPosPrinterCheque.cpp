// The printer component's cheque operations: a cheque filled in through page mode at the positions of
// its bank's layout, a free text on a cheque, the CMC-7 read, the ejection, and the wait for a cheque
// to be inserted.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "posprinter/PerifCMC7.h"
#include "posprinter/PerifExtenso.h"
#include "posprinter/PerifPosPrinter.h"

namespace perif {

namespace {

constexpr std::array<const char*, 12> kMeses = {
    "Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
    "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro",
};

// The wait for a cheque ends, as if cancelled, when the printer's status cannot be read this many
// rounds in a row, when the printer no longer says that it waits for a cheque, or when the whole
// wait has lasted this long (the printer itself stops waiting after at most 25.5 seconds, the
// longest wait its load command can carry).
constexpr int kRodadasSemStatusCheque = 3;
constexpr Millis kEsperaMaximaCheque{60'000};

// The wait of the load command, in whole seconds as one byte: a negative wait is none, and a longer
// one than the byte holds is the longest.
uint8_t SegundosDoComando(int segundos) { return static_cast<uint8_t>(std::clamp(segundos, 0, 0xFF)); }

// Layout units to printer dots: 5.65 dots a unit across and 6.2 down, counted in whole numbers so
// that a product such as 20 x 5.65 is exactly 113.
int PontosX(int dimensao, int posicao) { return std::max(dimensao - posicao, 1) * 565 / 100; }
int PontosY(int dimensao, int posicao) { return std::max(dimensao - posicao, 1) * 62 / 10; }

// "1.234,50" whatever the system's separators are.
std::string ValorEmAlgarismos(double valor) {
    const std::string digitos = SomenteNumeros(FormatarFixo(std::abs(valor), 2, false));
    const std::string inteiro = digitos.substr(0, digitos.size() - 2);
    std::string r;
    for (size_t i = 0; i < inteiro.size(); ++i) {
        if (i > 0 && (inteiro.size() - i) % 3 == 0) r += '.';
        r += inteiro[i];
    }
    r += ',' + digitos.substr(digitos.size() - 2);
    if (valor < 0 && digitos.find_first_not_of('0') != std::string::npos) r = '-' + r;
    return r;
}

std::string DoisDigitos(unsigned v) {
    char s[8];
    std::snprintf(s, sizeof s, "%02u", v % 100);
    return s;
}

// The short date format of the shop's locale.
std::string DataCurta(std::chrono::year_month_day d) {
    return DoisDigitos(static_cast<unsigned>(d.day())) + "/" + DoisDigitos(static_cast<unsigned>(d.month())) + "/" +
           std::to_string(static_cast<int>(d.year()));
}

struct CampoCheque {
    std::string Texto;  // UTF-8
    TPoint Posicao;
};

// The cheque's fields in the order they are printed. Raises when the amount has no words.
std::array<CampoCheque, 8> CamposDoCheque(const TPerifPosCheque& layout, double valor,
                                          std::chrono::year_month_day data, const std::string& favorecido,
                                          const std::string& cidade, const std::string& complemento) {
    TPerifExtenso extenso;
    extenso.SetValor(valor);
    const unsigned mes = static_cast<unsigned>(data.month());
    return {{
        {"#" + ValorEmAlgarismos(valor) + "#", layout.Valor},
        {"#" + extenso.Texto() + "#", layout.Extenso},
        {favorecido, layout.Favorecido},
        {cidade, layout.Cidade},
        {DoisDigitos(static_cast<unsigned>(data.day())), layout.Dia},
        {(mes >= 1 && mes <= 12) ? kMeses[mes - 1] : "", layout.Mes},
        {std::to_string(static_cast<int>(data.year())), layout.Ano},
        {complemento, layout.Complemento},
    }};
}

}  // namespace

ByteString TPerifPosPrinter::IniciarModoPaginaCheque() {
    TPerifConfigModoPagina& mp = FConfigModoPagina;
    mp.Direcao = dirBaixoParaTopo;
    mp.EspacoEntreLinhas = 0;
    mp.Esquerda = 0;
    mp.Topo = 0;
    mp.Largura = 540;
    mp.Altura = 858;
    return FPosPrinterClass->Cmd().LigaModoPagina + FPosPrinterClass->ComandoConfiguraModoPagina();
}

ByteString TPerifPosPrinter::PosicionarTextoCheque(const ByteString& AString, TPoint APonto, TPoint ADimensao) {
    const TPoint pontos{PontosX(ADimensao.X, APonto.X), PontosY(ADimensao.Y, APonto.Y)};
    return FPosPrinterClass->ComandoPosicionaModoPagina(pontos) + DecodificarTexto(CodificarPaginaDeCodigo(AString)) +
           FPosPrinterClass->Cmd().PuloDeLinha;
}

bool TPerifPosPrinter::AguardarCheque(TPerifPosOperacaoCheque Operacao) {
    if (!PodeLerDaPorta() || TemCheque() != 1) return false;

    // The status reads need the port, which ControlePorta may have closed after the last send; it is
    // closed again only when this wait opened it.
    const bool portaEstavaAberta = FDevice->Ativo();
    const auto restaurar = [this, portaEstavaAberta] {
        FCancelarEsperaCheque = false;
        if (FControlePorta && !portaEstavaAberta) DesativarPorta();
    };
    const auto avisar = [this](TPerifPosPrinterStatus status, TPerifPosOperacaoCheque operacao) {
        if (OnAguardarCheque) OnAguardarCheque(status, operacao, FCancelarEsperaCheque);
    };
    try {
        AtivarPorta();
        TPerifPosPrinterStatus status;
        FPosPrinterClass->LerStatus(status);
        if (!status.Contem(stAguardandoSlip)) {
            restaurar();
            return false;
        }
        FCancelarEsperaCheque = false;
        const Deadline limite(kEsperaMaximaCheque);
        int rodadasSemStatus = 0;
        bool desistiu = false;
        while (!FCancelarEsperaCheque && !status.Contem(stTOF)) {
            const Deadline rodada = Deadline::Em(500);
            avisar(status, Operacao);
            if (FCancelarEsperaCheque) break;
            // The handler keeps the application alive here; a cancel takes effect at the next round.
            while (!rodada.Passou()) {
                avisar(status, agcSleep);
                Pausa(50);
            }
            status.Limpar();
            AtivarPorta();
            FPosPrinterClass->LerStatus(status);
            if (status.Contem(stTOF)) break;  // a cheque that came in the last round counts
            // A printer that stopped answering never reports the cheque: nobody would end the wait.
            rodadasSemStatus = status.Contem(stErroLeitura) ? rodadasSemStatus + 1 : 0;
            // One that answers and no longer waits for a cheque (its own wait ran out) takes none.
            const bool parouDeEsperar = !status.Contem(stErroLeitura) && !status.Contem(stAguardandoSlip);
            if (rodadasSemStatus >= kRodadasSemStatusCheque || parouDeEsperar || limite.Passou()) {
                desistiu = true;
                break;
            }
        }
        const bool concluido = !FCancelarEsperaCheque && !desistiu;
        if (concluido) {
            avisar(status, agcConcluido);
        } else {
            avisar(status, agcCancelado);
            EjetarCheque();
        }
        restaurar();
        return concluido;
    } catch (...) {
        try {
            restaurar();
        } catch (...) {
            // The wait's own failure is the one the caller needs to see.
        }
        throw;
    }
}

void TPerifPosPrinter::ImprimirCheque(int CodBanco, double AValor, std::chrono::year_month_day ADataEmissao,
                                      const std::string& AFavorecido, const std::string& ACidade,
                                      const std::string& AComplemento, bool LerCMC7, int SegundosEspera) {
    GravarLog(Utf8ParaAnsi("ImprimirCheque( " + std::to_string(CodBanco) + ", " + RealParaTexto(AValor) + ", " +
                           DataCurta(ADataEmissao) + ", " + AFavorecido + ", " + ACidade + ", " + AComplemento + ", " +
                           (LerCMC7 ? "LerCMC7" : "NaoLerCMC7") + ", " + std::to_string(SegundosEspera) + " )"));
    if (TemCheque() == 0) throw EPosPrinterException("Sem Impressora de Cheques");
    const bool ler = LerCMC7 && PodeLerDaPorta() && TemMICR() == 1;

    FBuffer.Clear();  // lines waiting there do not belong on the cheque
    ImprimirCmd(FPosPrinterClass->ComandoCarregaCheque(ler, SegundosDoComando(SegundosEspera)));
    if (ler) {
        if (!AguardarCheque(agcImpressao)) return;
        try {
            TPerifCMC7 cmc7;
            cmc7.SetCMC7(LeituraCheque());
            const int banco = StrToIntDef(cmc7.Banco(), 0);
            // A line whose bank field is 000 names no bank: the caller's stays.
            if (banco > 0 && banco != CodBanco) {
                GravarLog("   Usando CodBanco " + std::to_string(banco) + ", lido do CMC7");
                CodBanco = banco;
            }
        } catch (const std::exception&) {
            // A line that cannot be read leaves the caller's bank.
        }
    }

    const TPerifPosCheque* layout = FPosCheques.FindPosCheque(CodBanco, true);
    if (layout == nullptr) {
        throw EPosPrinterException("Erro ao ler coordenadas do Banco: " + std::to_string(CodBanco));
    }
    if (layout->CodBanco != CodBanco) {
        GravarLog("   Banco " + std::to_string(CodBanco) + " nao encontrado, usando Banco: " +
                  std::to_string(layout->CodBanco));
    }

    ByteString cmd = IniciarModoPaginaCheque();
    for (const CampoCheque& campo : CamposDoCheque(*layout, AValor, ADataEmissao, AFavorecido, ACidade, AComplemento)) {
        cmd += PosicionarTextoCheque(Utf8ParaAnsi(campo.Texto), campo.Posicao, FPosCheques.Dimensao());
    }
    const TPerifPosComandos& c = FPosPrinterClass->Cmd();
    cmd += c.ImprimePagina + c.DesligaModoPagina + c.PuloDePagina;
    ImprimirCmd(cmd);
}

void TPerifPosPrinter::ImprimirTextoCheque(int X, int Y, const ByteString& AString, bool AguardaCheque,
                                           int SegundosEspera) {
    GravarLog("ImprimirTextoCheque( " + std::to_string(X) + ", " + std::to_string(Y) + ", " + AString + " )");
    VerificarCoordenadaCheque(TPoint{X, Y}, std::to_string(X) + "," + std::to_string(Y));
    if (TemCheque() == 0) throw EPosPrinterException("Sem Impressora de Cheques");
    const bool esperar = AguardaCheque && PodeLerDaPorta();

    FBuffer.Clear();
    ImprimirCmd(FPosPrinterClass->ComandoCarregaCheque(false, SegundosDoComando(SegundosEspera)));
    if (esperar && !AguardarCheque(agcImpressao)) return;

    ByteString cmd = IniciarModoPaginaCheque();
    cmd += PosicionarTextoCheque(AString, TPoint{X, Y}, FPosCheques.Dimensao());
    const TPerifPosComandos& c = FPosPrinterClass->Cmd();
    cmd += c.ImprimePagina + c.DesligaModoPagina + c.PuloDePagina;
    ImprimirCmd(cmd);
}

void TPerifPosPrinter::EjetarCheque() {
    GravarLog("EjetarCheque");
    ImprimirCmd(FPosPrinterClass->ComandoEjetarCheque());
    FCancelarEsperaCheque = true;
}

void TPerifPosPrinter::LerCMC7(bool AguardaCheque, int /*SegundosEspera*/) {
    GravarLog("LerCMC7");
    VerificarLeituraPorta();
    if (TemMICR() == 0) throw EPosPrinterException("Sem leitor MICR");
    // The read command always goes with a wait of 0: SegundosEspera is not used.
    ImprimirCmd(FPosPrinterClass->ComandoLerCMC7(0));
    if (AguardaCheque) AguardarCheque(agcLerCMC7);
}

ByteString TPerifPosPrinter::LeituraCheque() {
    GravarLog("GetLeituraCheque");
    // The read needs the port; it is closed again only when this read opened it.
    const bool abrir = PodeLerDaPorta() && !FDevice->Ativo();
    if (abrir) AtivarPorta();
    try {
        ByteString linha = FPosPrinterClass->LeituraCheque();
        if (abrir) DesativarPorta();
        return linha;
    } catch (...) {
        try {
            if (abrir) DesativarPorta();
        } catch (...) {
            // The read's own failure is the one the caller needs to see.
        }
        throw;
    }
}

}  // namespace perif
