// Reply bytes -> weight or status code, per model. Each case runs on a fresh component; a case with
// several replies feeds them in order to the same protocol object, for models that remember
// something between replies.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scale/EPerifBAL.h"
#include "scale/PerifBAL.h"
#include "scale/PerifBALToledo.h"
#include "scale/tests/ScaleTestSupport.h"

namespace {

using namespace perif;

// Marks a reply the parser rejects by raising; the read turns it into -9.
constexpr double kFalha = 12345.6789;

// One reply handed to the parser and what it must yield; a step whose esperado is kFalha must
// throw instead of returning.
struct Passo {
    std::string resposta;
    double esperado;
};

// One parameterised case: the model, its replies in the order they are fed, an optional cut and
// the decimal separator in force.
struct Caso {
    const char* nome;
    TPerifBALModelo modelo;
    std::vector<Passo> passos;
    // posIni and posFim stay 0 unless a case sets them; at 0,0 the test never calls the setters,
    // so the model keeps whatever cut it has.
    int posIni = 0;
    int posFim = 0;
    // Installed for the whole case through scaletest::Separador; Magellan_comma_not_touched uses
    // '.', so "1,5" then parses to 0 instead of 1.5.
    char separador = ',';
};

// Lets gtest print a failing parameter by its name instead of dumping the reply bytes.
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }
// Supplies each case's test-name suffix, so names must be unique within an instantiation and use
// only letters, digits and underscores, as gtest requires.
std::string Nome(const ::testing::TestParamInfo<Caso>& info) { return info.param.nome; }

class Parsers : public ::testing::TestWithParam<Caso> {};

// One component per case, but every step goes to the same protocol object, so state set by one
// reply, such as the Toledo status bit, still applies to the next.
TEST_P(Parsers, ReplyBecomesWeight) {
    const Caso& caso = GetParam();
    scaletest::Separador separador(caso.separador);
    TPerifBAL bal;
    bal.SetModelo(caso.modelo);
    // The cut is set only when one of the two bounds is nonzero; start_0_counts_from_1 passes 0
    // and 4 and still reaches both setters.
    if (caso.posIni || caso.posFim) {
        bal.SetPosIni(caso.posIni);
        bal.SetPosFim(caso.posFim);
    }
    for (size_t i = 0; i < caso.passos.size(); ++i) {
        const Passo& p = caso.passos[i];
        // Numbers the steps from 1, so a failure names the reply that caused it.
        SCOPED_TRACE("reply " + std::to_string(i + 1));
        // kFalha is copied unchanged from the table, so exact equality picks out the throwing
        // steps.
        if (p.esperado == kFalha) {
            // Some bad replies throw, others return -9 straight away (2090_bad_frames); only the
            // throwing kind is marked with kFalha.
            EXPECT_ANY_THROW(bal.InterpretarRepostaPeso(p.resposta));
        } else {
            // EXPECT_DOUBLE_EQ tolerates a few units in the last place, so a computed 1.234
            // matches the literal.
            EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(p.resposta), p.esperado);
        }
    }
}

// STX, ten characters and five zeros make 16 bytes, read as thousandths (1.234); one more byte
// gives 17 and hundredths (12.34); 15 or 18 bytes return -9.
const std::string T16 = "\x02" "0x00001234" "00000";  // Toledo 2090 frame, 16 bytes
// 1 + 7 + 1 + 12 + 1 = 22 bytes with the status byte at index 8; TA_BIT puts '8' there, and that
// 12.34 scale persists for the B frame and for TA that follow.
const std::string TA = "\x02" "x001234" "0" "000000000000" "\r";  // Toledo "A", 22 bytes, status '0'
const std::string TA_BIT = "\x02" "x001234" "8" "000000000000" "\r";
// 1 + 1 + 2 + 6 + 6 + 1 = 17 bytes; the digits "001234" start at the fifth byte and give 1.234,
// and an '8' in the second byte gives 12.34.
const std::string TP03 = "\x02" "0" "00" "001234" "000000" "\r";  // Toledo "P03", CR at 17

// With start 3 and length 5, "ST 1234GK" gives " 1234", an integer read as grams, so 1.234; "
// 1,25" already has a decimal and is taken as 1.25; "ST" is too short for the cut and throws.
INSTANTIATE_TEST_SUITE_P(
    Generic, Parsers,
    ::testing::Values(
        Caso{"integer_cut_in_grams", balNenhum, {{"ST 1234GK", 1.234}}, 3, 5},
        Caso{"decimal_cut_not_divided", balNenhum, {{"ST 1,250GK", 1.25}}, 3, 5},
        Caso{"letters_I_N_S_X", balNenhum, {{"STIIIII", -1}, {"STNNNNN", -2}, {"STSSSSS", -10}, {"STXXXXX", 0}}, 3, 5},
        Caso{"not_configured", balNenhum, {{"1234", 0}}, 0, 0},
        Caso{"start_0_counts_from_1", balGenerica, {{"1234xyz", 1.234}}, 0, 4},
        Caso{"cut_past_the_end_fails", balNenhum, {{"ST", kFalha}}, 3, 5},
        Caso{"empty_reply_is_0", balNenhum, {{"", 0}}, 3, 5},
        Caso{"extra_model_uses_the_cut", balMarte, {{"ST 1234GK", 1.234}}, 3, 5}),
    Nome);

// A single Toledo parser reads the C, B, A and P03 layouts; with two frames only the text after
// the last STX counts, and a leading '-' yields -2 rather than a negative weight.
INSTANTIATE_TEST_SUITE_P(
    Toledo, Parsers,
    ::testing::Values(
        Caso{"C_kg_removed", balToledo, {{"\x02 1.234kg\r", 1.234}}},
        Caso{"B_integer", balToledo, {{"\x02" "01234\x03", 1.234}}},
        Caso{"B_status_words",
             balToledo,
             {{"\x02+III,III\x03", -1}, {"\x02-III,III\x03", -2}, {"\x02+SSS,SSS\x03", -10}}},
        Caso{"letters_C_and_E", balToledo, {{"\x02" "CCCCC\x03", -11}, {"\x02" "EEEEE\x03", -12}}},
        Caso{"minus_sign_is_negative_weight", balToledo, {{"\x02-000.500\x03", -2}, {"\x02+000.500\x03", 0.5}}},
        Caso{"A_value_from_byte_3", balToledo, {{TA, 1.234}}},
        Caso{"A_status_bit_sticks_for_every_layout",
             balToledo,
             {{TA_BIT, 12.34}, {"\x02" "01234\x03", 12.34}, {TA, 12.34}}},
        Caso{"P03_value_from_byte_5", balToledo, {{TP03, 1.234}}},
        Caso{"P03_status_bit_in_byte_2", balToledo, {{"\x02" "8" "00" "001234" "000000" "\r", 12.34}}},
        Caso{"P03_without_any_STX_or_CR", balToledo, {{"ABCD001234EFGHI", 1.234}}},
        Caso{"two_frames_last_STX_wins", balToledo, {{"\x02" "00500\x03\x02" "01234\x03", 1.234}}},
        Caso{"empty_reply", balToledo, {{"", 0}}}),
    Nome);

// The 2090 reply must start with CR LF; a bare frame or one followed by CR LF throws, as does a
// NUL right after CR LF; in 2180 the value follows a backquote, and "`001.234" gives 1.23.
INSTANTIATE_TEST_SUITE_P(
    Toledo2090And2180, Parsers,
    ::testing::Values(
        Caso{"2090_16_bytes_thousandths", balToledo2090, {{"\r\n" + T16, 1.234}}},
        Caso{"2090_17_bytes_hundredths", balToledo2090, {{"\r\n" + T16 + "0", 12.34}}},
        Caso{"2090_r_negates_s_overload",
             balToledo2090,
             {{"\r\n\x02" "0r00001234" "00000", -1.234},
              {"\r\n\x02" "0R00001234" "00000", -1.234},
              {"\r\n\x02" "0s00001234" "00000", -10},
              {"\r\n\x02" "0S00001234" "00000", -10}}},
        Caso{"2090_STX_second", balToledo2090, {{"\r\n" "0\x02x00001234" "00000", 1.234}}},
        Caso{"2090_bad_frames",
             balToledo2090,
             {{"\r\n" + T16.substr(0, 15), -9},
              {"\r\n" + T16 + "00", -9},
              {"\r\n" "00x\x02" "0001234" "00000", -9},
              {"", -9}}},
        Caso{"2090_one_line_fails", balToledo2090, {{T16, kFalha}, {T16 + "\r\n", kFalha}}},
        Caso{"2090_value_not_converting",
             balToledo2090,
             {{"\r\n\x02" "0s0000123 " "00000", -9}, {"\r\n\x02" "0x000012AB" "00000", -9}}},
        Caso{"2090_NUL_ends_the_text", balToledo2090, {{std::string("\r\n\0", 3) + T16, kFalha}}},
        Caso{"2180_line",
             balToledo2180,
             {{"`01.234xyz", 1.234}, {"`001.234", 1.23}, {"no quote", 0}, {"`abcdef", 0}, {"", 0}}}),
    Nome);

// Each model's framing varies: Magna needs both the decimal point and the CR, and Muller reads
// "+001.500" as 1500 while reading "+1.5" as 1.5.
INSTANTIATE_TEST_SUITE_P(
    SingleFrame, Parsers,
    ::testing::Values(
        Caso{"Filizola",
             balFilizola,
             {{"\x02" "1.234\x03", 1.234},
              {"\x02" "01234\x03", 1.234},
              {"1.234\rxx", 1.234},
              {"\x02I\x03", -1},
              {"\x02S\x03", -10},
              {"\x02N\x03", -2},
              {"\x02X\x03", 0},
              {"\x02" "001234567890\x03", 1.234},
              {"", 0}}},
        Caso{"Filizola_ETX_before_STX", balFilizola, {{"\x03\x02 1.234\r9", 1.234}, {"\x03\x02 1.234", 1.234}}},
        Caso{"Digitron",
             balDigitron,
             {{"", -9},
              {"\x02" "12345\x03", 123.45},
              {"\x02" "1,50", 1.5},
              {"\x02X\x03", -9},
              {"\x02I\x03", -1},
              {"\x02\x03", -9}}},
        Caso{"Magna",
             balMagna,
             {{"\t 1.234 kg\r", 1.234},
              {"\t 1234kg\r", 1.234},
              {"\t 1234 kg\r", 0},
              {"\t 1.234 kg", 0},
              {"\t I kg\r", 0},
              {"\t N kg\r", -2}}},
        Caso{"Magellan",
             balMagellan,
             {{"\x02" "1234\r", 1.234}, {"1,5\x03", 1.5}, {"\x02I\r", -1}, {"\x02S\x03", -10}, {"", 0}}},
        Caso{"Magellan_status_bit_sticks",
             balMagellan,
             {{"xx001234" "8" "000000000000", 12.34}, {"\x02" "1234\r", 12.34}}},
        Caso{"Magellan_comma_not_touched", balMagellan, {{"1,5\x03", 0}}, 0, 0, '.'},
        Caso{"Rinnert",
             balRinnert,
             {{"+001.500\x03", 1.5}, {"+1.5\x03", 1.5}, {"1.5", 1.5}, {"+IIIIIII", -1}, {"", 0}}},
        Caso{"Muller", balMuller, {{"+1.5\x03", 1.5}, {"+001.500\x03", 1500}}},
        Caso{"Saturno",
             balSaturno,
             {{"0,500E", 0.5},
              {"0.500E", 0},
              {"\xB0\x2C\xB5\xB0\xB0O", 0.5},
              {"\r\n", 0},
              {"12,345678901", 12.345678},
              {"0,5[CR][LF]e", 0.5},
              {"IIIE", -1}}},
        Caso{"AFTS", balAFTS, {{"=005.1  ", 1.5}, {"x", 0}, {"", 0}, {"=I      ", -1}}}),
    Nome);

// Labelled replies: Urano needs 'A' first or returns -1, and a '-' before the value gives -2;
// LucasTec uses B when L is zero and gives -2 when T exceeds L.
INSTANTIATE_TEST_SUITE_P(
    Labelled, Parsers,
    ::testing::Values(
        Caso{"Urano",
             balUrano,
             {{"A PESO: 1,234kg", 1.234},
              {"  PESO: 1,234kg", -1},
              {"A PESO:-1,234kg", -2},
              {"A PESO: 1234kg", 1.234},
              {"A PESO: 1,234", 0},
              {"A PESO: SSSSSkg", 0}}},
        Caso{"UranoUDC_answers_as_Urano", balUranoUDC, {{"A PESO: 1,234kg", 1.234}}},
        Caso{"UranoPOP",
             balUranoPOP,
             {{"PESO L: 1,234kg", 1.234},
              {"TARA: 0,100kg", 0},
              {"xx 1,234 kg", 1.234},
              {"PESO L:     1,234kg", 0},
              {"PESO L: IIIIIkg", -1}}},
        Caso{"LucasTec_line",
             balLucasTec,
             {{"\x02L: 0,500kg L T: 0,100kg T B: 0,600kg B ", 0.5},
              {"\x02L: 0,000kg L T: 0,100kg T B: 0,600kg B ", 0.6},
              {"\x02L: 0,500kg L T: 0,700kg T B: 0,600kg B ", -2},
              {"\x02" "0,600kg B ", 0},
              {"\x02L: 0,500kg L T: 0,100kg T", 0},
              {"", 0}}},
        Caso{"Lider",
             balLider,
             {{"\x01 01.234E\x02", 1.234},
              {"\x01 01.234I\x02", -1},
              {"\x01 01.234E\x02\x01 02.000I\x02", 1.234},
              {"\x01 01.234X\x02", 0},
              {"", 0}}}),
    Nome);

}  // namespace
