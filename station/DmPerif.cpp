/*
 * Sets up the receipt printer from the path settings, then assembles and prints receipts. Each
 * printer command goes through Modo, which chooses one of three sources: the component's own tags,
 * a profile row of iescpos whose '#'-numbered codes DecodificarComando turns into characters, or
 * nothing when that profile is missing. MontarComprovante builds the lines: a header from sistema,
 * separators, the caller's lines and the cut. GravarCupom writes them through the component to the
 * port ConfigurarImpressora set, and ImprimirComprovante hands that file to ImprimirArquivoRaw.
 * Every settings read goes through the global data module, which must exist first.
 */
#include "station/DmPerif.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "platform/Bytes.h"
#include "platform/CodePage.h"
#include "station/Aplicacao.h"
#include "station/Banco.h"
#include "station/Dm.h"
#include "station/ImpressaoRaw.h"
#include "station/ModelosDosAjustes.h"
#include "station/Tabelas.h"
#include "station/Uteis.h"

namespace station {

namespace {

// Indexed by the setting IMPRESSORA_Nao_Fiscal_codigo, so 0 gives pcNone and 2 gives pc850.
constexpr std::array<perif::TPerifPosPaginaCodigo, 7> kPaginas = {
    perif::pcNone, perif::pc437, perif::pc850, perif::pc852, perif::pc860, perif::pcUTF8, perif::pc1252,
};

// Every settings or table read in this file passes through here, so it fails with logic_error
// until the global module exists.
Tdm& ModuloDados() {
    if (dm == nullptr) throw std::logic_error("The data module does not exist");
    return *dm;
}

std::string Ajuste(const char* campo) { return ModuloDados().tblpath.Campo(campo).Texto(); }
int AjusteInteiro(const char* campo) { return ModuloDados().tblpath.Campo(campo).InteiroOuZero(); }

// The first `n` characters of a UTF-8 text.
std::string Inicio(std::string_view s, int n) {
    size_t pos = 0;
    // Counts characters, not bytes, and stops early at the end of the text: Inicio of a 13-digit
    // code with n 12 keeps its first 12 digits.
    for (int i = 0; i < n && pos < s.size(); ++i) perif::LerUtf8(s, pos);
    return std::string(s.substr(0, pos));
}

}  // namespace

Tdmperif::Tdmperif() {
    // The module's stored settings of the printer component.
    perif::TPerifECFConfigBarras& barras = impressora_esc_pos.ConfigBarras();
    barras.MostrarCodigo = false;
    barras.LarguraLinha = 0;
    barras.Altura = 0;
    barras.Margem = 0;
    perif::TPerifConfigQRCode& qr = impressora_esc_pos.ConfigQRCode();
    qr.SetTipo(2);
    qr.SetLarguraModulo(4);
    qr.SetErrorLevel(0);
    impressora_esc_pos.SetLinhasEntreCupons(0);
    impressora_esc_pos.Loaded();
}

// ---- set-up ---------------------------------------------------------------------------------------

void Tdmperif::ConfigurarImpressora(int modelo) {
    // 99 means the model is taken from the path setting rather than from the argument.
    if (modelo == 99) modelo = AjusteInteiro("NFCE_modelo_impressora_ESC_POS");
    // Relative: the file is cupom.txt of the working directory.
    impressora_esc_pos.SetPorta("cupom.txt");
    // A model that ModeloImpressoraDoAjuste does not know leaves the component's current model
    // unchanged.
    if (const auto m = ModeloImpressoraDoAjuste(modelo)) impressora_esc_pos.SetModelo(*m);
    impressora_esc_pos.ColunasFonteNormal = AjusteInteiro("Nao_Fiscal_Qtde_Colunas");
    impressora_esc_pos.SetLinhasEntreCupons(AjusteInteiro("NFCE_avanco_impressora_ESC_POS"));
    ConfigurarPaginaCodigo();
}

void Tdmperif::ConfigurarPaginaCodigo() {
    const int codigo = AjusteInteiro("IMPRESSORA_Nao_Fiscal_codigo");
    // An index outside 0..6 leaves the component's code page as it was.
    if (codigo >= 0 && codigo < static_cast<int>(kPaginas.size()))
        impressora_esc_pos.PaginaDeCodigo = kPaginas[static_cast<size_t>(codigo)];
}

// ---- the command family ---------------------------------------------------------------------------

Tdmperif::TModoComando Tdmperif::Modo(const std::string& perfil, const std::string& modelo) {
    // Only the exact text "7" selects a profile: " 7" or "07" choose the same model but keep the tags.
    if (SeVariant(!modelo.empty(), modelo, Ajuste("NFCE_modelo_impressora_ESC_POS")) != "7") return mcTag;
    const std::string chave = SeVariant(!perfil.empty(), perfil, Ajuste("nfce_impressora_padrao"));
    TTabela& iescpos = ModuloDados().tbliescpos;
    // The iescpos table is opened lazily, on the first command that needs a profile.
    if (!iescpos.Active()) iescpos.Open();
    // A successful Locate leaves iescpos on the profile's row, which the Campo reads in the
    // callers then use.
    return iescpos.Locate("codigo", chave) ? mcPerfil : mcSemPerfil;
}

std::string Tdmperif::Comando(const char* campo, const char* tag, const std::string& perfil,
                              const std::string& modelo) {
    switch (Modo(perfil, modelo)) {
    case mcTag: return tag;
    case mcPerfil: return DecodificarComando(ModuloDados().tbliescpos.Campo(campo).Texto());
    case mcSemPerfil: break;
    }
    return {};
}

std::string Tdmperif::ComandoInicializar(const std::string& perfil, const std::string& modelo) {
    return Comando("inicializar", "</zera>", perfil, modelo);
}

std::string Tdmperif::ComandoGuilhotina(const std::string& perfil, const std::string& modelo) {
    return Comando("guilhotina", "</corte_total>", perfil, modelo);
}

std::string Tdmperif::ComandoAtivaExpandido(const std::string& perfil, const std::string& modelo) {
    return Comando("ativa_expandido", "<e>", perfil, modelo);
}

std::string Tdmperif::ComandoDesativaExpandido(const std::string& perfil, const std::string& modelo) {
    return Comando("desativa_expandido", "</e>", perfil, modelo);
}

std::string Tdmperif::ComandoCodigoBarras(const std::string& codigoBarras, const std::string& perfil,
                                          const std::string& modelo) {
    switch (Modo(perfil, modelo)) {
    // In tag mode the code is cut to 12 characters inside the tags. In profile mode the full code
    // follows the profile's command and is closed by a NUL character.
    case mcTag: return "<ean13>" + Inicio(codigoBarras, 12) + "</ean13>";
    case mcPerfil:
        return DecodificarComando(ModuloDados().tbliescpos.Campo("barras").Texto()) + codigoBarras + '\0';
    case mcSemPerfil: break;
    }
    return {};
}

int Tdmperif::ColunasNormal(const std::string& perfil, const std::string& modelo) {
    switch (Modo(perfil, modelo)) {
    case mcTag: return impressora_esc_pos.ColunasFonteNormal;
    case mcPerfil: return ModuloDados().tbliescpos.Campo("largura").InteiroOuZero();
    case mcSemPerfil: break;
    }
    // When the profile row is missing, the widths fall back to 40 normal and 20 expanded columns.
    return 40;
}

int Tdmperif::ColunasExpandido(const std::string& perfil, const std::string& modelo) {
    switch (Modo(perfil, modelo)) {
    case mcTag: return impressora_esc_pos.ColunasFonteExpandida();
    // Expanded width is half the profile width by integer division, so 48 gives 24.
    case mcPerfil: return InteiroEstrito(ModuloDados().tbliescpos.Campo("largura").Texto()) / 2;
    case mcSemPerfil: break;
    }
    return 20;
}

// Digits build a number, and a '#' that follows digits emits it; every other character, and a '#'
// with no digits before it, is ignored. So "#1#2" gives characters 1 and 2, and "12" gives one
// character 12. A value above the int32 maximum becomes 0; any other value keeps its low 16 bits,
// so 65601 gives 65.
std::string Tdmperif::DecodificarComando(std::string_view comando) {
    std::string resultado;
    bool temDigitos = false;
    int64_t valor = 0;  // saturates just past the largest code that counts
    auto emitir = [&] {
        const int64_t codigo = valor > std::numeric_limits<int32_t>::max() ? 0 : valor;
        perif::AcrescentarUtf8(resultado, static_cast<char32_t>(codigo & 0xFFFF));
        temDigitos = false;
        valor = 0;
    };
    for (char c : comando) {
        if (c >= '0' && c <= '9') {
            temDigitos = true;
            // Saturating at one past the int32 maximum keeps a long run of digits from overflowing
            // and still marks the value as too large.
            valor = std::min<int64_t>(valor * 10 + (c - '0'), int64_t{std::numeric_limits<int32_t>::max()} + 1);
        } else if (c == '#' && temDigitos) {
            emitir();
        }
    }
    if (temDigitos) emitir();
    return resultado;
}

// ---- the receipt ----------------------------------------------------------------------------------

std::vector<std::string> Tdmperif::MontarComprovante(const std::vector<std::string>& linhas, bool imprimirCabecalho) {
    // The printer is set up from the current settings before each receipt, so a changed width or
    // model applies at once.
    ConfigurarImpressora(99);
    const int b = ColunasNormal();
    std::vector<std::string> saida;
    saida.push_back(ComandoInicializar());

    // Each receipt reads the shop's current data.
    TTabela& sistema = ModuloDados().tblsistema;
    // Closing before reopening makes Open read the table again instead of keeping an already open
    // cursor.
    sistema.Close();
    sistema.Open();
    auto campo = [&](const char* nome) { return sistema.Campo(nome).Texto(); };
    // A text wider than the paper goes on more lines: cut, it would print a wrong number or name.
    auto centrado = [&](const std::string& texto) {
        for (std::string& linha : CentralizarEmLinhas(texto, b)) saida.push_back(std::move(linha));
    };
    // Two texts on one line when they fit together, else each on its own.
    auto juntosOuSeparados = [&](const std::string& a, const std::string& separador, const std::string& c) {
        // With b 48, a pair that measures 50 together prints as two centred lines.
        if (Comprimento(a + separador + c) > b) {
            centrado(a);
            centrado(c);
        } else {
            centrado(a + separador + c);
        }
    };

    if (imprimirCabecalho) {
        const std::string fantasia = campo("fantasia");
        if (ModuloDados().tblpath.Campo("Nao_Fiscal_Modo_economico").Verdade()) {
            centrado(fantasia);
            centrado(campo("razao"));
        } else {
            const int e = ColunasExpandido();
            // A name wider than the expanded width is printed centred in normal width rather than
            // expanded.
            if (Comprimento(fantasia) > e)
                centrado(fantasia);
            else
                saida.push_back(ComandoAtivaExpandido() + Centralizar(fantasia, e) + ComandoDesativaExpandido());
            centrado(campo("razao"));
            centrado(EnderecoCompleto(sistema));
            centrado(campo("bairro"));
            centrado(campo("cidade") + " " + campo("uf"));
            juntosOuSeparados("CNPJ.:" + campo("cnpj"), "   ", "I.E. " + campo("ie"));
            juntosOuSeparados("Fone:" + campo("telefone"), " ", "Email:" + campo("email"));
            // The terminal line is not centred.
            saida.push_back("Terminal.:" + NomeComputador());
        }
    }
    saida.push_back(RepetirCaractere('=', b));
    saida.insert(saida.end(), linhas.begin(), linhas.end());
    saida.push_back(RepetirCaractere('=', b));
    saida.push_back("");
    saida.push_back(ComandoGuilhotina());
    return saida;
}

void Tdmperif::ImprimirComprovante(const std::vector<std::string>& linhas, bool imprimirCabecalho) {
    GravarCupom(MontarComprovante(linhas, imprimirCabecalho));
    // This path matches the relative port "cupom.txt" only while the working directory is the one
    // that was current when ConfigurarImpressora ran.
    ImprimirArquivoRaw((std::filesystem::current_path() / "cupom.txt").string(), "");
}

void Tdmperif::GravarCupom(const std::vector<std::string>& saida) {
    try {
        impressora_esc_pos.Ativar();
        // Each line is converted from UTF-8 to the ANSI code page before it reaches the component.
        for (const std::string& linha : saida) impressora_esc_pos.ImprimirLinha(perif::Utf8ParaAnsi(linha));
        impressora_esc_pos.Desativar();
    } catch (...) {
        // A receipt that failed halfway must not stay open in front of the next one.
        try {
            impressora_esc_pos.Desativar();
        } catch (...) {
            // The print error is the one the caller needs.
        }
        throw;
    }
}

}  // namespace station
