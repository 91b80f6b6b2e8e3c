// A PostgreSQL server of one test's own, on loopback and a free port, made by the test services'
// script (tools/services.sh) in a temporary folder, with TLS when asked. A test may stop, restart and
// freeze it without touching the server that the other tests share. However the test ends, the
// server goes on and is stopped when this object goes.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/tests/support/TestSupport.h"
#include "scale/tests/Processo.h"

namespace stationtest {

class PostgresPrivado {
public:
    // With TLS, the server's certificate names 127.0.0.1 and localhost and is signed by an authority
    // made for this server alone (Autoridade()); OutraAutoridade() is one that signed nothing here.
    enum class Tls { Sem, Com };

    explicit PostgresPrivado(Tls tls = Tls::Sem) {
        std::string variaveis;
        if (tls == Tls::Com) {
            const std::string saida = FazerCertificados();
            if (saida.find(kCertificadosProntos) == std::string::npos) {
                erro_ = "the TLS certificates could not be made: " + saida;
                return;
            }
            variaveis = "STATION_TEST_PG_TLS_CERT=$SERVICES_DIR/tls/servidor.crt "
                        "STATION_TEST_PG_TLS_KEY=$SERVICES_DIR/tls/servidor.key ";
        }
        const std::string saida = "\n" + Servicos(variaveis + "start_postgres && "
                                                               "echo \"porta=$STATION_TEST_PGPORT\" && "
                                                               "echo \"senha=$STATION_TEST_PGPASSWORD\"");
        // The line "<chave><valor>" of the output, or "".
        const auto valor = [&](const std::string& chave) {
            const auto p = saida.find("\n" + chave);
            if (p == std::string::npos) return std::string();
            const auto inicio = p + 1 + chave.size();
            return saida.substr(inicio, saida.find('\n', inicio) - inicio);
        };
        porta_ = valor("porta=");
        senha_ = valor("senha=");
        if (!Pronto()) erro_ = saida;
    }
    ~PostgresPrivado() {
        Continuar();
        Servicos("stop_postgres");
    }
    PostgresPrivado(const PostgresPrivado&) = delete;
    PostgresPrivado& operator=(const PostgresPrivado&) = delete;

    // False when the server could not be started; Erro() then says why.
    bool Pronto() const { return !porta_.empty() && !senha_.empty(); }
    const std::string& Erro() const { return erro_; }
    const std::string& Porta() const { return porta_; }
    std::string Usuario() const { return "postgres"; }  // the superuser
    const std::string& Senha() const { return senha_; }
    // The authorities' certificates, for PGSSLROOTCERT.
    std::string Autoridade() const { return (pasta_ / "tls" / "autoridade.crt").string(); }
    std::string OutraAutoridade() const { return (pasta_ / "tls" / "outra-autoridade.crt").string(); }

    // A fast stop: the sessions are told and closed.
    void Parar() { Servicos("stop_postgres"); }
    // Started again after Parar, on the same port.
    bool Reiniciar() { return Servicos("restart_postgres || echo falhou").find("falhou") == std::string::npos; }

    // While it lives, every process of the server stands still (SIGSTOP): the server is alive, its
    // kernel still takes connections and data, and nothing answers. It lasts at most `limite`, so a
    // test that waits on the server never hangs.
    class Congelamento {
    public:
        Congelamento(PostgresPrivado& servidor, std::chrono::milliseconds limite) : servidor_(servidor) {
            servidor_.Sinal(SIGSTOP);
            guarda_ = std::thread([this, limite] {
                std::unique_lock trava(mutex_);
                fim_.wait_for(trava, limite, [this] { return acabou_; });
                servidor_.Continuar();
            });
        }
        ~Congelamento() {
            {
                std::lock_guard trava(mutex_);
                acabou_ = true;
            }
            fim_.notify_one();
            guarda_.join();
        }
        Congelamento(const Congelamento&) = delete;
        Congelamento& operator=(const Congelamento&) = delete;

    private:
        PostgresPrivado& servidor_;
        std::mutex mutex_;
        std::condition_variable fim_;
        bool acabou_ = false;
        std::thread guarda_;
    };

    // Every process of the server goes on.
    void Continuar() { Sinal(SIGCONT); }

private:
    // The script's output (standard error with it) after running `comandos` with its functions.
    std::string Servicos(const std::string& comandos) {
        scaletest::Processo p("/bin/bash",
                              {"-c", "SERVICES_DIR=$1; . \"$2\"; " + comandos, "bash", pasta_.Path().string(),
                               STATION_SERVICES_SCRIPT},
                              scaletest::Processo::Erro::NaSaida);
        p.FecharEntrada();
        std::string saida = p.Tudo(std::chrono::seconds(60));
        p.Fim(std::chrono::seconds(5));
        return saida;
    }

    static constexpr const char* kCertificadosProntos = "certificados prontos";

    // Two authorities and the server's certificate, made with the openssl command into the test's
    // folder, every file readable by the test's user only; the output ends with kCertificadosProntos
    // when all went well.
    std::string FazerCertificados() {
        return Servicos(
            "set -e; umask 077; mkdir \"$SERVICES_DIR/tls\"; cd \"$SERVICES_DIR/tls\"; "
            "ec=(-newkey ec -pkeyopt ec_paramgen_curve:P-256 -noenc); "
            "for a in autoridade outra-autoridade; do "
            "  openssl req -x509 \"${ec[@]}\" -days 2 -keyout $a.key -out $a.crt -subj /CN=$a "
            "    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign; "
            "done; "
            "openssl req -new \"${ec[@]}\" -keyout servidor.key -out servidor.csr -subj /CN=localhost; "
            "openssl x509 -req -in servidor.csr -CA autoridade.crt -CAkey autoridade.key -days 2 -out servidor.crt "
            "  -extfile <(printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\nbasicConstraints=CA:FALSE\\n'); "
            "echo " + std::string(kCertificadosProntos));
    }

    // The postmaster and its children: each child leads a process group of its own, so they are
    // found by their parent.
    void Sinal(int sinal) {
        std::ifstream arquivo(pasta_ / "postgres" / "data" / "postmaster.pid");
        pid_t postmaster = 0;
        if (!(arquivo >> postmaster) || postmaster <= 0) return;
        ::kill(postmaster, sinal);
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
            const std::string nome = e.path().filename().string();
            if (nome.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream status(e.path() / "status");
            for (std::string linha; std::getline(status, linha);) {
                if (linha.rfind("PPid:", 0) != 0) continue;
                if (std::stol(linha.substr(5)) == postmaster) ::kill(static_cast<pid_t>(std::stol(nome)), sinal);
                break;
            }
        }
    }

    testsupport::TempDir pasta_;
    std::string porta_;
    std::string senha_;
    std::string erro_;
};

}  // namespace stationtest
