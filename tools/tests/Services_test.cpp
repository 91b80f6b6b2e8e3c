// The private services that tools/test starts (tools/services.sh), each run here in a folder of the
// test's own, apart from the shared ones the other tests use.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/tests/support/TestSupport.h"
#include "scale/tests/Processo.h"

namespace {

using namespace std::chrono_literals;

// The PostgreSQL cluster is made with the password it is given, and no file left in the services
// folder shows that password to other users.
TEST(Services, PostgresTakesItsPasswordAndNoOtherUserCanReadIt) {
    REQUIRE_SERVICE("STATION_TEST_PGHOST");  // PostgreSQL is installed and tools/test runs the tests
    testsupport::TempDir servicos;
    const std::string senha = "only-for-its-owner-" + std::to_string(::getpid());
    const char* const roteiro = R"(
        . "$1/tools/services.sh"
        start_postgres || exit 1
        status=0
        legivel=$(find "$SERVICES_DIR" -path "$SERVICES_DIR/postgres/data" -prune -o -type f -perm /044 \
                    -exec grep -lF -e "$STATION_TEST_PG_PASSWORD" {} +)
        [ -z "$legivel" ] || { echo "readable by others: $legivel"; status=1; }
        PGPASSWORD=$STATION_TEST_PG_PASSWORD psql -h 127.0.0.1 -p "$STATION_TEST_PGPORT" -U postgres -d postgres \
          -tAc "SELECT 'logged in'" || status=1
        stop_postgres
        exit $status
    )";
    scaletest::Processo p("/usr/bin/env",
                          {"SERVICES_DIR=" + servicos.Path().string(), "STATION_TEST_PG_PASSWORD=" + senha,
                           "/bin/bash", "-c", roteiro, "bash", SOURCE_DIR},
                          scaletest::Processo::Erro::NaSaida);
    p.FecharEntrada();
    const std::string saida = p.Tudo(90s);
    EXPECT_EQ(p.Fim(30s), 0) << saida;
    EXPECT_NE(saida.find("logged in"), std::string::npos) << saida;
}

// A run's end stops the services and removes their folder (a PostgreSQL cluster of some 55 MB) when
// the run passed; a run that failed keeps it with the logs and says where. A file that is not the
// services' own is never removed.
TEST(Services, TheirFolderIsRemovedAfterARunThatPassedAndKeptAfterOneThatFailed) {
    REQUIRE_SERVICE("STATION_TEST_PGHOST");
    REQUIRE_SERVICE("STATION_TEST_CUPS");
    struct Caso {
        const char* nome;
        int status;
        const char* alheio;  // a file put into the folder by something else, or ""
        std::vector<std::string> resta;  // what is left in the folder afterwards (none: no folder)
        bool dizOnde;
    };
    const Caso casos[] = {
        {"the run passed", 0, "", {}, false},
        {"the run failed", 1, "", {"cups", "postgres", "runtime"}, true},
        {"the run passed, a file of another's in the folder", 0, "notas.txt", {"notas.txt"}, false},
    };
    const char* const roteiro = R"(
        . "$1/tools/services.sh"
        services_start || exit 1
        mkdir -p "$SERVICES_DIR/runtime"
        [ -z "$3" ] || echo kept >"$SERVICES_DIR/$3"
        services_end "$2"
        ! grep -qsF "$SERVICES_DIR/" /proc/[0-9]*/cmdline || { echo "a service still runs"; exit 1; }
    )";
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        testsupport::TempDir raiz;
        const auto servicos = raiz / "servicos";
        // The cluster's user makes its way to the folder, as to the system's temporary folder.
        std::filesystem::permissions(raiz.Path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                      std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                                      std::filesystem::perms::others_exec);
        scaletest::Processo p("/usr/bin/env",
                              {"SERVICES_DIR=" + servicos.string(), "/bin/bash", "-c", roteiro, "bash", SOURCE_DIR,
                               std::to_string(c.status), c.alheio},
                              scaletest::Processo::Erro::NaSaida);
        p.FecharEntrada();
        const std::string saida = p.Tudo(90s);
        ASSERT_EQ(p.Fim(30s), 0) << saida;
        std::vector<std::string> resta;
        if (std::filesystem::exists(servicos))
            for (const auto& e : std::filesystem::directory_iterator(servicos)) resta.push_back(e.path().filename());
        std::sort(resta.begin(), resta.end());
        EXPECT_EQ(resta, c.resta) << saida;
        EXPECT_EQ(saida.find("The services' folder is kept, with their logs: " + servicos.string()) != std::string::npos,
                  c.dizOnde)
            << saida;
    }
}

}  // namespace
