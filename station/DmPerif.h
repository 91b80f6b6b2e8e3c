// The printer data module: the receipt printer component and the station's side of receipt
// printing. It is created at start-up right after the data module.
//
// The component writes each receipt into the file cupom.txt of the working directory, as the chosen
// model's bytes; the file then goes to the print queue as one raw job (ImpressaoRaw.h). The commands
// placed in the receipt come from the tag language, or, when the model setting is exactly "7", from a
// command profile of table `iescpos` written in command notation (decimal character codes ended by
// "#": "#27#64" is ESC @).
//
// Texts are UTF-8; each receipt line becomes Windows-1252 only when it is handed to the printer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "posprinter/PerifPosPrinter.h"

namespace station {

class Tdmperif {
public:
    Tdmperif();
    Tdmperif(const Tdmperif&) = delete;
    Tdmperif& operator=(const Tdmperif&) = delete;

    // Creation handler; runs once, after the global `dmperif` points here.
    void DataModuleCreate() {}

    perif::TPerifPosPrinter impressora_esc_pos;

    // Points the printer at cupom.txt and sets its model, columns, feed before the cut and code page
    // from table `path`. `modelo` 99 takes the model number from the settings; any other value is a
    // model number itself (0..10, see the map in the .cpp; others leave the model as it is).
    void ConfigurarImpressora(int modelo);

    // The command family. An empty `perfil` stands for `path`.`nfce_impressora_padrao` and an empty
    // `modelo` for `path`.`NFCE_modelo_impressora_ESC_POS`. Model text exactly "7": the commands of
    // that profile (empty when no profile has the key); any other: the tags of the tag language.
    std::string ComandoInicializar(const std::string& perfil = {}, const std::string& modelo = {});
    std::string ComandoGuilhotina(const std::string& perfil = {}, const std::string& modelo = {});
    // Tag mode: "<ean13>" + the first 12 characters + "</ean13>" (the printer adds the check digit).
    // Profile: the profile's prefix, all of `codigoBarras` and a NUL.
    std::string ComandoCodigoBarras(const std::string& codigoBarras, const std::string& perfil = {},
                                    const std::string& modelo = {});
    std::string ComandoAtivaExpandido(const std::string& perfil = {}, const std::string& modelo = {});
    std::string ComandoDesativaExpandido(const std::string& perfil = {}, const std::string& modelo = {});
    // Tag mode: the printer's columns. Profile: `largura` (0 when empty; 40 without a profile).
    int ColunasNormal(const std::string& perfil = {}, const std::string& modelo = {});
    // Tag mode: the printer's expanded columns. Profile: `largura` / 2, truncated (20 without a
    // profile); an empty or malformed `largura` raises EConvertError.
    int ColunasExpandido(const std::string& perfil = {}, const std::string& modelo = {});

    // Command notation to text: each run of digits ended by "#" or the end becomes the character of
    // that code (its low 16 bits; 0 past 2147483647); every other character is skipped.
    // "#27#64" and "27#64" give ESC @, "##27" ESC, "ab" nothing.
    static std::string DecodificarComando(std::string_view comando);

    // Composes one receipt (MontarComprovante), renders it into cupom.txt and sends that file to the
    // print queue of `path`.`nfce_porta_40`. Database, conversion and printer errors reach the
    // caller; no job is sent then, and the printer is left inactive so the next receipt starts clean.
    void ImprimirComprovante(const std::vector<std::string>& linhas, bool imprimirCabecalho);

    // Renders a composed receipt into cupom.txt: the printer is activated, takes each line in
    // Windows-1252, and is deactivated, also when a line fails (the error then reaches the caller).
    void GravarCupom(const std::vector<std::string>& saida);

    // The lines of one receipt as they are handed to the printer: the initialisation, the shop's
    // header (short or full, when `imprimirCabecalho`), a rule, `linhas`, a rule, an empty line and the
    // cut. A header text wider than the paper goes on as many centred lines as it needs
    // (CentralizarEmLinhas); CNPJ and I.E., like phone and e-mail, share a line only when both fit.
    // Configures the printer and reopens table `sistema` first.
    std::vector<std::string> MontarComprovante(const std::vector<std::string>& linhas, bool imprimirCabecalho);

private:
    enum TModoComando { mcTag, mcPerfil, mcSemPerfil };

    void ConfigurarPaginaCodigo();
    // Which outcome a member of the command family gives; with mcPerfil the profile is the current
    // row of `iescpos`.
    TModoComando Modo(const std::string& perfil, const std::string& modelo);
    std::string Comando(const char* campo, const char* tag, const std::string& perfil, const std::string& modelo);
};

}  // namespace station
