// PostgreSQL's values in binary form, as the database layer reads them. The binary form is the one
// that no setting of the server's (extra_float_digits, DateStyle, TimeZone...) changes. Nothing here
// speaks to a server: the bytes come from wherever the engine took them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <QVariant>

namespace station {

// The name that the server's catalogue gives type `oid` in a column's description ("double
// precision", "character varying"), the words that the check of a table's fields reads; empty for a
// type that ValorPg does not read.
std::string_view NomeTipoPg(uint32_t oid);

// A value of type `oid` in binary form as the Qt value that the layer reads: a truth value, a whole
// number (qlonglong), a real (double), a date, a time (QDateTime in UTC), or a text. Infinite dates
// and times read as the server's texts for them, "infinity" and "-infinity"; a time's fraction of a
// millisecond goes, towards the past; times with a zone are in UTC.
//
// Nothing for a type without a decoder here, or for bytes that are no value of their type (not as
// many as the type takes, a text that is no UTF-8): such bytes never become a text.
std::optional<QVariant> ValorPg(uint32_t oid, std::string_view bytes);

}  // namespace station
