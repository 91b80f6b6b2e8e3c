// The application's standard error report: an error that escapes an event handler (a creation or
// activation handler, a timer tick, a key) is shown in a message box with its text, and the program
// goes on. Every handler of the station runs through ProtegerHandler, so that no exception crosses
// Qt's own frames; the application object's catch (Aplicativo::notify) is only the last net.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace station {

// The text of an error: its message, or "Unknown error" for one that is no std::exception.
std::string TextoDoErro(std::exception_ptr erro);

// Shows the message box with the error's text as the station's log shows it (TextoVisivel) and
// returns when the operator has closed it.
void RelatarErro(const std::exception& e);
void RelatarErro(std::string_view texto);

// An error that escaped a handler: written to the log ("Erro: " and its text), since nobody may be at
// the counter to read the box, then shown.
void RelatarErroDoHandler(std::exception_ptr erro);

// Runs `handler`; an exception it lets out is reported and goes no further.
template <typename F>
void ProtegerHandler(F&& handler) {
    try {
        std::forward<F>(handler)();
    } catch (...) {
        RelatarErroDoHandler(std::current_exception());
    }
}

// Calls `handler` with `args` when it takes them, else without any. A template of its own, so that
// the call left out is never compiled.
template <typename F, typename... A>
void ChamarComOuSemArgumentos(const F& handler, A&&... args) {
    if constexpr (std::is_invocable_v<const F&, A...>)
        handler(std::forward<A>(args)...);
    else
        handler();
}

// `handler` as a slot that reports what it lets out, for connections to Qt's signals. The signal's
// arguments are passed on when the handler takes them. The constraint lets Qt's probe of how many
// arguments the slot takes fail quietly.
template <typename F>
auto Protegido(F handler) {
    return [handler = std::move(handler)](auto&&... args)
               requires(std::is_invocable_v<const F&, decltype(args)...> || std::is_invocable_v<const F&>)
    {
        ProtegerHandler([&] { ChamarComOuSemArgumentos(handler, std::forward<decltype(args)>(args)...); });
    };
}

}  // namespace station
