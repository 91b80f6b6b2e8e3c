#include "station/ValoresPg.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringDecoder>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

namespace station {

namespace {

// The server's dates count days, and its timestamps microseconds, from 2000-01-01 (UTC).
constexpr qint64 kDiaJulianoDe2000 = 2451545;
constexpr qint64 kMilissegundosAte2000 = 946684800000;

// The number of type T that the bytes write, in network order; nothing when they are not as many as
// T takes.
template <typename T>
std::optional<T> Binario(std::string_view bytes) {
    if (bytes.size() != sizeof(T)) return std::nullopt;
    uint64_t v = 0;
    for (const char c : bytes) v = v << 8 | static_cast<unsigned char>(c);
    if constexpr (std::is_floating_point_v<T>)
        return std::bit_cast<T>(static_cast<std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>(v));
    else
        return static_cast<T>(static_cast<std::make_unsigned_t<T>>(v));
}

// A real of the server's four bytes as the double of its shortest decimal text, as the server writes
// it: 29.9, not 29.899999618530273.
double RealCurto(float f) {
    if (!std::isfinite(f)) return f;
    char texto[32];
    const auto fim = std::to_chars(texto, texto + sizeof texto, f).ptr;
    double d = f;
    std::from_chars(texto, fim, d);
    return d;
}

std::optional<QVariant> Texto(std::string_view bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (utf8.hasError()) return std::nullopt;
    return texto;
}

// A date, or the server's text for an infinite one.
std::optional<QVariant> Data(std::string_view bytes) {
    const auto dias = Binario<int32_t>(bytes);
    if (!dias) return std::nullopt;
    if (*dias == std::numeric_limits<int32_t>::max()) return QStringLiteral("infinity");
    if (*dias == std::numeric_limits<int32_t>::min()) return QStringLiteral("-infinity");
    return QDate::fromJulianDay(kDiaJulianoDe2000 + *dias);
}

std::optional<QVariant> DataHora(std::string_view bytes) {
    const auto micro = Binario<int64_t>(bytes);
    if (!micro) return std::nullopt;
    if (*micro == std::numeric_limits<int64_t>::max()) return QStringLiteral("infinity");
    if (*micro == std::numeric_limits<int64_t>::min()) return QStringLiteral("-infinity");
    // Whole milliseconds towards the past, so that a time before 2000 keeps its second.
    const qint64 ms = *micro / 1000 - (*micro % 1000 < 0 ? 1 : 0);
    return QDateTime::fromMSecsSinceEpoch(kMilissegundosAte2000 + ms, Qt::UTC);
}

std::optional<QVariant> Logico(std::string_view bytes) {
    if (bytes.size() != 1) return std::nullopt;
    return bytes[0] != 0;
}

qlonglong Inteiro(int64_t i) {
    return static_cast<qlonglong>(i);
}

double Real(double d) {
    return d;
}

// A number of type T in network order, made the layer's value by `Como`.
template <typename T, auto Como>
std::optional<QVariant> Numero(std::string_view bytes) {
    const auto n = Binario<T>(bytes);
    if (!n) return std::nullopt;
    return QVariant(Como(*n));
}

// The server's built-in types that the layer reads: their numbers, as the server's catalogue fixes
// them, their names there, and how their values read.
struct TTipoPg {
    uint32_t Oid;
    std::string_view Nome;
    std::optional<QVariant> (*Ler)(std::string_view bytes);
};

constexpr TTipoPg kTipos[] = {
    {16, "boolean", Logico},
    {19, "name", Texto},
    {20, "bigint", Numero<int64_t, Inteiro>},
    {21, "smallint", Numero<int16_t, Inteiro>},
    {23, "integer", Numero<int32_t, Inteiro>},
    {25, "text", Texto},
    {700, "real", Numero<float, RealCurto>},
    {701, "double precision", Numero<double, Real>},
    {1042, "character", Texto},
    {1043, "character varying", Texto},
    {1082, "date", Data},
    {1114, "timestamp without time zone", DataHora},
    {1184, "timestamp with time zone", DataHora},
};

const TTipoPg* TipoPg(uint32_t oid) {
    for (const TTipoPg& t : kTipos)
        if (t.Oid == oid) return &t;
    return nullptr;
}

}  // namespace

std::string_view NomeTipoPg(uint32_t oid) {
    const TTipoPg* t = TipoPg(oid);
    return t ? t->Nome : std::string_view();
}

std::optional<QVariant> ValorPg(uint32_t oid, std::string_view bytes) {
    const TTipoPg* t = TipoPg(oid);
    if (!t) return std::nullopt;
    return t->Ler(bytes);
}

}  // namespace station
