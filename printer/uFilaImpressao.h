#pragma once

#include "printer/uTransporteImpressora.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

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
    int pendentes() const { return m_pendentes; }

  signals:
    void concluido(int numero, const QString& descricao, const TransporteImpressora::Resultado& resultado);

  private:
    QThread* m_linha = nullptr;
    QObject* m_trabalhador = nullptr;
    std::shared_ptr<std::atomic<bool>> m_encerrando;
    int m_ultimo = 0;
    int m_pendentes = 0;
};
