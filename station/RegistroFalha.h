// A failure that repeats at every reading (a scale unplugged, read every second) goes to the log when
// it starts and when its text changes, and its end with how long it lasted: a line per reading would
// fill the log in a day.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace station {

class TRegistroFalha {
public:
    using TInstante = std::chrono::steady_clock::time_point;

    // `etapa` heads every line: "<etapa>: <text>".
    explicit TRegistroFalha(std::string etapa) : etapa_(std::move(etapa)) {}

    // The step fails with `texto`; `desde` is when it began (earlier than now for a failure seen only
    // once it has lasted a while).
    void Falha(const std::string& texto, TInstante desde);
    // The step worked at `agora`: a failure under way has ended.
    void Sucesso(TInstante agora);

private:
    std::string etapa_;
    std::optional<std::string> texto_;  // the failure under way
    TInstante desde_;                   // when it started
};

}  // namespace station
