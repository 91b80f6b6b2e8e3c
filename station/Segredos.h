// The secrets of the data sessions. They are settings of this station, read from the environment,
// with the suite's values as defaults; they are never logged or shown.
//   STATION_TABLE_PASSWORD_1, STATION_TABLE_PASSWORD_2   the two table passwords, added in this order
//   STATION_REMOTE_ENCRYPTION_PASSWORD                  the remote encryption password
// A variable that is unset or empty leaves the default.
#pragma once

#include <string>

namespace station {

struct TSegredos {
    std::string SenhaTabela1;
    std::string SenhaTabela2;
    std::string SenhaCriptografiaRemota;
};

TSegredos LerSegredos();

}  // namespace station
