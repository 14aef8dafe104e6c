/*
 * Keeps the terminal's current catalogue copy and refreshes it off the GUI thread. iniciar
 * schedules one load from the disk file, followed by a refresh from the server, and starts a timer
 * that repeats the refresh. Each job runs on its own QThread and hands its result back to the
 * service's thread through a queued call, which joins and deletes the thread and swaps the copy in
 * under the mutex. Readers on any thread take the shared_ptr through copia(), so a swap never
 * frees a copy still in use.
 */
#include "catalog/uServicoCatalogo.h"

#include "catalog/uLeituraCatalogo.h"
#include "data/uConexao.h"
#include "data/uLog.h"
#include "data/uPlataforma.h"

#include <QElapsedTimer>
#include <QThread>

namespace {
// Set by definirInstancia; the destructor clears it only if it still points at this service.
ServicoCatalogo* g_instancia = nullptr;
}

ServicoCatalogo::ServicoCatalogo(QObject* parent) : QObject(parent), m_arquivo(arquivoPadrao()) {
    connect(&m_relogio, &QTimer::timeout, this, [this] { atualizar(); });
}

ServicoCatalogo::~ServicoCatalogo() {
    if (g_instancia == this) g_instancia = nullptr;
    // Raised before waiting, so a server read stops at its next row; the disk load takes no flag,
    // and the wait lasts until it ends.
    m_parar = true;
    // A read under way stops at its next row and is waited for: its connection and thread end with it.
    for (QThread* t : {m_linha, m_linhaDisco})
        if (t) {
            // Qt requires a QThread to have finished before it is deleted.
            t->wait();
            delete t;
        }
}

QString ServicoCatalogo::arquivoPadrao() {
    return Plataforma::pastaWindows() + QStringLiteral("/catalogo/catalogo.bin");
}

void ServicoCatalogo::definirOrigem(const QString& servidor, const QString& banco) {
    m_servidor = servidor;
    m_banco = banco;
}

ServicoCatalogo* ServicoCatalogo::instancia() {
    return g_instancia;
}

void ServicoCatalogo::definirInstancia(ServicoCatalogo* servico) {
    g_instancia = servico;
}

std::shared_ptr<const CopiaCatalogo> ServicoCatalogo::copia() const {
    std::lock_guard<std::mutex> l(m_trava);
    return m_copia;
}

QDateTime ServicoCatalogo::atualizadoEm() const {
    const auto c = copia();
    return c ? c->atualizadoEm() : QDateTime();
}

void ServicoCatalogo::trocar(std::shared_ptr<const CopiaCatalogo> nova) {
    std::shared_ptr<const CopiaCatalogo> velha;
    {
        std::lock_guard<std::mutex> l(m_trava);
        // velha keeps the old copy until the function returns, outside the lock, so if this was
        // its last reference its memory is freed without holding m_trava.
        velha = std::move(m_copia);
        m_copia = std::move(nova);
    }
    // The old copy goes when its last reader lets it go.
}

void ServicoCatalogo::iniciar(int minutos, int esperaMs) {
    // The first disk load calls atualizar once it ends, so the server refresh starts only after
    // the disk read, whatever its result.
    m_atualizarAposDisco = true;
    // A large copy takes a core and a second to load: not while the window is still coming up.
    QTimer::singleShot(esperaMs, this, [this] { carregarDoDisco(); });
    definirIntervalo(minutos);
}

void ServicoCatalogo::definirIntervalo(int minutos) {
    // For example, 30 minutes gives 1 800 000 ms; zero or less stops the periodic refresh.
    if (minutos > 0)
        m_relogio.start(minutos * 60 * 1000);
    else
        m_relogio.stop();
}

void ServicoCatalogo::carregarDoDisco() {
    // Copied by value so the worker never reads the member from another thread.
    const QString arquivo = m_arquivo;
    m_linhaDisco = QThread::create([this, arquivo] {
        QElapsedTimer t;
        t.start();
        QString erro;
        auto c = CopiaCatalogo::carregar(arquivo, &erro);
        const qint64 ms = t.elapsed();
        QMetaObject::invokeMethod(
            this,
            [this, c, erro, ms] {
                // Runs on the service's thread after the worker posted it; the worker's function
                // is returning, so the wait is brief and the delete follows it.
                m_linhaDisco->wait();
                delete m_linhaDisco;
                m_linhaDisco = nullptr;
                // A refresh that finished first is newer than the disk's.
                if (c && !copia()) {
                    trocar(c);
                    Log::registrar(
                        Log::Categoria::Programa,
                        QStringLiteral("Cópia do catálogo lida do disco em %1 ms: %2 produtos, de %3")
                            .arg(ms)
                            .arg(c->produtos())
                            .arg(c->atualizadoEm().toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
                    emit carregou();
                } else if (!c) {
                    Log::registrar(Log::Categoria::Programa,
                                   QStringLiteral("Sem cópia do catálogo no disco: ") + erro);
                }
                // Runs whether or not the file loaded, so a missing file still leads to a server
                // read.
                if (m_atualizarAposDisco) {
                    m_atualizarAposDisco = false;
                    atualizar();
                }
            },
            Qt::QueuedConnection);
    });
    m_linhaDisco->start();
}

bool ServicoCatalogo::atualizar() {
    // At most one refresh at a time, and none without a server; both cases return false.
    if (m_linha || m_servidor.isEmpty()) return false;
    const QString servidor = m_servidor, banco = m_banco, arquivo = m_arquivo;
    m_linha = QThread::create([this, servidor, banco, arquivo] {
        QElapsedTimer t;
        t.start();
        QString erro;
        std::shared_ptr<const CopiaCatalogo> c;
        {
            // The connection is made and dropped on the worker thread, as its header asks,
            // separate from any connection the GUI uses.
            Conexao conexao(QStringLiteral("copia_catalogo"));
            conexao.definir(servidor, banco);
            c = LeituraCatalogo::ler(conexao, &erro, &m_parar);
        }
        const qint64 msLeitura = t.elapsed();
        // The file is written on the worker before the swap; a failed write is only logged and the
        // copy is still installed, while a stopped read writes nothing.
        if (c && !m_parar && !c->gravar(arquivo, &erro))
            Log::registrar(Log::Categoria::Programa,
                           QStringLiteral("Cópia do catálogo não gravada em disco: ") + erro);
        // ms includes the read time; the log reports ms - msLeitura as the time spent writing.
        const qint64 ms = t.elapsed();
        QMetaObject::invokeMethod(
            this,
            [this, c, erro, msLeitura, ms] {
                m_linha->wait();
                delete m_linha;
                m_linha = nullptr;
                // On failure the current copy stays installed and falhou carries the reason.
                if (!c) {
                    Log::registrar(Log::Categoria::Programa,
                                   QStringLiteral("Atualização da cópia do catálogo falhou: ") + erro);
                    emit falhou(erro);
                    return;
                }
                trocar(c);
                Log::registrar(
                    Log::Categoria::Programa,
                    QStringLiteral("Cópia do catálogo atualizada às %1: %2 produtos, lidos do Telvo "
                                   "em %3 ms, gravados em %4 ms, %5 MB em memória")
                        .arg(c->atualizadoEm().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")))
                        .arg(c->produtos())
                        .arg(msLeitura)
                        .arg(ms - msLeitura)
                        .arg(double(c->bytes()) / (1024.0 * 1024.0), 0, 'f', 1));
                emit carregou();
                emit atualizou(c->atualizadoEm());
            },
            Qt::QueuedConnection);
    });
    m_linha->start();
    return true;
}
