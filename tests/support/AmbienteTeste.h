#pragma once

#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QtTest>

class Conexao;

// Fresh databases for each test case: the three databases are made once per test process from db/*.sql
// (through the project's own script, on the real server) and copied into a new Windows folder that
// PREVENDA_WINDIR points to. The data modules are created on them and the message service is scripted.
class AmbienteTeste {
public:
    // Creates the folder, the databases, Config.ini and the three data modules (connected as at start-up).
    AmbienteTeste();
    ~AmbienteTeste();
    AmbienteTeste(const AmbienteTeste&) = delete;
    AmbienteTeste& operator=(const AmbienteTeste&) = delete;

    QString pasta() const { return m_pasta; }           // the Windows folder
    QString pastaPrograma() const;                      // stands for the executable's folder
    QString banco(const QString& arquivo) const;        // <windir>/DB/<arquivo>
    static QString senha();

    // Direct statements for arranging and checking; a failure fails the test with the server's text.
    static QVector<QSqlRecord> linhas(Conexao& c, const QString& sql);
    static QVariant valor(Conexao& c, const QString& sql);
    static void executar(Conexao& c, const QString& sql);
    static QVector<QSqlRecord> local(const QString& sql);
    static QVariant valorLocal(const QString& sql);
    static void executarLocal(const QString& sql);

    // Takes one of this test's databases off line and back (gfix), as when a server goes away.
    void desligar(const QString& arquivo);
    void religar(const QString& arquivo);

    // Opens a register shift for operator 12 (today, or days ago) and returns its ID.
    static int abrirCaixa(int diasAtras = 0, double troco = 50.0);

private:
    static QString modelos();
    QString m_pasta;
};
