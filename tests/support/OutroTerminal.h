#pragma once

#include "data/uConexao.h"
#include "data/uTransacao.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <atomic>

// A ticket another terminal has written but not committed, on a connection of its own, in a thread of its
// own: it commits (or, with `desiste`, rolls back) after `ms`, or never while `ms` < 0 and the object lives.
class OutroTerminal : public QThread {
  public:
    OutroTerminal(QString banco, int numero, int ms, bool desiste = false, int ficha = 1)
        : m_banco(std::move(banco)), m_numero(numero), m_ms(ms), m_desiste(desiste), m_ficha(ficha) {}
    ~OutroTerminal() override {
        m_fim = true;
        wait();
    }
    // Started, with its ticket written: false when it could not write it (falha says why) in 10 s.
    bool iniciar() {
        start();
        QElapsedTimer relogio;
        relogio.start();
        while (!pronto && relogio.elapsed() < 10000)
            QThread::msleep(5);
        if (!pronto) falha = QStringLiteral("o outro terminal não ficou pronto");
        return pronto && falha.isEmpty();
    }
    std::atomic<bool> gravou{false};
    std::atomic<bool> pronto{false};
    QString falha;

  protected:
    void run() override {
        Conexao c(QStringLiteral("outro-terminal-%1").arg(m_numero));
        c.definir(QStringLiteral("localhost"), m_banco);
        QString erro;
        if (!c.tentarConectar(&erro)) {
            falha = erro;
            pronto = true;
            return;
        }
        {
            QSqlDatabase db = c.db();
            Transacao t(db);
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("insert into consumo (cso_numero, ficcod, funcod, cso_status) values "
                                       "(%1, '%2', '000099', 'A')")
                            .arg(m_numero)
                            .arg(m_ficha, 10, 10, QLatin1Char('0'))))
                falha = q.lastError().text();
            pronto = true;
            QElapsedTimer relogio;
            relogio.start();
            while (!m_fim && (m_ms < 0 || relogio.elapsed() < m_ms))
                QThread::msleep(10);
            if (!m_fim && m_ms >= 0 && !m_desiste) gravou = t.confirmar();
        }
    }

  private:
    QString m_banco;
    int m_numero;
    int m_ms;
    bool m_desiste;
    int m_ficha;
    std::atomic<bool> m_fim{false};
};
