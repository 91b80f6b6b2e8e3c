// File ports: how a receipt file is emptied, appended to, written and protected against planted
// links.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include "platform/PerifDevice.h"
#include "platform/tests/support/TestSupport.h"

namespace {

using namespace perif;
using testing::HasSubstr;
using testsupport::ReadFile;
using testsupport::WriteFile;

class PerifDeviceFile : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::filesystem::path cupom = dir / "cupom.txt";
    TPerifDevice dev;
};

TEST_F(PerifDeviceFile, AtivarEmptiesAndEachSendAppends) {
    WriteFile(cupom, "recibo anterior");
    dev.SetPorta(cupom.string());
    dev.Ativar();
    EXPECT_EQ(ReadFile(cupom), "");
    dev.EnviaString(std::string("\x1B@linha 1\n", 10));
    dev.EnviaString(std::string("\x00\xE7\n", 3));
    EXPECT_EQ(ReadFile(cupom), "") << "sends are gathered until the port closes";
    dev.Desativar();
    EXPECT_EQ(ReadFile(cupom), std::string("\x1B@linha 1\n\x00\xE7\n", 13));
}

// The file is opened once per activation, not once per send: a receipt costs a few system calls,
// and a name moved away meanwhile is not created again.
TEST_F(PerifDeviceFile, FileOpenedAtActivationTakesEverySend) {
    const auto movido = dir / "movido.txt";
    dev.SetPorta(cupom.string());
    dev.Ativar();
    dev.EnviaString("linha 1\n");
    std::filesystem::rename(cupom, movido);
    dev.EnviaString("linha 2\n");
    dev.Desativar();
    EXPECT_EQ(ReadFile(movido), "linha 1\nlinha 2\n");
    EXPECT_FALSE(std::filesystem::exists(cupom));
}

TEST_F(PerifDeviceFile, AtivarWithoutEmptyingKeepsTheContent) {
    WriteFile(cupom, "A");
    dev.SetPorta(cupom.string());
    dev.Ativar(false);
    dev.EnviaString("B");
    dev.Desativar();
    EXPECT_EQ(ReadFile(cupom), "AB");
}

TEST_F(PerifDeviceFile, CreatesAMissingFile) {
    for (bool esvaziar : {true, false}) {
        std::filesystem::remove(cupom);
        TPerifDevice d;
        d.SetPorta(cupom.string());
        d.Ativar(esvaziar);
        d.EnviaString("x");
        d.Desativar();
        EXPECT_EQ(ReadFile(cupom), "x") << esvaziar;
    }
}

TEST_F(PerifDeviceFile, FilePrefix) {
    auto recibo = dir / "Recibo.prn";
    dev.SetPorta("file:" + recibo.string());
    EXPECT_EQ(dev.DeviceType(), dtFile);
    dev.Ativar();
    dev.EnviaString("ok");
    dev.Desativar();
    EXPECT_EQ(ReadFile(recibo), "ok");
}

// A link planted where the receipt goes must not send it into another file, neither when the port
// opens nor between two sends (the file opened at activation is the one written).
TEST_F(PerifDeviceFile, SymbolicLinkIsRefused) {
    auto alvo = dir / "alvo";
    WriteFile(alvo, "intacto");
    std::filesystem::create_symlink(alvo, cupom);
    dev.SetPorta(cupom.string());
    for (bool esvaziar : {true, false}) {
        auto e = testsupport::Raised<EPerifDevice>([&] { dev.Ativar(esvaziar); });
        ASSERT_TRUE(e) << "opened through a link";
        EXPECT_EQ(e->Tipo(), TPerifDeviceErro::Abertura);
        EXPECT_FALSE(dev.Ativo());
    }

    std::filesystem::remove(cupom);
    dev.Ativar();
    std::filesystem::remove(cupom);
    std::filesystem::create_symlink(alvo, cupom);
    dev.EnviaString("desviado");
    dev.Desativar();
    EXPECT_EQ(ReadFile(alvo), "intacto");
}

// Where gathered sends reach the file: whole, in the order sent, and nothing twice.
TEST_F(PerifDeviceFile, GatheredSendsReachTheFile) {
    const std::string lote(64 * 1024, 'L');
    struct Caso {
        const char* nome;
        std::function<void(TPerifDevice&)> depois;  // after "a" and "b" were sent
        std::string esperado;                        // in the file before the port closes
    };
    const std::vector<Caso> casos = {
        {"an explicit flush", [](TPerifDevice& d) { d.Descarregar(); }, "ab"},
        {"a send that passes the batch", [&](TPerifDevice& d) { d.EnviaString(lote); }, "ab" + lote},
        {"a send that stays under it", [](TPerifDevice& d) { d.EnviaString("c"); }, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        std::string tudo;
        {
            TPerifDevice d;
            d.SetPorta(cupom.string());
            d.Ativar();
            d.EnviaString("a");
            d.EnviaString("b");
            c.depois(d);
            EXPECT_EQ(ReadFile(cupom), c.esperado);
            d.EnviaString("z");
            d.Descarregar();
            tudo = ReadFile(cupom);
        }  // destruction writes nothing more: all was written already
        EXPECT_EQ(ReadFile(cupom), tudo);
        EXPECT_EQ(tudo.substr(0, 2), "ab");
        EXPECT_EQ(tudo.back(), 'z');
    }
    // A device destroyed while open still writes what it gathered.
    {
        TPerifDevice d;
        d.SetPorta(cupom.string());
        d.Ativar();
        d.EnviaString("sem Desativar");
    }
    EXPECT_EQ(ReadFile(cupom), "sem Desativar");
}

// A write that fails raises where the bytes are written, with the device's error and the system's
// detail; the failed bytes are not carried into the next write, and a failed close closes the port.
TEST_F(PerifDeviceFile, AFailedWriteRaisesWhereTheBytesAreWritten) {
    const std::string mensagem =
        "Erro ao gravar o arquivo " + cupom.string() + ": " + std::system_category().message(EFBIG);
    struct Caso {
        const char* nome;
        std::function<void(TPerifDevice&)> escrever;
        bool fechada;  // the port is closed after the failure
    };
    const std::vector<Caso> casos = {
        {"Desativar", [](TPerifDevice& d) { d.Desativar(); }, true},
        {"Descarregar", [](TPerifDevice& d) { d.Descarregar(); }, false},
        {"a send past the batch", [](TPerifDevice& d) { d.EnviaString(std::string(64 * 1024, 'x')); }, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TPerifDevice d;
        d.SetPorta(cupom.string());
        d.Ativar();
        d.EnviaString("perdido");
        {
            testsupport::FileSizeLimit discoCheio(0);
            auto e = testsupport::Raised<EPerifDevice>([&] { c.escrever(d); });
            ASSERT_TRUE(e) << "the failed write was lost";
            EXPECT_EQ(e->Tipo(), TPerifDeviceErro::EntradaSaida);
            EXPECT_EQ(std::string(e->what()), mensagem);
        }
        EXPECT_EQ(d.Ativo(), !c.fechada);
        if (d.Ativo()) {
            d.EnviaString("ok");
            d.Desativar();
            EXPECT_EQ(ReadFile(cupom), "ok");
        }
    }
}

TEST_F(PerifDeviceFile, MissingFolder) {
    dev.SetPorta((dir / "falta" / "cupom.txt").string());
    auto e = testsupport::Raised<EPerifDevice>([&] { dev.Ativar(); });
    ASSERT_TRUE(e) << "opened a file in a missing folder";
    EXPECT_EQ(e->Tipo(), TPerifDeviceErro::Abertura);
    EXPECT_THAT(e->what(), HasSubstr("No such file or directory"));  // the system's detail is kept
    EXPECT_FALSE(dev.Ativo());
}

TEST_F(PerifDeviceFile, IsNotRead) {
    WriteFile(cupom, "");
    dev.SetPorta(cupom.string());
    dev.Ativar(false);
    dev.EnviaString("conteudo");
    EXPECT_EQ(dev.BytesParaLer(), 0);
    EXPECT_EQ(dev.LeString(5000), "");
}

}  // namespace
