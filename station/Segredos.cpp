/*
 * Builds the data sessions' three secrets from environment variables, each falling back to its
 * built-in default.
 */
#include "station/Segredos.h"

#include <cstdlib>

namespace station {

namespace {

std::string Ambiente(const char* nome, const char* padrao) {
    const char* v = std::getenv(nome);
    // An empty value counts as unset, so the default applies.
    return v && *v ? v : padrao;
}

}  // namespace

TSegredos LerSegredos() {
    return {Ambiente("STATION_TABLE_PASSWORD_1", "pubrexl@61829357469"),
            Ambiente("STATION_TABLE_PASSWORD_2", "wzq@93862714805"),
            Ambiente("STATION_REMOTE_ENCRYPTION_PASSWORD", "quillmorbex")};
}

}  // namespace station
