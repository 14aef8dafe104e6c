/*
 * Drives the main window through a whole shift with key presses alone, then reads the log file
 * back and checks that a chain of expected patterns appears in it in order. Each step waits on an
 * effect of the window before the next key is sent: the register status label, the sale and
 * register rows in the local database, and the texts collected by Mensagem. The export failure
 * comes from switching one database off through the AmbienteJanela object and back on right after.
 * The log is read only once the window is closed, and must never contain the database password.
 */
#include "data/uDM.h"
#include "data/uDmServer.h"
#include "data/uLog.h"
#include "data/uSql.h"
#include "tests/support/AmbienteJanela.h"
#include "tests/support/UiPrincipal.h"
#include "ui/uMensagem.h"
#include "windows/uAberturaCaixa.h"
#include "windows/uPrincipal.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>
#include <functional>

// A day at the terminal driven by its keys, and the log it leaves: the register opened, two sales sold and
// paid, one exported and one whose export failed with Telvo's database off line, the register closed.
class TstLogDoDia : public QObject {
    Q_OBJECT
  private slots:
    void cleanup();
    void logDeUmDia();
};

namespace {

// Runs the steps inside the next modal window once it shows; a window the steps leave open is rejected, so a
// failed check never hangs the test in exec().
class NaProximaJanela {
  public:
    // Polls every 10 ms for an active modal widget. The timer keeps firing inside the event loop
    // that exec() runs, which is how the steps get to act on a dialog that blocks the caller. It
    // is stopped before the steps run, so they run once even if they spin the event loop
    // themselves.
    explicit NaProximaJanela(std::function<void(QWidget*)> passos) {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this, passos] {
            QWidget* d = QApplication::activeModalWidget();
            if (!d) return;
            m_timer.stop();
            m_abriu = true;
            passos(d);
            // Only a QDialog still visible after the steps is rejected, letting exec() return in
            // the caller; a modal widget of another kind is left as it is.
            if (auto* dialogo = qobject_cast<QDialog*>(d); dialogo && dialogo->isVisible()) dialogo->reject();
        });
        m_timer.start(10);
    }
    // Read after the key that should open the window has returned; false means no modal widget had
    // shown by then.
    bool abriu() const { return m_abriu; }

  private:
    // Owned by the object, so polling ends when the object leaves its scope; each instance is
    // confined to the block of the key that opens its window.
    QTimer m_timer;
    bool m_abriu = false;
};

// Reads the whole file as UTF-8 and drops empty lines. A file that cannot be opened gives an empty
// list, so the first expected pattern then fails with an empty log in its message.
QStringList linhasDoLog() {
    QFile f(Log::arquivo());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Keys go to edtValor, so they reach whatever that field and its window do with them; the test
// sets focus there before each group of keys.
void tecla(TfrmPrincipal& w, Qt::Key k) {
    QTest::keyClick(uiDe(w)->edtValor, k);
}

// One product code per call, confirmed with Return.
void vender(TfrmPrincipal& w, const QString& codigo) {
    QTest::keyClicks(uiDe(w)->edtValor, codigo);
    tecla(w, Qt::Key_Return);
}

// F2, tender 1 (cash) for the whole amount.
void pagarEmDinheiro(TfrmPrincipal& w) {
    tecla(w, Qt::Key_F2);
    QTest::keyClicks(uiDe(w)->edtCodFormaPagament, QStringLiteral("1"));
    QTest::keyClick(uiDe(w)->edtCodFormaPagament, Qt::Key_Return);
    QTest::keyClick(uiDe(w)->edtValorPag, Qt::Key_Return);
}

// The highest VENDAID is taken as the sale being built. It is read after the first item is
// entered, when that sale's row exists.
int ultimaVenda() {
    return AmbienteTeste::valorLocal(QStringLiteral("select max(VENDAID) from vendas")).toInt();
}

} // namespace

// Runs after each test function. It clears the collected messages and fails, naming the class, for
// any top-level window left visible, so a leaked dialog is reported here.
void TstLogDoDia::cleanup() {
    Mensagem::limpar();
    for (QWidget* j : QApplication::topLevelWidgets())
        QVERIFY2(!j->isVisible(), qPrintable(j->metaObject()->className()));
}

void TstLogDoDia::logDeUmDia() {
    AmbienteJanela amb;
    QVERIFY(amb.pronto());
    TfrmPrincipal w;
    w.show();
    // Tabs and focus are set explicitly so the first key lands on edtValor whatever state the form
    // starts in.
    uiDe(w)->TabFundo->setCurrentIndex(0);
    uiDe(w)->TabControl1->setCurrentIndex(0);
    uiDe(w)->edtValor->setFocus();

    // F3: the register opened by operator 12 with R$ 50,00 of change.
    {
        // Fields are filled through whatever holds focus: operator code, Return, change amount,
        // Return. This only works if Return moves focus on to the next field.
        NaProximaJanela abertura([](QWidget* d) {
            QTest::keyClicks(d->focusWidget(), QStringLiteral("12"));
            QTest::keyClick(d->focusWidget(), Qt::Key_Return);
            QTest::keyClicks(d->focusWidget(), QStringLiteral("50,00"));
            QTest::keyClick(d->focusWidget(), Qt::Key_Return);
        });
        tecla(w, Qt::Key_F3);
        // Checked once F3 has returned, since the exec() inside its handler only returns after the
        // steps ran.
        QVERIFY(abertura.abriu());
    }
    QCOMPARE(uiDe(w)->lbStatusCaixa->text(), QStringLiteral("ABERTO"));
    // The newest register row is the one just opened; its ID must appear in the closing line of
    // the log.
    const int caixa = AmbienteTeste::valorLocal(QStringLiteral("select max(ID) from caixa")).toInt();

    // A sale of two lines, paid in cash, exported with F11.
    uiDe(w)->TabControl1->setCurrentIndex(0);
    uiDe(w)->edtValor->setFocus();
    vender(w, QStringLiteral("123"));
    vender(w, QStringLiteral("124"));
    const int primeira = ultimaVenda();
    pagarEmDinheiro(w);
    QCOMPARE(AmbienteTeste::valorLocal(QStringLiteral("select STATUSVENDA from vendas where VENDAID = ") +
                                       Sql::inteiro(primeira))
                 .toString()
                 .trimmed(),
             QStringLiteral("F"));
    // Cleared just before F11 so the exact comparison sees only the export's message. QTRY_COMPARE
    // keeps processing events until the list matches or its timeout passes.
    Mensagem::limpar();
    tecla(w, Qt::Key_F11);
    QTRY_COMPARE(Mensagem::textos(), QStringList{QStringLiteral("Exportado Consumo com Sucesso!")});

    // A second sale, whose export finds Telvo's database off line.
    uiDe(w)->TabControl1->setCurrentIndex(0);
    uiDe(w)->edtValor->setFocus();
    vender(w, QStringLiteral("125"));
    const int segunda = ultimaVenda();
    QVERIFY(segunda > primeira);
    pagarEmDinheiro(w);
    // Switched off after payment, so only the export meets the failure.
    amb.desligar(QStringLiteral("telvo_srv.fdb"));
    Mensagem::limpar();
    tecla(w, Qt::Key_F11);
    // Waits up to 10 s for exactly one message. It then requires only that the message is not the
    // success text, leaving the error's wording open.
    QTRY_COMPARE_WITH_TIMEOUT(Mensagem::textos().size(), 1, 10000);
    QVERIFY(Mensagem::textos().first() != QStringLiteral("Exportado Consumo com Sucesso!"));
    amb.religar(QStringLiteral("telvo_srv.fdb"));
    // The sale stays finalised locally even though its export failed.
    QCOMPARE(AmbienteTeste::valorLocal(QStringLiteral("select STATUSVENDA from vendas where VENDAID = ") +
                                       Sql::inteiro(segunda))
                 .toString()
                 .trimmed(),
             QStringLiteral("F"));

    // F12: the register closed.
    Mensagem::limpar();
    // The closing confirmation is answered yes in advance, so its question is the only message
    // expected.
    Mensagem::responder(true);
    uiDe(w)->TabControl1->setCurrentIndex(0);
    uiDe(w)->edtValor->setFocus();
    tecla(w, Qt::Key_F12);
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Executar o Fechamento do Caixa?")});
    // No WHERE clause, so the check expects the only register row to be this shift's.
    QCOMPARE(AmbienteTeste::valorLocal(QStringLiteral("select STATUS from caixa")).toString().trimmed(),
             QStringLiteral("F"));
    w.close();

    // Every event of the day, in the order it happened; other lines may come in between.
    const QString id1 = QString::number(primeira), id2 = QString::number(segunda);
    // Each entry is a regular expression. The \b after a function number stops 105 from also
    // matching 1050. In the CONEXAO pattern the exportation suffix is optional, and the negative
    // lookahead rejects a "sem resposta" reason.
    const QStringList esperados = {
        QStringLiteral(R"(\[FUNCAO\] função 105\b)"),
        QStringLiteral(R"(\[VENDA\] caixa aberto pelo operador 12, troco R\$ 50,00)"),
        QStringLiteral(R"(\[VENDA\] venda %1 aberta)").arg(id1),
        QStringLiteral(R"(\[FUNCAO\] função 119\b)"),
        QStringLiteral(R"(\[VENDA\] venda %1 finalizada, total R\$ 17,69)").arg(id1),
        QStringLiteral(R"(\[FUNCAO\] função 880\b)"),
        QStringLiteral(R"(\[EXPORTACAO\] venda %1 exportada: ticket 1, ficha 1)").arg(id1),
        QStringLiteral(R"(\[VENDA\] venda %1 aberta)").arg(id2),
        QStringLiteral(R"(\[VENDA\] venda %1 finalizada, total R\$ 27,90)").arg(id2),
        QStringLiteral(R"(\[FUNCAO\] função 880\b)"),
        // The server's own message and its SQL code.
        QStringLiteral(R"(\[BANCO\] servidor: código SQL -\d+: \S)"),
        QStringLiteral(
            R"(\[CONEXAO\] servidor( \(exportação( \d+)?\))?: conexão perdida: (?!sem resposta)\S)"),
        QStringLiteral(R"(\[EXPORTACAO\] venda %1 não exportada: )").arg(id2),
        QStringLiteral(R"(\[FUNCAO\] função 195\b)"),
        QStringLiteral(R"(\[VENDA\] caixa %1 fechado)").arg(caixa),
    };
    const QStringList log = linhasDoLog();
    int desde = 0;
    for (const QString& padrao : esperados) {
        const QRegularExpression re(padrao);
        int achada = -1;
        for (int i = desde; i < log.size() && achada < 0; ++i)
            if (re.match(log[i]).hasMatch()) achada = i;
        // The failure message carries the pattern, the index the search started from, and the
        // whole log.
        QVERIFY2(achada >= 0, qPrintable(QStringLiteral("sem \"%1\" depois da linha %2 de:\n%3")
                                             .arg(padrao)
                                             .arg(desde)
                                             .arg(log.join(QLatin1Char('\n')))));
        desde = achada + 1;
    }
    const QString tudo = log.join(QLatin1Char('\n'));
    // An empty password would make the contains() check below pass or fail for the wrong reason,
    // so it must be set.
    QVERIFY(!AmbienteTeste::senha().isEmpty());
    QVERIFY2(!tudo.contains(AmbienteTeste::senha()), "a senha do banco está no log");
}

QTEST_MAIN(TstLogDoDia)
#include "tst_log_do_dia.moc"
