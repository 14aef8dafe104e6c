#pragma once

#include "catalog/uCopiaCatalogo.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>

class QThread;

// Keeps the terminal's copy of Telvo's catalogue: loads the one on disk at start, reads it again from Telvo
// every few minutes and on demand, each on a thread and connection of its own, and swaps in a new copy only
// once it is whole (readers keep the one they took). Every good refresh is written to disk and logged.
class ServicoCatalogo : public QObject {
    Q_OBJECT
  public:
    explicit ServicoCatalogo(QObject* parent = nullptr);
    ~ServicoCatalogo() override;

    // <windir>/catalogo/catalogo.bin
    static QString arquivoPadrao();
    void definirArquivo(const QString& arquivo) { m_arquivo = arquivo; }
    // Telvo's catalogue, as the refresh reaches it.
    void definirOrigem(const QString& servidor, const QString& banco);

    // Loads the copy on disk once esperaMs have passed, then refreshes from Telvo; repeats the refresh every
    // so many minutes (none when zero).
    void iniciar(int minutos, int esperaMs = 0);
    void definirIntervalo(int minutos);
    // A refresh now, unless one is already running (false then).
    bool atualizar();
    bool atualizando() const { return m_linha != nullptr; }

    std::shared_ptr<const CopiaCatalogo> copia() const;
    // Of the copy in hand; invalid when there is none.
    QDateTime atualizadoEm() const;

    // The one the program uses (null in tests that make none).
    static ServicoCatalogo* instancia();
    static void definirInstancia(ServicoCatalogo* servico);

  signals:
    void carregou(); // a copy is in hand (from disk or Telvo)
    void atualizou(const QDateTime& quando);
    void falhou(const QString& motivo);

  private:
    void trocar(std::shared_ptr<const CopiaCatalogo> nova);
    void carregarDoDisco();

    QString m_arquivo;
    QString m_servidor;
    QString m_banco;
    mutable std::mutex m_trava;
    std::shared_ptr<const CopiaCatalogo> m_copia;
    QThread* m_linha = nullptr;
    // Set on closing: a refresh under way gives up instead of holding the program.
    std::atomic<bool> m_parar{false};
    QThread* m_linhaDisco = nullptr;
    QTimer m_relogio;
    bool m_atualizarAposDisco = false;
};
