// Hook ports: the hook registry, the choice of hook by brand when the component is activated, the
// wiring of the device's hook events, and the makers' library hooks refusing what they cannot load.
//
// The makers' libraries are files of fixed name in the program's folder, which every test of this
// program shares: the tests that depend on them hold a lock on that folder and clear the files first.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/tests/support/TestSupport.h"
#include "posprinter/PerifHookBiblioteca.h"
#include "posprinter/PerifPosPrinter.h"
#include "posprinter/tests/EscPosTeste.h"

namespace {

using printertest::H;
using perif::ByteString;
using perif::TPerifPosPrinter;

struct Controle {
    bool Disponivel = false;   // CanInitilize of the test hooks
    bool FalharInit = false;
    ByteString Leitura;        // what ReadData returns
    std::vector<std::string> Diario;
};
Controle& Ctl() {
    static Controle c;
    return c;
}

// A hook that notes every call; a stand-in for a maker's library, which this machine does not have.
class THookTeste : public perif::TPerifPosPrinterHook {
public:
    explicit THookTeste(std::string nome = "TESTE") : nome_(std::move(nome)) { Anotar("Create"); }
    ~THookTeste() override { Anotar("Free"); }
    static std::string Brand() { return "TESTE"; }
    static bool CanInitilize() { return Ctl().Disponivel; }

    void Init() override {
        Anotar("Init");
        if (Ctl().FalharInit) throw std::runtime_error("Init falhou");
    }
    void Open(const std::string& APort) override { Anotar("Open " + APort); }
    void Close() override { Anotar("Close"); }
    void WriteData(const ByteString& AData) override { Anotar("Write " + H(AData)); }
    ByteString ReadData(int NumBytes, int ATimeOut) override {
        Anotar("Read " + std::to_string(NumBytes) + " " + std::to_string(ATimeOut));
        return Ctl().Leitura;
    }

private:
    void Anotar(const std::string& s) { Ctl().Diario.push_back(nome_ + " " + s); }
    std::string nome_;
};

// Another brand, whose printers speak another command set.
class THookOutra : public THookTeste {
public:
    THookOutra() : THookTeste("OUTRA") { fpPosPrinterModel = perif::ppEscGPrinter; }
    static std::string Brand() { return "OUTRA"; }
};

class THookNuncaRegistrado : public THookTeste {};

void RegistrarTeste() {
    perif::RegistrarHook<THookTeste>();
    perif::RegistrarHook<THookOutra>();
}

std::string Marca(const TPerifPosPrinter& pp) { return pp.Hook() ? perif::BrandDoHook(*pp.Hook()) : "none"; }

bool EventosLigados(TPerifPosPrinter& pp) {
    const perif::TPerifDevice& d = pp.Device();
    const bool todos = d.HookAtivar && d.HookDesativar && d.HookEnviaString && d.HookLeString;
    const bool algum = d.HookAtivar || d.HookDesativar || d.HookEnviaString || d.HookLeString;
    EXPECT_EQ(todos, algum) << "the four hook events are bound and cleared together";
    return todos;
}

// The activation's error message, or nullopt when it succeeded.
std::optional<std::string> Ativar(TPerifPosPrinter& pp) {
    try {
        pp.Ativar();
        return std::nullopt;
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
}

// Exclusive use of the program's folder, cleared of the makers' libraries before and after.
class PastaDoPrograma {
public:
    static constexpr const char* kElgin = "HprtPrinter.dll";
    static constexpr const char* kEpson = "InterfaceEpsonNF.dll";

    PastaDoPrograma() : pasta_(perif::PastaPrograma()) {
        fd_ = ::open((pasta_ / "Hook_test.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        if (fd_ < 0) throw std::runtime_error("cannot open the folder's lock file");
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (std::chrono::steady_clock::now() > limite) {
                ::close(fd_);
                throw std::runtime_error("the program's folder stayed locked for 60 s");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Limpar();
    }
    ~PastaDoPrograma() {
        Limpar();
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    PastaDoPrograma(const PastaDoPrograma&) = delete;
    PastaDoPrograma& operator=(const PastaDoPrograma&) = delete;

    std::string Caminho(const char* nome) const { return (pasta_ / nome).string(); }
    void Criar(const char* nome, const std::string& conteudo = "not a library") const {
        testsupport::WriteFile(pasta_ / nome, conteudo);
    }
    void Copiar(const std::filesystem::path& de, const char* nome) const {
        std::filesystem::copy_file(de, pasta_ / nome, std::filesystem::copy_options::overwrite_existing);
    }

    void Limpar() const {
        std::error_code ec;
        std::filesystem::remove(pasta_ / kElgin, ec);
        std::filesystem::remove(pasta_ / kEpson, ec);
    }

private:
    std::filesystem::path pasta_;
    int fd_ = -1;
};

TEST(HookRegistry, BuiltInClassesFirstEachClassOnce) {
    RegistrarTeste();
    RegistrarTeste();
    std::vector<std::string> marcas;
    for (const auto& c : perif::HooksRegistrados()) marcas.push_back(c.Brand());
    EXPECT_EQ(marcas, (std::vector<std::string>{"ELGIN", "EPSON", "TESTE", "OUTRA"}));

    THookNuncaRegistrado h;
    EXPECT_EQ(perif::BrandDoHook(h), "NONE");
}

struct CasoEscolha {
    const char* Porta;
    std::vector<const char*> Bibliotecas;  // files put in the program's folder
    bool TesteDisponivel;
    std::string Marca;                     // brand of the hook chosen, "none" for none
    std::string Erro;                      // start of the activation's error, "" for none
};

TEST(HookChoice, ByBrandOrFirstAvailable) {
    RegistrarTeste();
    PastaDoPrograma pasta;
    const std::string naoCarrega = "Não foi possível carregar a biblioteca ";
    const std::string elgin = naoCarrega + pasta.Caminho(PastaDoPrograma::kElgin) + ": ";
    const std::string epson = naoCarrega + pasta.Caminho(PastaDoPrograma::kEpson) + ": ";
    const CasoEscolha casos[] = {
        // Without a brand, the first registered class whose library is present; the files here are no
        // libraries, so the chosen hook fails in Init.
        {"DLL", {PastaDoPrograma::kElgin}, false, "ELGIN", elgin},
        {"DLL", {PastaDoPrograma::kEpson}, false, "EPSON", epson},
        {"DLL", {PastaDoPrograma::kEpson, PastaDoPrograma::kElgin}, false, "ELGIN", elgin},
        {"DLL", {}, false, "none", "Nenhuma biblioteca de modo USB encontrada"},
        {"DLL:", {}, true, "TESTE", ""},
        {"dll", {PastaDoPrograma::kEpson}, true, "EPSON", epson},
        // A brand named in the port is used whether or not its library is present.
        {"dll:epson", {}, false, "EPSON", epson},
        {"DLL:ELGIN", {PastaDoPrograma::kEpson}, false, "ELGIN", elgin},
        {"DLL: teste ", {}, false, "TESTE", ""},
        {"DLL:XPTO", {PastaDoPrograma::kElgin}, true, "none", "Marca XPTO, não tem suporte em modo USB"},
        {"DLL:teste:2", {}, true, "none", "Marca TESTE:2, não tem suporte em modo USB"},
    };
    for (const CasoEscolha& c : casos) {
        SCOPED_TRACE(c.Porta);
        for (const char* nome : c.Bibliotecas) pasta.Criar(nome);
        Ctl().Disponivel = c.TesteDisponivel;

        TPerifPosPrinter pp;
        pp.SetModelo(perif::ppEscBematech);
        pp.SetPorta(c.Porta);
        const std::optional<std::string> erro = Ativar(pp);
        if (c.Erro.empty()) {
            EXPECT_FALSE(erro) << *erro;
        } else {
            ASSERT_TRUE(erro);
            EXPECT_TRUE(erro->starts_with(c.Erro)) << *erro;
        }
        EXPECT_EQ(pp.Ativo(), c.Erro.empty());
        // A hook whose Init failed is released before the error leaves.
        EXPECT_EQ(Marca(pp), c.Erro.empty() ? c.Marca : "none");
        // Any hook chosen sets the model its printers speak.
        EXPECT_EQ(pp.Modelo(), c.Marca == "none" ? perif::ppEscBematech : perif::ppEscPosEpson);
        EXPECT_EQ(EventosLigados(pp), c.Erro.empty());
        pasta.Limpar();
    }
}

// The path of a real shared library this program has loaded (the maths library).
std::filesystem::path BibliotecaCarregada() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&::cbrt)), &info) == 0 ||
        info.dli_fname == nullptr) {
        throw std::runtime_error("maths library not found");
    }
    return info.dli_fname;
}

TEST(HookLibrary, LibraryWithoutTheExpectedFunctions) {
    PastaDoPrograma pasta;
    pasta.Copiar(BibliotecaCarregada(), PastaDoPrograma::kElgin);
    TPerifPosPrinter pp;
    pp.SetPorta("DLL:ELGIN");
    const std::optional<std::string> erro = Ativar(pp);
    ASSERT_TRUE(erro);
    EXPECT_EQ(*erro, "A biblioteca " + pasta.Caminho(PastaDoPrograma::kElgin) +
                         " não oferece a função PerifHookAbrir, necessária para impressoras ELGIN");
    // The hook is released, unwired; the model it set stays; the component stays inactive.
    EXPECT_EQ(Marca(pp), "none");
    EXPECT_EQ(pp.Modelo(), perif::ppEscPosEpson);
    EXPECT_FALSE(EventosLigados(pp));
    EXPECT_FALSE(pp.Ativo());
}

TEST(HookLibrary, CanInitilizeLooksForTheFileInTheProgramsFolder) {
    PastaDoPrograma pasta;
    EXPECT_FALSE(perif::TElginUSBPrinter::CanInitilize());
    EXPECT_FALSE(perif::TEpsonUSBPrinter::CanInitilize());
    pasta.Criar(PastaDoPrograma::kEpson);
    EXPECT_FALSE(perif::TElginUSBPrinter::CanInitilize());
    EXPECT_TRUE(perif::TEpsonUSBPrinter::CanInitilize());
    // A library of that name anywhere else does not count.
    testsupport::TempDir outra;
    testsupport::WriteFile(outra / PastaDoPrograma::kElgin, "x");
    EXPECT_FALSE(perif::TElginUSBPrinter::CanInitilize());
}

#ifndef PRINTER_HOOK_LIBRARY
#define PRINTER_HOOK_LIBRARY ""
#endif

// Environment variables set for one test, each put back as it was when the test ends, so that no
// test sees what another one set whatever order they run in.
class VariaveisDoTeste {
public:
    VariaveisDoTeste() = default;
    VariaveisDoTeste(const VariaveisDoTeste&) = delete;
    VariaveisDoTeste& operator=(const VariaveisDoTeste&) = delete;
    ~VariaveisDoTeste() {
        for (const auto& [nome, valor] : antes_) {
            if (valor) {
                ::setenv(nome.c_str(), valor->c_str(), 1);
            } else {
                ::unsetenv(nome.c_str());
            }
        }
    }
    void Definir(const std::string& nome, const std::string& valor) {
        Guardar(nome);
        ::setenv(nome.c_str(), valor.c_str(), 1);
    }
    void Remover(const std::string& nome) {
        Guardar(nome);
        ::unsetenv(nome.c_str());
    }

private:
    void Guardar(const std::string& nome) {
        if (antes_.contains(nome)) return;
        const char* valor = std::getenv(nome.c_str());
        antes_[nome] = valor ? std::optional<std::string>(valor) : std::nullopt;
    }
    std::map<std::string, std::optional<std::string>> antes_;
};

// A library that offers the hook functions (tools/printer-hook-library), put in the program's folder
// under the Elgin file name; it keeps a journal of the calls in a file.
class HookTestLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(PRINTER_HOOK_LIBRARY).empty()) GTEST_SKIP() << "built without the test library";
        pasta_.emplace();
        pasta_->Copiar(PRINTER_HOOK_LIBRARY, PastaDoPrograma::kElgin);
        ambiente_.Definir("PRINTER_HOOK_JOURNAL", (dir_ / "diario").string());
    }
    std::string Diario() const { return testsupport::ReadFile(dir_ / "diario"); }

    VariaveisDoTeste ambiente_;
    testsupport::TempDir dir_;
    std::optional<PastaDoPrograma> pasta_;
};

TEST_F(HookTestLibrary, PrinterReachedThroughTheLibrary) {
    ambiente_.Definir("PRINTER_HOOK_REPLY", "OK!");
    ambiente_.Definir("PRINTER_HOOK_CHUNK", "4");  // the library takes at most 4 bytes per write
    {
        TPerifPosPrinter pp;
        pp.SetPorta("DLL");
        pp.Ativar();
        pp.ImprimirLinha("abc");
        EXPECT_EQ(pp.Device().LeString(500, 2), "OK");
        pp.Desativar();
        EXPECT_EQ(H(Diario()), H("[open DLL]" + printertest::B("1B 32 1B 74 02 61 62 63 0A") + "[read 2 500][close]"));

        // Freed while open, the hook closes the printer.
        pp.Ativar();
    }
    EXPECT_TRUE(Diario().ends_with("[close][open DLL][close]")) << Diario();
}

TEST_F(HookTestLibrary, FailuresOfTheLibraryReachTheCaller) {
    TPerifPosPrinter pp;
    pp.SetPorta("DLL:ELGIN");
    ambiente_.Definir("PRINTER_HOOK_FAIL_OPEN", "7");
    EXPECT_EQ(Ativar(pp), "Falha ao abrir a impressora ELGIN na porta DLL:ELGIN (código 7)");
    EXPECT_FALSE(pp.Ativo());

    ambiente_.Remover("PRINTER_HOOK_FAIL_OPEN");
    ambiente_.Definir("PRINTER_HOOK_FAIL_WRITE", "-3");
    pp.Ativar();
    try {
        pp.ImprimirLinha("abc");
        ADD_FAILURE() << "no exception";
    } catch (const perif::EPosPrinterException& e) {
        EXPECT_EQ(std::string(e.what()), "Falha ao enviar dados à impressora ELGIN (código -3)");
    }
    ambiente_.Definir("PRINTER_HOOK_FAIL_WRITE", "0");  // a library that takes nothing is a failure too
    EXPECT_THROW(pp.ImprimirLinha("abc"), perif::EPosPrinterException);
    pp.Desativar();
    EXPECT_EQ(Diario(), "[open DLL:ELGIN][close]");
}

class HookWiring : public ::testing::Test {
protected:
    void SetUp() override {
        RegistrarTeste();
        Ctl() = Controle{};
    }
    std::vector<std::string> Diario() {
        std::vector<std::string> d = std::move(Ctl().Diario);
        Ctl().Diario.clear();
        return d;
    }
    testsupport::TempDir dir_;
};

TEST_F(HookWiring, OpenWriteReadCloseGoThroughTheHook) {
    TPerifPosPrinter pp;
    pp.SetModelo(perif::ppEscBematech);
    pp.SetPorta("DLL:TESTE");
    pp.Ativar();
    EXPECT_EQ(pp.Modelo(), perif::ppEscPosEpson);
    EXPECT_EQ(Diario(), (std::vector<std::string>{"TESTE Create", "TESTE Init", "TESTE Open DLL:TESTE"}));

    pp.ImprimirLinha("abc");
    Ctl().Leitura = "XYZ";
    EXPECT_EQ(pp.Device().LeString(500, 3), "XYZ");
    pp.Desativar();
    EXPECT_EQ(Diario(), (std::vector<std::string>{"TESTE Write 1B 32 1B 74 02 61 62 63 0A", "TESTE Read 3 500",
                                                  "TESTE Close"}));

    // The hook survives deactivation and is reused while the brand stays.
    perif::TPerifPosPrinterHook* hook = pp.Hook();
    ASSERT_NE(hook, nullptr);
    pp.Ativar();
    EXPECT_EQ(pp.Hook(), hook);
    pp.Desativar();
    EXPECT_EQ(Diario(), (std::vector<std::string>{"TESTE Open DLL:TESTE", "TESTE Close"}));
}

TEST_F(HookWiring, AnotherPortReplacesOrReleasesTheHook) {
    TPerifPosPrinter pp;
    pp.SetPorta("DLL:TESTE");
    pp.Ativar();
    pp.Desativar();
    Diario();

    // Another brand: the old hook is freed first, the new one sets its own model.
    pp.SetPorta("DLL:OUTRA");
    pp.Ativar();
    pp.Desativar();
    EXPECT_EQ(Diario(), (std::vector<std::string>{"TESTE Free", "OUTRA Create", "OUTRA Init", "OUTRA Open DLL:OUTRA",
                                                  "OUTRA Close"}));
    EXPECT_EQ(pp.Modelo(), perif::ppEscGPrinter);

    // A port that is no hook port releases the hook and clears the device's events.
    pp.SetPorta((dir_ / "cupom.txt").string());
    pp.Ativar();
    EXPECT_EQ(Diario(), (std::vector<std::string>{"OUTRA Free"}));
    EXPECT_EQ(pp.Hook(), nullptr);
    EXPECT_FALSE(EventosLigados(pp));
    pp.ImprimirLinha("abc");
    pp.Desativar();
    EXPECT_TRUE(Diario().empty());

    // A brand nobody serves leaves no hook behind.
    pp.SetPorta("DLL:TESTE");
    pp.Ativar();
    pp.Desativar();
    pp.SetPorta("DLL:XPTO");
    EXPECT_EQ(Ativar(pp), "Marca XPTO, não tem suporte em modo USB");
    EXPECT_EQ(pp.Hook(), nullptr);
    EXPECT_EQ(Diario().back(), "TESTE Free");
}

// A hook whose Init failed is kept unwired, and the next activation builds it anew: without that, the
// second activation would find a hook of the right brand and open a port that nobody serves.
TEST_F(HookWiring, FailedInitIsTriedAgainOnTheNextActivation) {
    TPerifPosPrinter pp;
    pp.SetPorta("DLL:TESTE");
    Ctl().FalharInit = true;
    EXPECT_EQ(Ativar(pp), "Init falhou");
    EXPECT_EQ(Marca(pp), "none");  // released before the error left
    EXPECT_FALSE(EventosLigados(pp));
    EXPECT_FALSE(pp.Ativo());

    Ctl().FalharInit = false;
    EXPECT_EQ(Ativar(pp), std::nullopt);
    EXPECT_TRUE(pp.Ativo());
    EXPECT_TRUE(EventosLigados(pp));
    EXPECT_EQ(Diario(), (std::vector<std::string>{"TESTE Create", "TESTE Init", "TESTE Free", "TESTE Create",
                                                  "TESTE Init", "TESTE Open DLL:TESTE"}));
}

TEST_F(HookWiring, DestructionFreesTheHookEvenWhileOpen) {
    {
        TPerifPosPrinter pp;
        pp.SetPorta("DLL:TESTE");
        pp.Ativar();
        pp.ImprimirLinha("x");
        Diario();
    }
    // Freed once; nothing reaches it afterwards through the device's events.
    EXPECT_EQ(Diario(), (std::vector<std::string>{"TESTE Free"}));
}

}  // namespace
