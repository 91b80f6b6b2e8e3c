// Hooks that reach a USB receipt printer through its maker's library. The library is a file of fixed
// name in the program's folder, loaded by that absolute path only (never through a search path, so no
// other folder can slip a library in).
//
// The library must offer these functions with C linkage; Init refuses a library that lacks any of them:
//   int PerifHookAbrir(const char* porta);                              0 when the printer is open
//   int PerifHookFechar(void);                                          0 when it is closed
//   int PerifHookEscrever(const unsigned char* dados, int tamanho);     bytes written, negative on failure
//   int PerifHookLer(unsigned char* destino, int maximo, int esperaMs); bytes read, negative on failure
// A maker's own library for another system offers none of them: it fails in Init with a message that
// names the library and the missing function.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "posprinter/PerifPosPrinterHook.h"

namespace perif {

// The folder of the running program.
std::filesystem::path PastaPrograma();

class TPerifHookBiblioteca : public TPerifPosPrinterHook {
public:
    TPerifHookBiblioteca(std::string AArquivo, std::string AMarca);
    ~TPerifHookBiblioteca() override;

    void Init() override;
    void Open(const std::string& APort) override;
    void Close() override;
    void WriteData(const ByteString& AData) override;
    ByteString ReadData(int NumBytes, int ATimeOut) override;

    // The library's full name: the program's folder and the fixed file name.
    std::filesystem::path Caminho() const { return PastaPrograma() / FArquivo; }
    static bool ArquivoPresente(std::string_view AArquivo);

private:
    struct Funcoes;
    struct Descarregar {
        void operator()(void* handle) const noexcept;
    };
    const Funcoes& Carregada() const;

    std::unique_ptr<void, Descarregar> FHandle;  // declared first: unloaded after the rest is gone
    std::unique_ptr<Funcoes> FFuncoes;            // set once Init has found every function
    std::string FArquivo;
    std::string FMarca;
    bool FAberta = false;
};

// Elgin printers through "HprtPrinter.dll".
class TElginUSBPrinter final : public TPerifHookBiblioteca {
public:
    static constexpr std::string_view kBiblioteca = "HprtPrinter.dll";
    TElginUSBPrinter() : TPerifHookBiblioteca(std::string(kBiblioteca), Brand()) {}
    static std::string Brand() { return "ELGIN"; }
    static bool CanInitilize() { return ArquivoPresente(kBiblioteca); }
};

// Epson printers through "InterfaceEpsonNF.dll".
class TEpsonUSBPrinter final : public TPerifHookBiblioteca {
public:
    static constexpr std::string_view kBiblioteca = "InterfaceEpsonNF.dll";
    TEpsonUSBPrinter() : TPerifHookBiblioteca(std::string(kBiblioteca), Brand()) {}
    static std::string Brand() { return "EPSON"; }
    static bool CanInitilize() { return ArquivoPresente(kBiblioteca); }
};

}  // namespace perif
