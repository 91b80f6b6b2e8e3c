// The generator base (the plain-text model) and the settings objects.
#include "posprinter/PerifPosPrinterClass.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/tests/support/TestSupport.h"
#include "posprinter/PerifPosPrinter.h"

namespace {

using perif::ByteString;
using perif::TPerifPosPrinter;
using perif::TPerifPosPrinterClass;

// pp.PosPrinter() is the plain-text model. Every font, drawer, code page and initialisation
// command is empty there. Barcodes and QR codes come back as the bare data, with no tag and no
// framing.
TEST(PlainTextGenerator, FormattingYieldsNoBytes) {
    TPerifPosPrinter pp;
    TPerifPosPrinterClass& g = pp.PosPrinter();
    EXPECT_EQ(g.ModeloStr(), "Texto");
    // The plain-text model sets condensed to 1.0, where the base class gives 0.75 (see
    // BaseRatios).
    EXPECT_EQ(g.RazaoColunaFonte().Condensada, 1.0);
    for (int f = perif::ftNormal; f <= perif::ftAlturaDupla; ++f) {
        EXPECT_EQ(g.ComandoFonte(static_cast<perif::TPerifPosTipoFonte>(f), true), "") << f;
        EXPECT_EQ(g.ComandoFonte(static_cast<perif::TPerifPosTipoFonte>(f), false), "") << f;
    }
    EXPECT_EQ(g.ComandoGaveta(1), "");
    EXPECT_EQ(g.ComandoPaginaCodigo(perif::pc850), "");
    EXPECT_EQ(g.ComandoInicializa(), "");
    EXPECT_EQ(g.ComandoCodBarras("<ean13>", "789"), "789");
    // A three-byte string with an embedded NUL comes back whole, so the data is not cut at the
    // NUL.
    EXPECT_EQ(g.ComandoQrCode(std::string("a\0b", 3)), std::string("a\0b", 3));
    EXPECT_EQ(g.Cmd().PuloDeLinha, "\x0A");
    EXPECT_EQ(g.Cmd().PuloDePagina, "\x0C");
    EXPECT_EQ(g.Cmd().Zera, "");
}

TEST(PlainTextGenerator, BaseRatios) {
    TPerifPosPrinter pp;
    TPerifPosPrinterClass g(pp);
    EXPECT_EQ(g.RazaoColunaFonte().Condensada, 0.75);
    EXPECT_EQ(g.RazaoColunaFonte().Expandida, 2.0);
}

// ComandoFonte reads straight from the Cmd() table. FonteB on gives FonteB, and FonteB off falls
// back to FonteA. The other fonts pick their Liga or Desliga field.
TEST(PlainTextGenerator, FontCommandPicksTheTableField) {
    TPerifPosPrinter pp;
    TPerifPosPrinterClass g(pp);
    g.Cmd().FonteA = "A";
    g.Cmd().FonteB = "B";
    g.Cmd().LigaAlturaDupla = "2";
    g.Cmd().DesligaItalico = "i";
    EXPECT_EQ(g.ComandoFonte(perif::ftFonteB, true), "B");
    EXPECT_EQ(g.ComandoFonte(perif::ftFonteB, false), "A");
    EXPECT_EQ(g.ComandoFonte(perif::ftAlturaDupla, true), "2");
    EXPECT_EQ(g.ComandoFonte(perif::ftItalico, false), "i");
}

// Spacing needs a spacing command in the table. A nonzero value is appended as one byte after it
// (30 becomes 1E). Zero sends the default-spacing command instead.
TEST(PlainTextGenerator, LineSpacingAndFeeds) {
    TPerifPosPrinter pp;
    TPerifPosPrinterClass& g = pp.PosPrinter();
    EXPECT_EQ(g.ComandoEspacoEntreLinhas(0), "");
    EXPECT_EQ(g.ComandoEspacoEntreLinhas(30), "");  // the model has no spacing command
    g.Cmd().EspacoEntreLinhas = "\x1B\x33";
    g.Cmd().EspacoEntreLinhasPadrao = "\x1B\x32";
    EXPECT_EQ(g.ComandoEspacoEntreLinhas(30), "\x1B\x33\x1E");
    EXPECT_EQ(g.ComandoEspacoEntreLinhas(0), "\x1B\x32");

    pp.EspacoEntreLinhas = 30;
    // Here the initialisation takes its spacing from the component's EspacoEntreLinhas and holds
    // nothing else.
    EXPECT_EQ(g.ComandoInicializa(), "\x1B\x33\x1E");

    // Each line fed is a blank followed by LF. Zero and negative counts give nothing.
    EXPECT_EQ(g.ComandoPuloLinhas(3), " \n \n \n");
    EXPECT_EQ(g.ComandoPuloLinhas(0), "");
    EXPECT_EQ(g.ComandoPuloLinhas(-1), "");
}

// The setters clamp: module width to 1..16, error level to 0..3 and type to 1..2. Each case uses a
// fresh object, so no earlier value leaks in.
TEST(ConfigQRCode, SettersLimitTheValues) {
    struct Caso {
        void (perif::TPerifConfigQRCode::*setter)(int);
        int (perif::TPerifConfigQRCode::*getter)() const;
        int valor;
        int guardado;
    };
    using Q = perif::TPerifConfigQRCode;
    const Caso casos[] = {
        {&Q::SetLarguraModulo, &Q::LarguraModulo, 20, 16}, {&Q::SetLarguraModulo, &Q::LarguraModulo, 0, 1},
        {&Q::SetLarguraModulo, &Q::LarguraModulo, 7, 7},   {&Q::SetErrorLevel, &Q::ErrorLevel, 9, 3},
        {&Q::SetErrorLevel, &Q::ErrorLevel, -1, 0},         {&Q::SetTipo, &Q::Tipo, 0, 1},
        {&Q::SetTipo, &Q::Tipo, 7, 2},                      {&Q::SetTipo, &Q::Tipo, 2, 2},
    };
    for (const Caso& c : casos) {
        Q q;
        (q.*c.setter)(c.valor);
        EXPECT_EQ((q.*c.getter)(), c.guardado) << c.valor;
    }
}

// Leading ':' and '_' are stripped and trailing blanks and CR/LF trimmed, but the leading control
// byte stays. true and false are stored as 1 and 0. A name that matches without case keeps its
// place in the order and takes the new spelling. Text() lists the entries in that order, one per
// CRLF line.
TEST(AdicionarInfo, ValuesAreTrimmedAndStoredByName) {
    TPerifPosPrinter pp;
    TPerifPosPrinterClass g(pp);
    g.AdicionarInfo("A", ":ABC");
    g.AdicionarInfo("B", "::X");
    g.AdicionarInfo("C", "_\x01 y \r\n");
    g.AdicionarInfo("A", "   ");  // nothing stored, the earlier value stays
    g.AdicionarInfo("D", true);
    g.AdicionarInfo("E", false);
    g.AdicionarInfo("b", "novo");  // names compared without case: replaces
    EXPECT_EQ(g.Info().Text(), "A=ABC\r\nb=novo\r\nC=\x01 y\r\nD=1\r\nE=0\r\n");
}

// A blank name raises nothing: it resets width and height to 0 and empties the raster.
TEST(ArquivoImagemToRasterStr, BlankAndMissingNames) {
    TPerifPosPrinter pp;
    TPerifPosPrinterClass& g = pp.PosPrinter();
    int w = 5;
    int h = 5;
    ByteString raster = "x";
    g.ArquivoImagemToRasterStr("  ", w, h, raster);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(raster, "");

    testsupport::TempDir dir;
    const std::string nome = (dir / "nada.bmp").string();
    try {
        g.ArquivoImagemToRasterStr(nome, w, h, raster);
        FAIL() << "no error for a missing file";
    } catch (const perif::EPosPrinterException& e) {
        EXPECT_EQ(std::string(e.what()), "Arquivo: " + nome + " não encontrado");
    }
}

// 255 is accepted and 256 raises, with the tag and the length named in the message.
TEST(BarcodeLength, LongerThanTheLengthByteIsRefused) {
    EXPECT_NO_THROW(TPerifPosPrinterClass::VerificarTamanhoCodBarras("<code128>", 255));
    try {
        TPerifPosPrinterClass::VerificarTamanhoCodBarras("<code128>", 256);
        FAIL() << "no error for 256 bytes";
    } catch (const perif::EPosPrinterException& e) {
        EXPECT_STREQ(e.what(), "Código de barras <code128> com 256 bytes excede o limite de 255 bytes");
    }
}

}  // namespace
