#include "platform/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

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

// The log's name of the control code `codigo`: its own name, or its decimal value in brackets.
void AcrescentarNome(std::string& r, char32_t codigo) {
    const char* nome = codigo <= 0xFF ? NomeDoControle(static_cast<unsigned char>(codigo)) : nullptr;
    if (nome) {
        r += nome;
    } else {
        r += '[';
        r += std::to_string(static_cast<unsigned long>(codigo));
        r += ']';
    }
}

bool Controle(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

constexpr char32_t kSubstituto = 0xFFFD;

}  // namespace

ByteString NomearControles(std::string_view bytes) {
    ByteString r;
    r.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 32 && b <= 126)
            r += c;
        else
            AcrescentarNome(r, b);
    }
    return r;
}

std::string NomearControlesUtf8(std::string_view texto, size_t maximo, bool& cortado) {
    std::string r;
    r.reserve(std::min(texto.size(), maximo));
    std::string nome;
    cortado = false;
    for (size_t i = 0; i < texto.size();) {
        const size_t inicio = i;
        const char32_t cp = LerUtf8(texto, i);
        std::string_view peca = texto.substr(inicio, i - inicio);
        // A malformed byte reads as U+FFFD of one byte: a real U+FFFD takes three.
        const bool malformado = cp == kSubstituto && peca.size() == 1;
        if (malformado || Controle(cp)) {
            nome.clear();
            AcrescentarNome(nome, malformado ? static_cast<unsigned char>(texto[inicio]) : cp);
            peca = nome;
        }
        if (peca.size() > maximo - r.size()) {
            cortado = true;
            break;
        }
        r += peca;
    }
    return r;
}

std::string NomearControlesUtf8(std::string_view texto) {
    bool cortado = false;
    return NomearControlesUtf8(texto, std::string::npos, cortado);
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
