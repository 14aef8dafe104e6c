#pragma once

#include "printer/uEscPos.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <mutex>
#include <thread>

// What a job would put on paper, read back from its bytes: the lines of text (in the code page the job
// chose), which of them were in large type, the barcodes' data, QR data, cuts and drawer pulses. A command
// this reader does not know is listed in desconhecidos, so that a wrong byte shows up instead of being
// printed as text.
struct Impresso {
    QStringList linhas;
    QStringList grandes; // lines printed wider than normal
    QStringList codigosBarras;
    QVector<QByteArray> qrs;
    int cortes = 0;
    int gavetas = 0;
    int paginaCodigo = 0; // 860, 850, 437 as ESC t chose; 0 when never chosen
    QStringList desconhecidos;
    QString texto() const { return linhas.join(QLatin1Char('\n')); }
};

Impresso lerEscPos(const QByteArray& bytes);

// A network printer on a free loopback port, on a thread of its own, that keeps every job it receives (one
// per connection, status requests left out). It answers the status request as a printer ready to print,
// as one without paper, or not at all (Muda: it accepts the connection and never reads a byte).
class ImpressoraRede {
  public:
    enum class Modo { Pronta, SemPapel, Muda };
    explicit ImpressoraRede(Modo modo = Modo::Pronta);
    ~ImpressoraRede();
    ImpressoraRede(const ImpressoraRede&) = delete;
    ImpressoraRede& operator=(const ImpressoraRede&) = delete;

    quint16 porta() const { return m_porta; }
    // As the settings hold it: "127.0.0.1:porta".
    QString destino() const;
    QVector<QByteArray> trabalhos() const;
    // Waits up to ms for at least n jobs to have ended.
    bool esperarTrabalhos(int n, int ms = 5000) const;

  private:
    void rodar();
    Modo m_modo;
    int m_escuta = -1;
    int m_despertador[2] = {-1, -1};
    quint16 m_porta = 0;
    std::atomic<bool> m_fim{false};
    mutable std::mutex m_trava;
    QVector<QByteArray> m_trabalhos;
    std::thread m_linha;
};
