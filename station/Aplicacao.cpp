#include "station/Aplicacao.h"

#include <QCoreApplication>

#include <string>

#include "station/Dm.h"
#include "station/DmPerif.h"
#include "station/FrmAlerta.h"
#include "station/FrmAlerta2.h"
#include "station/FrmAviso.h"
#include "station/FrmPesagem.h"
#include "station/QtTimer.h"
#include "station/Registro.h"
#include "station/RelatoErro.h"
#include "station/Uteis.h"

namespace station {

namespace {

// Creates one object: the global points at it before its creation handler runs. A failure of the
// constructor or the handler is reported, and start-up goes on.
template <typename T, typename Criacao>
void CriarObjeto(std::unique_ptr<T>& dono, T*& global, Criacao criacao) {
    ProtegerHandler([&] {
        dono = std::make_unique<T>();
        global = dono.get();
        criacao(*dono);
    });
}

template <typename T>
void Liberar(std::unique_ptr<T>& dono, T*& global) {
    dono.reset();
    global = nullptr;
}

}  // namespace

QWidget* JanelaPrincipal() {
    return frmpesagem;
}

Aplicativo::Aplicativo(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationDisplayName(QStringLiteral("Pesagem"));
    InstalarTimerQt();
    SetProcessarEventosPendentes([] { QCoreApplication::processEvents(); });
}

// The last net: the station's handlers report their own errors. One that gets here has crossed Qt's
// frames, which Qt does not support, so the log says so too.
bool Aplicativo::notify(QObject* receiver, QEvent* event) {
    std::string texto = "Unknown error";
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        texto = e.what();
    } catch (...) {
    }
    RegistrarNoLog("Erro fora dos handlers da estação: " + texto);
    RelatarErro(texto);
    return false;
}

TObjetosAplicacao::TObjetosAplicacao() = default;

TObjetosAplicacao::~TObjetosAplicacao() {
    Liberar(frmaviso_, frmaviso);
    Liberar(frmalerta2_, frmalerta2);
    Liberar(frmalerta_, frmalerta);
    Liberar(frmpesagem_, frmpesagem);
    Liberar(dmperif_, dmperif);
    Liberar(dm_, dm);
}

void TObjetosAplicacao::Criar() {
    CriarObjeto(dm_, dm, [](Tdm& d) { d.DataModuleCreate(); });
    CriarObjeto(dmperif_, dmperif, [](Tdmperif& d) { d.DataModuleCreate(); });
    CriarObjeto(frmpesagem_, frmpesagem, [](Tfrmpesagem& f) { f.FormCreate(); });
    CriarObjeto(frmalerta_, frmalerta, [](Tfrmalerta& f) { f.FormCreate(); });
    CriarObjeto(frmalerta2_, frmalerta2, [](Tfrmalerta2&) {});
    CriarObjeto(frmaviso_, frmaviso, [this](Tfrmaviso& f) {
        // Closing frees the notice window once pending events are handled; nothing refers to it then.
        f.OnLiberar = [this] {
            if (!frmaviso_) return;
            frmaviso = nullptr;
            frmaviso_.release()->deleteLater();
        };
    });
}

int TObjetosAplicacao::Executar() {
    if (!frmpesagem_) return 1;  // no main window could be created: nothing to run
    frmpesagem_->Mostrar();
    return QApplication::exec();
}

}  // namespace station
