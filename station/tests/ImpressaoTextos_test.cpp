// The print service's texts in the station's log: a scheduler's reason may hold any byte, and the log
// names its control characters. With STATION_TEST_CUPS set, through a proxy in front of the private
// CUPS scheduler that plays a hostile one.
#include <gtest/gtest.h>

#include <string>

#include "platform/tests/support/PrintServer.h"
#include "station/ImpressaoRaw.h"
#include "station/tests/Apoio.h"
#include "station/tests/Avisos.h"

namespace {

// The scheduler refuses the queue's look-up with a reason that holds an escape sequence, a bell, a
// delete, a line break, a C1 control and a Latin-1 byte: the operator sees the fixed message, and
// the log's one line names them all.
TEST(ImpressaoTextos, APrintServicesReasonIsLoggedWithItsControlsNamed) {
    REQUIRE_SERVICE("STATION_TEST_CUPS");
    stationtest::App();
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "cupom.txt", "recibo\n");
    testsupport::PrintServiceProxy proxy({.answerAt = 1,
                                          .answerStatus = testsupport::kIppBusy,
                                          .answerMessage = "Servi\xE7o\x1B[2J ocupado\x07\x7F\n\xC2\x9B" "fim"});
    const testsupport::PrintServerOverride servico(proxy.Server());
    stationtest::VigiaModais vigia;
    const stationtest::RegistroAvisos log;

    station::ImprimirArquivoRaw((dir / "cupom.txt").string(), "recibos");

    ASSERT_EQ(vigia.Vistas().size(), 1u);
    EXPECT_EQ(vigia.Vistas()[0].Texto, "Impressora não encontrada");
    EXPECT_NE(log.Texto().find("Impressão: Erro ao consultar a fila recibos: "
                               "Servi[231]o[ESC][2J ocupado[7][127][LF][155]fim\n"),
              std::string::npos)
        << log.Texto();
}

}  // namespace
