// The application object and the station's six application objects. Each object is reachable from
// anywhere through its global reference, which is set before the object's creation handler runs, so
// a creation handler may already use it. The globals only observe: TObjetosAplicacao owns the
// objects and frees them, in reverse order, when the program ends.
#pragma once

#include <memory>

#include <QApplication>

class QWidget;

namespace station {

class Tdm;
class Tdmperif;
class Tfrmpesagem;
class Tfrmalerta;
class Tfrmalerta2;
class Tfrmaviso;

inline Tdm* dm = nullptr;
inline Tdmperif* dmperif = nullptr;
inline Tfrmpesagem* frmpesagem = nullptr;
inline Tfrmalerta* frmalerta = nullptr;  // always the newest alert window
inline Tfrmalerta2* frmalerta2 = nullptr;
inline Tfrmaviso* frmaviso = nullptr;

// The weighing screen as a window (null before it exists): alerts are centred over it.
QWidget* JanelaPrincipal();

// The Qt application: an exception that escapes an event handler is shown by the standard error
// report (RelatoErro.h) and the event loop goes on. The station's own handlers catch and report
// their errors themselves; this is only the last net.
class Aplicativo : public QApplication {
public:
    Aplicativo(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Start-up: creates the objects in order and runs the event loop until the main window closes.
class TObjetosAplicacao {
public:
    TObjetosAplicacao();
    ~TObjetosAplicacao();
    TObjetosAplicacao(const TObjetosAplicacao&) = delete;
    TObjetosAplicacao& operator=(const TObjetosAplicacao&) = delete;

    // Tdm, Tdmperif, Tfrmpesagem, Tfrmalerta, Tfrmalerta2, Tfrmaviso (all hidden). A creation
    // handler that fails is reported and start-up goes on with the next object.
    void Criar();
    // Shows the weighing screen maximised and runs the event loop until it closes.
    int Executar();

private:
    std::unique_ptr<Tdm> dm_;
    std::unique_ptr<Tdmperif> dmperif_;
    std::unique_ptr<Tfrmpesagem> frmpesagem_;
    std::unique_ptr<Tfrmalerta> frmalerta_;
    std::unique_ptr<Tfrmalerta2> frmalerta2_;
    std::unique_ptr<Tfrmaviso> frmaviso_;
};

}  // namespace station
