// A program of ours run by a test, with pipes on its standard input and output. Every wait is
// bounded; the destructor kills a program that is still running.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace scaletest {

class Processo {
public:
    Processo(const std::string& programa, std::vector<std::string> args) {
        int entrada[2];
        int saida[2];
        if (::pipe(entrada) != 0) throw std::runtime_error("pipe");
        if (::pipe(saida) != 0) {
            ::close(entrada[0]);
            ::close(entrada[1]);
            throw std::runtime_error("pipe");
        }
        posix_spawn_file_actions_t acoes;
        posix_spawn_file_actions_init(&acoes);
        posix_spawn_file_actions_adddup2(&acoes, entrada[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&acoes, saida[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&acoes, entrada[1]);
        posix_spawn_file_actions_addclose(&acoes, saida[0]);
        args.insert(args.begin(), programa);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int erro = ::posix_spawn(&pid_, programa.c_str(), &acoes, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&acoes);
        ::close(entrada[0]);
        ::close(saida[1]);
        entrada_ = entrada[1];
        saida_ = saida[0];
        if (erro != 0) {
            pid_ = -1;
            throw std::runtime_error("posix_spawn " + programa);
        }
    }
    ~Processo() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        FecharEntrada();
        ::close(saida_);
    }
    Processo(const Processo&) = delete;
    Processo& operator=(const Processo&) = delete;

    // The first line of output, without its line end ("" when none comes within `espera`).
    std::string Linha(std::chrono::milliseconds espera = std::chrono::seconds(5)) {
        const auto limite = std::chrono::steady_clock::now() + espera;
        while (lido_.find('\n') == std::string::npos && std::chrono::steady_clock::now() < limite) {
            pollfd p{saida_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char c[256];
            const ssize_t n = ::read(saida_, c, sizeof c);
            if (n <= 0) break;
            lido_.append(c, static_cast<size_t>(n));
        }
        const auto fim = lido_.find('\n');
        std::string linha = lido_.substr(0, fim);
        lido_.erase(0, fim == std::string::npos ? lido_.size() : fim + 1);
        return linha;
    }
    void Escrever(std::string_view s) { [[maybe_unused]] auto n = ::write(entrada_, s.data(), s.size()); }
    void FecharEntrada() {
        if (entrada_ >= 0) ::close(entrada_);
        entrada_ = -1;
    }
    void Sinal(int s) { ::kill(pid_, s); }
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
    pid_t pid_ = -1;
    int entrada_ = -1;
    int saida_ = -1;
    int status_ = -1;
    std::string lido_;
};

}  // namespace scaletest
