// The scale simulator against the drivers: every model's frames read back as the reading they stand
// for, and the simulator program itself answering a component over its pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "scale/PerifBAL.h"
#include "scale/tests/PedidosDosModelos.h"
#include "scale/tests/Processo.h"
#include "scale/tests/ScaleTestSupport.h"
#include "tools/scale-simulator/ScaleFrames.h"

namespace {

using namespace perif;
using namespace std::chrono_literals;
using scalesim::Estado;
using scalesim::Leitura;

// What each model's driver makes of the simulator's frames for 1.25 kg, unstable, overload and
// -0.5 kg. A status the model has no frame for reads as the driver reads the nearest frame.
struct Esperado {
    TPerifBALModelo modelo;
    double instavel;
    double sobrecarga;
    double negativo;
};

const Esperado kModelos[] = {
    {balFilizola, -1, -10, -2}, {balToledo, -1, -10, -2},   {balToledo2090, -9, -10, -0.5},
    {balToledo2180, -1, 0, -0.5}, {balUrano, -1, 0, -2},    {balLucasTec, -1, 0, -2},
    {balMagna, 0, 0, -2},       {balDigitron, -1, -10, -2}, {balMagellan, -1, -10, -2},
    {balUranoPOP, -1, 0, -2},   {balLider, -1, 0, 0},       {balRinnert, -1, -10, -2},
    {balMuller, -1, -10, -2},   {balSaturno, -1, -10, -2},  {balAFTS, -1, -10, -2},
    {balLibratek, -1, -10, -2}, {balUranoUDC, -1, 0, -2},
};

Esperado EsperadoDe(TPerifBALModelo m) {
    for (const Esperado& e : kModelos)
        if (e.modelo == m) return e;
    return {m, -1, -10, -0.5};  // the generic cut
}

class SimulatorFrames : public scaletest::DriverNaPty,
                        public ::testing::WithParamInterface<scaletest::PedidoDoModelo> {
protected:
    double Ler(TPerifBALModelo m, const Leitura& l) {
        const std::string quadro = scalesim::Quadro(m, l);
        pty.Write(quadro);
        Chegaram(static_cast<int>(quadro.size()));  // what came in time is read either way
        bal.BAL().LeSerial(300);
        return bal.UltimoPesoLido();
    }
};

TEST_P(SimulatorFrames, DriverReadsWhatTheSimulatorSends) {
    const scaletest::PedidoDoModelo& p = GetParam();
    const TPerifBALModelo m = p.modelo;
    const Esperado e = EsperadoDe(m);
    bal.SetPorta(pty.SlavePath());
    bal.SetModelo(m);
    if (p.corteGenerico) {
        bal.SetPosIni(scalesim::kPosIniGenerica);
        bal.SetPosFim(scalesim::kPosFimGenerica);
    }
    bal.Ativar();

    EXPECT_DOUBLE_EQ(Ler(m, {Estado::Peso, 1.25}), 1.25);
    EXPECT_DOUBLE_EQ(Ler(m, {Estado::Peso, 0}), 0);
    EXPECT_DOUBLE_EQ(Ler(m, {Estado::Instavel, 0}), e.instavel);
    EXPECT_DOUBLE_EQ(Ler(m, {Estado::Sobrecarga, 0}), e.sobrecarga);
    EXPECT_DOUBLE_EQ(Ler(m, {Estado::Peso, -0.5}), e.negativo);
    EXPECT_EQ(scalesim::Quadro(m, {Estado::Silencio, 0}), "");
    // The simulator answers the request a weighing sends; a model that only listens gets frames
    // unasked.
    EXPECT_EQ(scalesim::Pedido(m), p.pedeNaPesagem ? p.bytes : "");
}

INSTANTIATE_TEST_SUITE_P(Models, SimulatorFrames, ::testing::ValuesIn(scaletest::kPedidosDosModelos),
                         [](const auto& caso) { return std::string(caso.param.nome); });

TEST(SimulatorReading, Texts) {
    EXPECT_EQ(scalesim::LerLeitura(" 1.234 ")->kg, 1.234);
    EXPECT_EQ(scalesim::LerLeitura("-0,5")->kg, -0.5);
    EXPECT_EQ(scalesim::LerLeitura("unstable")->estado, Estado::Instavel);
    EXPECT_EQ(scalesim::LerLeitura("overload")->estado, Estado::Sobrecarga);
    EXPECT_EQ(scalesim::LerLeitura("silent")->estado, Estado::Silencio);
    for (const char* ruim : {"", "1.2.3", "kg", "nan", "1,5 kg"}) EXPECT_FALSE(scalesim::LerLeitura(ruim)) << ruim;
}

// The simulator program with pipes on its standard input and output.
struct Simulador : scaletest::Processo {
    explicit Simulador(std::vector<std::string> args) : Processo(SCALE_SIMULATOR, std::move(args)) {}
    std::string Caminho() { return Linha(); }
};

class SimulatorProgram : public ::testing::Test {
protected:
    scaletest::TimerCapturado timer;
    scaletest::Separador separador{','};
    TPerifBAL bal;

    // The reading changes only when the simulator has taken the new line: weigh until it shows.
    double PesarAte(double esperado) {
        double peso = 0;
        for (int i = 0; i < 20 && (peso = bal.LePeso(1000)) != esperado; ++i) {
        }
        return peso;
    }
};

TEST_F(SimulatorProgram, ToledoWithReadingsFromInput) {
    Simulador sim({"--model", "2", "--weight", "1.234"});
    bal.SetPorta(sim.Caminho());
    bal.SetModelo(balToledo);
    EXPECT_DOUBLE_EQ(bal.LePeso(1000), 1.234);
    sim.Escrever("unstable\n");
    EXPECT_EQ(PesarAte(-1), -1);
    sim.Escrever("overload\n");
    EXPECT_EQ(PesarAte(-10), -10);
    sim.Escrever("silent\n");
    EXPECT_EQ(PesarAte(-9), -9);
    sim.Escrever("2,5\n");
    EXPECT_EQ(PesarAte(2.5), 2.5);

    // The end of its input leaves the scale on the line with its last reading, until it is ended.
    sim.FecharEntrada();
    EXPECT_EQ(bal.LePeso(1000), 2.5);
    EXPECT_EQ(bal.LePeso(1000), 2.5);
    sim.Sinal(SIGTERM);
    EXPECT_EQ(sim.Fim(3s), 0);
}

TEST_F(SimulatorProgram, LibratekByScriptWithMonitoring) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "script", "# settling\nunstable 300\n2.5\n");
    const std::string link = (dir / "scale").string();
    Simulador sim({"--model", "17", "--script", (dir / "script").string(), "--monitor", "50", "--link", link});
    sim.Caminho();
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    sim.FecharEntrada();  // with a script the input is not read: the simulator goes on

    bal.SetPorta(link);
    bal.SetModelo(balLibratek);
    std::vector<double> eventos;
    bal.OnLePeso = [&](double peso, const ByteString&) { eventos.push_back(peso); };
    bal.SetIntervalo(50);
    bal.SetMonitorarBalanca(true);
    bal.Ativar();
    const auto limite = std::chrono::steady_clock::now() + 5s;
    while ((eventos.empty() || eventos.back() != 2.5) && std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(20ms);
        timer->Disparar();
    }
    ASSERT_FALSE(eventos.empty());
    EXPECT_EQ(eventos.front(), -1) << "the script starts unstable";
    EXPECT_EQ(eventos.back(), 2.5);
    bal.Desativar();

    sim.Sinal(SIGTERM);
    EXPECT_EQ(sim.Fim(3s), 0);
    EXPECT_FALSE(std::filesystem::exists(link));
}

}  // namespace
