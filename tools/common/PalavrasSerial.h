// The serial settings in the words the tools take and print. Each list follows the enumeration's
// values, which are also the codes the station's settings store (parity 0 none ... 4 space).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace ferramentas {

inline constexpr std::array<std::string_view, 5> kParidades = {"none", "odd", "even", "mark", "space"};
inline constexpr std::array<std::string_view, 3> kStopBits = {"1", "1.5", "2"};
inline constexpr std::array<std::string_view, 4> kDataBits = {"5", "6", "7", "8"};
inline constexpr std::array<std::string_view, 4> kHandshakes = {"none", "xonxoff", "rtscts", "dtrdsr"};

// The position of `palavra` in `palavras`, upper or lower case alike; nullopt for any other word.
template <size_t N>
std::optional<int> Posicao(const std::array<std::string_view, N>& palavras, std::string_view palavra) {
    std::string minuscula(palavra);
    for (char& c : minuscula) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (size_t i = 0; i < N; ++i)
        if (palavras[i] == minuscula) return static_cast<int>(i);
    return std::nullopt;
}

// "none, odd, even, mark, space".
template <size_t N>
std::string Juntar(const std::array<std::string_view, N>& palavras) {
    std::string r;
    for (std::string_view p : palavras) (r += r.empty() ? "" : ", ") += p;
    return r;
}

}  // namespace ferramentas
