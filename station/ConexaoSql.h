// A Qt SQL connection owned by one object: a unique connection name per instance, closed and
// removed when the object goes.
#pragma once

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

// An identifier quoted for SQL ("a""b" for a"b).
QString IdentificadorSql(std::string_view nome);

}  // namespace station
