#include "data/uConexao.h"
#include "data/uDM.h"
#include "data/uDMimport.h"
#include "data/uLog.h"
#include "data/uMoeda.h"
#include "data/uSql.h"
#include "tests/support/AmbienteJanela.h"
#include "tests/support/UiPrincipal.h"
#include "ui/uMensagem.h"
#include "windows/uPrincipal.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <unistd.h>

// The Firebird server process restarted in the middle of a sale. THIS TEST RESTARTS THE SERVER that every
// other test uses: ctest runs it alone, after all the others.
class TstReinicioServidor : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanup();
    void vendaSegueAposReinicio();
};

namespace {

const QString scriptServidor = QStringLiteral("/etc/init.d/firebird3.0");

// Lines of the local vendaitem table as "item|PRODID|QTDADE|VALORTOTALPROD", in item order.
QStringList linhasGravadas() {
    QStringList r;
    const auto linhas = AmbienteTeste::local(QStringLiteral(
        "select VENDA_ITEM_ID, PRODID, QTDADE, VALORTOTALPROD from vendaitem order by VENDAID, "
        "VENDA_ITEM_ID"));
    for (const QSqlRecord& l : linhas)
        r << QStringList{l.value(0).toString(), l.value(1).toString().trimmed(),
                         Moeda::deVariant(l.value(2))->sql2(), Moeda::deVariant(l.value(3))->sql2()}
                 .join('|');
    return r;
}

// Types a product code and Enter into the code field, as the operator does.
void venderProduto(TfrmPrincipal& w, const QString& codigo) {
    QTest::keyClicks(uiDe(w)->edtValor, codigo);
    QTest::keyClick(uiDe(w)->edtValor, Qt::Key_Return);
}

// Until a new session on the given database is granted, on a connection of its own. What the probe learns
// about the server (a refusal while it starts, a recent answer) is forgotten, so that the terminal's own
// connections find their way back by themselves.
bool esperarServidor(const QString& banco, int ms, qint64* esperou) {
    QElapsedTimer relogio;
    relogio.start();
    bool voltou = false;
    while (!voltou && relogio.elapsed() < ms) {
        {
            Conexao sonda(QStringLiteral("sonda-reinicio"));
            sonda.definir(QStringLiteral("localhost"), banco);
            voltou = sonda.tentarConectar();
        }
        Conexao::esquecerSenhasRecusadas();
        if (!voltou) QTest::qWait(100);
    }
    *esperou = relogio.elapsed();
    return voltou;
}

} // namespace

void TstReinicioServidor::initTestCase() {
    qInfo("this test restarts the Firebird server (%s restart): run it alone", qPrintable(scriptServidor));
    if (::geteuid() != 0) QSKIP("only root may restart the Firebird server");
    if (!QFile::exists(scriptServidor)) QSKIP(qPrintable(scriptServidor + QStringLiteral(" not found")));
}

void TstReinicioServidor::cleanup() {
    Mensagem::limpar();
}

// A sale of two lines is open when the server restarts; once it accepts connections again, the next product
// sells at the first try and every line is there once.
void TstReinicioServidor::vendaSegueAposReinicio() {
    AmbienteJanela amb;
    QVERIFY(amb.pronto());
    AmbienteTeste::abrirCaixa();
    TfrmPrincipal w;
    uiDe(w)->TabFundo->setCurrentIndex(0);
    uiDe(w)->TabControl1->setCurrentIndex(0);
    w.show();
    uiDe(w)->edtValor->setFocus();
    venderProduto(w, QStringLiteral("123"));
    venderProduto(w, QStringLiteral("124"));
    QCOMPARE(linhasGravadas(), (QStringList{"1|00000000000123|1.00|12.90", "2|00000000000124|1.00|4.79"}));
    QCOMPARE(Mensagem::textos(), QStringList());

    QElapsedTimer relogio;
    relogio.start();
    QProcess reinicio;
    reinicio.setProcessChannelMode(QProcess::MergedChannels);
    // In a session of its own, the server started anew outlives whatever ends this test's process group.
    reinicio.start(QStringLiteral("setsid"),
                   {QStringLiteral("--wait"), scriptServidor, QStringLiteral("restart")});
    // The window stays up meanwhile; what it does on its own timers must not break the sale either.
    QVERIFY(QTest::qWaitFor([&] { return reinicio.state() == QProcess::NotRunning; }, 60000));
    QVERIFY2(reinicio.exitStatus() == QProcess::NormalExit && reinicio.exitCode() == 0,
             reinicio.readAll().constData());
    qint64 esperou = 0;
    QVERIFY2(esperarServidor(amb.banco(QStringLiteral("BD.FDB")), 30000, &esperou),
             "o servidor Firebird não voltou em 30 s");
    qInfo("server restarted in %lld ms; sessions granted again %lld ms after the script ended",
          relogio.elapsed(), esperou);

    QElapsedTimer venda;
    venda.start();
    venderProduto(w, QStringLiteral("125"));
    qInfo("first product after the restart sold in %lld ms", venda.elapsed());
    QCOMPARE(Mensagem::textos(), QStringList());
    QCOMPARE(linhasGravadas(), (QStringList{"1|00000000000123|1.00|12.90", "2|00000000000124|1.00|4.79",
                                            "3|00000000000125|1.00|27.90"}));
    QCOMPARE(uiDe(w)->edtSubTotal->text(), QStringLiteral("45,59"));
    QCOMPARE(uiDe(w)->GridVendaItem->model()->rowCount(), 3);
    QCOMPARE(AmbienteTeste::valorLocal(QStringLiteral("select count(*) from vendas")).toInt(), 1);

    // The log tells what happened to the two connections the sale uses.
    QFile log(Log::arquivo());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(log.readAll());
    for (const char* conexao : {"local", "catalogo"}) {
        const QString nome = QString::fromLatin1(conexao);
        const qsizetype perdida = texto.indexOf(QStringLiteral("[CONEXAO] %1: conexão perdida").arg(nome));
        const qsizetype voltou =
            texto.indexOf(QStringLiteral("[CONEXAO] %1: conexão restabelecida").arg(nome));
        QVERIFY2(perdida >= 0 && voltou > perdida, qPrintable(texto));
    }

    // And the sale goes on as usual.
    venderProduto(w, QStringLiteral("126"));
    QCOMPARE(Mensagem::textos(), QStringList());
    QCOMPARE(linhasGravadas().size(), 4);
    QCOMPARE(uiDe(w)->edtSubTotal->text(), QStringLiteral("54,08"));
}

QTEST_MAIN(TstReinicioServidor)
#include "tst_reinicio_servidor.moc"
