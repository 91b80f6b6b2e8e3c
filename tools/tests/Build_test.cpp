// The build configured as a developer may configure it, apart from the trees the tests run in.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/tests/support/TestSupport.h"
#include "scale/tests/Processo.h"

namespace {

using namespace std::chrono_literals;

struct Saida {
    int status;
    std::string texto;
};

Saida Rodar(const std::string& programa, std::vector<std::string> args) {
    scaletest::Processo p(programa, std::move(args), scaletest::Processo::Erro::NaSaida);
    p.FecharEntrada();
    std::string texto = p.Tudo(120s);
    return {p.Fim(30s), std::move(texto)};
}

// Without the tests, every program of the build still links: a library that a link names by -l is one
// the linker finds, never a target of the tests' that is not there (CMake passes an unknown target's
// name on as -l<name>). The benchmarks and the fuzz targets are built in these trees.
TEST(Build, WithoutTheTestsEveryLinkNamesOnlyLibrariesThatExist) {
    struct Caso {
        const char* nome;
        std::string compilador;
        std::vector<std::string> opcoes;
    };
    std::vector<Caso> casos = {
        {"the benchmarks", CXX, {"-DSTATION_BUILD_TESTS=OFF", "-DSTATION_BUILD_BENCH=ON", "-DCMAKE_CXX_COMPILER=" CXX}},
    };
    if (std::filesystem::exists("/usr/bin/clang++-19"))
        casos.push_back({"the fuzz targets", "/usr/bin/clang++-19",
                         {"-DSTATION_BUILD_TESTS=OFF", "-DSTATION_FUZZ=ON", "-DSTATION_BUILD_BENCH=OFF",
                          "-DCMAKE_CXX_COMPILER=/usr/bin/clang++-19"}});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        testsupport::TempDir arvore;
        std::vector<std::string> args = {"-S", SOURCE_DIR, "-B", arvore.Path().string(), "-G", "Ninja",
                                         "-DCMAKE_MAKE_PROGRAM=" NINJA};
        args.insert(args.end(), c.opcoes.begin(), c.opcoes.end());
        const Saida configurado = Rodar(CMAKE, args);
        ASSERT_EQ(configurado.status, 0) << configurado.texto;
        const Saida comandos = Rodar(NINJA, {"-C", arvore.Path().string(), "-t", "commands"});
        ASSERT_EQ(comandos.status, 0) << comandos.texto;

        const std::regex biblioteca(R"((?:^|\s)-l([\w.+-]+))");
        std::set<std::string> nomes;
        for (auto m = std::sregex_iterator(comandos.texto.begin(), comandos.texto.end(), biblioteca);
             m != std::sregex_iterator(); ++m)
            nomes.insert((*m)[1]);
        ASSERT_FALSE(nomes.empty()) << "no link names a library by -l: the check would see nothing";
        for (const std::string& nome : nomes) {
            // The compiler prints the name back, unchanged, when the linker's search finds no such file.
            bool achada = false;
            for (const std::string& arquivo : {"lib" + nome + ".so", "lib" + nome + ".a"}) {
                const Saida onde = Rodar(c.compilador, {"-print-file-name=" + arquivo});
                achada = achada || (onde.status == 0 && onde.texto != arquivo + "\n");
            }
            EXPECT_TRUE(achada) << "-l" << nome << " names no library the linker finds";
        }
    }
}

}  // namespace
