// A database server's text (an error, a notice) as the box and the log show it, and the naming of
// control characters under it, on any bytes. The first byte is the length (0..15) of a secret taken
// from the bytes after it, the next one the limit of a naming of its own; the rest is the text.
// Whatever comes in, what is shown must be well-formed UTF-8 without a control character, within
// its limit, and a bounded naming the start of the whole one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Log.h"
#include "station/ConexaoSql.h"

namespace {

void Exigir(bool condicao) {
    if (!condicao) __builtin_trap();
}

// Well-formed UTF-8 with no C0 control, DEL or C1 control.
bool ApenasTextoVisivel(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t inicio = i;
        const char32_t cp = perif::LerUtf8(s, i);
        if (cp == 0xFFFD && i - inicio == 1) return false;  // a malformed byte
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const std::string_view resto(reinterpret_cast<const char*>(data) + 2, size - 2);
    const size_t n = std::min<size_t>(data[0] % 16, resto.size());
    const std::vector<std::string> segredos = {std::string(resto.substr(0, n))};
    const std::string texto(resto.substr(n));  // as libpq gives it: up to its first NUL

    const std::string visto = station::TextoDoServidor(texto.c_str(), segredos);
    Exigir(ApenasTextoVisivel(visto));
    static constexpr std::string_view kCortado = "… (cut)";
    const bool marcado = visto.ends_with(kCortado);
    Exigir(visto.size() <= station::kMaximoTextoServidor + (marcado ? kCortado.size() : 0));

    const std::string todo = perif::NomearControlesUtf8(texto);
    Exigir(ApenasTextoVisivel(todo));
    bool cortado = false;
    const size_t maximo = data[1];
    const std::string parte = perif::NomearControlesUtf8(texto, maximo, cortado);
    Exigir(parte.size() <= maximo && todo.starts_with(parte) && cortado == (parte.size() < todo.size()));
    return 0;
}
