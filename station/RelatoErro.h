// The application's standard error report: an error that escapes an event handler (a creation or
// activation handler, a timer tick, a key) is shown in a message box with its text, and the program
// goes on. Every handler runs through ProtegerHandler, and the application object catches whatever
// still escapes an event (Aplicativo::notify).
#pragma once

#include <exception>
#include <string_view>
#include <utility>

namespace station {

// Shows the message box with the error's text and returns when the operator has closed it.
void RelatarErro(const std::exception& e);
void RelatarErro(std::string_view texto);

// Runs `handler`; an exception it lets out is reported and goes no further.
template <typename F>
void ProtegerHandler(F&& handler) {
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& e) {
        RelatarErro(e);
    } catch (...) {
        RelatarErro("Unknown error");
    }
}

}  // namespace station
