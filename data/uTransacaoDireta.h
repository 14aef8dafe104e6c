#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class Conexao;

// A transaction through the client library on a connection's own session, for the export's work on Telvo's
// server and on the local database: each statement is one or two exchanges with the server (Qt's driver adds
// a transaction and a prepare to each, and looks the decimal columns up in the system tables), and a wait on
// another terminal's locks ends after a few seconds.
// Qt's driver starts every transaction waiting without limit and offers no way to say otherwise, so this one
// is started through the client library on the driver's own session (isc_tpb_lock_timeout). Snapshot
// isolation, as the driver's transactions: every read sees the same committed state. Each call is also
// watched like any statement of the connection (Conexao::Vigia), so a silent server cannot hold it either.
// Rolls back unless confirmed.
class TransacaoDireta {
  public:
    enum class Falha {
        Nenhuma,
        Trava,          // a row (or key) held by another transaction: waited the limit, or an update conflict
        ChaveDuplicada, // the key was taken by a committed row
        Conexao,        // the session is gone, or the call was cancelled for its time
        Outra,          // the server refused the statement itself
    };

    enum class Isolamento {
        Instantaneo,  // snapshot: every read sees the state of the start
        Confirmado,   // read committed: each read sees the latest commit, past a row still being written
        UltimaVersao, // read committed, no record version: a row still being written is waited for (or fails)
    };
    struct Modo {
        Isolamento isolamento = Isolamento::Instantaneo;
        bool somenteLeitura = false;
        // false: a row another transaction holds fails the statement at once instead of being waited for.
        bool esperar = true;
    };

    // nomeLog: how the log names the database ("servidor", "local").
    TransacaoDireta(Conexao& conexao, int esperaTravaSegundos, QString nomeLog = QStringLiteral("servidor"));
    TransacaoDireta(Conexao& conexao, int esperaTravaSegundos, QString nomeLog, Modo modo);
    ~TransacaoDireta();
    TransacaoDireta(const TransacaoDireta&) = delete;
    TransacaoDireta& operator=(const TransacaoDireta&) = delete;

    bool aberta() const;
    // A statement without rows.
    bool executar(const QString& sql);
    // Every row of a select, each value as text with trailing blanks removed (a null is a null QString).
    bool consultar(const QString& sql, QVector<QStringList>* linhas);
    // A select of at most one row, in one exchange with the server: *linha is left empty when there is none.
    bool consultarUma(const QString& sql, QStringList* linha);
    // A statement without rows prepared once for many runs in this transaction; -1 on failure. Its parameters
    // (?) are given as text, which the server converts to the columns' types; a null QString is a null.
    int preparar(const QString& sql);
    bool executarPreparado(int comando, const QStringList& valores);
    // A select of at most one row (no parameters) prepared now and run later, as consultarUma would: the
    // compile is then off the path that runs it. -1 on failure.
    int prepararConsulta(const QString& sql);
    bool consultarPreparada(int comando, QStringList* linha);
    bool confirmar();

    Falha falha() const { return m_falha; }
    // The server's message of the last failure.
    QString erro() const { return m_erro; }

  private:
    struct Estado;
    bool registrarFalha(const void* status, const QString& sql);
    bool ler(const QString& sql, QVector<QStringList>* linhas, bool uma);
    int prepararComando(const QString& sql, bool comLinha);

    Conexao& m_conexao;
    QString m_nomeLog;
    std::unique_ptr<Estado> m_estado;
    int m_limiteMs = 0;
    Falha m_falha = Falha::Nenhuma;
    QString m_erro;
};
