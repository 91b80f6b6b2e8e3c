#include "platform/Log.h"

#include <fcntl.h>
#include <unistd.h>


#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/FdPort.h"

namespace perif {

namespace {

const char* NomeDoControle(unsigned char b) {
    switch (b) {
        case 0: return "[NUL]";
        case 1: return "[SOH]";
        case 2: return "[STX]";
        case 3: return "[ETX]";
        case 5: return "[ENQ]";
        case 6: return "[ACK]";
        case 8: return "[BS]";
        case 9: return "[TAB]";
        case 10: return "[LF]";
        case 12: return "[FF]";
        case 13: return "[CR]";
        case 17: return "[WAK]";
        case 21: return "[NAK]";
        case 27: return "[ESC]";
        case 28: return "[FS]";
        case 29: return "[GS]";
        default: return nullptr;
    }
}

}  // namespace

ByteString NomearControles(std::string_view bytes) {
    ByteString r;
    r.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (const char* nome = NomeDoControle(b))
            r += nome;
        else if (b >= 32 && b <= 126)
            r += c;
        else
            r += "[" + std::to_string(b) + "]";
    }
    return r;
}

void GravarLog(const LogDestino& destino, std::string_view AString, bool Traduz, bool AdicionaTempo) {
    ByteString linha = Traduz ? NomearControles(AString) : ByteString(AString);

    bool Tratado = false;
    if (destino.OnGravarLog) destino.OnGravarLog(AnsiParaUtf8(linha), Tratado);
    if (Tratado || destino.ArqLOG.empty()) return;

    if (AdicionaTempo) linha = "-- " + FormatarAgora("dd/mm hh:nn:ss:zzz") + " - " + linha;
    linha += "\r\n";
    // A log that cannot be written must never stop the device work it describes: failures are
    // dropped here. Like the receipt file, a link is never followed: one planted where the log goes
    // could otherwise send its lines into any file the station can write.
    const int fd = ::open(destino.ArqLOG.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return;
    portas::EscreverTudo(fd, linha);
    ::close(fd);
}

}  // namespace perif
