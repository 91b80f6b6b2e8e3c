#include "station/FrmPesagem.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "station/Aparencia.h"
#include "station/Aplicacao.h"
#include "station/Dm.h"
#include "station/FrmAlerta.h"
#include "station/ModelosDosAjustes.h"
#include "station/Registro.h"
#include "station/RelatoErro.h"
#include "station/Uteis.h"
#include "station/Venda.h"

namespace station {

namespace {

const QColor kAzul(0, 0, 255);
const QColor kVerde(0, 128, 0);
const QColor kVermelho(255, 0, 0);

const char* const kSemResposta = "A balança de checkout não está respondendo !";

// The time-out each reading of the weighing and wait ticks gives the scale, in milliseconds.
constexpr int kTempoLeitura = 1000;

// Beside the model's longest reading, the hand-over of its result between the threads.
constexpr std::chrono::milliseconds kFolgaEntrega{250};

// How long a window shown waits to be mapped before it asks again: a window manager starting at the
// same moment as the station may lose the first request.
constexpr std::chrono::milliseconds kEsperaExibicao{1000};

// The shop's fonts, with the free fonts most machines have standing in where they are missing.
QFont Fonte(const QStringList& familias, int pixels, QFont::Weight peso) {
    QFont f;
    f.setFamilies(familias);
    f.setPixelSize(pixels);
    f.setWeight(peso);
    return f;
}

QFont FontePeso() {
    return Fonte({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")}, 48, QFont::Normal);
}

void Colorir(QWidget& w, QPalette::ColorRole papel, const QColor& cor) {
    QPalette p = w.palette();
    p.setColor(papel, cor);
    w.setPalette(p);
}

// A label of the grid, on a transparent background: it takes the size of its cell and never asks
// for more.
void Rotulo(QLabel& l, const QString& texto, const QFont& fonte, Qt::Alignment alinhamento) {
    l.setText(texto);
    l.setFont(fonte);
    l.setAlignment(alinhamento | Qt::AlignVCenter);
    l.setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void Painel(QFrame& p) {
    p.setFrameShape(QFrame::Panel);
    p.setFrameShadow(QFrame::Raised);
    p.setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

// A whole-number setting of table `path`: "0" followed by the field's text.
int Ajuste(const char* campo) {
    return dm->tblpath.Campo(campo).InteiroPrefixado();
}

// Applies a code of a serial setting when its table has it; any other code leaves the setting.
template <typename T, size_t N, typename Aplicar>
void AplicarCodigo(const char* campo, const std::array<T, N>& tabela, Aplicar aplicar) {
    const int codigo = Ajuste(campo);
    if (codigo >= 0 && static_cast<size_t>(codigo) < N) aplicar(tabela[static_cast<size_t>(codigo)]);
}

// Writes the error being handled to the log, for whoever looks there, and returns its text.
std::string RegistrarFalha(const char* etapa) {
    const std::string texto = TextoDoErro(std::current_exception());
    RegistrarNoLog(std::string(etapa) + ": " + texto);
    return texto;
}

}  // namespace

Tfrmpesagem::Tfrmpesagem(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Pesagem"));
    MontarTela();
    corAvisoNormal_ = aviso.palette().color(QPalette::WindowText);

    balanca.SetPorta("COM1");
    balanca.SetModelo(perif::balNenhum);
    balanca.SetMonitorarBalanca(false);
    balanca.OnLePeso = [this](double Peso, const perif::ByteString& Resposta) {
        // A reading of the weighing or wait ticks reaches the screen when it ends.
        if (leitura_.NaLeitura())
            leitura_.Anotar(Peso, Resposta);
        else
            balancaLePeso(Peso, Resposta);
    };

    Timerbalanca.OnTimer = [this] { TimerbalancaTimer(); };
    Timerbalanca.SetInterval(1000);
    Timerbalanca.SetEnabled(true);
    Timerespera.OnTimer = [this] { TimeresperaTimer(); };
    Timerespera.SetInterval(1000);
    Timerespera.SetEnabled(false);

    verificarExibicao_.setSingleShot(true);
    verificarExibicao_.setInterval(kEsperaExibicao);
    connect(&verificarExibicao_, &QTimer::timeout, this, Protegido([this] { VerificarExibicao(); }));
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            Protegido([this](QWindow* janela) { FocoMudou(janela); }));
}

void Tfrmpesagem::MontarTela() {
    Colorir(Panel1, QPalette::Window, kCreme);
    Colorir(Panel1, QPalette::WindowText, kAzul);
    Panel1.setAutoFillBackground(true);
    Panel1.setFrameShape(QFrame::Panel);
    Panel1.setFrameShadow(QFrame::Raised);
    Panel1.setText(QStringLiteral("PESAGEM"));
    Panel1.setFont(Fonte({QStringLiteral("Arial Black"), QStringLiteral("DejaVu Sans")}, 75, QFont::Black));
    Panel1.setAlignment(Qt::AlignCenter);
    Panel1.setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

    const QFont fontePeso = FontePeso();
    Rotulo(aviso, QStringLiteral("* * *"), Fonte({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")}, 28, QFont::Bold),
           Qt::AlignHCenter);
    Rotulo(Label2, QStringLiteral("1º Peso"), fontePeso, Qt::AlignRight);
    Rotulo(Label3, QStringLiteral("2º Peso"), fontePeso, Qt::AlignRight);
    for (QLabel* l : {&lbpeso1, &lbpeso2, &lbpeso}) Rotulo(*l, QStringLiteral("0,000"), fontePeso, Qt::AlignRight);

    for (auto [painel, rotulo] : {std::pair{&Panel2, &lbpeso1}, std::pair{&Panel3, &lbpeso2}}) {
        Painel(*painel);
        auto* dentro = new QHBoxLayout(painel);  // owned by the panel
        dentro->addWidget(rotulo);
    }

    Painel(Panel4);
    btcancelar.setText(QStringLiteral("ESC - Cancelar"));
    btcancelar.setFont(Fonte({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")}, 20, QFont::Bold));
    btcancelar.setMinimumSize(260, 60);
    btcancelar.setFocusPolicy(Qt::NoFocus);  // keys go to the window
    connect(&btcancelar, &QPushButton::clicked, this, Protegido([this] { btcancelarClick(); }));
    auto* base = new QHBoxLayout(&Panel4);  // owned by the panel
    base->addWidget(&btcancelar, 0, Qt::AlignLeft | Qt::AlignBottom);
    base->addWidget(&lbpeso, 1);

    // Two columns of 28.5 % and 71.5 %, five rows of 30, 7, 19.5, 19.5 and 24 %: every cell ignores
    // its content's size, so the stretch factors alone share the window out.
    auto* grade = new QGridLayout(this);  // owned by the window
    grade->setContentsMargins(0, 0, 0, 0);
    grade->setSpacing(0);
    grade->addWidget(&Panel1, 0, 0, 1, 2);
    grade->addWidget(&aviso, 1, 0, 1, 2);
    grade->addWidget(&Label2, 2, 0);
    grade->addWidget(&Panel2, 2, 1);
    grade->addWidget(&Label3, 3, 0);
    grade->addWidget(&Panel3, 3, 1);
    grade->addWidget(&Panel4, 4, 0, 1, 2);
    grade->setColumnStretch(0, 285);
    grade->setColumnStretch(1, 715);
    const int linhas[] = {300, 70, 195, 195, 240};
    for (int i = 0; i < 5; ++i) grade->setRowStretch(i, linhas[i]);
}

void Tfrmpesagem::FormCreate() {
    dm->tblsistema.Open();
}

void Tfrmpesagem::Mostrar() {
    if (QScreen* tela = screen()) setGeometry(tela->availableGeometry());
    showMaximized();
}

std::string Tfrmpesagem::NomeModeloBalanca(int modelo) {
    return modelo <= kUltimoModeloBalanca ? std::string(perif::NomeModeloBAL(modelo)) : std::string();
}

void Tfrmpesagem::FormActivate() {
    ciclo.Reiniciar();
    const int modelo = Ajuste("NFCE_Balanca_Checkout_modelo");
    if (modelo <= 0) {
        // No scale configured: nothing is weighed.
        Timerbalanca.SetEnabled(false);
        Timerespera.SetEnabled(false);
        return;
    }
    balanca.SetPorta(dm->tblpath.Campo("NFCE_Balanca_Checkout_porta").Texto());
    // The model first: a new protocol object puts the serial settings back to their defaults.
    if (modelo <= kUltimoModeloBalanca) balanca.SetModelo(static_cast<perif::TPerifBALModelo>(modelo));
    perif::TPerifDevice& device = balanca.Device();
    using namespace perif;
    AplicarCodigo("NFCE_Balanca_Checkout_Paridade", std::array{pNone, pOdd, pEven, pMark, pSpace},
                  [&](TPerifSerialParity p) { device.SetParity(p); });
    AplicarCodigo("NFCE_Balanca_Checkout_Stop_bits", std::array{s1, s1eMeio, s2},
                  [&](TPerifSerialStop s) { device.SetStop(s); });
    AplicarCodigo("NFCE_Balanca_Checkout_Data_bits", std::array{5, 6, 7, 8}, [&](int bits) { device.SetData(bits); });
    AplicarCodigo("NFCE_Balanca_Checkout_Handshack", std::array{hsNenhum, hsXON_XOFF, hsRTS_CTS, hsDTR_DSR},
                  [&](TPerifHandShake h) { device.SetHandShake(h); });

    const int intervalo = Ajuste("NFCE_Balanca_Checkout_intervalo");
    Timerbalanca.SetInterval(intervalo);
    // The weighing timer, or the wait's when goods sold are still on the scale.
    AplicarFase();
    balanca.SetIntervalo(intervalo);
    device.SetBaud(Ajuste("NFCE_Balanca_Checkout_porta_Baud"));
    balanca.SetMonitorarBalanca(true);

    try {
        balanca.Ativar();
        avisoNormal_ = QString::fromStdString("Aguardando pesagem da balança de checkout..." +
                                              NomeModeloBalanca(balanca.Modelo()));
        corAvisoNormal_ = kVerde;
        MostrarAviso();
        lbpeso.setText(QStringLiteral("0,000"));
        Colorir(lbpeso, QPalette::WindowText, kVerde);
    } catch (const std::exception&) {
        QApplication::beep();
        MostrarAlerta(kSemResposta, 0, 0);
        estado_.AlertaFechado();
    }
}

void Tfrmpesagem::balancaLePeso(double Peso, const perif::ByteString&) {
    ciclo.peso_lido_da_balanca = Peso;
    lbpeso.setText(QString::fromStdString(TCicloPesagem::TextoLeitura(Peso)));
    if (const bool mudo = ciclo.SemResposta(Peso, std::chrono::steady_clock::now()); mudo != semResposta_) {
        semResposta_ = mudo;
        MostrarAviso();
    }
}

// A scale silent for too long is said on the status line, in red and without a box that someone
// would have to close; its next reply puts the status back.
void Tfrmpesagem::MostrarAviso() {
    aviso.setText(semResposta_ ? QString::fromUtf8(kSemResposta) : avisoNormal_);
    Colorir(aviso, QPalette::WindowText, semResposta_ ? kVermelho : corAvisoNormal_);
}

void Tfrmpesagem::btcancelarClick() {
    ciclo.peso_lido_da_balanca = 0;
    close();
}

void Tfrmpesagem::TimerbalancaTimer() {
    if (!estado_.Comecar(TTique::Pesagem)) return;
    // A failure of the set-up is reported here, while the tick is under way, so that the next ticks
    // wait for its box instead of opening one each beneath it.
    std::optional<TComprovanteIniciado> comprovante;
    ProtegerHandler([&] {
        comprovante = IniciarComprovante();
        // Pending events run here, the scale's monitoring among them.
        LiberarMemoria();
    });
    if (!comprovante || !estado_.Ler()) {
        estado_.Terminar();
        return RetomarAdiados();
    }
    Ler([this, comprovante = std::move(*comprovante)](std::exception_ptr erro) mutable {
        if (LeituraValida(erro)) ConcluirPesagem(comprovante);
    });
}

void Tfrmpesagem::ConcluirPesagem(TComprovanteIniciado& comprovante) {
    // Goods sold are weighed again only once the wait has seen them lifted.
    if (estado_.Fase() != TEstadoTela::TFase::Pesagem) return;
    const bool estavel = ciclo.PesoEstavel();
    MostrarPar();
    if (!estavel) return;
    estado_.Vender();
    try {
        Vender(comprovante.linhas, comprovante.colunas);
    } catch (...) {
        // Nobody at the counter would ever activate the window again: the failure is shown once and
        // the weighing goes on as after a receipt, so the same goods are not tried again and again.
        const std::string erro = RegistrarFalha("Venda");
        EsperarMudanca();
        RelatarErro(erro);
    }
}

void Tfrmpesagem::Vender(std::vector<std::string>& linhas, int colunas) {
    balanca.Desativar();
    Timerbalanca.SetEnabled(false);
    ExecutarVenda(linhas, colunas, ciclo.peso_lido_da_balanca);
    EsperarMudanca();
}

void Tfrmpesagem::EsperarMudanca() {
    ciclo.VendaConcluida();
    MostrarPar();
    AplicarFase();
}

void Tfrmpesagem::TimeresperaTimer() {
    if (!estado_.Comecar(TTique::Espera)) return;
    estado_.Ler();
    Ler([this](std::exception_ptr erro) {
        if (LeituraValida(erro)) ConcluirEspera();
    });
}

void Tfrmpesagem::ConcluirEspera() {
    if (estado_.Fase() != TEstadoTela::TFase::Espera || !ciclo.EsperaTerminou()) return;
    estado_.Retiradas();
    AplicarFase();
}

void Tfrmpesagem::AplicarFase() {
    if (estado_.Fechada()) return;
    const bool pesagem = estado_.Fase() == TEstadoTela::TFase::Pesagem;
    Timerespera.SetEnabled(!pesagem);
    Timerbalanca.SetEnabled(pesagem);
}

// The component reads on the reading thread exactly as it would here. Monitoring is off meanwhile,
// so no monitoring tick reads the line beside it, and LePeso, finding it off, changes no timer of
// this thread; the readings it reports reach the screen with its end, before `fim`.
void Tfrmpesagem::Ler(std::function<void(std::exception_ptr)> fim) {
    // Taken now, while the component is this thread's: the reading may open the port first.
    esperaLeitura_ = EsperaLeitura();
    const bool monitorava = balanca.MonitorarBalanca();
    balanca.SetMonitorarBalanca(false);
    leitura_.Iniciar(kTempoLeitura, [this, monitorava, fim = std::move(fim)](TLeituraBalanca::TResultado r) {
        balanca.SetMonitorarBalanca(monitorava);
        if (!estado_.Concluir()) {
            // The window closed: the reading ends no tick, and the scale goes with the window.
            balanca.Desativar();
            return;
        }
        for (const auto& [peso, resposta] : r.leituras) balancaLePeso(peso, resposta);
        ProtegerHandler([&] { fim(r.erro); });
        estado_.Terminar();
        RetomarAdiados();
    });
}

// A reading that failed (the port cannot be opened, the line has gone) is a scale that does not
// answer: said on the status line, never in a box that comes back after each OK. The log gets the
// failure when it starts, when its text changes and when it ends; a scale that gives no reply, once
// the status line says so, counted from its last reply.
bool Tfrmpesagem::LeituraValida(std::exception_ptr erro) {
    const auto agora = std::chrono::steady_clock::now();
    if (!erro) {
        if (semResposta_)
            falhasLeitura_.Falha(kSemResposta, ciclo.UltimaResposta().value_or(agora));
        else if (ciclo.peso_lido_da_balanca != kPesoSemResposta)
            falhasLeitura_.Sucesso(agora);
        return true;
    }
    falhasLeitura_.Falha(TextoDoErro(erro), agora);
    balancaLePeso(kPesoSemResposta, {});
    return false;
}

bool Tfrmpesagem::ConcluirLeitura() {
    return leitura_.Concluir(esperaLeitura_);
}

std::chrono::milliseconds Tfrmpesagem::EsperaLeitura() const {
    return std::chrono::milliseconds(balanca.DuracaoMaximaLePeso(kTempoLeitura)) + kFolgaEntrega;
}

// What waited runs in the order it came, each once, until one of them starts a tick again. A tick
// whose timer was stopped meanwhile is dropped, as the timer would not have fired.
void Tfrmpesagem::RetomarAdiados() {
    while (const auto pedido = estado_.ProximoPedido()) {
        switch (*pedido) {
            case TEstadoTela::TPedido::Ativacao:
                Ativar();
                break;
            case TEstadoTela::TPedido::Pesagem:
                if (Timerbalanca.Enabled()) ProtegerHandler([this] { TimerbalancaTimer(); });
                break;
            case TEstadoTela::TPedido::Espera:
                if (Timerespera.Enabled()) ProtegerHandler([this] { TimeresperaTimer(); });
                break;
        }
    }
}

void Tfrmpesagem::MostrarPar() {
    lbpeso1.setText(QString::fromStdString(ciclo.lbpeso1));
    lbpeso2.setText(QString::fromStdString(ciclo.lbpeso2));
}

void Tfrmpesagem::Ativar() {
    if (!estado_.PedirAtivacao()) return;
    do {
        ProtegerHandler([this] { FormActivate(); });
    } while (estado_.AtivacaoTerminou());
}

bool Tfrmpesagem::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate && estado_.JanelaAtivada()) Ativar();
    // A window manager that starts after the window was shown keeps the keyboard for itself: once it
    // has framed the window, the window asks for it again.
    const bool mudou = e->type() == QEvent::Move || e->type() == QEvent::Resize;
    if (mudou && !emolduradaVista_ && frameGeometry() != geometry()) {
        emolduradaVista_ = true;
        activateWindow();
    }
    return QWidget::event(e);
}

// The first activation runs once the window is shown, from the event loop, whatever the window
// manager does: none may be running, or it may activate the window late or never. The window asks for
// the keyboard too, which no window manager may give it.
void Tfrmpesagem::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (e->spontaneous()) return;
    activateWindow();
    verificarExibicao_.start();
    QMetaObject::invokeMethod(
        this, Protegido([this] {
            if (estado_.Exibida()) Ativar();
        }),
        Qt::QueuedConnection);
}

void Tfrmpesagem::VerificarExibicao() {
    if (!isVisible() || estado_.Fechada() || (windowHandle() && windowHandle()->isExposed())) return;
    // Hiding the window would hide a modal window over it too: asked again once that has closed.
    if (QApplication::activeModalWidget()) return verificarExibicao_.start();
    hide();
    show();
}

// A window of the station's over this one (a box, the alert) gives the activation back when it
// closes, which runs nothing: the alert has the activation run again itself. When it closes and
// nothing takes the focus (no window manager runs), the weighing screen takes it back, as a window
// manager would, and with it the keyboard.
void Tfrmpesagem::FocoMudou(QWindow* janela) {
    QWindow* const anterior = std::exchange(focoAnterior_, janela);
    if (janela == windowHandle()) return;
    if (janela) return estado_.FocoEmOutraJanela();
    if (!anterior || anterior == windowHandle() || !isVisible() || estado_.Fechada()) return;
    QTimer::singleShot(0, this, Protegido([this] {
        if (!QGuiApplication::focusWindow() && isVisible() && !estado_.Fechada()) activateWindow();
    }));
}

void Tfrmpesagem::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape)
        ProtegerHandler([this] { btcancelar.click(); });
    else
        QWidget::keyPressEvent(e);
}

// Nothing begins once the window closes: both timers stop, what waited is dropped, and the reading
// under way is waited for as long as it may last, its result ending no tick.
void Tfrmpesagem::closeEvent(QCloseEvent* e) {
    ProtegerHandler([this] {
        estado_.Fechar();
        Timerbalanca.SetEnabled(false);
        Timerespera.SetEnabled(false);
        verificarExibicao_.stop();
        // A reading that outlasts the limit deactivates the scale when it ends.
        if (ConcluirLeitura()) balanca.Desativar();
    });
    QWidget::closeEvent(e);
}

}  // namespace station
