#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class Preparado;

// One Firebird connection over TCP. Every statement runs in its own short transaction that ends before
// the call returns, so no snapshot is held between two operator commands.
// No call waits on a server for more than about 5 s: connecting is bounded by a port probe and by the client
// library's connect timeout, and a statement that runs past its limit is cancelled on the server (and the
// connection cut when the server does not even answer the cancel). A password the server refused is not
// offered again to the same server: the next attempt fails at once with the same reason.
class Conexao {
  public:
    explicit Conexao(const QString& nome);
    ~Conexao();
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;

    // Server may be "host" or "host/port"; the password is [FIREBIRD] SenhaLocal for this machine's server
    // when set, [FIREBIRD] Senha otherwise (Plataforma::senhaDoServidor).
    void definir(const QString& servidor, const QString& banco);
    QString servidor() const { return m_servidor; }
    QString banco() const { return m_banco; }

    bool conectado() const;
    // Raises ErroSistema with a Portuguese text when the connection cannot be made.
    void conectar();
    // Same, reporting instead of raising.
    bool tentarConectar(QString* erro = nullptr);
    void desconectar();
    QSqlDatabase db() const;

    // A select whose rows are all read before the call returns. False on any failure.
    bool abrir(const QString& sql, QVector<QSqlRecord>* linhas, const QVariant& parametro = {});
    // A statement committed on its own. False on any failure, also when the outcome is unknown.
    bool executar(const QString& sql);
    QSqlError ultimoErro() const { return m_erro; }

    // Statements prepared once through the client library and kept while the session lives (prepared again on
    // the next session after a reconnect), so that running one again is a single exchange with the server and
    // the driver never looks the column layout up. Parameters: texts (the server converts them to the
    // column's type, as it does a literal), whole numbers, null. Values read: see Preparado::linha().
    using Linha = QVector<QVariant>;
    class Lote {
      public:
        // Runs one statement of the work. A select reads its one row (at most one) into *linha, left empty
        // when there is none; an insert with RETURNING its returned row. False on failure: the work then
        // returns false at once.
        bool executar(const QString& sql, const QVariantList& parametros = {}, Linha* linha = nullptr);
        // A statement with RETURNING, its row named and typed as abrir() reads a row, so that a row just
        // written can take its place among the rows read.
        bool executarComRetorno(const QString& sql, const QVariantList& parametros, QSqlRecord* registro);
        // Prepares the statement on the session, once per session, without running it.
        bool preparar(const QString& sql);
        // The names of a select's columns, as abrir() names them; prepared once per session, never run.
        bool colunas(const QString& sql, QStringList* nomes);

      private:
        // Runs the statement; the statement, its row ready when *achou, or null on failure.
        Preparado* rodar(const QString& sql, const QVariantList& parametros, bool* achou);
        friend class Conexao;
        struct Estado;
        explicit Lote(Conexao& conexao, Estado& estado) : m_conexao(conexao), m_estado(estado) {}
        Conexao& m_conexao;
        Estado& m_estado;
    };
    // The work's statements in one transaction of their own (read committed), committed when the work returns
    // true and rolled back otherwise: nothing stays open after the call. Every call to the server is watched
    // (Vigia) and every failure logged. A work that failed before its commit on a connection that was lost
    // and came back runs once more (the server rolled it back), so it must only set what it may set twice.
    // False on any failure, also when the commit's outcome is unknown; ultimoErro() says why.
    bool executarEmTransacao(const std::function<bool(Lote&)>& trabalho);
    // A select of at most one row, in a short read-only transaction; run once more when the connection was
    // lost under it and came back.
    enum class Leitura { Linha, Nenhuma, Falha };
    Leitura lerLinha(const QString& sql, const QVariantList& parametros, Linha* linha);
    // The statement is prepared on the current session: running it sends no prepare.
    bool preparadoNaSessao(const QString& sql) const;

    // After a failed statement: when the server went away, drop the dead connection and try to open a
    // new one, so that the next command works once the server is back.
    void verificarPerda();

    // After a failed statement run on db() directly: true when the connection had been lost and is open
    // again, so that a read (or a statement the server never ran) may be run once more.
    bool reconectarSePerdida();
    // The last failure was a statement cancelled for running past its limit.
    bool ultimoErroPorTempo() const { return m_porTempo; }
    // The error means the connection to the server is gone (not a refusal of the statement itself).
    static bool erroDeConexao(const QSqlError& erro);

    // Longest wait for the server's port before the client library is asked to connect.
    static void definirEsperaConexaoMs(int ms);
    // Time a statement may run before it is cancelled (default 4 s); 0.6 s more and the connection is cut.
    static void definirLimiteComandoMs(int ms);
    static int limiteComandoMs();
    // While it lives, the connection's statements run under a limit of their own, for a read that has
    // somewhere else to go when the server is slow.
    class LimiteProprio {
      public:
        LimiteProprio(Conexao& conexao, int ms) : m_conexao(conexao), m_antes(conexao.m_limiteProprioMs) {
            conexao.m_limiteProprioMs = ms;
        }
        ~LimiteProprio() { m_conexao.m_limiteProprioMs = m_antes; }
        LimiteProprio(const LimiteProprio&) = delete;
        LimiteProprio& operator=(const LimiteProprio&) = delete;

      private:
        Conexao& m_conexao;
        int m_antes;
    };
    // Forgets which servers refused or lately accepted a password, as at a new start of the program.
    static void esquecerSenhasRecusadas();

    // Watches the server work done on this connection while it lives: past the limit the running statement
    // is cancelled (it then fails with a cancel error); when even that brings no answer within 0.6 s, the
    // connection is cut. For statements run on db() directly; abrir() and executar() watch their own.
    class Vigia {
      public:
        // Without a limit: the connection's own (LimiteProprio) when set, the common one otherwise.
        explicit Vigia(const Conexao& conexao, int limiteMs = -1);
        ~Vigia();
        Vigia(const Vigia&) = delete;
        Vigia& operator=(const Vigia&) = delete;
        // The statement was cancelled for its time.
        bool cancelou() const;
        // The connection had to be cut: it is dead and must be opened again.
        bool cortou() const;

        struct Alarme;

      private:
        std::shared_ptr<Alarme> m_alarme;
    };

  private:
    enum class Falha { Comum, PorTempo, ConexaoPerdida, ConexaoVoltou };

    bool portaResponde(QString* erro) const;
    // Asks the server for a session through the client library with its connect timeout, before Qt's
    // driver (which has none) is allowed to try.
    bool sondarServidor(const QString& senha, QString* erro);
    // Clears the last error and connects if needed; a failure to connect becomes the last error.
    bool prepararComando();
    // After a failed statement: logs it, sets the last error, and tells whether it may be run again.
    Falha tratarFalha(const QString& sql, const Vigia& vigia);
    // A trivial read; when it fails, what the server or the client said, in *erro.
    bool conexaoViva(QSqlError* erro = nullptr);
    void registrarFalhaConexao(const QString& erro);
    bool emTransacao(bool leitura, const std::function<bool(Lote&)>& trabalho);
    // The prepared statement of this text on the current session; null (with the error set) on failure.
    Preparado* preparado(const QString& sql, Lote::Estado& estado);
    // Drops the prepared statements: freed on the server while the session lives, only forgotten when it is
    // gone.
    void descartarPreparados(bool sessaoViva);

    QString m_nome;
    int m_limiteProprioMs = 0;
    QString m_servidor;
    QString m_banco;
    QSqlError m_erro;
    bool m_porTempo = false;
    // A loss was logged and the next successful connection is logged as its end.
    bool m_perdida = false;
    QString m_ultimaFalhaConexao;

    struct Preparados;
    std::unique_ptr<Preparados> m_preparados;
    // Counts the sessions opened, so that statements of an earlier one are never run on a later one.
    quint64 m_sessao = 0;
};
