// The server's values in binary form, byte by byte, without a server: each type that a field takes,
// its edges, and the bytes that must never be read (a type without a decoder, a wrong length).
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QString>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "station/ValoresPg.h"
#include "station/tests/FusoHorario.h"

using namespace station;

namespace {

// "41 EF 33 33" as its bytes.
std::string Bytes(std::string_view hex) {
    std::string b;
    for (size_t i = 0; i + 1 < hex.size(); i += 3)
        b += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return b;
}

// A value as the table below writes it: its kind and its value, a real as its shortest text (so
// "29.9" is the double 29.9 itself), a time with its zone.
std::string Descrever(const std::optional<QVariant>& v) {
    if (!v) return "refused";
    switch (v->typeId()) {
        case QMetaType::Bool: return v->toBool() ? "bool true" : "bool false";
        case QMetaType::LongLong: return "int " + std::to_string(v->toLongLong());
        case QMetaType::Double: {
            char texto[32];
            const auto fim = std::to_chars(texto, texto + sizeof texto, v->toDouble()).ptr;
            return "real " + std::string(texto, fim);
        }
        case QMetaType::QDate: return "date " + v->toDate().toString(Qt::ISODate).toStdString();
        case QMetaType::QDateTime: return "time " + v->toDateTime().toString(Qt::ISODateWithMs).toStdString();
        case QMetaType::QString: return "text \"" + v->toString().toStdString() + "\"";
        default: return std::string("a ") + v->typeName();
    }
}

TEST(ValorPg, BytesOfEachTypeAFieldTakes) {
    struct Caso {
        uint32_t oid;
        const char* hex;
        const char* valor;
    } casos[] = {
        {16, "01", "bool true"},
        {16, "00", "bool false"},
        {21, "FF FE", "int -2"},  // smallint
        {21, "7F FF", "int 32767"},
        {23, "00 00 25 80", "int 9600"},  // integer
        {23, "FF FF FF FF", "int -1"},
        {20, "00 00 00 02 54 0B E4 00", "int 10000000000"},  // bigint
        {20, "80 00 00 00 00 00 00 00", "int -9223372036854775808"},
        // real: the value the server writes, not the float's binary fraction
        {700, "41 EF 33 33", "real 29.9"},
        {700, "BD CC CC CD", "real -0.1"},
        {700, "7F 80 00 00", "real inf"},
        {700, "7F C0 00 00", "real nan"},
        {701, "40 3D E6 66 66 66 66 66", "real 29.9"},  // double precision
        {701, "40 93 4A 3D 70 A3 D7 0A", "real 1234.56"},
        {701, "FF F0 00 00 00 00 00 00", "real -inf"},
        {701, "00 00 00 00 00 00 00 01", "real 5e-324"},
        // date: days from 2000-01-01
        {1082, "00 00 22 80", "date 2024-03-07"},
        {1082, "00 00 00 00", "date 2000-01-01"},
        {1082, "FF FF FF FF", "date 1999-12-31"},
        {1082, "FF FF D4 8E", "date 1969-07-20"},
        {1082, "7F FF FF FF", "text \"infinity\""},
        {1082, "80 00 00 00", "text \"-infinity\""},
        // timestamp: microseconds from 2000-01-01, in UTC; a fraction of a millisecond goes towards
        // the past, so a time before 2000 or 1970 keeps its second
        {1114, "00 02 B6 11 54 F9 60 F0", "time 2024-03-07T14:05:09.750Z"},
        {1114, "FF FF FF FF FF FF FF FF", "time 1999-12-31T23:59:59.999Z"},
        {1114, "FF FC A2 FE C4 C8 1E 0C", "time 1969-12-31T23:59:59.999Z"},
        {1114, "FF FC 96 18 8B AE 62 F4", "time 1969-07-20T20:17:40.000Z"},
        {1114, "FF F4 C9 EE 7C 0B 80 01", "time 1900-01-01T00:00:00.000Z"},
        {1114, "7F FF FF FF FF FF FF FF", "text \"infinity\""},
        {1114, "80 00 00 00 00 00 00 00", "text \"-infinity\""},
        {1184, "00 02 B6 13 D8 B0 7C 60", "time 2024-03-07T17:05:09.500Z"},  // timestamptz
        {1184, "FF FF FF FF FF FF FF FF", "time 1999-12-31T23:59:59.999Z"},
        {1184, "7F FF FF FF FF FF FF FF", "text \"infinity\""},
        // texts: their UTF-8 bytes, a fixed length's blanks kept
        {1043, "51 75 65 69 6A 6F 20 53 C3 A3 6F 20 4A 6F 72 67 65", "text \"Queijo São Jorge\""},  // varchar
        {1042, "41 42 20 20 20", "text \"AB   \""},  // char, bpchar
        {25, "75 6D 61 0A 64 75 61 73", "text \"uma\nduas\""},  // text
        {25, "", "text \"\""},
    };
    for (const Caso& c : casos) EXPECT_EQ(Descrever(ValorPg(c.oid, Bytes(c.hex))), c.valor) << c.oid << ": " << c.hex;
}

// Bytes that are no value a field takes never become one, nor a text.
TEST(ValorPg, BytesOfNoReadableValueAreRefused) {
    struct Caso {
        const char* nome;
        uint32_t oid;
        const char* hex;
    } casos[] = {
        {"numeric 29.90", 1700, "00 02 00 00 00 00 00 02 00 1D 23 28"},
        {"json, a text without a decoder", 114, "7B 7D"},
        {"bytea", 17, "41 42"},
        {"an empty value of an unknown type", 0, ""},
        {"bool of no byte", 16, ""},
        {"bool of two bytes", 16, "00 01"},
        {"smallint of one byte", 21, "01"},
        {"integer of two bytes", 23, "00 01"},
        {"bigint of four bytes", 20, "00 00 00 01"},
        {"real of eight bytes", 700, "40 3D E6 66 66 66 66 66"},
        {"double precision of four bytes", 701, "41 EF 33 33"},
        {"date of eight bytes", 1082, "00 00 00 00 00 00 22 80"},
        {"timestamp of four bytes", 1114, "00 00 22 80"},
        {"timestamptz of nine bytes", 1184, "00 02 B6 13 D8 B0 7C 60 00"},
        {"varchar that is no UTF-8", 1043, "53 C3 28"},
        {"text cut inside a character", 25, "53 C3"},
    };
    for (const Caso& c : casos) EXPECT_EQ(Descrever(ValorPg(c.oid, Bytes(c.hex))), "refused") << c.nome;
}

}  // namespace
