// A program of ours run by a test, with pipes on its standard input and output. Every wait is
// bounded; the destructor kills a program that is still running. The program inherits nothing of
// the test's but those two pipes and its standard error.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Descritor.h"

extern char** environ;

namespace scaletest {

// Both ends of a pipe, closed on exec: a spawned program gets only the copies made for it.
struct Cano {
    perif::TDescritor leitura;
    perif::TDescritor escrita;
    Cano() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        leitura = perif::TDescritor(fds[0]);
        escrita = perif::TDescritor(fds[1]);
    }
};

class Processo {
public:
    enum class Erro { DoTeste, NaSaida };  // standard error: the test's own, or into the output pipe

    Processo(const std::string& programa, std::vector<std::string> args, Erro erro = Erro::DoTeste) {
        Cano entrada;
        Cano saida;
        posix_spawn_file_actions_t acoes;
        posix_spawn_file_actions_init(&acoes);
        posix_spawn_file_actions_adddup2(&acoes, entrada.leitura.Fd(), STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&acoes, saida.escrita.Fd(), STDOUT_FILENO);
        if (erro == Erro::NaSaida) posix_spawn_file_actions_adddup2(&acoes, saida.escrita.Fd(), STDERR_FILENO);
        args.insert(args.begin(), programa);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int falha = ::posix_spawn(&pid_, programa.c_str(), &acoes, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&acoes);
        if (falha != 0) {
            pid_ = -1;
            throw std::runtime_error("posix_spawn " + programa);
        }
        entrada_ = std::move(entrada.escrita);
        saida_ = std::move(saida.leitura);
    }
    ~Processo() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Processo(const Processo&) = delete;
    Processo& operator=(const Processo&) = delete;

    // The first line of output, without its line end ("" when none comes within `espera`).
    std::string Linha(std::chrono::milliseconds espera = std::chrono::seconds(5)) {
        const auto limite = std::chrono::steady_clock::now() + espera;
        while (lido_.find('\n') == std::string::npos && LerMais(limite)) {
        }
        const auto fim = lido_.find('\n');
        std::string linha = lido_.substr(0, fim);
        lido_.erase(0, fim == std::string::npos ? lido_.size() : fim + 1);
        return linha;
    }
    // Everything the program writes until it closes its output, or until `espera` has passed.
    std::string Tudo(std::chrono::milliseconds espera = std::chrono::seconds(10)) {
        const auto limite = std::chrono::steady_clock::now() + espera;
        while (LerMais(limite)) {
        }
        return std::exchange(lido_, {});
    }
    void Escrever(std::string_view s) { [[maybe_unused]] auto n = ::write(entrada_.Fd(), s.data(), s.size()); }
    void FecharEntrada() { entrada_.Fechar(); }
    void Sinal(int s) { ::kill(pid_, s); }
    pid_t Pid() const { return pid_; }
    // The exit status (128 + the signal for a killed program), or -1 while it still runs after
    // `espera`.
    int Fim(std::chrono::milliseconds espera) {
        const auto limite = std::chrono::steady_clock::now() + espera;
        int status = 0;
        while (pid_ > 0) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() >= limite) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return status_;
    }

private:
    // Waits for output until `limite` and adds what came to `lido_`; false when the output has
    // ended or the time is up.
    bool LerMais(std::chrono::steady_clock::time_point limite) {
        while (std::chrono::steady_clock::now() < limite) {
            pollfd p{saida_.Fd(), POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char c[4096];
            const ssize_t n = ::read(saida_.Fd(), c, sizeof c);
            if (n <= 0) return false;
            lido_.append(c, static_cast<size_t>(n));
            return true;
        }
        return false;
    }

    pid_t pid_ = -1;
    perif::TDescritor entrada_;
    perif::TDescritor saida_;
    int status_ = -1;
    std::string lido_;
};

}  // namespace scaletest
