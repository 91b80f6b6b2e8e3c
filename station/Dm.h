// The data module: the two database sessions, their databases and the four tables. Its creation
// handler opens the settings table `path` in the working directory and then the data database, from
// the data folder or on the suite's server as `path` says.
#pragma once

#include <string>
#include <string_view>

#include "station/Banco.h"

namespace station {

class Tdm {
public:
    Tdm();
    Tdm(const Tdm&) = delete;
    Tdm& operator=(const Tdm&) = delete;

    // Runs once, while the module is created. A failure before the data session (the local
    // session, table `path`) leaves the handler; a failure opening the data database shows the
    // alert "Conexão com o Banco de dados não configurada!", writes its reason to the log, and
    // start-up goes on.
    void DataModuleCreate();

    // The station's own tables, in the working directory.
    TSessao sessaolocal{"local"};
    TBanco dblocal{"dblocal", sessaolocal};
    // The suite's shared data, in the data folder or on the server.
    TSessao sessao{"sessao"};
    TBanco dbdados{"banco", sessao};

    TTabela tblpath;
    TTabela tblsistema;
    TTabela tblprod;
    TTabela tbliescpos;

private:
    void AdicionarSenhas(TSessao& s) const;
    std::string senhaTabela1_;
    std::string senhaTabela2_;
};

// The data folder for the text of `path`.`dados`: unchanged when its last component (after the
// last '/') is "dados" in any letter case, else with "/dados" added. "" gives "/dados" and a text
// ending in '/' gets a second one ("/suite/dados/" -> "/suite/dados//dados").
std::string DiretorioDados(std::string_view dados);

}  // namespace station
