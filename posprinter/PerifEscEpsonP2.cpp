#include "posprinter/PerifEscEpsonP2.h"

namespace perif {

using namespace std::string_literals;

namespace {

// The ESC/P2 command table, in the fields' declared order. The printer's normal font is its
// condensed one: reset and "normal" both end with SI.
const TPerifPosComandos kComandosEpsonP2{
    .Beep = ""s,
    .AlinhadoCentro = ""s,
    .AlinhadoDireita = ""s,
    .AlinhadoEsquerda = ""s,
    .CorteParcial = ""s,
    .DesligaAlturaDupla = ""s,
    .DesligaInvertido = ""s,
    .DesligaModoPagina = ""s,
    .EspacoEntreLinhasPadrao = "\x1B\x32"s,
    .ImprimePagina = ""s,
    .LigaAlturaDupla = ""s,
    .LigaInvertido = ""s,
    .FonteNormal = "\x0F"s,
    .LigaCondensado = "\x0F"s,
    .CorteTotal = ""s,
    .EspacoEntreLinhas = "\x1B\x30"s,
    .LigaExpandido = "\x1B\x57\x31"s,
    .DesligaCondensado = "\x12"s,
    .DesligaExpandido = "\x1B\x57\x30"s,
    .DesligaItalico = "\x1B\x35"s,
    .DesligaNegrito = "\x1B\x48"s,
    .DesligaSublinhado = "\x1B\x2D\x00"s,
    .FonteA = "\x12"s,
    .FonteB = "\x0F"s,
    .LigaItalico = "\x1B\x34"s,
    .LigaModoPagina = ""s,
    .LigaNegrito = "\x1B\x47"s,
    .LigaSublinhado = "\x1B\x2D\x01"s,
    .PuloDeLinha = "\x0A"s,
    .PuloDePagina = "\x0C"s,
    .Zera = "\x1B\x40\x0F"s,
};

// Barcode and QR blocks in the tag table's order, the alignment blocks, then the simple tags and
// blocks of the commands this printer lacks.
constexpr const char* kTagsNaoSuportadas[] = {
    "<ean8>", "<ean13>", "<std>", "<inter>", "<code11>", "<code39>", "<code93>", "<code128>",
    "<upca>", "<upce>", "<codabar>", "<msi>", "<code128a>", "<code128b>", "<code128c>", "<qrcode>",
    "<ad>", "<ae>", "<ce>",
    "<in>", "</in>", "</corte_parcial>", "</corte_total>", "<logo_imprimir>", "</abre_gaveta>",
    "<abre_gaveta>", "</beep>", "<mp>",
};

}  // namespace

TPerifEscEpsonP2::TPerifEscEpsonP2(TPerifPosPrinter& AOwner) : TPerifPosPrinterClass(AOwner) {
    FModeloStr = "EscEpsonP2";
    FCmd = kComandosEpsonP2;
    for (const char* tag : kTagsNaoSuportadas) FTagsNaoSuportadas.Add(tag);
}

}  // namespace perif
