/*
 * Runs print jobs one at a time on a dedicated thread. enfileirarMontagem posts a closure to a
 * worker object living there. The worker builds the job, using a connection of that thread when a
 * server or database is given, sends it, and posts the result back to the queue's thread. There
 * entregar lowers the pending count and emits concluido. Posted closures run in posting order on
 * the single worker, so a later job sees what an earlier one wrote. A shared atomic flag, set by
 * the destructor, makes closures that still run return without building or reporting.
 */
#include "printer/uFilaImpressao.h"

#include "data/uConexao.h"

#include <QPointer>
#include <QThread>

// Lives on the queue's thread, with the connection the jobs made there read through.
class FilaImpressao::Trabalhador : public QObject {
  public:
    // The connection is made on first use, on the worker's thread, and reused by later jobs; it is
    // re-pointed only when server or database differ from its current ones. The static counter is
    // shared by all queues, so each connection gets a distinct name.
    Conexao& local(const QString& servidor, const QString& banco) {
        if (!m_local) {
            static std::atomic<int> contador{0};
            const int n = ++contador;
            m_local = std::make_unique<Conexao>(n == 1 ? QStringLiteral("local (impressora)")
                                                       : QStringLiteral("local (impressora %1)").arg(n));
        }
        if (m_local->servidor() != servidor || m_local->banco() != banco) m_local->definir(servidor, banco);
        return *m_local;
    }

  private:
    std::unique_ptr<Conexao> m_local;
};

// The worker has no parent so that it can move to the thread; the thread's finished signal deletes
// it there.
FilaImpressao::FilaImpressao(QObject* parent)
    : QObject(parent), m_encerrando(std::make_shared<std::atomic<bool>>(false)) {
    m_linha = new QThread(this);
    m_linha->setObjectName(QStringLiteral("impressora"));
    m_trabalhador = new Trabalhador;
    m_trabalhador->moveToThread(m_linha);
    connect(m_linha, &QThread::finished, m_trabalhador, &QObject::deleteLater);
    m_linha->start();
}

// The flag is set first so that a closure already running skips its report; quit then ends the
// event loop, and wait blocks until the job being sent returns.
FilaImpressao::~FilaImpressao() {
    m_encerrando->store(true);
    m_linha->quit();
    m_linha->wait();
}

// Runs on the queue's thread. The pending count drops for every job, even when avisar is false.
void FilaImpressao::entregar(int numero, const QString& descricao, const TransporteImpressora::Resultado& r,
                             bool avisar) {
    --m_pendentes;
    if (avisar) emit concluido(numero, descricao, r);
}

// A job whose bytes are already made: empty server and database mean the builder gets a null
// connection and none is opened.
int FilaImpressao::enfileirar(const QString& destino, const QByteArray& bytes, const QString& descricao,
                              int prazoMs) {
    return enfileirarMontagem(
        {}, {},
        [destino, bytes](Conexao*) {
            return Montagem{destino, bytes, {}};
        },
        descricao, prazoMs);
}

int FilaImpressao::enfileirarMontagem(const QString& servidor, const QString& banco,
                                      std::function<Montagem(Conexao* local)> montar,
                                      const QString& descricao, int prazoMs) {
    // Job numbers and the pending count change only on the caller's thread; the worker never
    // touches them.
    const int numero = ++m_ultimo;
    ++m_pendentes;
    // Through QPointer, a result arriving after the queue is destroyed is dropped instead of
    // reaching a deleted object.
    QPointer<FilaImpressao> fila(this);
    auto encerrando = m_encerrando;
    Trabalhador* trabalhador = m_trabalhador;
    QMetaObject::invokeMethod(
        m_trabalhador,
        [fila, encerrando, trabalhador, numero, servidor, banco, montar, descricao, prazoMs] {
            if (encerrando->load()) return;
            // Jobs given their bytes need no database: no connection is made for them.
            const Montagem m = montar(
                servidor.isEmpty() && banco.isEmpty() ? nullptr : &trabalhador->local(servidor, banco));
            TransporteImpressora::Resultado r;
            bool avisar = true;
            if (!m.erro.isEmpty()) {
                r.motivo = m.erro;
                r.naoMontado = true;
            } else if (m.destino.trimmed().isEmpty()) {
                // An empty destination means nothing to send: the job counts as done, but
                // concluido is not emitted.
                avisar = false;
                r.ok = true;
            } else {
                r = TransporteImpressora::enviar(m.destino, m.bytes, prazoMs);
            }
            // Checked again because the send may take up to prazoMs, so a queue shutting down
            // meanwhile gets no result.
            if (encerrando->load()) return;
            QMetaObject::invokeMethod(
                fila,
                [fila, numero, descricao, r, avisar] {
                    if (fila) fila->entregar(numero, descricao, r, avisar);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return numero;
}
