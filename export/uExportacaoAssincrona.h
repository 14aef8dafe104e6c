#pragma once

#include "export/uExportaConsumo.h"

#include <QHash>
#include <QObject>
#include <memory>

class QThread;

// Exports on a thread of its own, with connections of its own to the local and Telvo databases, so that a
// Telvo server that is slow, locked or silent never holds the window. Requests run one after the other, each
// ending with concluida() and its number. The thread and its connections live as long as this object.
class ExportacaoAssincrona : public QObject {
    Q_OBJECT
  public:
    // Where the connections point, taken anew at every request so that a change of settings is followed.
    struct Destinos {
        QString localServidor, localBanco, servidor, banco;
    };
    // Those of the terminal's data modules.
    static Destinos destinosPadrao();

    // Conferir: the journal's entries whose commit is in doubt are asked of Telvo
    // (ExportaConsumo::reconciliar).
    enum class Pedido { UltimaVenda, Venda, Todas, Conferir };
    struct Conclusao {
        int numero = 0;
        Pedido pedido = Pedido::UltimaVenda;
        ExportaConsumo::Resultado venda;      // UltimaVenda and Venda
        ExportaConsumo::ResultadoTodas todas; // Todas
        int restantes = 0;                    // Conferir: entries still unresolved
        // What the export raised (ErroSistema), for the caller to raise on its own thread.
        QString erroSistema;
    };

    explicit ExportacaoAssincrona(QObject* parent = nullptr);
    // Cancels what is running and waits for the thread.
    ~ExportacaoAssincrona() override;

    // Returns the request's number.
    int iniciar(Pedido pedido, const ExportaConsumo::Entrada& entrada, int idVenda = 0,
                const Destinos& destinos = destinosPadrao());
    // True when nothing more of that request will reach Telvo; false when its current sale's ticket is being
    // committed or already is (ExportaConsumo::Cancelamento). An unknown or concluded request: true.
    bool cancelar(int numero);
    // Requests not concluded yet, also those whose callers stopped waiting after a cancel.
    int pendentes() const { return int(m_cancelamentos.size()); }

    class Trabalhador;
    struct Destino;

  signals:
    void concluida(const ExportacaoAssincrona::Conclusao& conclusao);

  private:
    QThread* m_linha = nullptr;
    Trabalhador* m_trabalhador = nullptr;
    std::shared_ptr<Destino> m_destino;
    int m_ultimo = 0;
    QHash<int, std::shared_ptr<ExportaConsumo::Cancelamento>> m_cancelamentos;
};
