#include "platform/ResolucaoNome.h"

#include <netdb.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/WaitLimits.h"

namespace perif {

namespace {

using Relogio = std::chrono::steady_clock;

TResolucaoNome Falha(int erro) {
    TResolucaoNome r;
    r.Erro = erro;
    return r;
}

// The system's resolver, which may wait as long as its configuration says. `flags` AI_NUMERICHOST
// converts an address written as numbers and asks nobody.
TResolucaoNome Consultar(const std::string& host, int flags) {
    addrinfo dicas{};
    dicas.ai_family = AF_UNSPEC;
    dicas.ai_socktype = SOCK_STREAM;  // one entry per address
    dicas.ai_flags = flags;
    addrinfo* lista = nullptr;
    const int erro = ::getaddrinfo(host.c_str(), nullptr, &dicas, &lista);
    if (erro != 0) return Falha(erro);
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> liberar(lista, &::freeaddrinfo);
    TResolucaoNome r;
    for (const addrinfo* a = lista; a != nullptr; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        TEnderecoRede e;
        std::memcpy(&e.Endereco, a->ai_addr, a->ai_addrlen);
        e.Tamanho = a->ai_addrlen;
        r.Enderecos.push_back(e);
    }
    if (r.Enderecos.empty()) r.Erro = EAI_NONAME;
    return r;
}

// One look-up under way, shared by its thread and the callers waiting for it.
class Consulta {
public:
    explicit Consulta(Relogio::time_point abandono) : abandono_(abandono) {}

    void Concluir(TResolucaoNome resultado) {
        {
            std::lock_guard trava(mutex_);
            resultado_ = std::move(resultado);
            terminada_ = true;
        }
        pronta_.notify_all();
    }

    bool Terminada() {
        std::lock_guard trava(mutex_);
        return terminada_;
    }

    // The answer, or EAI_AGAIN when it has not come by `limite` or by the moment the first caller
    // gave the look-up up, whichever is sooner.
    TResolucaoNome Aguardar(Relogio::time_point limite) {
        std::unique_lock trava(mutex_);
        if (!pronta_.wait_until(trava, std::min(limite, abandono_), [this] { return terminada_; }))
            return Falha(EAI_AGAIN);
        return resultado_;
    }

private:
    const Relogio::time_point abandono_;
    std::mutex mutex_;
    std::condition_variable pronta_;
    bool terminada_ = false;
    TResolucaoNome resultado_;
};

// The look-ups by name, from their start until a later call finds them ended. Only callers use it,
// never a look-up's thread, which may outlive it when the program ends.
struct Registro {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Consulta>, std::less<>> consultas;
};

Registro& Consultas() {
    static Registro registro;
    return registro;
}

}  // namespace

TResolucaoNome ResolverNome(std::string_view host) {
    if (host.empty() || host.find('\0') != std::string_view::npos) return Falha(EAI_NONAME);
    const std::string nome(host);
    if (TResolucaoNome numerico = Consultar(nome, AI_NUMERICHOST); numerico.Erro != EAI_NONAME) return numerico;

    const auto limite = Relogio::now() + espera::kResolucaoNome;
    std::shared_ptr<Consulta> consulta;
    bool primeira = false;
    {
        Registro& registro = Consultas();
        std::lock_guard trava(registro.mutex);
        std::erase_if(registro.consultas, [](const auto& par) { return par.second->Terminada(); });
        auto [posicao, nova] = registro.consultas.try_emplace(nome);
        if (nova) posicao->second = std::make_shared<Consulta>(limite);
        consulta = posicao->second;
        primeira = nova;
    }
    if (primeira) {
        try {
            std::thread([consulta, nome] { consulta->Concluir(Consultar(nome, 0)); }).detach();
        } catch (const std::system_error&) {
            consulta->Concluir(Falha(EAI_AGAIN));
        }
    }
    return consulta->Aguardar(limite);
}

}  // namespace perif
