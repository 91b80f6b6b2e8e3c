// Host names to addresses, with a limit on the wait. The system's resolver cannot be interrupted and
// waits as long as its own configuration says (half a minute and more for a name server that never
// answers), so a name is looked up on a thread of its own and the caller waits for it at most
// espera::kResolucaoNome; past that the name counts as not found and the thread ends whenever the
// resolver does. A numeric address is converted at once, without a thread.
//
// At most one look-up of a name runs at a time, so that a name service that hangs cannot pile up
// threads and sockets. A caller of a name that is being looked up waits for that look-up and shares
// its answer, but never past the moment the look-up's first caller gave it up: from then on, until
// the hung look-up ends, the name fails at once. The next call after it ended looks the name up
// afresh; no answer is kept.
#pragma once

#include <sys/socket.h>

#include <string_view>
#include <vector>

namespace perif {

// One address of a host, with port 0, ready for socket(2) and connect(2) once the port is set.
struct TEnderecoRede {
    sockaddr_storage Endereco{};
    socklen_t Tamanho = 0;
    int Familia() const { return Endereco.ss_family; }
};

struct TResolucaoNome {
    // 0, or the resolver's code (EAI_...) for gai_strerror; EAI_AGAIN when the look-up was given up.
    int Erro = 0;
    // Every address of the host, IPv4 and IPv6, in the resolver's order; never empty when Erro is 0.
    std::vector<TEnderecoRede> Enderecos;
};

// The addresses of `host`: a host name, or an IPv4 or IPv6 address in numeric form. An empty name,
// or one holding a NUL, is not found. Never raises.
TResolucaoNome ResolverNome(std::string_view host);

}  // namespace perif
