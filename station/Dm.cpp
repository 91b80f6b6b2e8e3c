/*
 * Builds the data module's sessions and tables and opens them at start-up. The constructor binds
 * path and iescpos to the local database and sistema and produtos to the data database. It also
 * reads the secrets once and gives both sessions the same private folder, remote encryption
 * password and default address. DataModuleCreate then opens the local session and path, and uses
 * path's fields to set up a remote or a local data session before it opens the data database.
 * Failures at that stage are caught, written to the log with secrets hidden, and shown as an
 * alert.
 */
#include "station/Dm.h"

#include <filesystem>
#include <system_error>

#include "platform/Bytes.h"
#include "station/ConexaoSql.h"
#include "station/FrmAlerta.h"
#include "station/Registro.h"
#include "station/RelatoErro.h"
#include "station/Segredos.h"
#include "station/Tabelas.h"
#include "station/Uteis.h"

namespace station {

namespace {

constexpr int kPortaServidor = 12005;

}  // namespace

std::string DiretorioDados(std::string_view dados) {
    // Only the text after the last '/' is compared, so "dados" with no slash has no last component
    // and gives "dados/dados".
    const auto barra = dados.rfind('/');
    if (barra != std::string_view::npos && perif::LowerCase(dados.substr(barra + 1)) == "dados")
        return std::string(dados);
    return std::string(dados) + "/dados";
}

Tdm::Tdm()
    : tblpath("path", dblocal, CamposPath),
      tblsistema("sistema", dbdados, CamposSistema),
      tblprod("produtos", dbdados, CamposProdutos),
      tbliescpos("iescpos", dblocal, CamposIescpos) {
    // The two table passwords are kept in members because each session receives them through
    // AdicionarSenhas only after it is opened.
    const TSegredos segredos = LerSegredos();
    senhaTabela1_ = segredos.SenhaTabela1;
    senhaTabela2_ = segredos.SenhaTabela2;
    // Both sessions start from the same defaults. DataModuleCreate later overrides the data
    // session's address from path.
    for (TSessao* s : {&sessaolocal, &sessao}) {
        s->SetPrivateDir("temp");
        s->SetRemoteEncryptionPassword(segredos.SenhaCriptografiaRemota);
        s->SetRemoteAddress("127.0.0.1");
    }
    dbdados.SetRemoteDatabase("nfce");
}

void Tdm::AdicionarSenhas(TSessao& s) const {
    s.AddPassword(senhaTabela1_);
    s.AddPassword(senhaTabela2_);
}

void Tdm::DataModuleCreate() {
    std::error_code ignorado;  // the station goes on without its private folder
    std::filesystem::create_directory(std::filesystem::current_path() / "temp", ignorado);

    sessaolocal.Open();
    AdicionarSenhas(sessaolocal);
    tblpath.Open();

    // Read before the try, from path as it was first opened. Only the local branch uses it.
    const std::string diretorio = DiretorioDados(tblpath.Campo("dados").Texto());
    try {
        if (tblpath.Campo("local").TextoVerdadeiro()) {
            sessao.SetSessionType(stRemote);
            const std::string servidor = tblpath.Campo("hostserver").Texto();
            // A server text containing a dot is taken as an address and any other text as a host
            // name, so a host name that contains a dot also goes the address way.
            if (servidor.find('.') != std::string::npos)
                sessao.SetRemoteAddress(servidor);
            else
                sessao.SetRemoteHost(servidor);
            // 12005, unless STATION_REMOTE_DB_PORT names another (a test server).
            sessao.SetRemotePort(PortaDoAmbiente("STATION_REMOTE_DB_PORT", kPortaServidor));
            sessao.SetRemoteUser(tblpath.Campo("user").Texto());
            sessao.SetRemotePassword(tblpath.Campo("pw").Texto());
            dbdados.SetRemoteDatabase(tblpath.Campo("banco").Texto());
            sessao.Open();
            AdicionarSenhas(sessao);
        } else {
            sessao.SetSessionType(stLocal);
            sessao.Open();
            AdicionarSenhas(sessao);
            dbdados.SetDirectory(diretorio);
        }
        dbdados.Open();
        tblpath.Open();
    } catch (...) {
        // The box keeps its fixed text; whoever looks at the log learns why at once.
        const std::string motivo = OcultarSegredos(TextoDoErro(std::current_exception()),
                                                   {tblpath.Campo("pw").Texto(), senhaTabela1_, senhaTabela2_});
        RegistrarNoLog("Conexão com o Banco de dados não configurada: " + motivo);
        MostrarAlerta("Conexão com o Banco de dados não configurada!", 0, 0);
    }
}

}  // namespace station
