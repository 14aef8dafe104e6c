#include "data/uConexao.h"
#include "data/uDM.h"
#include "data/uInstancia.h"
#include "data/uLog.h"
#include "data/uPlataforma.h"
#include "tests/support/AmbienteTeste.h"
#include "tests/support/DiscoPequeno.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUuid>
#include <QtTest>
#include <cstdio>
#include <thread>
#include <unistd.h>

// Bounded server work and what the terminal leaves behind: connections and statements that give up in
// time, a lost connection taken up again, a refused password reported at once, the log, the one-terminal
// lock. Faults are injected by the test itself: silent ports, a relay in front of the server, row locks.
class TstConfiabilidade : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void servidorSemResposta_data();
    void servidorSemResposta();
    void comandoLongoCancelado_data();
    void comandoLongoCancelado();
    void servidorCongelado();
    void conexaoCaiEVolta_data();
    void conexaoCaiEVolta();
    void senhaRecusadaNaHora_data();
    void senhaRecusadaNaHora();

    void logDosEventos();
    void logRotacionaSemMisturarLinhas();

    void logSemGravacao_data();
    void logSemGravacao();
    void umTerminalPorPasta_data();
    void umTerminalPorPasta();
};

namespace {

QString lerLog() {
    QFile f(Log::arquivo());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void trocarSenha(const AmbienteTeste& amb, const QString& senha) {
    QFile ini(amb.pasta() + "/Config.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(QStringLiteral("[FIREBIRD]\nSenha=%1\n").arg(senha).toUtf8());
}

// What the process writes on stderr while it lives.
class SaidaDeErro {
  public:
    SaidaDeErro() {
        if (!m_arquivo.open()) return;
        std::fflush(stderr);
        m_original = ::dup(STDERR_FILENO);
        ::dup2(m_arquivo.handle(), STDERR_FILENO);
    }
    ~SaidaDeErro() { restaurar(); }
    QString texto() {
        restaurar();
        m_arquivo.seek(0);
        return QString::fromUtf8(m_arquivo.readAll());
    }

  private:
    void restaurar() {
        if (m_original < 0) return;
        std::fflush(stderr);
        ::dup2(m_original, STDERR_FILENO);
        ::close(m_original);
        m_original = -1;
    }
    QTemporaryFile m_arquivo;
    int m_original = -1;
};

// How a folder the terminal writes in is left unwritable, and undone again.
struct Estrago {
    QString pasta;
    std::unique_ptr<DiscoPequeno> disco;

    // False: the case needs root (a file system of its own).
    bool fazer(const QString& como) {
        if (como == QLatin1String("arquivo")) {
            QFile f(pasta);
            return f.open(QIODevice::WriteOnly);
        }
        if (como == QLatin1String("inexistente")) return true;
        disco = std::make_unique<DiscoPequeno>(pasta);
        if (!disco->montado()) return false;
        return como == QLatin1String("cheio") ? disco->encher() : disco->somenteLeitura(true);
    }
    void desfazer(const QString& como) {
        if (como == QLatin1String("arquivo"))
            QVERIFY(QFile::remove(pasta) && QDir().mkpath(pasta));
        else if (como == QLatin1String("cheio"))
            QVERIFY(disco->esvaziar());
        else if (como == QLatin1String("somente leitura"))
            QVERIFY(disco->somenteLeitura(false));
        else
            QVERIFY(QDir().mkpath(pasta));
    }
};

void linhasDeEstrago() {
    QTest::addColumn<QString>("como");
    QTest::addColumn<QStringList>("motivo");
    QTest::newRow("arquivo no lugar da pasta")
        << "arquivo" << QStringList{"não é uma pasta", "Rode 'sudo prevenda-setup' na conta do operador."};
    QTest::newRow("disco somente leitura") << "somente leitura" << QStringList{"somente para leitura"};
    QTest::newRow("disco cheio") << "cheio" << QStringList{"está cheio", "Libere espaço no disco"};
}

} // namespace

void TstConfiabilidade::init() {
    Conexao::esquecerSenhasRecusadas();
    Conexao::definirLimiteComandoMs(4000);
    Log::definirRotacao(1024 * 1024, 4);
}

void TstConfiabilidade::cleanup() {
    Conexao::definirLimiteComandoMs(4000);
    Log::definirRotacao(1024 * 1024, 4);
}

void TstConfiabilidade::servidorSemResposta_data() {
    QTest::addColumn<QString>("operacao");
    QTest::newRow("conectar") << "conectar";
    QTest::newRow("leitura") << "abrir";
    QTest::newRow("comando") << "executar";
}

// A server that accepts the connection and never answers: the client library alone would wait 180 s.
void TstConfiabilidade::servidorSemResposta() {
    QFETCH(QString, operacao);
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    PortaSilenciosa muda;
    Conexao c(QStringLiteral("muda"));
    c.definir(QStringLiteral("127.0.0.1/%1").arg(muda.porta()), amb.banco(QStringLiteral("telvo_srv.fdb")));
    QElapsedTimer relogio;
    relogio.start();
    QString erro;
    bool ok;
    if (operacao == QLatin1String("conectar")) {
        ok = c.tentarConectar(&erro);
    } else if (operacao == QLatin1String("abrir")) {
        QVector<QSqlRecord> linhas;
        ok = c.abrir(QStringLiteral("select * from consumo"), &linhas);
        erro = c.ultimoErro().text();
    } else {
        ok = c.executar(QStringLiteral("delete from consumo"));
        erro = c.ultimoErro().text();
    }
    const qint64 ms = relogio.elapsed();
    qInfo("%s against a silent server gave up after %lld ms", qPrintable(operacao), ms);
    QVERIFY(!ok);
    QVERIFY2(ms < 5000, qPrintable(QString::number(ms)));
    QVERIFY2(erro.contains(QStringLiteral("não respondeu")), qPrintable(erro));
    QVERIFY(!c.conectado());
    QVERIFY(!erro.contains(AmbienteTeste::senha()));
    QVERIFY(lerLog().contains(QStringLiteral("[CONEXAO] muda: Não foi possível conectar")));
}

void TstConfiabilidade::comandoLongoCancelado_data() {
    QTest::addColumn<bool>("leitura");
    QTest::addColumn<int>("limiteMs");
    QTest::newRow("escrita presa numa trava, limite padrão") << false << 4000;
    QTest::newRow("escrita presa numa trava, limite curto") << false << 1000;
    QTest::newRow("leitura pesada") << true << 1000;
}

// A statement that runs past its limit is cancelled on the server and reported; the connection goes on.
void TstConfiabilidade::comandoLongoCancelado() {
    QFETCH(bool, leitura);
    QFETCH(int, limiteMs);
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    Conexao::definirLimiteComandoMs(limiteMs);
    Conexao& c = DM->DbvConnection;

    // Another session holds the settings row without committing.
    Conexao outra(QStringLiteral("outra"));
    outra.definir(QStringLiteral("localhost"), Plataforma::bancoLocal());
    QVERIFY(outra.tentarConectar());
    QSqlDatabase dbOutra = outra.db();
    QVERIFY(dbOutra.transaction());
    QSqlQuery trava(dbOutra);
    QVERIFY(trava.exec(QStringLiteral("update config set NUMEROCAIXA = NUMEROCAIXA")));

    QElapsedTimer relogio;
    relogio.start();
    bool ok;
    QVector<QSqlRecord> linhas;
    if (leitura)
        ok =
            c.abrir(QStringLiteral("select count(*) from rdb$types a, rdb$types b, rdb$types c, rdb$types d"),
                    &linhas);
    else
        ok = c.executar(QStringLiteral("update config set NUMEROCAIXA = NUMEROCAIXA"));
    const qint64 ms = relogio.elapsed();
    qInfo("statement cancelled after %lld ms (limit %d ms)", ms, limiteMs);
    trava.finish();
    dbOutra.rollback();

    QVERIFY(!ok);
    QVERIFY(c.ultimoErroPorTempo());
    QVERIFY2(ms >= limiteMs - 100 && ms < limiteMs + 800, qPrintable(QString::number(ms)));
    QVERIFY2(ms < 5000, qPrintable(QString::number(ms)));
    QVERIFY2(c.ultimoErro().text().contains(QStringLiteral("foi cancelado")),
             qPrintable(c.ultimoErro().text()));
    // Cancelled, not cut: the same session runs the next statement, and no late cancel hits it.
    QVERIFY(c.conectado());
    QCOMPARE(AmbienteTeste::valorLocal(QStringLiteral("select count(*) from config")).toInt(), 1);
    QVERIFY(c.executar(QStringLiteral("update config set NUMEROCAIXA = NUMEROCAIXA")));
    const QString log = lerLog();
    QVERIFY2(log.contains(QStringLiteral("[BANCO] local: O comando passou de")), qPrintable(log));
}

// The server stops answering in the middle of a session (not even the cancel comes back): the connection
// is cut within 5 s, and the next command, once the server answers again, opens a new one.
void TstConfiabilidade::servidorCongelado() {
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    Intermediario rele;
    Conexao c(QStringLiteral("congelada"));
    c.definir(rele.servidor(), amb.banco(QStringLiteral("telvo_srv.fdb")));
    QVERIFY(c.tentarConectar());
    QVector<QSqlRecord> linhas;
    QVERIFY(c.abrir(QStringLiteral("select count(*) from consumo"), &linhas));

    rele.congelar(true);
    QElapsedTimer relogio;
    relogio.start();
    const bool ok = c.abrir(QStringLiteral("select count(*) from consumo"), &linhas);
    const qint64 ms = relogio.elapsed();
    qInfo("frozen server: gave up after %lld ms", ms);
    QVERIFY(!ok);
    QVERIFY2(ms < 5000, qPrintable(QString::number(ms)));
    QVERIFY(c.ultimoErroPorTempo());
    QVERIFY2(c.ultimoErro().text().contains(QStringLiteral("não respondeu")),
             qPrintable(c.ultimoErro().text()));
    QVERIFY(!c.conectado());

    rele.congelar(false);
    rele.derrubar();
    QVERIFY2(c.abrir(QStringLiteral("select count(*) from consumo"), &linhas),
             qPrintable(c.ultimoErro().text()));
    QCOMPARE(linhas.size(), 1);
    const QString log = lerLog();
    QVERIFY(log.contains(QStringLiteral("[CONEXAO] congelada: conexão perdida")));
    QVERIFY(log.contains(QStringLiteral("[CONEXAO] congelada: conexão restabelecida")));
}

void TstConfiabilidade::conexaoCaiEVolta_data() {
    QTest::addColumn<bool>("leitura");
    QTest::newRow("leitura") << true;
    QTest::newRow("gravação") << false;
}

// The server process restarts while the connection sits idle: the next statement works at the first try,
// and a write is done exactly once.
void TstConfiabilidade::conexaoCaiEVolta() {
    QFETCH(bool, leitura);
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    Intermediario rele;
    Conexao c(QStringLiteral("servidor-reiniciado"));
    c.definir(rele.servidor(), amb.banco(QStringLiteral("telvo_srv.fdb")));
    QVERIFY(c.executar(
        QStringLiteral("insert into consumo (cso_numero, ficcod, cso_status) values (1, '1', 'A')")));
    const int antes = rele.conexoesAceitas();

    rele.derrubar();
    bool ok;
    QVector<QSqlRecord> linhas;
    if (leitura)
        ok = c.abrir(QStringLiteral("select cso_numero from consumo"), &linhas);
    else
        ok = c.executar(
            QStringLiteral("insert into consumo (cso_numero, ficcod, cso_status) values (2, '2', 'A')"));
    QVERIFY2(ok, qPrintable(c.ultimoErro().text()));
    if (leitura) QCOMPARE(linhas.size(), 1);
    QVERIFY(rele.conexoesAceitas() > antes);

    Conexao conferencia(QStringLiteral("conferencia"));
    conferencia.definir(QStringLiteral("localhost"), amb.banco(QStringLiteral("telvo_srv.fdb")));
    QCOMPARE(AmbienteTeste::valor(conferencia, QStringLiteral("select count(*) from consumo")).toInt(),
             leitura ? 1 : 2);
    const QString log = lerLog();
    QVERIFY(log.contains(QStringLiteral("[CONEXAO] servidor-reiniciado: conexão perdida")));
    QVERIFY(log.contains(QStringLiteral("[CONEXAO] servidor-reiniciado: conexão restabelecida")));
    QVERIFY(!log.contains(AmbienteTeste::senha()));
}

void TstConfiabilidade::senhaRecusadaNaHora_data() {
    QTest::addColumn<QString>("senha");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("senha errada") << "nao-e-esta"
                                  << "recusou a senha";
    QTest::newRow("senha vazia") << ""
                                 << "Senha do banco não definida";
}

// A wrong or missing password is reported at the first attempt; the same password is not offered to the
// same server again (the server makes every further refusal slower).
void TstConfiabilidade::senhaRecusadaNaHora() {
    QFETCH(QString, senha);
    QFETCH(QString, motivo);
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    Intermediario rele;
    trocarSenha(amb, senha);

    QElapsedTimer relogio;
    relogio.start();
    Conexao c(QStringLiteral("recusada"));
    c.definir(rele.servidor(), amb.banco(QStringLiteral("telvo_srv.fdb")));
    QString erro;
    QVERIFY(!c.tentarConectar(&erro));
    const qint64 primeira = relogio.elapsed();
    QVERIFY2(erro.contains(motivo), qPrintable(erro));
    const int contatos = rele.conexoesAceitas();

    relogio.restart();
    Conexao outra(QStringLiteral("recusada-2"));
    outra.definir(rele.servidor(), amb.banco(QStringLiteral("telvo_cad.fdb")));
    QString erro2;
    QVERIFY(!outra.tentarConectar(&erro2));
    const qint64 segunda = relogio.elapsed();
    qInfo("refused password: first report after %lld ms, second after %lld ms", primeira, segunda);
    QVERIFY2(primeira < 2000, qPrintable(QString::number(primeira)));
    QVERIFY2(segunda < 100, qPrintable(QString::number(segunda)));
    QVERIFY2(erro2.contains(motivo), qPrintable(erro2));
    QCOMPARE(rele.conexoesAceitas(), contatos);
    QVERIFY(!erro.contains(AmbienteTeste::senha()));

    // Set right, the password is offered again at once.
    trocarSenha(amb, AmbienteTeste::senha());
    QVERIFY(outra.tentarConectar(&erro2));
}

// The day's events, one line each, with date, time and category; never the password.
void TstConfiabilidade::logDosEventos() {
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    const QString senha = AmbienteTeste::senha();
    Log::programaIniciado(QStringLiteral("prevenda"));
    Log::funcaoExecutada(3, QStringLiteral("Abertura de caixa"));
    Log::vendaAberta(17);
    Log::vendaFinalizada(17, Moeda::deDouble(30.5));
    Log::vendaCancelada(18, Moeda::deDouble(4.99));
    Log::exportacaoGravada(17, 205, 12);
    Log::exportacaoFalhou(19, QStringLiteral("Servidor Telvo inacessível\nsem rota"));
    QVERIFY(!DM->DbvConnection.executar(QStringLiteral("insert into tabela_que_nao_existe values (1)")));
    Log::registrar(Log::Categoria::Banco,
                   QStringLiteral("texto com a senha ") + senha + QStringLiteral(" no meio"));
    // The local server's own password, once Config.ini has one, is hidden too.
    const QString senhaLocal = QUuid::createUuid().toString(QUuid::Id128);
    {
        QFile ini(amb.pasta() + QStringLiteral("/Config.ini"));
        QVERIFY(ini.open(QIODevice::Append));
        QVERIFY(ini.write(QStringLiteral("[FIREBIRD]\nSenhaLocal=%1\n").arg(senhaLocal).toUtf8()) > 0);
    }
    QTRY_VERIFY(Plataforma::senhaLocal() == senhaLocal);
    Log::registrar(Log::Categoria::Banco,
                   QStringLiteral("senha local ") + senhaLocal + QStringLiteral(" aqui"));
    Log::programaEncerrado(QStringLiteral("normal"));

    const QString log = lerLog();
    QVERIFY(!log.isEmpty());
    QVERIFY(!log.contains(senha));
    QVERIFY(!log.contains(senhaLocal));
    const QStringList esperadas = {
        QStringLiteral("[PROGRAMA] início de prevenda"),
        QStringLiteral("[FUNCAO] função 3 (Abertura de caixa)"),
        QStringLiteral("[VENDA] venda 17 aberta"),
        QStringLiteral("[VENDA] venda 17 finalizada, total R$ 30,50"),
        QStringLiteral("[VENDA] venda 18 cancelada, total R$ 4,99"),
        QStringLiteral("[EXPORTACAO] venda 17 exportada: ticket 205, ficha 12"),
        QStringLiteral("[EXPORTACAO] venda 19 não exportada: Servidor Telvo inacessível | sem rota"),
        QStringLiteral("[BANCO] local: código SQL -204:"),
        QStringLiteral("TABELA_QUE_NAO_EXISTE"),
        QStringLiteral("comando: insert into tabela_que_nao_existe values (1)"),
        QStringLiteral("texto com a senha ******** no meio"),
        QStringLiteral("senha local ******** aqui"),
        QStringLiteral("[PROGRAMA] fim (normal)"),
    };
    for (const QString& e : esperadas)
        QVERIFY2(log.contains(e), qPrintable(e + QStringLiteral("\n---\n") + log));
    const QRegularExpression formato(
        QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[[A-Z]+\] .+$)"));
    for (const QString& linha : log.split('\n', Qt::SkipEmptyParts))
        QVERIFY2(formato.match(linha).hasMatch(), qPrintable(linha));
    // Its owner and the terminal's group (the machine's operators) share it; nobody else reads it.
    QCOMPARE(QFile::permissions(Log::arquivo()) & 0x0007, QFileDevice::Permissions());
    QCOMPARE(QFile::permissions(Log::arquivo()) & 0x0060, QFileDevice::ReadGroup | QFileDevice::WriteGroup);
}

// Several threads write at once past the size: the files rotate, none grows past the size, the oldest goes
// away, and every line stays whole.
void TstConfiabilidade::logRotacionaSemMisturarLinhas() {
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    constexpr qint64 tamanho = 8192;
    Log::definirRotacao(tamanho, 2);
    std::vector<std::thread> linhas;
    for (int t = 0; t < 4; ++t)
        linhas.emplace_back([t] {
            for (int i = 0; i < 150; ++i)
                Log::registrar(Log::Categoria::Venda,
                               QStringLiteral("linha %1-%2 ").arg(t).arg(i) + QString(40, 'x'));
        });
    for (auto& l : linhas)
        l.join();

    const QString base = Log::arquivo();
    QVERIFY(QFile::exists(base));
    QVERIFY(QFile::exists(base + ".1"));
    QVERIFY(QFile::exists(base + ".2"));
    QVERIFY(!QFile::exists(base + ".3"));
    const QRegularExpression formato(
        QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[VENDA\] linha \d-\d+ x{40}$)"));
    int total = 0;
    for (const QString& nome : {base, base + ".1", base + ".2"}) {
        QFile f(nome);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(f.size() <= tamanho, qPrintable(QString::number(f.size())));
        const QByteArray tudo = f.readAll();
        QVERIFY(tudo.endsWith('\n'));
        for (const QByteArray& linha : tudo.split('\n')) {
            if (linha.isEmpty()) continue;
            QVERIFY2(formato.match(QString::fromUtf8(linha)).hasMatch(), linha.constData());
            ++total;
        }
    }
    // Three files of at most 8 KB hold the newest lines (about 90 bytes each).
    QVERIFY2(total > 200 && total < 300, qPrintable(QString::number(total)));
}

// The lock of a Windows folder: a second holder is refused until the first lets go; a lock file left by a
// process that no longer runs does not count.
void TstConfiabilidade::logSemGravacao_data() {
    linhasDeEstrago();
}

// A log that cannot be written never stops the caller, is said once on stderr and by falhaGravacao() with its
// cause, and once written again says what it missed.
void TstConfiabilidade::logSemGravacao() {
    QFETCH(QString, como);
    QFETCH(QStringList, motivo);
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    Log::registrar(Log::Categoria::Programa, QStringLiteral("antes"));
    QVERIFY(lerLog().contains(QStringLiteral("antes")));
    const QString pastaLog = QFileInfo(Log::arquivo()).path();
    if (como == QLatin1String("arquivo")) QVERIFY(QDir(pastaLog).removeRecursively());
    Estrago estrago{pastaLog, {}};
    if (!estrago.fazer(como)) QSKIP("um sistema de arquivos próprio precisa de root (mount tmpfs)");

    SaidaDeErro erro;
    for (const char* linha : {"perdida um", "perdida dois", "perdida três"})
        Log::registrar(Log::Categoria::Venda, QString::fromUtf8(linha));
    const QString falha = Log::falhaGravacao();
    QVERIFY2(falha.startsWith(QStringLiteral("Não foi possível gravar o log ") + Log::arquivo() +
                              QStringLiteral(": ")),
             qPrintable(falha));
    for (const QString& m : motivo)
        QVERIFY2(falha.contains(m), qPrintable(falha));
    const QString stderrTexto = erro.texto();
    QCOMPARE(stderrTexto.count(QStringLiteral("Não foi possível gravar o log")), 1);
    QVERIFY2(stderrTexto.contains(falha), qPrintable(stderrTexto));

    estrago.desfazer(como);
    Log::registrar(Log::Categoria::Programa, QStringLiteral("de volta"));
    QCOMPARE(Log::falhaGravacao(), QString());
    const QString log = lerLog();
    QVERIFY2(!log.contains(QStringLiteral("perdida um")), qPrintable(log));
    const int lacuna = log.indexOf(QStringLiteral("[PROGRAMA] log sem gravação desde "));
    QVERIFY2(lacuna >= 0 && log.indexOf(QStringLiteral("3 linha(s) perdida(s)"), lacuna) > lacuna &&
                 log.indexOf(QStringLiteral("de volta"), lacuna) > lacuna,
             qPrintable(log));
}

void TstConfiabilidade::umTerminalPorPasta_data() {
    linhasDeEstrago();
    QTest::newRow("gravável") << "" << QStringList{};
    QTest::newRow("pasta que não existe")
        << "inexistente" << QStringList{"não existe", "Rode 'sudo prevenda-setup' na conta do operador."};
}

// One lock per folder, released with its holder; a folder where no lock can be made is refused with why and
// what to do, never passed over.
void TstConfiabilidade::umTerminalPorPasta() {
    QFETCH(QString, como);
    QFETCH(QStringList, motivo);
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    if (!como.isEmpty()) {
        Estrago estrago{QDir(amb.pasta()).filePath(QStringLiteral("terminal")), {}};
        if (!estrago.fazer(como)) QSKIP("um sistema de arquivos próprio precisa de root (mount tmpfs)");
        {
            Instancia recusada(estrago.pasta);
            QCOMPARE(recusada.travar(), Instancia::Resultado::SemTrava);
            const QString erro = recusada.erro();
            QVERIFY2(erro.startsWith(QStringLiteral("Não foi possível criar a trava ") + recusada.arquivo() +
                                     QStringLiteral(": ")),
                     qPrintable(erro));
            for (const QString& m : motivo)
                QVERIFY2(erro.contains(m), qPrintable(erro));
            QVERIFY(!QFile::exists(recusada.arquivo()));
        }
        estrago.desfazer(como);
        Instancia depois(estrago.pasta);
        QCOMPARE(depois.travar(), Instancia::Resultado::Obtida);
        QVERIFY(QFileInfo(depois.arquivo()).size() > 0);
        return;
    }
    {
        Instancia primeira;
        QCOMPARE(primeira.travar(), Instancia::Resultado::Obtida);
        QCOMPARE(primeira.arquivo(), amb.pasta() + QStringLiteral("/prevenda.lock"));
        // Another account of the machine does not read it.
        QCOMPARE(QFile::permissions(primeira.arquivo()) & 0x0007, QFileDevice::Permissions());
        Instancia segunda;
        QCOMPARE(segunda.travar(), Instancia::Resultado::OutraAberta);
        Instancia outraPasta(amb.pastaPrograma());
        QCOMPARE(outraPasta.travar(), Instancia::Resultado::Obtida);
    }
    Instancia depois;
    QCOMPARE(depois.travar(), Instancia::Resultado::Obtida);
}

QTEST_GUILESS_MAIN(TstConfiabilidade)
#include "tst_nucleo_confiabilidade.moc"
