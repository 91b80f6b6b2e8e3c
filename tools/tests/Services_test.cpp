// The private services that tools/test starts (tools/services.sh), each run here in a folder of the
// test's own, apart from the shared ones the other tests use.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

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

}  // namespace
