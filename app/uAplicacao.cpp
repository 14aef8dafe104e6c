#include "app/uAplicacao.h"

#include "app/uEncerramento.h"
#include "data/uErro.h"
#include "data/uInstancia.h"
#include "data/uLog.h"
#include "ui/uMensagem.h"

#include <QFileInfo>
#include <QTextStream>
#include <QTimer>
#include <memory>

namespace {
// Lives as long as the process: released by the system when the process ends, however it ends.
std::unique_ptr<Instancia> g_instancia;
// A copy refused at start never reports itself in operation, even while its message box runs the events.
bool g_emOperacao = true;
} // namespace

TAplicacao::TAplicacao(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("prevenda"));
    setApplicationDisplayName(QStringLiteral("Pré-Venda"));
    setApplicationVersion(QStringLiteral(PREVENDA_VERSAO));
    m_encerramento = new Encerramento(this);
    // By the time the event loop runs, the data modules have connected and the Firebird client has put
    // its own handlers in front of ours.
    QTimer::singleShot(0, this, [] {
        Encerramento::instalarSinais();
        if (g_emOperacao) Log::registrar(Log::Categoria::Programa, QStringLiteral("em operação"));
    });
    Log::programaIniciado(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

TAplicacao::~TAplicacao() {
    const QString sinal = Encerramento::sinalRecebido();
    Log::programaEncerrado(sinal.isEmpty() ? QStringLiteral("normal") : QStringLiteral("sinal ") + sinal);
}

bool TAplicacao::travarInstancia() {
    g_instancia = std::make_unique<Instancia>();
    QString texto;
    switch (g_instancia->travar()) {
    case Instancia::Resultado::Obtida:
        return true;
    case Instancia::Resultado::SemTrava:
        texto = g_instancia->erro();
        Log::registrar(Log::Categoria::Programa, QStringLiteral("sem trava de terminal único: ") + texto);
        break;
    case Instancia::Resultado::OutraAberta:
        texto = Instancia::mensagemOutraAberta();
        Log::registrar(Log::Categoria::Programa, QStringLiteral("segunda cópia recusada: ") + texto);
        break;
    }
    g_emOperacao = false;
    QTextStream(stderr) << texto << Qt::endl;
    const QString plataforma = platformName();
    if (plataforma != QLatin1String("offscreen") && plataforma != QLatin1String("minimal"))
        Mensagem::informa(texto, Mensagem::Tipo::Aviso);
    return false;
}

void TAplicacao::mostrarErro(const QString& texto) {
    Mensagem::informa(texto, Mensagem::Tipo::Erro);
}

bool TAplicacao::notify(QObject* receptor, QEvent* evento) {
    try {
        return QApplication::notify(receptor, evento);
    } catch (const ErroSistema& e) {
        mostrarErro(e.texto());
    } catch (const std::exception& e) {
        mostrarErro(QString::fromStdString(e.what()));
    }
    return false;
}
