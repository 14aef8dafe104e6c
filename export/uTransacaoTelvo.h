#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class Conexao;

// A write transaction on Telvo's server whose waits on another terminal's locks end after a few seconds.
// Qt's driver starts every transaction waiting without limit and offers no way to say otherwise, so this one
// is started through the client library on the driver's own session (isc_tpb_lock_timeout). Snapshot
// isolation, as the driver's transactions: every read sees the same committed state. Each call is also
// watched like any statement of the connection (Conexao::Vigia), so a silent server cannot hold it either.
// Rolls back unless confirmed.
class TransacaoTelvo {
  public:
    enum class Falha {
        Nenhuma,
        Trava,          // a row (or key) held by another transaction: waited the limit, or an update conflict
        ChaveDuplicada, // the key was taken by a committed row
        Conexao,        // the session is gone, or the call was cancelled for its time
        Outra,          // the server refused the statement itself
    };

    TransacaoTelvo(Conexao& conexao, int esperaTravaSegundos);
    ~TransacaoTelvo();
    TransacaoTelvo(const TransacaoTelvo&) = delete;
    TransacaoTelvo& operator=(const TransacaoTelvo&) = delete;

    bool aberta() const;
    // A statement without rows.
    bool executar(const QString& sql);
    // Every row of a select, each value as text with trailing blanks removed (a null is a null QString).
    bool consultar(const QString& sql, QVector<QStringList>* linhas);
    // A statement without rows prepared once for many runs in this transaction; -1 on failure. Its parameters
    // (?) are given as text, which the server converts to the columns' types; a null QString is a null.
    int preparar(const QString& sql);
    bool executarPreparado(int comando, const QStringList& valores);
    bool confirmar();

    Falha falha() const { return m_falha; }
    // The server's message of the last failure.
    QString erro() const { return m_erro; }

  private:
    struct Estado;
    bool registrarFalha(const void* status, const QString& sql);

    Conexao& m_conexao;
    std::unique_ptr<Estado> m_estado;
    int m_limiteMs = 0;
    Falha m_falha = Falha::Nenhuma;
    QString m_erro;
};
