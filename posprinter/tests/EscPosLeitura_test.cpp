// Status, identity and cheque reads of the ESC/POS generators against a printer scripted on a
// pseudo-terminal, including printers that stop answering.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/PerifDevice.h"
#include "posprinter/PerifPosPrinter.h"
#include "posprinter/tests/EscPosTeste.h"

namespace {

using namespace std::string_literals;
using printertest::B;
using printertest::H;
using printertest::Nomes;
using perif::TPerifPosPrinterStatus;

// DLE EOT real-time status queries; the fourth takes an extra parameter byte, so it is scripted
// and counted as its own four-byte query.
const std::string kEot1 = B("10 04 01");
const std::string kEot2 = B("10 04 02");
const std::string kEot4 = B("10 04 04");
const std::string kEot5 = B("10 04 05");
const std::string kEot8 = B("10 04 08 01");
const std::string kGsIB = B("1D 49 42");
const std::string kGsIA = B("1D 49 41");
const std::string kGsIC = B("1D 49 43");
const std::string kGsID = B("1D 49 44");
const std::string kGsI2 = B("1D 49 32");

// Every test gets a fresh component and a fresh scripted printer on a pseudo-terminal. Scripts
// stay in force until a later Responder or Calar for the same query replaces them.
class EscPosReads : public printertest::ImpressoraNaPty {
protected:
    void Modelo(perif::TPerifPosPrinterModelo m) { pp.SetModelo(m); }

    // An ESC/POS printer's identity; `recursos` is the GS I 2 byte (bit 1 cutter, bit 3 cheque).
    void Identidade(uint8_t recursos) { IdentidadeEscPos(recursos, "_1.05 ", "TM-T20", "X5E1"); }

    // Each call replaces the three scripts and restarts them, so a loop can script one table row
    // before each read.
    void StatusEscPos(uint8_t eot1, uint8_t eot2, uint8_t eot4) {
        impressora.Responder(kEot1, std::string(1, static_cast<char>(eot1)));
        impressora.Responder(kEot2, std::string(1, static_cast<char>(eot2)));
        impressora.Responder(kEot4, std::string(1, static_cast<char>(eot4)));
    }
};

using S = TPerifPosPrinterStatus;

TEST_F(EscPosReads, StatusBitsOfAPrinterWithoutChequeStation) {
    using namespace perif;
    struct Caso {
        uint8_t Eot1, Eot2, Eot4;
        S Esperado;
    };
    // 0x12 sets only bits 1 and 4, so bit 2 is clear and the drawer reads open. 0x0C sets bits 2
    // and 3, which gives near end. 0x60 sets bits 5 and 6, which gives paper out. The last two
    // rows set just one bit of each pair and report nothing.
    const std::vector<Caso> casos = {
        {0x16, 0x12, 0x12, S{}},  // bit 2 of DLE EOT 1 set: drawer closed; bits 1 and 4 mean nothing
        {0x12, 0x00, 0x00, S{stGavetaAberta}},
        {0x6C, 0x00, 0x00, S{stOffLine, stErro, stImprimindo}},
        {0x16, 0x6C, 0x00, S{stTampaAberta, stImprimindo, stSemPapel, stErro}},
        {0x16, 0x00, 0x0C, S{stPoucoPapel}},
        {0x16, 0x00, 0x60, S{stSemPapel}},
        {0x16, 0x00, 0x04, S{}},  // near end needs bits 2 and 3 together
        {0x16, 0x00, 0x20, S{}},  // paper out needs bits 5 and 6 together
    };
    Modelo(ppEscPosEpson);
    // 0x02 sets only bit 1 (cutter) and leaves bit 3 (cheque) clear, so no DLE EOT 5 or 8 query
    // should follow.
    Identidade(0x02);
    for (const Caso& c : casos) {
        StatusEscPos(c.Eot1, c.Eot2, c.Eot4);
        EXPECT_EQ(Nomes(pp.LerStatusImpressora(1)), Nomes(c.Esperado))
            << H(std::string{char(c.Eot1), char(c.Eot2), char(c.Eot4)});
    }
    // The cheque capability is read from the identity, and no cheque query follows.
    const std::vector<std::string> uma = {kEot1, kEot2, kEot4, kGsIB, kGsIA, kGsIC, kGsID, kGsI2};
    const auto consultas = impressora.Consultas();
    // The first read sends the three status queries, then the five identity queries, and ends
    // without a cheque query. Only this prefix is compared, so the later rows' status queries are
    // not checked here.
    ASSERT_GE(consultas.size(), uma.size());
    EXPECT_EQ(std::vector<std::string>(consultas.begin(), consultas.begin() + static_cast<long>(uma.size())), uma);
    // A status read leaves the component inactive.
    EXPECT_FALSE(pp.Ativo());
}

TEST_F(EscPosReads, ChequeStationStatus) {
    using namespace perif;
    struct Caso {
        uint8_t Eot5, Eot8;
        S Esperado;
    };
    const std::vector<Caso> casos = {
        {0x6C, 0x00, S{stAguardandoSlip, stMICR, stTOF, stBOF}},
        {0x00, 0x6C, S{stSlip, stTOF, stBOF, stAguardandoSlip}},
        {0x44, 0x44, S{stTOF}},
    };
    Modelo(ppEscPosEpson);
    // 0x0A sets bits 1 and 3, cutter and cheque, so every status read adds DLE EOT 5 and DLE EOT
    // 8.
    Identidade(0x0A);
    // 0x16 keeps the drawer closed and the zeros add nothing, so only the cheque flags appear in
    // the expected sets.
    StatusEscPos(0x16, 0x00, 0x00);
    for (const Caso& c : casos) {
        impressora.Responder(kEot5, std::string(1, static_cast<char>(c.Eot5)));
        impressora.Responder(kEot8, std::string(1, static_cast<char>(c.Eot8)));
        EXPECT_EQ(Nomes(pp.LerStatusImpressora(1)), Nomes(c.Esperado));
    }
    const auto consultas = impressora.Consultas();
    // The first read sends three status queries and five identity queries, which fill indexes 0 to
    // 7. That puts the two cheque queries at indexes 8 and 9.
    ASSERT_GE(consultas.size(), 10u);
    EXPECT_EQ(consultas[8], kEot5);
    EXPECT_EQ(consultas[9], kEot8);
}

TEST_F(EscPosReads, PrinterThatStopsAnsweringGivesAReadError) {
    using namespace perif;
    Modelo(ppEscPosEpson);
    impressora.Responder(kEot1, "\x12"s);
    // With no reply the read waits for the device's 250 ms timeout.
    impressora.Calar(kEot2);
    // The flags gathered before the silence stay; the queries after it are skipped.
    EXPECT_EQ(Nomes(pp.LerStatusImpressora(1)), Nomes(S{stGavetaAberta, stErroLeitura}));
    // DLE EOT 4 is never sent, and no identity query is sent either.
    EXPECT_EQ(impressora.Consultas(), (std::vector<std::string>{kEot1, kEot2}));

    // Retried on the read error only, up to the attempts asked for.
    EXPECT_EQ(Nomes(pp.LerStatusImpressora(3)), Nomes(S{stGavetaAberta, stErroLeitura}));
    // Each of the three attempts sends DLE EOT 1 and DLE EOT 2 and fails on the second, so six
    // queries are added to the first two, eight in all.
    EXPECT_EQ(impressora.Consultas().size(), 2u + 6u);
    EXPECT_FALSE(pp.Ativo());
}

// Nothing is scripted, so the first query goes unanswered. The read then returns only the
// read-error flag instead of throwing.
TEST_F(EscPosReads, SilentPrinterNeverRaisesFromAStatusRead) {
    Modelo(perif::ppEscPosEpson);
    EXPECT_EQ(Nomes(pp.LerStatusImpressora(1)), Nomes(S{perif::stErroLeitura}));
    EXPECT_FALSE(pp.Ativo());
}

// Only the printer's failures become an unreadable status: an exception of the application's own
// log handler, thrown while a query is logged, reaches the caller, whichever model reads.
TEST_F(EscPosReads, LogHandlerExceptionDuringAStatusReadReachesTheCaller) {
    StatusEscPos(0x12, 0x00, 0x00);
    // The handler throws on the first logged line containing "TX -> ", so the same outcome is
    // expected from all four models.
    for (const auto modelo : {perif::ppEscPosEpson, perif::ppEscBematech, perif::ppEscDaruma, perif::ppEscPosStar}) {
        SCOPED_TRACE(perif::NomeModelo(modelo));
        Modelo(modelo);
        // The handler is replaced on every pass and ignores its bool parameter.
        pp.OnGravarLog = [](const std::string& linha, bool&) {
            if (linha.find("TX -> ") != std::string::npos) throw std::runtime_error("log handler");
        };
        EXPECT_THROW(pp.LerStatusImpressora(1), std::runtime_error);
        EXPECT_FALSE(pp.Ativo());
    }
}

TEST_F(EscPosReads, IdentityAndCapabilities) {
    Modelo(perif::ppEscPosEpson);
    Identidade(0x0A);
    // Firmware "_1.05 " comes back as "1.05". MICR is written with a leading blank in its key.
    EXPECT_EQ(pp.LerInfoImpressora(),
              "Fabricante=EPSON\r\nFirmware=1.05\r\nModelo=TM-T20\r\nSerial=X5E1\r\n"
              "Guilhotina=1\r\nCheque=1\r\n MICR=1\r\nAutenticacao=0\r\n");
    EXPECT_FALSE(pp.Ativo());

    // One identity read fills the four capabilities.
    const size_t antes = impressora.Consultas().size();
    // The four calls together add exactly one identity read of five queries, so the later calls
    // reuse what an earlier one read.
    EXPECT_EQ(pp.TemGuilhotina(), 1);
    EXPECT_EQ(pp.TemCheque(), 1);
    EXPECT_EQ(pp.TemMICR(), 1);
    EXPECT_EQ(pp.TemAutenticacao(), 0);
    EXPECT_EQ(impressora.Consultas().size(), antes + 5);
}

TEST_F(EscPosReads, AuthenticationBit) {
    Modelo(perif::ppEscPosEpson);
    // 0x40 sets only bit 6. Authentication is 1 and every other capability, MICR included, is 0.
    Identidade(0x40);
    pp.LerInfoImpressora();
    const perif::TPerifStringList& info = pp.PosPrinter().Info();
    EXPECT_EQ(info.Values("Guilhotina"), "0");
    EXPECT_EQ(info.Values("Cheque"), "0");
    // The key keeps its leading blank, as in the text that LerInfoImpressora returns.
    EXPECT_EQ(info.Values(" MICR"), "0");
    EXPECT_EQ(info.Values("Autenticacao"), "1");
}

TEST_F(EscPosReads, SerialNumberAskedAgainWhenNotEndedByNul) {
    Modelo(perif::ppEscPosEpson);
    Identidade(0x00);
    // The serial reply has no NUL. The script repeats its last reply, so the second ask gets the
    // same bytes, and those are kept.
    impressora.Responder(kGsID, "X5E1"s);
    pp.LerInfoImpressora();
    EXPECT_EQ(pp.PosPrinter().Info().Values("Serial"), "X5E1");
    const auto consultas = impressora.Consultas();
    EXPECT_EQ(std::count(consultas.begin(), consultas.end(), kGsID), 2);
}

TEST_F(EscPosReads, NoSerialLineWhenBothReadsBringNothing) {
    Modelo(perif::ppEscPosEpson);
    Identidade(0x00);
    // A lone NUL is an empty serial on both asks.
    impressora.Responder(kGsID, "\0"s);
    const std::string info = pp.LerInfoImpressora();
    EXPECT_EQ(info.find("Serial"), std::string::npos) << info;
    const auto consultas = impressora.Consultas();
    EXPECT_EQ(std::count(consultas.begin(), consultas.end(), kGsID), 2);
}

TEST_F(EscPosReads, IdentityReadThatTimesOutRaises) {
    Modelo(perif::ppEscPosEpson);
    Identidade(0x02);
    // The model query comes third, after maker and firmware.
    impressora.Calar(kGsIC);
    EXPECT_THROW(pp.LerInfoImpressora(), perif::EPerifDevice);
    // The lines read before the silence stay in the list.
    EXPECT_EQ(pp.PosPrinter().Info().Text(), "Fabricante=EPSON\r\nFirmware=1.05\r\n");
    EXPECT_FALSE(pp.Ativo());

    // A capability stays unread, so the next call asks again.
    EXPECT_THROW(pp.TemGuilhotina(), perif::EPerifDevice);
    // Scripting again replaces the silent reply, so the next read completes and fills the
    // capability.
    Identidade(0x02);
    EXPECT_EQ(pp.TemGuilhotina(), 1);
}

TEST_F(EscPosReads, StarStatusThroughGsR) {
    using namespace perif;
    struct Caso {
        uint8_t Papel, Gaveta;
        S Esperado;
    };
    const std::vector<Caso> casos = {
        {0x01, 0x00, S{stPoucoPapel}},
        {0x02, 0x00, S{stPoucoPapel}},
        {0x04, 0x00, S{stSemPapel}},
        {0x08, 0x01, S{stSemPapel, stGavetaAberta}},
        {0x00, 0x02, S{}},
        {0x0F, 0x00, S{stPoucoPapel, stSemPapel}},
    };
    Modelo(ppEscPosStar);
    for (const Caso& c : casos) {
        // GS r 1 carries the paper bits and GS r 2 the drawer bits. Paper 0x01 or 0x02 gives near
        // end and 0x04 or 0x08 gives paper out, so 0x0F gives both. Drawer 0x01 reads open and
        // 0x02 does not.
        impressora.Responder(B("1D 72 01"), std::string(1, static_cast<char>(c.Papel)));
        impressora.Responder(B("1D 72 02"), std::string(1, static_cast<char>(c.Gaveta)));
        EXPECT_EQ(Nomes(pp.LerStatusImpressora(1)), Nomes(c.Esperado)) << int(c.Papel) << " " << int(c.Gaveta);
    }
    impressora.Responder(B("1D 72 01"), "\x01"s);
    // The paper flag read first survives the silent drawer query, next to the read error.
    impressora.Calar(B("1D 72 02"));
    EXPECT_EQ(Nomes(pp.LerStatusImpressora(1)), Nomes(S{stPoucoPapel, stErroLeitura}));
    // Every byte sent matched a scripted GS r query, so a Star status read sends no identity
    // query.
    EXPECT_TRUE(impressora.Outros().empty()) << H(impressora.Outros());
}

TEST_F(EscPosReads, StarIdentity) {
    Modelo(perif::ppEscPosStar);
    // The Star order asks for firmware first, and its list has no authentication line.
    impressora.Responder(kGsIA, "1.0\0"s);
    impressora.Responder(kGsIB, "STAR\0"s);
    impressora.Responder(kGsIC, "TSP100\0"s);
    impressora.Responder(kGsID, "123\0"s);
    impressora.Responder(kGsI2, "\x0A"s);
    EXPECT_EQ(
        pp.LerInfoImpressora(),
        "Firmware=1.0\r\nFabricante=STAR\r\nModelo=TSP100\r\nSerial=123\r\nGuilhotina=1\r\nCheque=1\r\n MICR=1\r\n");
    EXPECT_EQ(pp.TemAutenticacao(), 0);
}

TEST_F(EscPosReads, StarWithoutGsIAnswerAsksNothingMore) {
    Modelo(perif::ppEscPosStar);
    impressora.Responder(kGsIA, "\0"s);
    // An empty firmware reply ends the identity read with an empty text and no further query.
    EXPECT_EQ(pp.LerInfoImpressora(), "");
    EXPECT_EQ(impressora.Consultas(), std::vector<std::string>{kGsIA});
}

TEST_F(EscPosReads, StarSerialReadIsNotRetried) {
    Modelo(perif::ppEscPosStar);
    impressora.Responder(kGsIA, "1.0\0"s);
    impressora.Responder(kGsIB, "STAR\0"s);
    impressora.Responder(kGsIC, "TSP100\0"s);
    impressora.Calar(kGsID);
    EXPECT_THROW(pp.LerInfoImpressora(), perif::EPerifDevice);
    const auto consultas = impressora.Consultas();
    // A silent serial query is sent only once before the error.
    EXPECT_EQ(std::count(consultas.begin(), consultas.end(), kGsID), 1);
}

TEST_F(EscPosReads, CustomModelNames) {
    struct Caso {
        std::string Tipo;                // reply to GS I 1
        std::string Consulta, Resposta;  // the follow-up query, when the type asks for one
        std::string Modelo;
    };
    // A printable type byte is named as itself, a control byte by its name in brackets, and other
    // bytes by their decimal value in brackets. Types 0x8E and 0xFF ask GS I FF, whose two-byte
    // reply picks the name. Types 0x5F and 0x65 ask GS I 5, whose one byte picks it.
    const std::vector<Caso> casos = {
        {"\x41", "", "", "A"},
        {"\x02", "", "", "[STX]"},
        {"\x8E", B("1D 49 FF"), "\x02\x0A", "K3"},
        {"\xFF", B("1D 49 FF"), "\x02\x29", "Q3X"},
        {"\x8E", B("1D 49 FF"), "\x02\x4F", "Q3X ETH"},
        {"\x8E", B("1D 49 FF"), "\x01\xC8", "[SOH][200]"},  // unknown: the last reply, readably
        {"\x5F", B("1D 49 05"), "\xBC", "KUBE II"},
        {"\x65", B("1D 49 05"), "\xA6", "KUBE II ETH"},
        {"\xBC", "", "", "[188]"},  // a KUBE code outside the GS I 5 reply names nothing
    };
    Modelo(perif::ppCustomPos);
    // Firmware comes from GS I 3. A GS I 2 reply of 0x02 gives a cutter.
    impressora.Responder(B("1D 49 03"), "1.23"s);
    impressora.Responder(B("1D 49 02"), "\x02"s);
    for (const Caso& c : casos) {
        impressora.Responder(B("1D 49 01"), c.Tipo);
        // Follow-up scripts from earlier rows stay in the map, and each row that needs one
        // replaces it.
        if (!c.Consulta.empty()) impressora.Responder(c.Consulta, c.Resposta);
        EXPECT_EQ(pp.LerInfoImpressora(),
                  "Fabricante=CUSTOM\r\nFirmware=1.23\r\nModelo=" + c.Modelo + "\r\nGuilhotina=1\r\n")
            << c.Modelo;
    }
}

TEST_F(EscPosReads, DieboldIdentityAsksNothing) {
    Modelo(perif::ppEscDiebold);
    // The Diebold identity is a fixed line, and no byte at all reaches the printer.
    EXPECT_EQ(pp.LerInfoImpressora(), "Fabricante=Diebold\r\n");
    EXPECT_TRUE(impressora.Consultas().empty());
    EXPECT_TRUE(impressora.Outros().empty());
    // The cheque capability is 0 without a query being sent.
    EXPECT_EQ(pp.TemCheque(), 0);
}

TEST_F(EscPosReads, ChequeLineRead) {
    struct Caso {
        std::string Resposta;  // up to the NUL that ends it
        std::string Texto;
    };
    // Headers seen are "=" and "7*" directly, or 0x5F followed by a status byte. With "7*" the
    // byte after the header is also a status byte. The text drops blanks and keeps what follows
    // the first "=" after a 0x5F header. A status byte with bit 5 set, as 0x20 or 0x21, yields
    // nothing.
    const std::vector<Caso> casos = {
        {B("3D 20 31 32 20 3D 20 33 34 20"), "=12=34"},
        {B("5F 00 20 41 42 3D 43 44 20"), "=CD"},  // a status byte of 00 is a status, not the end
        {B("5F 40 20 41 42 3D 43 44 20"), "=CD"},  // status byte without bit 5
        {B("5F 20 41 42"), ""},                    // bit 5: no document read
        {B("37 2A 01 20 31 32 20 33 34"), "1234"},
        {B("37 2A 00 31 32"), "12"},
        {B("37 2A 21 31"), ""},
        {B("5F 00"), ""},  // a header and no line
        {B("3D"), "="},
        {B("37"), ""},           // "7" without its "*"
        {B("41 42 3D 31"), ""},  // no known header
        {B(""), ""},
    };
    Modelo(perif::ppEscPosEpson);
    // LeituraCheque is called on the generator itself, on a component activated here.
    pp.Ativar();
    for (const Caso& c : casos) {
        // The NUL ends the reply, so the empty row sends a lone NUL.
        impressora.Responder(B("1C 62"), c.Resposta + '\0');
        EXPECT_EQ(pp.PosPrinter().LeituraCheque(), c.Texto) << H(c.Resposta);
    }
}

TEST_F(EscPosReads, ChequeReadWaitsAtLeastTwoSeconds) {
    Modelo(perif::ppEscPosEpson);
    pp.Ativar();
    // Well past the device's 250 ms, well within the two seconds a cheque read allows.
    impressora.Responder(B("1C 62"), "=12\0"s, std::chrono::milliseconds(800));
    EXPECT_EQ(pp.PosPrinter().LeituraCheque(), "=12");
    // The longer wait is not left on the device, whose timeout is still 250 ms after the read.
    EXPECT_EQ(pp.Device().TimeOutMilissegundos(), 250);
}

}  // namespace
