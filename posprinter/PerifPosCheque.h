// Where each field of a bank's cheque goes: one layout per bank, read from an INI text. The text
// comes from "PerifPosCheque.ini" beside the program when that file exists, else from the layouts
// built into the program (the resource "PerifPosCheque").
//
// Layout text:
//   [Cheque]
//   Dimensao=154,93        size of the cheque; every position is measured from it
//   BancoPadrao=341        bank whose layout serves a bank that has none
//   [001]                  one section per bank, named by its number ("001" and "1" are bank 1)
//   Nome=BANCO DO BRASIL
//   Valor=43,63            X,Y of the amount; likewise Extenso, Favorecido, Cidade, Dia, Mes, Ano
//                          and Complemento
// Lines starting with ";" are comments; section and key names are compared without case. A bank
// section's own Dimensao is not read: one size serves all banks.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "posprinter/PerifPosPrinterClass.h"

namespace perif {

// Layout coordinates and the cheque's size, in layout units (a cheque is about 175 by 80): within
// these bounds a position's distance from the size, in printer dots, fits a page-mode position.
constexpr int kCoordenadaMaximaCheque = 5000;

// Raises EPosPrinterException "Coordenada do cheque fora do limite de -5000 a 5000: " + `onde` when a
// part of `ponto` lies outside the bounds.
void VerificarCoordenadaCheque(TPoint ponto, std::string_view onde);

// A resource the program does not carry.
class EPerifRecursoNaoEncontrado : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The layout of one bank's cheque, positions in layout units.
class TPerifPosCheque {
public:
    // Every position (0, 0), bank 0, no name: as constructed.
    void Clear() { *this = TPerifPosCheque(); }

    TPoint Ano;
    TPoint Cidade;
    int CodBanco = 0;
    TPoint Complemento;
    TPoint Dia;
    TPoint Extenso;
    TPoint Favorecido;
    TPoint Mes;
    std::string Nome;  // stored, never printed
    TPoint Valor;
};

// The layouts, owned by the list. Loaded on the first lookup.
class TPerifPosCheques {
public:
    // An empty APosChequeIni means "PerifPosCheque.ini" in the program's folder; an empty
    // AResourceName means the built-in layouts, "PerifPosCheque".
    explicit TPerifPosCheques(std::string APosChequeIni = {}, std::string AResourceName = {});
    virtual ~TPerifPosCheques();
    TPerifPosCheques(const TPerifPosCheques&) = delete;
    TPerifPosCheques& operator=(const TPerifPosCheques&) = delete;

    // Drops every layout; Dimensao 154,93, BancoPadrao 0. Whether the list counts as loaded stays.
    virtual void Clear();
    // Reads the file, or else the built-in resource; a text without any bank gets the layout
    // "PADRAO" as bank 0. Raises EPerifRecursoNaoEncontrado when neither exists.
    void Load();
    // The first layout of the bank, else (when asked) the first of BancoPadrao; nullptr for none.
    TPerifPosCheque* FindPosCheque(int ACodBanco, bool UsaPadraoSeNaoAchar);

    int Add(std::unique_ptr<TPerifPosCheque> Obj);
    int Count() const { return static_cast<int>(FItens.size()); }
    // 0-based; raises std::out_of_range outside the list.
    TPerifPosCheque& operator[](int index) const;

    int BancoPadrao() const { return FBancoPadrao; }
    TPoint Dimensao() const { return FDimensao; }
    const std::string& FileName() const { return FFileName; }
    // The same name does nothing; a non-empty name of a missing file raises EPosPrinterException
    // "Arquivo: <name> não encontrado"; otherwise the layouts are read again at the next lookup.
    void SetFileName(const std::string& AValue);
    const std::string& ResourceName() const { return FResourceName; }

    // The built-in layout text.
    static std::string_view TextoEmbutido();

protected:
    bool CarregarDoArquivo();
    bool CarregarDoRecurso();
    // The layout text's lines, as UTF-8.
    void LerPosCheques(const std::vector<std::string>& ALinhas);

    std::string FFileName;
    std::string FResourceName;
    bool FLoaded = false;

private:
    int FBancoPadrao = 0;
    TPoint FDimensao;
    std::vector<std::unique_ptr<TPerifPosCheque>> FItens;
};

}  // namespace perif
