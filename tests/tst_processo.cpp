#include "data/uConexao.h"
#include "data/uDM.h"
#include "data/uLog.h"
#include "data/uSql.h"
#include "tests/support/AmbienteTeste.h"
#include "tests/support/DiscoPequeno.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>
#include <pwd.h>

// The terminal as a process, started offscreen on a test's Windows folder: stops on signals, one copy per
// folder, start-up with a refused password.
class TstProcesso : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void sinalEncerraComVendaAberta_data();
    void sinalEncerraComVendaAberta();
    void segundaCopiaRecusada();
    void copiaMortaNaoBloqueia();
    void senhaRecusadaNaoAtrasaInicio();
    void semTravaNaoAbre_data();
    void semTravaNaoAbre();
    void logSemGravacaoAvisaUmaVez();
};

namespace {

QString programa() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/prevenda");
}

int contar(const QString& trecho) {
    QFile f(Log::arquivo());
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return QString::fromUtf8(f.readAll()).count(trecho);
}

const QString emOperacao = QStringLiteral("[PROGRAMA] em operação");

QString grupoDe(const QString& conta) {
    const passwd* pw = ::getpwnam(conta.toLocal8Bit().constData());
    return pw ? QString::number(pw->pw_gid) : conta;
}

// conta: another account to run it as (through setpriv), else this one.
std::unique_ptr<QProcess> iniciarEm(const QString& windir, const QStringList& args = {},
                                    const QString& conta = {}) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PREVENDA_WINDIR"), windir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p->setProcessEnvironment(env);
    if (conta.isEmpty())
        p->start(programa(), args);
    else
        p->start(QStringLiteral("setpriv"),
                 QStringList{QStringLiteral("--reuid=") + conta, QStringLiteral("--regid=") + grupoDe(conta),
                             QStringLiteral("--clear-groups"), programa()} +
                     args);
    return p;
}

std::unique_ptr<QProcess> iniciar(const AmbienteTeste& amb) {
    return iniciarEm(amb.pasta());
}

// Until the event loop of the n-th start runs.
bool esperarOperacao(QProcess& p, int n, int ms = 20000) {
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < ms) {
        if (contar(emOperacao) >= n) return true;
        if (p.state() == QProcess::NotRunning) return false;
        QTest::qWait(50);
    }
    return false;
}

qint64 encerrarCom(QProcess& p, int sinal) {
    QElapsedTimer relogio;
    relogio.start();
    ::kill(pid_t(p.processId()), sinal);
    p.waitForFinished(5000);
    return relogio.elapsed();
}

} // namespace

void TstProcesso::initTestCase() {
    if (!QFile::exists(programa())) QFAIL(qPrintable(programa() + QStringLiteral(" não foi construído")));
}

void TstProcesso::sinalEncerraComVendaAberta_data() {
    QTest::addColumn<int>("sinal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// A stop by the system ends the terminal within 2 s with status 0; the sale in progress is left as it was,
// for the next start to resume.
void TstProcesso::sinalEncerraComVendaAberta() {
    QFETCH(int, sinal);
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    const int caixa = AmbienteTeste::abrirCaixa();
    AmbienteTeste::executarLocal(QStringLiteral("insert into vendas (DATA, HORA, VDD, IDCAIXA, STATUSVENDA) "
                                                "values (current_date, current_time, 12, %1, 'A')")
                                     .arg(Sql::inteiro(caixa)));
    const int venda = AmbienteTeste::valorLocal(QStringLiteral("select max(VENDAID) from vendas")).toInt();
    for (int item = 1; item <= 2; ++item)
        AmbienteTeste::executarLocal(
            QStringLiteral(
                "insert into vendaitem (VENDA_ITEM_ID, VENDAID, PRODID, PRODNOME, QTDADE, VALORUN, "
                "VALORTOTALPROD) values (%1, %2, '00000000000123', 'Cafe', 1, 12.90, 12.90)")
                .arg(Sql::inteiro(item), Sql::inteiro(venda)));

    auto p = iniciar(amb);
    QVERIFY2(esperarOperacao(*p, 1), p->readAllStandardError().constData());
    const qint64 ms = encerrarCom(*p, sinal);
    qInfo("stopped %lld ms after the signal", ms);
    QCOMPARE(p->state(), QProcess::NotRunning);
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
    QVERIFY2(ms < 2000, qPrintable(QString::number(ms)));
    QCOMPARE(contar(QStringLiteral("[PROGRAMA] fim (sinal ")), 1);

    QCOMPARE(AmbienteTeste::valorLocal(QStringLiteral("select STATUSVENDA from vendas where VENDAID = ") +
                                       Sql::inteiro(venda))
                 .toString()
                 .trimmed(),
             QStringLiteral("A"));
    QCOMPARE(AmbienteTeste::valorLocal(QStringLiteral("select count(*) from vendaitem where VENDAID = ") +
                                       Sql::inteiro(venda))
                 .toInt(),
             2);
    // The lock went with the process: the next start runs.
    auto depois = iniciar(amb);
    QVERIFY(esperarOperacao(*depois, 2));
    QCOMPARE(encerrarCom(*depois, SIGTERM) < 2000, true);
    QCOMPARE(depois->exitCode(), 0);
}

void TstProcesso::segundaCopiaRecusada() {
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    auto primeira = iniciar(amb);
    QVERIFY(esperarOperacao(*primeira, 1));

    auto segunda = iniciar(amb);
    QVERIFY(segunda->waitForFinished(10000));
    QCOMPARE(segunda->exitStatus(), QProcess::NormalExit);
    QVERIFY(segunda->exitCode() != 0);
    QVERIFY(QString::fromUtf8(segunda->readAllStandardError())
                .contains(QStringLiteral("O prevenda já está aberto neste computador.")));
    QCOMPARE(contar(emOperacao), 1);
    QCOMPARE(primeira->state(), QProcess::Running);
    encerrarCom(*primeira, SIGTERM);
    QCOMPARE(primeira->exitCode(), 0);
}

void TstProcesso::copiaMortaNaoBloqueia() {
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    auto primeira = iniciar(amb);
    QVERIFY(esperarOperacao(*primeira, 1));
    primeira->kill(); // SIGKILL: nothing of the program runs, the lock file stays behind
    QVERIFY(primeira->waitForFinished(5000));
    QVERIFY(QFile::exists(amb.pasta() + QStringLiteral("/prevenda.lock")));

    auto segunda = iniciar(amb);
    QVERIFY2(esperarOperacao(*segunda, 2), segunda->readAllStandardError().constData());
    encerrarCom(*segunda, SIGTERM);
    QCOMPARE(segunda->exitStatus(), QProcess::NormalExit);
    QCOMPARE(segunda->exitCode(), 0);
}

// Three data modules and the window all need the server: a refused password is found once and reported,
// the terminal comes up at once instead of after the server's growing delays.
void TstProcesso::senhaRecusadaNaoAtrasaInicio() {
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    QFile ini(amb.pasta() + "/Config.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[FIREBIRD]\nSenha=nao-e-esta\n");
    ini.close();

    QElapsedTimer relogio;
    relogio.start();
    auto p = iniciar(amb);
    QVERIFY(esperarOperacao(*p, 1));
    const qint64 ms = relogio.elapsed();
    qInfo("up after %lld ms with a refused password", ms);
    QVERIFY2(ms < 3000, qPrintable(QString::number(ms)));
    QVERIFY(contar(QStringLiteral("recusou a senha")) >= 1);
    QVERIFY(encerrarCom(*p, SIGTERM) < 2000);
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
}

void TstProcesso::semTravaNaoAbre_data() {
    QTest::addColumn<QString>("como");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("pasta que não existe") << "inexistente"
                                          << "não existe";
    QTest::newRow("pasta de root, terminal de outra conta") << "outra conta"
                                                            << "não tem permissão de escrita";
    QTest::newRow("disco somente leitura") << "somente leitura"
                                           << "somente para leitura";
    QTest::newRow("disco cheio") << "cheio"
                                 << "está cheio";
}

// Without its lock nothing would keep a second copy off the same sale: the terminal does not open, and says
// why and what to do.
void TstProcesso::semTravaNaoAbre() {
    QFETCH(QString, como);
    QFETCH(QString, motivo);
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    QTemporaryDir pasta; // this one readable by every account, as an installed Windows folder is
    QVERIFY(pasta.isValid());
    QString windir = pasta.path();
    QString conta;
    std::unique_ptr<DiscoPequeno> disco;
    if (como == QLatin1String("inexistente")) {
        windir += QStringLiteral("/nao-criada");
    } else if (como == QLatin1String("outra conta")) {
        if (::geteuid() != 0) QSKIP("rodar como outra conta precisa de root");
        QVERIFY(QFile::setPermissions(windir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                                  QFileDevice::ExeGroup));
        conta = QStringLiteral("nobody");
    } else {
        disco = std::make_unique<DiscoPequeno>(windir);
        if (!disco->montado()) QSKIP("um disco próprio precisa de root (mount tmpfs)");
        QVERIFY(como == QLatin1String("cheio") ? disco->encher() : disco->somenteLeitura(true));
    }

    auto p = iniciarEm(windir, {}, conta);
    QVERIFY(p->waitForFinished(15000));
    const QString erro = QString::fromUtf8(p->readAllStandardError());
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QVERIFY2(p->exitCode() != 0, qPrintable(erro));
    const QString trava = windir + QStringLiteral("/prevenda.lock");
    QVERIFY2(erro.contains(QStringLiteral("Não foi possível criar a trava ") + trava + QStringLiteral(": ")),
             qPrintable(erro));
    QVERIFY2(erro.contains(motivo), qPrintable(erro));
    // What to do: the set-up, except for a disk that only its owner can mend.
    const QString oQueFazer = como == QLatin1String("cheio") ? QStringLiteral("Libere espaço no disco")
                              : como == QLatin1String("somente leitura")
                                  ? QStringLiteral("verifique o disco")
                                  : QStringLiteral("Rode 'sudo prevenda-setup' na conta do operador.");
    QVERIFY2(erro.contains(oQueFazer), qPrintable(erro));
    QVERIFY(!QFile::exists(trava));
    // The terminal's own Windows folder was never touched: it had no lock to work under.
    QCOMPARE(contar(emOperacao), 0);
}

// A log that cannot be written does not keep the terminal from selling: it says so once on screen and once on
// stderr, and opens.
void TstProcesso::logSemGravacaoAvisaUmaVez() {
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    const QString pastaLog = QFileInfo(Log::arquivo()).path();
    QDir(pastaLog).removeRecursively();
    {
        QFile noLugar(pastaLog); // where the folder should be
        QVERIFY(noLugar.open(QIODevice::WriteOnly));
    }
    QTemporaryDir capturas;
    auto p = iniciarEm(amb.pasta(), {QStringLiteral("--capturas"), capturas.path()});
    QVERIFY(p->waitForFinished(60000));
    const QString saida = QString::fromUtf8(p->readAllStandardOutput());
    const QString erro = QString::fromUtf8(p->readAllStandardError());
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QVERIFY2(p->exitCode() == 0, qPrintable(saida + erro));
    const QString aviso = QStringLiteral("Não foi possível gravar o log ") + Log::arquivo();
    QCOMPARE(saida.count(QStringLiteral("mensagem: ") + aviso), 1);
    QCOMPARE(erro.count(aviso), 1);
    QVERIFY2(saida.contains(QStringLiteral("não é uma pasta")), qPrintable(saida));
    QVERIFY(QFile::exists(QDir(capturas.path()).filePath(QStringLiteral("captura-venda.png"))));
}

QTEST_GUILESS_MAIN(TstProcesso)
#include "tst_processo.moc"
