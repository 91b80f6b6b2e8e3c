// The pair of readings that makes a stable weight, and the wait after a receipt, without a window.
#include "station/CicloPesagem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using station::TCicloPesagem;

std::string Aparado(const std::string& s) {
    const auto i = s.find_first_not_of(' ');
    return i == std::string::npos ? "" : s.substr(i);
}

// One reading per tick: what the two weight fields show afterwards and whether the weight is stable.
struct Passo {
    double leitura;
    const char* peso1;
    const char* peso2;
    bool estavel;
};

void Rodar(TCicloPesagem& c, const std::vector<Passo>& passos) {
    int n = 0;
    for (const Passo& p : passos) {
        SCOPED_TRACE("reading " + std::to_string(++n) + ": " + std::to_string(p.leitura));
        c.peso_lido_da_balanca = p.leitura;
        EXPECT_EQ(c.PesoEstavel(), p.estavel);
        EXPECT_EQ(Aparado(c.lbpeso1), p.peso1);
        EXPECT_EQ(Aparado(c.lbpeso2), p.peso2);
    }
}

TEST(WeighingCycle, TwoReadingsThatAgreeToThreeDecimals) {
    struct Caso {
        const char* nome;
        std::vector<Passo> passos;
    } casos[] = {
        {"the second reading within the same gram",
         {{0.251, "0,251", "0,000", false}, {0.2514, "0,251", "0,251", true}}},
        {"a pair that disagrees is thrown away",
         {{0.251, "0,251", "0,000", false},
          {0.252, "0,00000", "0,00000", false},
          {0.252, "0,252", "0,00000", false},
          {0.252, "0,252", "0,252", true}}},
        {"0 and status codes neither count nor break the pair",
         {{1.5, "1,500", "0,000", false}, {-9, "1,500", "0,000", false}, {0, "1,500", "0,000", false},
          {-1, "1,500", "0,000", false}, {1.5, "1,500", "1,500", true}}},
        {"readings below half a gram show 0,000 and agree", {{0.0003, "0,000", "0,000", false}, {0.0004, "0,000", "0,000", true}}},
        {"thousands are grouped", {{1234.5, "1.234,500", "0,000", false}, {1234.5004, "1.234,500", "1.234,500", true}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TCicloPesagem ciclo;
        Rodar(ciclo, c.passos);
    }
}

// An activation between the two readings of a pair: the pair starts again, the fields keep what they
// show until the next reading.
TEST(WeighingCycle, AnActivationEmptiesThePairAndLeavesTheFields) {
    TCicloPesagem c;
    Rodar(c, {{0.8, "0,800", "0,000", false}});
    c.Reiniciar();
    EXPECT_EQ(c.peso_lido_da_balanca, 0);
    EXPECT_EQ(Aparado(c.lbpeso1), "0,800");
    Rodar(c, {{2.0, "2,000", "0,000", false}, {2.0, "2,000", "2,000", true}});
}

TEST(WeighingCycle, TheWaitLastsWhileThePricedReadingRepeats) {
    TCicloPesagem c;
    Rodar(c, {{0.535, "0,535", "0,000", false}, {0.535, "0,535", "0,535", true}});
    c.VendaConcluida();
    EXPECT_EQ(c.peso_lido_da_balanca_ant, 0.535);
    EXPECT_FALSE(c.pesagem1);
    EXPECT_FALSE(c.pesagem2);
    EXPECT_EQ(c.lbpeso1, "0,00000");
    EXPECT_EQ(c.lbpeso2, "0,00000");

    // Only 0 or another weight says the goods were lifted or changed. A status says nothing of them:
    // the customer touched the bag, the scale was unplugged and plugged back.
    struct Caso {
        double leitura;
        bool terminou;
    } casos[] = {{0.535, false}, {0.5351, true}, {0.5349, true}, {0, true},  {-1, false}, {-2, false},
                 {-0.5, false},  {-9, false},    {-10, false},   {-11, false}, {-12, false}};
    for (const auto& k : casos) {
        c.peso_lido_da_balanca = k.leitura;
        EXPECT_EQ(c.EsperaTerminou(), k.terminou) << k.leitura;
    }
}

TEST(WeighingCycle, LiveWeightText) {
    EXPECT_EQ(TCicloPesagem::TextoLeitura(0.25), "         0,250");
    EXPECT_EQ(TCicloPesagem::TextoLeitura(0), "         0,000");
    for (double status : {-1.0, -2.0, -9.0, -10.0, -12.0}) EXPECT_EQ(TCicloPesagem::TextoLeitura(status), "Estabilizando");
}

TEST(WeighingCycle, NoReplyForLongerThanTheLimit) {
    using namespace std::chrono_literals;
    const std::chrono::steady_clock::time_point t0{};
    struct Instante {
        std::chrono::milliseconds quando;
        double leitura;
        bool semResposta;
    } passos[] = {
        {0ms, -9, false},     // silent from the start: counted from its first no-reply
        {5000ms, -9, false},  // at the limit, not yet past it
        {5001ms, -1, false},  // an unsteady reply is a reply
        {7500ms, -9, false},  // counted from the reply, not from this first no-reply
        {10001ms, -9, false},
        {10002ms, -9, true},
        {20000ms, -9, true},
        {20001ms, 0, false},  // an empty scale answers
        {20002ms, -9, false},
        {25002ms, -9, true},
    };
    TCicloPesagem c;
    for (const Instante& p : passos) EXPECT_EQ(c.SemResposta(p.leitura, t0 + p.quando), p.semResposta) << p.quando.count();
}

}  // namespace
