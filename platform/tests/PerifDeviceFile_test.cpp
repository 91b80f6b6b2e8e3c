// File ports: how a receipt file is emptied, appended to and protected against planted links.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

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
    EXPECT_EQ(ReadFile(cupom), std::string("\x1B@linha 1\n\x00\xE7\n", 13));  // readable before closing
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
    EXPECT_EQ(ReadFile(cupom), "AB");
}

TEST_F(PerifDeviceFile, CreatesAMissingFile) {
    for (bool esvaziar : {true, false}) {
        std::filesystem::remove(cupom);
        TPerifDevice d;
        d.SetPorta(cupom.string());
        d.Ativar(esvaziar);
        d.EnviaString("x");
        EXPECT_EQ(ReadFile(cupom), "x") << esvaziar;
    }
}

TEST_F(PerifDeviceFile, FilePrefix) {
    auto recibo = dir / "Recibo.prn";
    dev.SetPorta("file:" + recibo.string());
    EXPECT_EQ(dev.DeviceType(), dtFile);
    dev.Ativar();
    dev.EnviaString("ok");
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
