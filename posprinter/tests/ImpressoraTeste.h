// Test fixtures for the printer component: a generator whose commands are readable marks, and a
// component printing to a real file port in a temporary folder (as a fixture or on its own).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/tests/support/TestSupport.h"
#include "posprinter/PerifPosPrinter.h"
#include "posprinter/tests/EscPosTeste.h"

namespace printertest {

// Bytes as "1B2120".
inline std::string Hex(std::string_view bytes) { return printertest::H(bytes, ""); }

// Every command is a mark in brackets; operations with arguments show them. The initialisation is
// empty until a test sets Cmd().EspacoEntreLinhasPadrao. Italic and MSI are unsupported.
class GeradorMarcador : public perif::TPerifPosPrinterClass {
public:
    explicit GeradorMarcador(perif::TPerifPosPrinter& dono) : TPerifPosPrinterClass(dono) {
        FModeloStr = "Marcador";
        FCmd = perif::TPerifPosComandos{
            .Beep = "[BEEP]",
            .AlinhadoCentro = "[CEN]",
            .AlinhadoDireita = "[DIR]",
            .AlinhadoEsquerda = "[ESQ]",
            .CorteParcial = "[CP]",
            .DesligaAlturaDupla = "[A-]",
            .DesligaInvertido = "[IN-]",
            .DesligaModoPagina = "[MP-]",
            .EspacoEntreLinhasPadrao = "",
            .ImprimePagina = "[IMPP]",
            .LigaAlturaDupla = "[A+]",
            .LigaInvertido = "[IN+]",
            .FonteNormal = "[FN]",
            .LigaCondensado = "[C+]",
            .CorteTotal = "[CT]",
            .EspacoEntreLinhas = "[ESP]",
            .LigaExpandido = "[E+]",
            .DesligaCondensado = "[C-]",
            .DesligaExpandido = "[E-]",
            .DesligaItalico = "[I-]",
            .DesligaNegrito = "[N-]",
            .DesligaSublinhado = "[S-]",
            .FonteA = "[FA]",
            .FonteB = "[FB]",
            .LigaItalico = "[I+]",
            .LigaModoPagina = "[MP+]",
            .LigaNegrito = "[N+]",
            .LigaSublinhado = "[S+]",
            .Zera = "[ZERA]",
        };
        FTagsNaoSuportadas.Add("<i>");
        FTagsNaoSuportadas.Add("</i>");
        FTagsNaoSuportadas.Add("<msi>");
    }

    perif::ByteString ComandoCodBarras(const std::string& ATag, const perif::ByteString& ACodigo) override {
        return "[BAR " + ATag + " " + ACodigo + "]";
    }
    perif::ByteString ComandoQrCode(const perif::ByteString& ACodigo) override { return "[QR " + ACodigo + "]"; }
    perif::ByteString ComandoGaveta(int NumGaveta) override { return "[GAV " + std::to_string(NumGaveta) + "]"; }
    perif::ByteString ComandoLogo() override { return "[LOGO]"; }
    perif::ByteString ComandoConfiguraModoPagina() override { return "[CFGMP]"; }
    perif::ByteString ComandoPosicionaModoPagina(perif::TPoint p) override {
        return "[POS " + std::to_string(p.X) + "," + std::to_string(p.Y) + "]";
    }
    perif::ByteString ComandoImprimirImagemRasterStr(const perif::ByteString& raster, int w, int h) override {
        return "[IMG " + std::to_string(w) + "x" + std::to_string(h) + " " + Hex(raster) + "]";
    }
};

// A component on a file port "cupom.txt" in its own folder, with a fake clock so pauses cost nothing.
struct ComponenteEmArquivo {
    ComponenteEmArquivo() : relogio_(clock_) { pp.SetPorta(Arquivo()); }

    std::string Arquivo() const { return (dir_ / "cupom.txt").string(); }
    // What the port received so far: the file port holds its sends until it closes.
    std::string Conteudo() {
        pp.Device().Descarregar();
        return testsupport::ReadFile(dir_ / "cupom.txt");
    }

    void UsarMarcador() {
        marcador_ = std::make_unique<GeradorMarcador>(pp);
        pp.SetModeloExterno(marcador_.get());
    }

    // Ativar, one ImprimirLinha per line, Desativar; the bytes the port received.
    std::string Renderizar(const std::vector<std::string>& linhas) {
        pp.Ativar();
        for (const auto& l : linhas) pp.ImprimirLinha(l);
        pp.Desativar();
        return Conteudo();
    }

    void CapturarLog() {
        pp.OnGravarLog = [this](const std::string& linha, bool&) { log_.push_back(linha); };
    }

    testsupport::TempDir dir_;
    perif::FakeClock clock_;
    perif::ClockOverride relogio_;
    std::unique_ptr<GeradorMarcador> marcador_;  // outlives its use by the component below
    perif::TPerifPosPrinter pp;
    std::vector<std::string> log_;
};

// The same component as a test fixture.
class ImpressoraArquivo : public ::testing::Test, public ComponenteEmArquivo {};

}  // namespace printertest
