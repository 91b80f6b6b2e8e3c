/*
 * Builds the alert window with fixed pixel geometry, narrows it on small screens and runs it
 * modally. MostrarAlerta creates it, points the global frmalerta at it, sets its text, type and
 * countdown, and waits in exec. Each activation shows or hides OK and resets the choice. The first
 * requested show starts or stops the one-second countdown timer, and each tick shows the whole
 * seconds left or accepts the window. The buttons record the choice and close the window the
 * global names.
 */
#include "station/FrmAlerta.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <memory>

#include "platform/Bytes.h"
#include "station/Aparencia.h"
#include "station/Aplicacao.h"
#include "station/RelatoErro.h"

namespace station {

namespace {

// Pixels the narrow layout takes off the labels and the panel, and moves the buttons left by; the
// panel's 1209 becomes 946, and OK's x of 819 becomes 556.
constexpr int kEstreitamento = 263;

void PrepararRotulo(QLabel& l, const QRect& r) {
    l.setGeometry(r);
    l.setFont(FonteNegrito(QStringLiteral("Arial Black"), 20));
    l.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    l.setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    l.setText(QStringLiteral("* * *"));
}

// A carriage return breaks the line on screen, alone or before a line feed.
QString TextoNaTela(const std::string& m) {
    QString s = QString::fromStdString(m);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// The parent's screen when it has one, else the primary screen, which may be null; FormCreate then
// keeps the wide layout.
QScreen* TelaDe(const QWidget* janela) {
    if (janela->parentWidget() && janela->parentWidget()->screen()) return janela->parentWidget()->screen();
    return QGuiApplication::primaryScreen();
}

}  // namespace

Tfrmalerta::Tfrmalerta(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setWindowTitle(QStringLiteral("Atenção"));
    setFixedSize(1247, 204);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Button));
    setPalette(p);

    PintarFundo(fundo, kCreme);

    painel.setGeometry(17, 21, 1209, 104);
    painel.setFrameShape(QFrame::Box);

    PrepararRotulo(alerta1, QRect(22, 29, 1195, 38));
    PrepararRotulo(alerta2, QRect(22, 71, 1195, 38));
    PrepararBotao(btok, QRect(819, 131, 200, 45), QStringLiteral("ENTER - OK"));
    PrepararBotao(btcancela, QRect(1026, 131, 200, 45), QStringLiteral("ESC - Voltar"));
    connect(&btok, &QPushButton::clicked, this, Protegido([this] { btokClick(); }));
    connect(&btcancela, &QPushButton::clicked, this, Protegido([this] { btcancelaClick(); }));

    // Never early: the countdown's whole seconds assume each tick comes a full second after the last.
    tEspera.setTimerType(Qt::PreciseTimer);
    tEspera.setInterval(1000);
    connect(&tEspera, &QTimer::timeout, this, Protegido([this] { tEsperaTimer(); }));
    // Runs from construction; FormShow restarts it for a countdown or stops it.
    tEspera.start();
}

void Tfrmalerta::FormCreate() {
    const QScreen* tela = TelaDe(this);
    if (!tela || tela->geometry().width() >= 1366) return;
    for (QLabel* l : {&alerta1, &alerta2}) {
        QFont f = l->font();
        f.setPointSize(12);
        l->setFont(f);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{&alerta1, &alerta2, &painel})
        w->resize(w->width() - kEstreitamento, w->height());
    for (QPushButton* b : {&btok, &btcancela}) b->move(b->x() - kEstreitamento, b->y());
    setFixedSize(990, height());
}

bool Tfrmalerta::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) ProtegerHandler([this] { FormActivate(); });
    return QDialog::event(e);
}

void Tfrmalerta::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, such as a restore; only the show the
    // code asks for sets the countdown.
    if (!e->spontaneous()) ProtegerHandler([this] { FormShow(); });
}

void Tfrmalerta::FormActivate() {
    fundo.setGeometry(rect());
    // Runs on every activation, so escolha goes back to 0 each time the window regains focus.
    if (tipo == 0 || tipo > 1) btok.hide();
    escolha = 0;
}

void Tfrmalerta::FormShow() {
    if (fTempoEspera > 0) {
        // With 5000 ms the end lies five seconds ahead; the first tick, at least a second later,
        // leaves at most four, shown truncated to whole seconds.
        fFinalEspera = std::chrono::steady_clock::now() + std::chrono::milliseconds(fTempoEspera);
        tEspera.start();
    } else {
        fFinalEspera = {};
        tEspera.stop();
    }
}

void Tfrmalerta::tEsperaTimer() {
    const auto agora = std::chrono::steady_clock::now();
    // The distance to the end in either direction, truncated to whole seconds; once less than a
    // second remains, s is 0 and the window closes as accepted.
    const auto diferenca = agora > fFinalEspera ? agora - fFinalEspera : fFinalEspera - agora;
    const long long s = std::chrono::duration_cast<std::chrono::seconds>(diferenca).count();
    if (s > 0)
        btok.setText(QStringLiteral("OK (%1)").arg(s));
    else
        done(QDialog::Accepted);
}

void Tfrmalerta::keyPressEvent(QKeyEvent* e) {
    ProtegerHandler([&] {
        // A key the helper does not take is ignored, so Qt passes it on to the parent.
        if (!TeclaDeConfirmacao(*e, tipo == 1, btok, btcancela)) e->ignore();
    });
}

// The buttons close the window through the global reference, which MostrarAlerta points at the
// window it shows.
void Tfrmalerta::btokClick() {
    // With tipo 2 or more, OK records nothing and closes nothing.
    if (tipo >= 2) return;
    escolha = 1;
    (frmalerta ? frmalerta : this)->close();
}

void Tfrmalerta::btcancelaClick() {
    escolha = 0;
    (frmalerta ? frmalerta : this)->close();
}

void MostrarAlerta(const std::string& mensagem, int tipo, int milissegundos) {
    auto janela = std::make_unique<Tfrmalerta>(JanelaPrincipal());
    // A nested alert (shown by a timer while another is open) hands the global back when it closes,
    // so the outer window's buttons still close the outer window.
    Tfrmalerta* const anterior = frmalerta;
    frmalerta = janela.get();
    janela->FormCreate();

    janela->alerta1.setText(TextoNaTela(mensagem));
    // Each carriage return adds one line of the label's font height: two make the label 38 pixels
    // plus twice that height.
    if (const int n = perif::CountOccurrences("\r", mensagem); n > 0) {
        const int altura = QFontMetrics(janela->alerta1.font()).height();
        janela->alerta1.resize(janela->alerta1.width(), janela->alerta1.height() + n * altura);
    }
    janela->alerta1.setText(TextoNaTela(mensagem));
    janela->tipo = tipo;
    janela->SetTempoEspera(milissegundos);

    // exec blocks in a nested event loop until the window closes; the unique_ptr frees the window
    // when the function returns.
    janela->exec();
    frmalerta = anterior;
}

}  // namespace station
