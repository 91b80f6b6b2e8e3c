// A Qt SQL connection owned by one object: a unique connection name per instance, closed and
// removed when the object goes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <QSqlDatabase>
#include <QString>

namespace station {

class TConexaoSql {
public:
    explicit TConexaoSql(const QString& driver);
    ~TConexaoSql();
    TConexaoSql(const TConexaoSql&) = delete;
    TConexaoSql& operator=(const TConexaoSql&) = delete;

    QSqlDatabase Banco() const;
    const QString& Nome() const { return nome_; }

private:
    QString nome_;
};

// `texto` with every secret replaced by "****" where it stands as a value, so that a driver's message
// can be shown: the value of any "password=" of a connection text, and every non-empty secret (or its
// escaped form in a connection text) that stands whole, not inside a longer word. With a secret "x"
// the text 'database "naoexiste"' stays as it is.
std::string OcultarSegredos(std::string texto, const std::vector<std::string>& segredos);

// The longest text of a server's (an error, a notice, a reason) that a message carries, in bytes.
inline constexpr size_t kMaximoTextoServidor = 500;

// The most bytes of a server's text that are looked at to show it. Runs of blanks fold, so a reason
// may stand behind many of them (a blank-padded char(n) value, empty lines a function raised): this
// leaves room for tens of thousands, while a text that is blanks for megabytes is not scanned whole.
inline constexpr size_t kMaximoLidoServidor = 64 * 1024;

// A server's text as a box or the log may show it: the secrets hidden as OcultarSegredos hides them,
// its line breaks and runs of blanks made one blank, its other control characters named as the
// scale's log names them ("[ESC]", "[127]"), and at most kMaximoTextoServidor bytes of that, cut at
// a character's or a name's end and followed by "… (cut)" when it was longer. Looks at no more of
// `texto` than it keeps once its blanks are folded, and at kMaximoLidoServidor bytes at most, so a
// huge text costs no more than a short one; one that goes on past those bytes is shown cut there. A
// null `texto` is an empty one.
std::string TextoDoServidor(const char* texto, const std::vector<std::string>& segredos);

// An identifier quoted for SQL ("a""b" for a"b).
QString IdentificadorSql(std::string_view nome);

}  // namespace station
