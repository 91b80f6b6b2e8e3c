// The limits of the blocking waits on the station's peers (print service, database server, name
// lookup, the suite's server) that can run on the window's thread, each named once here. While one
// of these waits runs the window does not respond, so none may last longer than a few seconds; a
// peer that does not answer within its limit counts as a peer that cannot be reached. The waits on
// the scale and the printer's own port are the device layer's.
#pragma once

#include <chrono>

namespace perif::espera {

using std::chrono::milliseconds;

// Print service (CUPS). One receipt's job, whole: connecting, the queue's look-up, the job's creation
// and its document up to the scheduler's acceptance. Then, within a limit of its own, a job it did not
// accept whole is cancelled, and one whose answer was lost after its document went whole is asked
// about (and cancelled when the scheduler holds it back): so one receipt waits kReciboImpressao at
// most. A queue look-up on its own (a printer port opening) has kTrabalhoImpressao too.
inline constexpr milliseconds kTrabalhoImpressao{5000};
inline constexpr milliseconds kCancelamentoImpressao{2000};
inline constexpr milliseconds kReciboImpressao = kTrabalhoImpressao + kCancelamentoImpressao;

// Resolving a host name (the database server's, the suite server's, a TCP port's) to its addresses.
inline constexpr milliseconds kResolucaoNome{3000};

// Remote database (PostgreSQL). Past the first two the station gives the connection up and makes a
// new one at the next table open: a server that is alive but does not answer reads no cancel request.
// The statements of one unit of work (a sale; outside one, a table's opening or search) share
// kTrabalhoBanco, and so does a connection made inside one, so a server that answers each of them
// just in time cannot hold the window that many times over.
inline constexpr milliseconds kConexaoBanco{5000};  // connecting and logging in
inline constexpr milliseconds kTrabalhoBanco{5000};  // every statement of one unit of work, together
inline constexpr milliseconds kEnlaceBanco{5000};  // a dead link: data unacknowledged, or silence after idle

// The suite's server (the extra receipt text).
inline constexpr milliseconds kConexaoServidor{5000};  // connecting, as the request protocol states
inline constexpr milliseconds kLeituraServidor{5000};  // each wait for the next byte, as the protocol states
inline constexpr milliseconds kRequisicaoServidor{10000};  // the whole request, redirects included

}  // namespace perif::espera
