#pragma once

#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

class Conexao;

// Fresh databases for each test case: the three databases are made once per test process from db/*.sql
// (through the project's own script, on the real server) and copied into a new Windows folder that
// PREVENDA_WINDIR points to. The data modules are created on them and the message service is scripted.
// Every folder and file is its owner's alone, except what the server (user firebird) must reach: that is
// shared with the group firebird only. Everything is removed when the case (or, for the templates, the
// process) ends. When the server cannot be reached, the case fails with the reason and the data modules
// are left unconnected; the program goes on with the next case.
class AmbienteTeste {
  public:
    // Creates the folder, the databases, Config.ini and the three data modules (connected as at start-up).
    AmbienteTeste();
    ~AmbienteTeste();
    AmbienteTeste(const AmbienteTeste&) = delete;
    AmbienteTeste& operator=(const AmbienteTeste&) = delete;

    // False when the set-up failed (the case has already been failed with the reason).
    bool pronto() const { return m_pronto; }
    QString pasta() const { return m_pasta; }    // the Windows folder
    QString pastaPrograma() const;               // stands for the executable's folder
    QString banco(const QString& arquivo) const; // <windir>/DB/<arquivo>
    static QString senha();
    // A database as made from db/*.sql, attached by no one: a copy of it is a fresh database.
    static QString modelo(const QString& arquivo);

    // Direct statements for arranging and checking; a failure fails the test with the server's text.
    static QVector<QSqlRecord> linhas(Conexao& c, const QString& sql);
    static QVariant valor(Conexao& c, const QString& sql);
    static void executar(Conexao& c, const QString& sql);
    // The two indexes prevenda-setup --indices-telvo makes on consumo, on the Telvo server database of c.
    static void criarIndicesTelvo(Conexao& c);
    static QVector<QSqlRecord> local(const QString& sql);
    static QVariant valorLocal(const QString& sql);
    static void executarLocal(const QString& sql);

    // Takes one of this test's databases off line and back (gfix), as when a server goes away.
    void desligar(const QString& arquivo);
    void religar(const QString& arquivo);

    // Opens a register shift for operator 12 (today, or days ago) and returns its ID.
    static int abrirCaixa(int diasAtras = 0, double troco = 50.0);

    // A loopback port on which nothing listens: bound by the test and released just now.
    static quint16 portaFechada();

    // Gives a folder or file to the group firebird with the given mode (never anything for others).
    static bool entregarAoServidor(const QString& caminho, int modo, QString* erro);

  private:
    static QString modelos(QString* erro);
    QString m_pasta;
    bool m_pronto = false;
};

// A loopback port that accepts connections and never answers, as a server that hangs after the handshake.
class PortaSilenciosa {
  public:
    PortaSilenciosa();
    ~PortaSilenciosa();
    PortaSilenciosa(const PortaSilenciosa&) = delete;
    PortaSilenciosa& operator=(const PortaSilenciosa&) = delete;
    quint16 porta() const { return m_porta; }

  private:
    int m_escuta = -1;
    quint16 m_porta = 0;
};

// A relay on loopback in front of the Firebird server (localhost:3050), to inject its faults: derrubar()
// closes every relayed connection as a restart of the server process would, congelar() stops relaying
// bytes (a server that hangs) while the connections stay up.
class Intermediario {
  public:
    Intermediario();
    ~Intermediario();
    Intermediario(const Intermediario&) = delete;
    Intermediario& operator=(const Intermediario&) = delete;
    quint16 porta() const { return m_porta; }
    QString servidor() const { return QStringLiteral("127.0.0.1/%1").arg(m_porta); }
    void derrubar();
    void congelar(bool congelado);
    // Bytes of one direction are read and thrown away, the connections staying up: replies that never come
    // back (respostas), or requests that never reach the server (pedidos).
    void descartar(bool respostas, bool pedidos);
    // A client that goes away leaves its server connection open, as when the network drops between them and
    // the server never hears of it; derrubar() closes those too.
    void reterServidor(bool reter) { m_reterServidor = reter; }
    int conexoesAceitas() const { return m_aceitas; }

  private:
    void rodar();
    void acordar();
    int m_escuta = -1;
    int m_despertador[2] = {-1, -1};
    quint16 m_porta = 0;
    std::atomic<bool> m_fim{false};
    std::atomic<bool> m_derrubar{false};
    std::atomic<bool> m_congelado{false};
    std::atomic<bool> m_descartarRespostas{false};
    std::atomic<bool> m_descartarPedidos{false};
    std::atomic<bool> m_reterServidor{false};
    std::atomic<int> m_aceitas{0};
    std::thread m_linha;
};
