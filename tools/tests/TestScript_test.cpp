// tools/test as a developer runs it, on a small project of the test's own in place of the station's (its
// trees build in a moment): what a run that tests nothing or fails says and returns, and what it leaves
// of the services' folder. The services are the real ones, started by the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/tests/support/TestSupport.h"
#include "scale/tests/Processo.h"

namespace {

using namespace std::chrono_literals;

// Each test writes the services' folder that the run gave it (the parent of XDG_RUNTIME_DIR) into its
// tree, then passes or fails as its argument says; the sanitizer tree (STATION_FUZZ) adds a fuzz target.
// A build leaves `built` in its tree. FIXTURE_NO_TESTS keeps the tests out of a tree configured with them.
constexpr const char* kProjeto = R"(cmake_minimum_required(VERSION 3.25)
project(fixture NONE)
option(STATION_BUILD_TESTS "" ON)
option(STATION_FUZZ "" OFF)
option(FIXTURE_NO_TESTS "" OFF)
add_custom_target(record-build ALL COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/built)
if(STATION_BUILD_TESTS AND NOT FIXTURE_NO_TESTS)
  enable_testing()
  set(anota sh -c "dirname \"$XDG_RUNTIME_DIR\" >${CMAKE_BINARY_DIR}/services-folder && exit $0")
  add_test(NAME passes COMMAND ${anota} 0)
  add_test(NAME fails COMMAND ${anota} 1)
  if(STATION_FUZZ)
    add_test(NAME fuzz_target COMMAND ${anota} 0)
    set_tests_properties(fuzz_target PROPERTIES LABELS fuzz)
  endif()
endif()
)";

constexpr const char* kMantida = "The services' folder is kept, with their logs: ";

struct Corrida {
    const char* nome;
    std::vector<std::string> ambiente;  // "{co}" stands for the checkout
    std::vector<std::string> args;
    int status;
    std::vector<std::string> diz;  // pieces of the output; "{co}" stands for the checkout
    enum { NotMade, Removed, Kept } pasta;  // the services' folder after the run
    std::vector<std::string> construidas;  // the trees that the run built
};
void PrintTo(const Corrida& c, std::ostream* os) { *os << c.nome; }

class TestScript : public ::testing::TestWithParam<Corrida> {};

// A run that tests nothing fails and says why, naming the tree; a tree configured without tests is
// refused before any tree is built, with the next step. A run that fails keeps the services' folder
// with their logs and says where, one that passes removes it. A SERVICES_DIR that the run inherits is
// never its folder: what it holds stays as it was.
TEST_P(TestScript, ExitStatusMessageAndServicesFolder) {
    REQUIRE_SERVICE("STATION_TEST_PGHOST");
    REQUIRE_SERVICE("STATION_TEST_CUPS");
    const Corrida& c = GetParam();
    testsupport::TempDir co;
    std::filesystem::create_directory(co / "tools");
    for (const char* script : {"test", "build.sh", "install-deps.sh", "services.sh"})
        std::filesystem::copy_file(std::filesystem::path(SOURCE_DIR) / "tools" / script, co / "tools" / script);
    testsupport::WriteFile(co / "CMakeLists.txt", kProjeto);
    // Configured, not built: the trees that the rows name in BUILD_DIR or SANITIZE_BUILD_DIR.
    for (const auto& [arvore, opcao] : {std::pair{"build-without-tests", "-DSTATION_BUILD_TESTS=OFF"},
                                        std::pair{"build-with-none", "-DFIXTURE_NO_TESTS=ON"}}) {
        scaletest::Processo cmake(CMAKE, {"-S", co.Path().string(), "-B", (co / arvore).string(), "-G", "Ninja",
                                          "-DCMAKE_MAKE_PROGRAM=" NINJA, opcao},
                                  scaletest::Processo::Erro::NaSaida);
        cmake.FecharEntrada();
        const std::string saida = cmake.Tudo(60s);
        ASSERT_EQ(cmake.Fim(10s), 0) << saida;
    }
    const auto noCheckout = [&co](std::string s) {
        if (const auto p = s.find("{co}"); p != std::string::npos) s.replace(p, 4, co.Path().string());
        return s;
    };
    testsupport::TempDir herdada;
    for (const char* pasta : {"cups", "postgres", "runtime"}) {
        std::filesystem::create_directory(herdada / pasta);
        testsupport::WriteFile(herdada / pasta / "kept", "kept");
    }

    std::vector<std::string> args = {"-u", "STATION_TEST_VERBOSE", "-u", "STATION_TEST_SANITIZERS",
                                     "SERVICES_DIR=" + herdada.Path().string(),
                                     "BUILD_DIR=" + (co / "build").string(),
                                     "SANITIZE_BUILD_DIR=" + (co / "build-sanitize").string()};
    for (const std::string& a : c.ambiente) args.push_back(noCheckout(a));
    args.insert(args.end(), {"/bin/bash", (co / "tools" / "test").string()});
    args.insert(args.end(), c.args.begin(), c.args.end());
    scaletest::Processo run("/usr/bin/env", args, scaletest::Processo::Erro::NaSaida);
    run.FecharEntrada();
    const std::string saida = run.Tudo(150s);
    const int status = run.Fim(30s);

    // The folder the message names, or the one the tests were given.
    std::filesystem::path pasta;
    if (const auto m = saida.find(kMantida); m != std::string::npos) {
        const auto inicio = m + std::string(kMantida).size();
        pasta = saida.substr(inicio, saida.find('\n', inicio) - inicio);
    }
    std::string anotada;
    for (const char* arvore : {"build", "build-sanitize"}) {
        std::string linha = testsupport::ReadFile(co / arvore / "services-folder");
        if (!linha.empty()) anotada = linha.substr(0, linha.find('\n'));
    }

    EXPECT_EQ(status, c.status) << saida;
    for (const std::string& pedaco : c.diz)
        EXPECT_NE(saida.find(noCheckout(pedaco)), std::string::npos) << noCheckout(pedaco) << "\n" << saida;
    for (const std::string arvore : {"build", "build-sanitize", "build-without-tests", "build-with-none"})
        EXPECT_EQ(std::filesystem::exists(co / arvore / "built"), std::ranges::count(c.construidas, arvore) == 1)
            << arvore << "\n" << saida;
    switch (c.pasta) {
        case Corrida::NotMade:
            EXPECT_TRUE(pasta.empty() && anotada.empty()) << saida;
            break;
        case Corrida::Removed:
            EXPECT_TRUE(pasta.empty()) << saida;
            ASSERT_FALSE(anotada.empty()) << "no test was given a services' folder\n" << saida;
            EXPECT_FALSE(std::filesystem::exists(anotada)) << anotada << "\n" << saida;
            break;
        case Corrida::Kept:
            ASSERT_FALSE(pasta.empty()) << saida;
            if (!anotada.empty()) {
                EXPECT_EQ(pasta, anotada);
            }
            for (const char* log : {"cups/log", "postgres/log"})
                EXPECT_TRUE(std::filesystem::exists(pasta / log)) << pasta / log;
            break;
    }
    for (const char* pasta_herdada : {"cups", "postgres", "runtime"})
        EXPECT_TRUE(std::filesystem::exists(herdada / pasta_herdada / "kept")) << pasta_herdada << " was removed";

    // Only what the run made is removed here.
    std::error_code ec;
    for (const std::filesystem::path& p : {pasta, std::filesystem::path(anotada)})
        if (p.string().starts_with("/tmp/weighing-station-services.")) std::filesystem::remove_all(p, ec);
}

const Corrida kCorridas[] = {
    // As `tools/test -R Postgres`: no fuzz target is selected, the tests of both trees are.
    {"NoFuzzTargetSelected", {}, {"-R", "passes"}, 0, {"100% tests passed"}, Corrida::Removed,
     {"build", "build-sanitize"}},
    {"OnlyFuzzTargetsSelected", {}, {"-L", "fuzz"}, 0, {"100% tests passed"}, Corrida::Removed,
     {"build", "build-sanitize"}},
    {"ATestFails", {}, {"-R", "fails"}, 1, {"fails (Failed)"}, Corrida::Kept, {"build", "build-sanitize"}},
    {"NoTestSelected", {}, {"-R", "nothing"}, 1,
     {"error: no test in any tree matches the options given (-R nothing), so nothing was tested"}, Corrida::Kept,
     {"build", "build-sanitize"}},
    {"NoTestSelectedVerbose", {"STATION_TEST_VERBOSE=1"}, {"-R", "nothing"}, 1,
     {"error: no test in any tree matches the options given (-R nothing), so nothing was tested"}, Corrida::Kept,
     {"build", "build-sanitize"}},
    // Refused at once, no tree built: the other tree is named, and how to turn this one's tests on.
    {"ATreeWithoutTests", {"STATION_TEST_SANITIZERS=0", "BUILD_DIR={co}/build-without-tests"}, {}, 1,
     {"error: build-without-tests/ is configured without tests (STATION_BUILD_TESTS=OFF), so nothing in it",
      "Unset BUILD_DIR to test build/, or turn its tests on: cmake -DSTATION_BUILD_TESTS=ON "
      "{co}/build-without-tests\n"},
     Corrida::NotMade, {}},
    {"ASanitizerTreeWithoutTests", {"SANITIZE_BUILD_DIR={co}/build-without-tests"}, {"-R", "passes"}, 1,
     {"error: build-without-tests/ is configured without tests (STATION_BUILD_TESTS=OFF), so nothing in it",
      "Unset SANITIZE_BUILD_DIR to test build-sanitize/, or turn its tests on: cmake -DSTATION_BUILD_TESTS=ON "
      "{co}/build-without-tests\n"},
     Corrida::NotMade, {}},
    // Configured with tests, yet none: found once the tree is built.
    {"ATreeWithTestsOnButNone", {"STATION_TEST_SANITIZERS=0", "BUILD_DIR={co}/build-with-none"}, {}, 1,
     {"Building build-with-none/ ...\n", "error: build-with-none/ has no tests, so nothing in it would be tested\n"},
     Corrida::NotMade, {"build-with-none"}},
};
INSTANTIATE_TEST_SUITE_P(Tools, TestScript, ::testing::ValuesIn(kCorridas),
                         [](const auto& caso) { return std::string(caso.param.nome); });

}  // namespace
