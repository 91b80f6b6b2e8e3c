// The CMC-7 line of a cheque: the bank number out of the 30 digits, whatever marks the reader puts
// between the fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "posprinter/PerifCMC7.h"

namespace {

using namespace std::string_literals;

TEST(CMC7, BankFromTheLine) {
    struct Caso {
        std::string Linha;
        std::string Banco;
    };
    const std::vector<Caso> casos = {
        {"<23700010<0180000015>870000012345:", "237"},
        {"=00112345=0180000015=870000012345", "001"},
        {"341000100180000015870000012345", "341"},
        {"  104 0001 0 018 000001 5 8 7000001234 5  ", "104"},
    };
    for (const Caso& c : casos) {
        perif::TPerifCMC7 cmc7;
        cmc7.SetCMC7(c.Linha);
        EXPECT_EQ(cmc7.Banco(), c.Banco) << c.Linha;
        EXPECT_EQ(cmc7.CMC7(), c.Linha);
    }
}

TEST(CMC7, LinesThatAreNoCMC7AreRefused) {
    const std::vector<std::string> linhas = {
        "",
        "=12=34",
        "<23700010<0180000015>87000001234:",    // 29 digits: cut short
        "<23700010<0180000015>8700000123456:",  // 31 digits
        "<23700010<01800?0015>870000012345:",   // a digit the reader could not make out
    };
    perif::TPerifCMC7 cmc7;
    cmc7.SetCMC7("<23700010<0180000015>870000012345:");
    for (const std::string& linha : linhas) {
        try {
            cmc7.SetCMC7(linha);
            ADD_FAILURE() << "accepted " << linha;
        } catch (const perif::EPerifCMC7& e) {
            EXPECT_EQ(std::string(e.what()), "CMC7 inválido: " + linha);
        }
        EXPECT_EQ(cmc7.Banco(), "237");
    }
    // The message carries the reader's 8-bit bytes as text.
    try {
        cmc7.SetCMC7("\xE9"s);
        ADD_FAILURE() << "accepted a lone byte";
    } catch (const perif::EPerifCMC7& e) {
        EXPECT_EQ(std::string(e.what()), "CMC7 inválido: é");
    }
}

}  // namespace
