// The private services that tools/test starts (tools/services.sh), each run here in a folder of the
// test's own, apart from the shared ones the other tests use.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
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

struct Refusal {
    const char* nome;
    enum { LinkAtItsName, AnothersFolder, LinksInside, OwnFolderOthersMayWrite } arranjo;
    const char* barra;  // after the folder's name in SERVICES_DIR: "link/" names what the link leads to
    std::vector<std::string> diz;  // pieces of the message; "{dir}" stands for the services' folder
    std::filesystem::perms modo = std::filesystem::perms::none;  // OwnFolderOthersMayWrite: the folder's mode
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.nome; }

class ServicesRefuse : public ::testing::TestWithParam<Refusal> {};

// A services' folder that is not the user's own real folder is refused with an error that names it, and
// nothing is started, stopped or removed through it: a link planted at its name by another user of the
// machine (however the name is written), a folder of another user's, links in place of the services'
// folders inside it, or a folder of the user's own that other users may write to (they could plant a
// cups.pid there).
TEST_P(ServicesRefuse, NamesTheFolderAndTouchesNothingThroughIt) {
    REQUIRE_SERVICE("STATION_TEST_PGHOST");
    REQUIRE_SERVICE("STATION_TEST_CUPS");
    const Refusal& c = GetParam();
    const passwd* ninguem = ::getpwnam("nobody");
    if (c.arranjo == Refusal::AnothersFolder && (::geteuid() != 0 || ninguem == nullptr))
        GTEST_SKIP() << "a folder of another user's needs root (to give it to the user nobody)";

    // What the folder leads to: the services' three folders, each with a file, and cups.pid naming a
    // process of the test's that nothing may stop through it.
    testsupport::TempDir raiz;
    const auto servicos = raiz / "servicos";
    const bool naPropria = c.arranjo == Refusal::AnothersFolder || c.arranjo == Refusal::OwnFolderOthersMayWrite;
    const auto vitima = naPropria ? servicos : raiz / "vitima";
    const std::vector<std::string> guardados = {"cups.pid", "cups/guardado", "postgres/guardado", "runtime/guardado"};
    scaletest::Processo dormindo("/bin/sleep", {"300"});
    for (const std::string& g : guardados) {
        std::filesystem::create_directories((vitima / g).parent_path());
        testsupport::WriteFile(vitima / g, g == "cups.pid" ? std::to_string(dormindo.Pid()) : "kept");
    }
    switch (c.arranjo) {
        case Refusal::LinkAtItsName:
            std::filesystem::create_directory_symlink(vitima, servicos);
            break;
        case Refusal::AnothersFolder:
            for (const auto& e : std::filesystem::recursive_directory_iterator(servicos))
                ASSERT_EQ(::lchown(e.path().c_str(), ninguem->pw_uid, ninguem->pw_gid), 0) << e.path();
            ASSERT_EQ(::lchown(servicos.c_str(), ninguem->pw_uid, ninguem->pw_gid), 0);
            break;
        case Refusal::LinksInside:
            std::filesystem::create_directory(servicos);
            for (const char* pasta : {"cups", "postgres", "runtime"})
                std::filesystem::create_directory_symlink(vitima / pasta, servicos / pasta);
            break;
        case Refusal::OwnFolderOthersMayWrite:
            std::filesystem::permissions(servicos, c.modo);
            break;
    }

    // Whatever a fault started through the folder is stopped again by the PID it wrote there.
    const char* const roteiro = R"(
        . "$1/tools/services.sh"
        vitima=$2 dormindo=$3
        shift 3
        "$@"
        status=$?
        for n in cups postgres; do
          p=$(cat "$vitima/$n.pid" 2>/dev/null) && [ "$p" != "$dormindo" ] && kill "$p"
        done
        exit $status
    )";
    const std::vector<std::vector<std::string>> comandos = {
        {"start_cups"}, {"start_postgres"}, {"services_start"}, {"services_stop"}, {"services_remove"}, {"services_end", "0"}};
    for (const auto& comando : comandos) {
        SCOPED_TRACE(comando.front());
        std::vector<std::string> args = {"SERVICES_DIR=" + servicos.string() + c.barra, "/bin/bash", "-c", roteiro, "bash",
                                         SOURCE_DIR, vitima.string(), std::to_string(dormindo.Pid())};
        args.insert(args.end(), comando.begin(), comando.end());
        scaletest::Processo p("/usr/bin/env", args, scaletest::Processo::Erro::NaSaida);
        p.FecharEntrada();
        const std::string saida = p.Tudo(90s);
        EXPECT_NE(p.Fim(30s), 0) << saida;
        for (std::string pedaco : c.diz) {
            if (const auto d = pedaco.find("{dir}"); d != std::string::npos) pedaco.replace(d, 5, servicos.string());
            EXPECT_NE(saida.find(pedaco), std::string::npos) << pedaco << "\n" << saida;
        }
        for (const std::string& g : guardados)
            EXPECT_TRUE(std::filesystem::is_regular_file(vitima / g)) << g << " was removed\n" << saida;
        EXPECT_EQ(dormindo.Fim(0ms), -1) << "the process named by the folder's cups.pid was stopped";
    }
}

const Refusal kRefusals[] = {
    {"LinkAtItsName", Refusal::LinkAtItsName, "", {"error: the services' folder {dir} is a link"}},
    {"LinkAtItsNameWithASlash", Refusal::LinkAtItsName, "/", {"error: the services' folder {dir} is a link"}},
    {"LinkAtItsNameWithADot", Refusal::LinkAtItsName, "/.", {"error: the services' folder {dir} is a link"}},
    {"LinkAtItsNameWithADotAndASlash", Refusal::LinkAtItsName, "/./", {"error: the services' folder {dir} is a link"}},
    {"LinkAtItsNameWithTwoSlashesAndADot", Refusal::LinkAtItsName, "//.",
     {"error: the services' folder {dir} is a link"}},
    // What a ".." leads to is not told by the name: here, back out of a folder reached through the link.
    {"LinkAtItsNameThenInAndOut", Refusal::LinkAtItsName, "/cups/..",
     {"error: the services' folder {dir}/cups/.. has \"..\" in its name"}},
    {"AnothersFolder", Refusal::AnothersFolder, "", {"error: the services' folder {dir} belongs to nobody"}},
    {"LinksInside", Refusal::LinksInside, "", {"error: {dir}/", " is a link, not the services' own folder"}},
    {"OwnFolderEveryoneMayWriteLikeTmp", Refusal::OwnFolderOthersMayWrite, "",
     {"error: the services' folder {dir} may be written by other users (mode 1777)"}, std::filesystem::perms(01777)},
    {"OwnFolderEveryoneMayWrite", Refusal::OwnFolderOthersMayWrite, "",
     {"error: the services' folder {dir} may be written by other users (mode 0777)"}, std::filesystem::perms(0777)},
    {"OwnFolderItsGroupMayWrite", Refusal::OwnFolderOthersMayWrite, "",
     {"error: the services' folder {dir} may be written by other users (mode 0775)"}, std::filesystem::perms(0775)},
};
INSTANTIATE_TEST_SUITE_P(Services, ServicesRefuse, ::testing::ValuesIn(kRefusals),
                         [](const auto& caso) { return std::string(caso.param.nome); });

}  // namespace
