#pragma once

#include "printer/uTransporteImpressora.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class Conexao;

class QThread;

// Jobs for the slip printer, sent one after the other on a thread of their own, each bounded by the
// transport's deadline: a printer that is off or silent never holds the caller. Any ESC/POS job goes through
// here (a slip, the drawer pulse, a QR code, the closing report). concluido() arrives on the thread that
// made the queue.
class FilaImpressao : public QObject {
    Q_OBJECT
  public:
    explicit FilaImpressao(QObject* parent = nullptr);
    // Jobs not started yet are dropped; the one being sent ends within its deadline.
    ~FilaImpressao() override;

    // The job's number. destino as the settings store it (see TransporteImpressora::interpretar).
    int enfileirar(const QString& destino, const QByteArray& bytes, const QString& descricao,
                   int prazoMs = 2500);
    // A job made on the queue's thread, where its reads of the local database hold nobody: montar gets a
    // connection of that thread to the local database (servidor, banco; none when both are empty) and returns
    // where to send what.
    // Nothing to send (no printer, say): an empty destino, and nothing is told.
    struct Montagem {
        QString destino;
        QByteArray bytes;
        QString erro; // not empty: the job could not be made, and why
    };
    int enfileirarMontagem(const QString& servidor, const QString& banco,
                           std::function<Montagem(Conexao* local)> montar, const QString& descricao,
                           int prazoMs = 2500);
    int pendentes() const { return m_pendentes; }

  signals:
    void concluido(int numero, const QString& descricao, const TransporteImpressora::Resultado& resultado);

  private:
    class Trabalhador;
    void entregar(int numero, const QString& descricao, const TransporteImpressora::Resultado& r,
                  bool avisar);
    QThread* m_linha = nullptr;
    Trabalhador* m_trabalhador = nullptr;
    std::shared_ptr<std::atomic<bool>> m_encerrando;
    int m_ultimo = 0;
    int m_pendentes = 0;
};
