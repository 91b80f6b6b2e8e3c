// An X server of the test's own (Xvfb on a display it picks itself), optionally a window manager on
// it (openbox), and what the test asks the server about the station's window: mapped or not, its
// size, a pixel of it, which window has the keyboard, and a key sent there.
#pragma once

#include <xcb/xcb.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/tests/support/TestSupport.h"
#include "scale/tests/Processo.h"

namespace stationtest {

// The program `nome` on the PATH; "" when it is not there.
inline std::string NoPath(const std::string& nome) {
    std::istringstream pastas(testsupport::Env("PATH"));
    for (std::string pasta; std::getline(pastas, pasta, ':');) {
        const auto p = std::filesystem::path(pasta) / nome;
        if (!pasta.empty() && ::access(p.c_str(), X_OK) == 0) return p.string();
    }
    return "";
}

// One reply of xcb, freed with its owner.
template <typename T>
using RespostaX = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
RespostaX<T> Resposta(T* r) {
    return RespostaX<T>(r, &std::free);
}

class ServidorX {
public:
    static constexpr int kLargura = 1280;
    static constexpr int kAltura = 1024;

    // Starts Xvfb and connects to it; throws when it does not come up.
    ServidorX()
        : xvfb_(NoPath("Xvfb"), {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0",
                                 std::to_string(kLargura) + "x" + std::to_string(kAltura) + "x24"}) {
        const std::string numero = xvfb_.Linha(std::chrono::seconds(10));
        if (numero.empty()) throw std::runtime_error("Xvfb did not start");
        display_ = ":" + numero;
        conexao_ = xcb_connect(display_.c_str(), nullptr);
        if (xcb_connection_has_error(conexao_)) {
            xcb_disconnect(conexao_);
            throw std::runtime_error("no connection to " + display_);
        }
        raiz_ = xcb_setup_roots_iterator(xcb_get_setup(conexao_)).data->root;
    }
    ~ServidorX() { xcb_disconnect(conexao_); }
    ServidorX(const ServidorX&) = delete;
    ServidorX& operator=(const ServidorX&) = delete;

    const std::string& Display() const { return display_; }

    // Starts openbox on this display (DISPLAY must name it in the environment).
    void IniciarGerenciador() {
        gerenciador_ = std::make_unique<scaletest::Processo>(NoPath("openbox"), std::vector<std::string>{"--sm-disable"},
                                                             scaletest::Processo::Erro::NaSaida);
    }
    // A window manager has announced itself on the screen.
    bool GerenciadorPronto() { return Propriedade(raiz_, Atomo("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).size() >= 4; }

    struct Janela {
        xcb_window_t id = 0;
        bool visivel = false;  // mapped, and its parents too
        int largura = 0;
        int altura = 0;
    };
    // The largest top-level window of class "weighing-station" named "Pesagem" (the weighing screen;
    // the boxes carry the same name), wherever a window manager put it; id 0 when there is none.
    Janela JanelaDaEstacao() {
        Janela maior;
        std::vector<xcb_window_t> pendentes{raiz_};
        while (!pendentes.empty()) {
            const xcb_window_t w = pendentes.back();
            pendentes.pop_back();
            auto arvore = Resposta(xcb_query_tree_reply(conexao_, xcb_query_tree(conexao_, w), nullptr));
            if (!arvore) continue;
            const xcb_window_t* filhas = xcb_query_tree_children(arvore.get());
            pendentes.insert(pendentes.end(), filhas, filhas + xcb_query_tree_children_length(arvore.get()));
            if (!DaEstacao(w)) continue;
            auto g = Resposta(xcb_get_geometry_reply(conexao_, xcb_get_geometry(conexao_, w), nullptr));
            auto a = Resposta(xcb_get_window_attributes_reply(conexao_, xcb_get_window_attributes(conexao_, w), nullptr));
            if (!g || !a || g->width * g->height <= maior.largura * maior.altura) continue;
            maior = {w, a->map_state == XCB_MAP_STATE_VIEWABLE, g->width, g->height};
        }
        return maior;
    }

    // The colour at (x, y) of a window that is shown, as 0xRRGGBB.
    std::optional<uint32_t> Pixel(xcb_window_t w, int x, int y) {
        auto img = Resposta(xcb_get_image_reply(
            conexao_,
            xcb_get_image(conexao_, XCB_IMAGE_FORMAT_Z_PIXMAP, w, static_cast<int16_t>(x), static_cast<int16_t>(y), 1, 1, ~0u),
            nullptr));
        if (!img || xcb_get_image_data_length(img.get()) < 4) return std::nullopt;
        uint32_t bgrx = 0;
        std::memcpy(&bgrx, xcb_get_image_data(img.get()), 4);
        return bgrx & 0xFFFFFF;
    }

    // The window that has the keyboard.
    xcb_window_t Foco() {
        auto f = Resposta(xcb_get_input_focus_reply(conexao_, xcb_get_input_focus(conexao_), nullptr));
        return f ? f->focus : xcb_window_t{XCB_NONE};
    }

    // Esc pressed and released where the keyboard is, as the X server would deliver it.
    void Esc() {
        const xcb_keycode_t codigo = CodigoDaTecla(0xff1b);
        const xcb_window_t foco = Foco();
        for (uint8_t tipo : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
            xcb_key_press_event_t e{};
            e.response_type = tipo;
            e.detail = codigo;
            e.root = raiz_;
            e.event = foco;
            e.child = XCB_NONE;
            e.same_screen = 1;
            xcb_send_event(conexao_, 0, XCB_SEND_EVENT_DEST_ITEM_FOCUS,
                           tipo == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                           reinterpret_cast<const char*>(&e));
        }
        xcb_flush(conexao_);
    }

private:
    xcb_atom_t Atomo(const char* nome) {
        auto r = Resposta(xcb_intern_atom_reply(
            conexao_, xcb_intern_atom(conexao_, 0, static_cast<uint16_t>(std::strlen(nome)), nome), nullptr));
        return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    std::string Propriedade(xcb_window_t w, xcb_atom_t nome, xcb_atom_t tipo) {
        auto r = Resposta(xcb_get_property_reply(conexao_, xcb_get_property(conexao_, 0, w, nome, tipo, 0, 256), nullptr));
        if (!r) return "";
        return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                           static_cast<size_t>(xcb_get_property_value_length(r.get())));
    }

    bool DaEstacao(xcb_window_t w) {
        const std::string classe = Propriedade(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        const std::string nome = Propriedade(w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
        return classe.starts_with(std::string("weighing-station") + '\0') && nome == "Pesagem";
    }

    xcb_keycode_t CodigoDaTecla(xcb_keysym_t simbolo) {
        const xcb_setup_t* setup = xcb_get_setup(conexao_);
        const auto primeiro = setup->min_keycode;
        const auto n = static_cast<uint8_t>(setup->max_keycode - primeiro + 1);
        auto r = Resposta(xcb_get_keyboard_mapping_reply(conexao_, xcb_get_keyboard_mapping(conexao_, primeiro, n), nullptr));
        if (!r) return 0;
        const xcb_keysym_t* simbolos = xcb_get_keyboard_mapping_keysyms(r.get());
        const int porCodigo = r->keysyms_per_keycode;
        for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(r.get()); ++i)
            if (simbolos[i] == simbolo) return static_cast<xcb_keycode_t>(primeiro + i / porCodigo);
        return 0;
    }

    scaletest::Processo xvfb_;
    std::string display_;
    xcb_connection_t* conexao_ = nullptr;
    xcb_window_t raiz_ = XCB_NONE;
    std::unique_ptr<scaletest::Processo> gerenciador_;
};

}  // namespace stationtest
