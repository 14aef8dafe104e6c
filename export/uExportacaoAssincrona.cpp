#include "export/uExportacaoAssincrona.h"

#include "data/uConexao.h"
#include "data/uDM.h"
#include "data/uDmServer.h"
#include "data/uErro.h"

#include <QThread>
#include <atomic>
#include <mutex>

// Shared with the export thread, which posts a conclusion only while objeto is set, under the lock the
// destructor takes to clear it: no conclusion reaches an object that is gone.
struct ExportacaoAssincrona::Destino {
    std::mutex trava;
    ExportacaoAssincrona* objeto = nullptr;
};

// Lives on the export thread: its connections are made, used and destroyed there only.
class ExportacaoAssincrona::Trabalhador : public QObject {
  public:
    Conclusao executar(Pedido pedido, const ExportaConsumo::Entrada& entrada, int idVenda,
                       const Destinos& destinos, ExportaConsumo::Cancelamento* cancelamento) {
        Conclusao c;
        c.pedido = pedido;
        try {
            preparar(destinos);
            ExportaConsumo exporta({m_local.get(), m_servidor.get(), {}});
            exporta.definirCancelamento(cancelamento);
            switch (pedido) {
            case Pedido::UltimaVenda:
                c.venda = exporta.executar(entrada);
                break;
            case Pedido::Venda:
                c.venda = exporta.exportarVenda(idVenda, entrada);
                break;
            case Pedido::Todas:
                c.todas = exporta.exportarTodas(entrada);
                break;
            case Pedido::Conferir:
                c.restantes = exporta.reconciliar(true);
                break;
            }
        } catch (const ErroSistema& e) {
            c.erroSistema = e.texto();
        } catch (const std::exception& e) {
            c.erroSistema = QString::fromUtf8(e.what());
        }
        return c;
    }

  private:
    void preparar(const Destinos& d) {
        if (!m_local) {
            static std::atomic<int> contador{0};
            const int n = ++contador;
            // Also the names the log shows.
            const QString sufixo =
                n == 1 ? QStringLiteral(" (exportação)") : QStringLiteral(" (exportação %1)").arg(n);
            m_local = std::make_unique<Conexao>(QStringLiteral("local") + sufixo);
            m_servidor = std::make_unique<Conexao>(QStringLiteral("servidor") + sufixo);
        }
        if (m_local->servidor() != d.localServidor || m_local->banco() != d.localBanco)
            m_local->definir(d.localServidor, d.localBanco);
        if (m_servidor->servidor() != d.servidor || m_servidor->banco() != d.banco)
            m_servidor->definir(d.servidor, d.banco);
    }

    std::unique_ptr<Conexao> m_local;
    std::unique_ptr<Conexao> m_servidor;
};

ExportacaoAssincrona::Destinos ExportacaoAssincrona::destinosPadrao() {
    Destinos d;
    if (DM) {
        d.localServidor = DM->DbvConnection.servidor();
        d.localBanco = DM->DbvConnection.banco();
    }
    if (DMServer) {
        d.servidor = DMServer->ConTelvo.servidor();
        d.banco = DMServer->ConTelvo.banco();
    }
    return d;
}

ExportacaoAssincrona::ExportacaoAssincrona(QObject* parent)
    : QObject(parent), m_linha(new QThread), m_trabalhador(new Trabalhador),
      m_destino(std::make_shared<Destino>()) {
    m_destino->objeto = this;
    m_linha->setObjectName(QStringLiteral("exportacao"));
    m_trabalhador->moveToThread(m_linha);
    connect(m_linha, &QThread::finished, m_trabalhador, &QObject::deleteLater);
    m_linha->start();
}

ExportacaoAssincrona::~ExportacaoAssincrona() {
    {
        std::lock_guard<std::mutex> trava(m_destino->trava);
        m_destino->objeto = nullptr;
    }
    for (const auto& c : std::as_const(m_cancelamentos))
        c->pedir();
    m_linha->quit();
    // A cancel cuts any work on a server at once; a connection attempt to a silent server cannot be cut and
    // ends by itself within about 4 s. A program stopped by a signal does not wait for that: it is ended
    // before (Encerramento).
    m_linha->wait();
    delete m_linha;
}

int ExportacaoAssincrona::iniciar(Pedido pedido, const ExportaConsumo::Entrada& entrada, int idVenda,
                                  const Destinos& destinos) {
    const int numero = ++m_ultimo;
    auto cancelamento = std::make_shared<ExportaConsumo::Cancelamento>();
    m_cancelamentos.insert(numero, cancelamento);
    Trabalhador* trabalhador = m_trabalhador;
    QMetaObject::invokeMethod(
        m_trabalhador,
        [destino = m_destino, trabalhador, numero, pedido, entrada, idVenda, destinos, cancelamento] {
            Conclusao c = trabalhador->executar(pedido, entrada, idVenda, destinos, cancelamento.get());
            c.numero = numero;
            std::lock_guard<std::mutex> trava(destino->trava);
            if (ExportacaoAssincrona* objeto = destino->objeto)
                QMetaObject::invokeMethod(
                    objeto,
                    [objeto, c] {
                        objeto->m_cancelamentos.remove(c.numero);
                        emit objeto->concluida(c);
                    },
                    Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return numero;
}

bool ExportacaoAssincrona::cancelar(int numero) {
    const auto c = m_cancelamentos.constFind(numero);
    return c == m_cancelamentos.constEnd() || (*c)->pedir();
}
