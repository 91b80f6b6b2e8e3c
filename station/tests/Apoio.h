// Helpers for the station's tests: the application object, a working directory to run start-up in,
// and a watcher that answers the modal windows (message boxes, alerts) the code under test opens.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/tests/support/TestSupport.h"
#include "station/Aplicacao.h"
#include "station/FrmAlerta.h"

namespace stationtest {

// The one application object of a test program (created on first use). `plataforma` may name a
// platform with options, e.g. "offscreen:configfile=..."; it only counts on the first call. The
// object goes when the tests end, before the program's static objects (Qt SQL's among them) go.
class AmbienteApp : public ::testing::Environment {
public:
    void TearDown() override { app.reset(); }
    std::unique_ptr<station::Aplicativo> app;
};

inline station::Aplicativo& App(const std::string& plataforma = "") {
    static int argc = 1;
    static char nome[] = "station-test";
    static char* argv[] = {nome, nullptr};
    static AmbienteApp* ambiente = nullptr;
    if (!ambiente) {
        if (!plataforma.empty()) qputenv("QT_QPA_PLATFORM", plataforma.c_str());
        ambiente = static_cast<AmbienteApp*>(::testing::AddGlobalTestEnvironment(new AmbienteApp));
        ambiente->app = std::make_unique<station::Aplicativo>(argc, argv);
    }
    return *ambiente->app;
}

// A fresh folder that is the working directory while this object lives.
class DiretorioTrabalho {
public:
    DiretorioTrabalho() : anterior_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.Path()); }
    ~DiretorioTrabalho() { std::filesystem::current_path(anterior_); }
    DiretorioTrabalho(const DiretorioTrabalho&) = delete;
    DiretorioTrabalho& operator=(const DiretorioTrabalho&) = delete;

    const std::filesystem::path& Path() const { return dir_.Path(); }
    std::filesystem::path operator/(std::string_view nome) const { return dir_ / nome; }

private:
    std::filesystem::path anterior_;
    testsupport::TempDir dir_;
};

// One modal window seen by the watcher.
struct JanelaVista {
    bool Alerta;       // a Tfrmalerta (else a message box or another dialog)
    std::string Texto;  // the alert's message or the message box's text
    bool Simples = false;  // a message box that shows its text as it is, never as markup
};

// While it lives, every modal window that opens is recorded and then answered with Esc (or with the
// given action). Polls every 10 ms from the event loop, so it works inside exec() of any dialog.
class VigiaModais {
public:
    using Acao = std::function<void(QWidget*)>;

    explicit VigiaModais(Acao acao = {}) : acao_(std::move(acao)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Verificar(); });
        timer_.start(10);
    }

    const std::vector<JanelaVista>& Vistas() const { return vistas_; }
    int Alertas() const {
        int n = 0;
        for (const auto& v : vistas_) n += v.Alerta;
        return n;
    }
    int Relatos() const { return static_cast<int>(vistas_.size()) - Alertas(); }

    static void Tecla(QWidget* w, int tecla) {
        QKeyEvent aperta(QEvent::KeyPress, tecla, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &aperta);
    }

private:
    void Verificar() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == ultima_) return;
        ultima_ = w;
        if (auto* alerta = qobject_cast<station::Tfrmalerta*>(w))
            vistas_.push_back({true, alerta->alerta1.text().toStdString()});
        else if (auto* caixa = qobject_cast<QMessageBox*>(w))
            vistas_.push_back({false, caixa->text().toStdString(), caixa->textFormat() == Qt::PlainText});
        else
            vistas_.push_back({false, {}});
        if (acao_)
            acao_(w);
        else
            Tecla(w, Qt::Key_Escape);
    }

    Acao acao_;
    QTimer timer_;
    QPointer<QWidget> ultima_;  // answered already; null once it is freed
    std::vector<JanelaVista> vistas_;
};

// Sets an environment variable (or unsets it, given no value) while it lives, then puts back what
// was there.
class VariavelDeAmbiente {
public:
    VariavelDeAmbiente(const char* nome, const std::optional<std::string>& valor)
        : nome_(nome), antes_(std::getenv(nome) ? std::optional<std::string>(std::getenv(nome)) : std::nullopt) {
        Definir(valor);
    }
    ~VariavelDeAmbiente() { Definir(antes_); }
    VariavelDeAmbiente(const VariavelDeAmbiente&) = delete;
    VariavelDeAmbiente& operator=(const VariavelDeAmbiente&) = delete;

private:
    void Definir(const std::optional<std::string>& valor) const {
        if (valor) {
            ::setenv(nome_, valor->c_str(), 1);
        } else {
            ::unsetenv(nome_);
        }
    }
    const char* nome_;
    std::optional<std::string> antes_;
};

// Runs the event loop until `pronto` holds or `limite` passes; returns whether it held.
inline bool EsperarAte(const std::function<bool()>& pronto, std::chrono::milliseconds limite) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (!pronto()) {
        if (std::chrono::steady_clock::now() >= fim) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace stationtest
