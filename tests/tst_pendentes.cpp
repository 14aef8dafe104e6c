/*
 * Tests the list of finished sales waiting for export and the main window's waiting count, end to
 * end against the real local and Telvo databases. Each test builds finished sales, either by
 * keying them on the sale page or by inserting rows directly. It then opens the list with a key
 * through naLista, acts on it with keys inside the list's own modal loop, and checks the list, the
 * labels, the texts Mensagem recorded and the rows on both databases. Helpers find widgets by
 * object name through componente. Each test creates its AmbienteJanela before any window, and
 * cleanup fails a test that leaves a top-level window visible.
 */
#include "data/uConexao.h"
#include "data/uDM.h"
#include "data/uDmServer.h"
#include "data/uMoeda.h"
#include "data/uSql.h"
#include "export/uDiarioExportacao.h"
#include "export/uExportaConsumo.h"
#include "export/uResumoExportacao.h"
#include "tests/support/AmbienteJanela.h"
#include "tests/support/Consultas.h"
#include "tests/support/Digitacao.h"
#include "tests/support/Janelas.h"
#include "tests/support/OutroTerminal.h"
#include "tests/support/UiPrincipal.h"
#include "ui/uMensagem.h"
#include "windows/uPrincipal.h"
#include "windows/uVendasPendentes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>
#include <functional>

// The list of finished sales waiting for export (function 890, key P), driven by its keys against the real
// databases, and the count of waiting sales on the main window.
class TstPendentes : public QObject {
    Q_OBJECT
  private slots:
    void cleanup();

    void duasVendasPelaListaEPelaF11();
    void telvoInacessivelNaLista();
    void exportarTodasPelaTecla();
    void resumoDeExportarTodas_data();
    void resumoDeExportarTodas();
    void escDesisteDeExportarTodas();
    void inicioConcluiConsumoJaGravado();
};

namespace {

using Consulta::config;
using Consulta::servidor;
using Consulta::status;

// Shows the window and waits until it is active, so the keys typed next reach it; false when
// activation did not come within the wait's default timeout.
bool mostrar(TfrmPrincipal& w) {
    w.show();
    return QTest::qWaitForWindowActive(&w);
}

// From the price-check page to the sale page with the unlock code.
void desbloquear(TfrmPrincipal& w) {
    teclar(w, QStringLiteral("9999/"));
}

// Sells the typed codes and pays the whole in cash, key by key, as the operator does; returns the sale.
int venderPelasTeclas(TfrmPrincipal& w, const QString& codigos) {
    // Each product code ends with \r; "123\r131\r" gives the two-item sale that the first test
    // later finds in the list with 2 items and 15,89.
    teclar(w, codigos);
    // Read while the sale is still open, before the payment keys below finish it.
    const int id = w.venda().idVenda();
    // F2 from the amount field moves to the payment step.
    QTest::keyClick(uiDe(w)->edtValor, Qt::Key_F2);
    // Tender 1 followed by Enter.
    teclar(w, QStringLiteral("1\r"));
    // A lone Enter accepts the proposed amount, so the whole total is paid and the sale finishes.
    teclar(w, QStringLiteral("\r"));
    return id;
}

// A finished sale waiting for export, as finishing leaves it.
int venderFinalizada(const QString& total, const QString& produto) {
    // Writes the sale row directly with status 'F', VDD 12 and IDCAIXA 1. The total goes through
    // Moeda::converte and Sql::decimal2, so a typed "12,90" is stored as a decimal.
    AmbienteTeste::executarLocal(
        QStringLiteral("insert into vendas (DATA, HORA, VDD, IDCAIXA, STATUSVENDA, TOTALVENDA, TROCO) values "
                       "(current_date, current_time, 12, 1, 'F', %1, 0)")
            .arg(Sql::decimal2(Moeda::converte(total))));
    // max(VENDAID) is the row just inserted only because nothing else inserts sales during a test.
    const int id = AmbienteTeste::valorLocal(QStringLiteral("select max(VENDAID) from vendas")).toInt();
    // One line that carries the whole total, so the list shows 1 item and a line total equal to
    // the sale total.
    AmbienteTeste::executarLocal(
        QStringLiteral("insert into vendaitem (VENDA_ITEM_ID, VENDAID, PRODID, PRODNOME, QTDADE, VALORUN, "
                       "VALORTOTALPROD) values (1, %1, %2, 'PRODUTO', 1, %3, %3)")
            .arg(Sql::inteiro(id), Sql::texto(produto), Sql::decimal2(Moeda::converte(total))));
    // Points ULTIMAVENDA at this sale and sets GEROUULTIMAVENDA to 'S'; the first test shows that
    // an F11 export turns the flag to 'N'.
    AmbienteTeste::executarLocal(QStringLiteral("update config set GEROUULTIMAVENDA = 'S', ULTIMAVENDA = ") +
                                 Sql::inteiro(id));
    return id;
}

// What the main window shows of the waiting sales: "" while the count is hidden.
QString pendentesNaTela(const TfrmPrincipal& w) {
    const QLabel* l = componente<QLabel>(w, QStringLiteral("lbPendentes"));
    // A hidden label reads as empty rather than as its stale text, so tests compare with QString()
    // when no sale waits.
    return l->isHidden() ? QString() : l->text();
}

QTableView* grade(TfrmVendasPendentes& d) {
    return componente<QTableView>(d, QStringLiteral("GridPendentes"));
}

QString texto(TfrmVendasPendentes& d, const char* nome) {
    return componente<QLabel>(d, QLatin1String(nome))->text();
}

// A row of the list as the operator reads it.
QString linha(TfrmVendasPendentes& d, int r) {
    // Cells are joined with '|' in model column order. Tests then match a prefix (id|date|) and a
    // suffix (seller|items|total) without depending on the middle columns.
    QStringList celulas;
    const QAbstractItemModel* m = grade(d)->model();
    for (int c = 0; c < m->columnCount(); ++c)
        celulas << m->data(m->index(r, c)).toString();
    return celulas.join('|');
}

// Opens the list with the key typed on the sale page and, inside its own event loop, runs `passos` on it and
// closes it with Esc. False when no list came up.
bool naLista(TfrmPrincipal& w, const QString& tecla,
             const std::function<void(TfrmVendasPendentes&)>& passos) {
    bool abriu = false;
    // A zero-delay timer fires only on a later turn of the event loop. By then the key typed below
    // has opened the list and its modal loop is running, so the lambda runs inside that loop.
    QTimer::singleShot(0, &w, [&] {
        // This is non-null only if the key really opened the list; otherwise the lambda returns
        // and abriu stays false.
        auto* d = qobject_cast<TfrmVendasPendentes*>(QApplication::activeModalWidget());
        if (!d) return;
        abriu = true;
        // Every key the tests send goes to the grid, so the list must open with focus there.
        QCOMPARE(d->focusWidget(), grade(*d));
        passos(*d);
        // Esc closes the list, which ends its modal loop and lets teclar return.
        QTest::keyClick(grade(*d), Qt::Key_Escape);
    });
    // This returns only after the list has closed, since the key's handler runs the list's loop.
    teclar(w, tecla);
    return abriu;
}

} // namespace

// Runs after each test; each top-level widget still visible fails the test, named by its
// objectName.
void TstPendentes::cleanup() {
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
}

// Two sales finished without export: both listed, newest first; the older one exported from the list goes to
// Telvo whole and alone, the newer one still goes with F11; the count goes 2, 1, 0; and nothing is exported
// twice, also by a new window as after a restart.
void TstPendentes::duasVendasPelaListaEPelaF11() {
    // Declared before any window so it is destroyed after both windows of this test.
    AmbienteJanela amb;
    AmbienteTeste::abrirCaixa();
    int primeira = 0, segunda = 0;
    {
        TfrmPrincipal w;
        QVERIFY(mostrar(w));
        desbloquear(w);
        QCOMPARE(pendentesNaTela(w), QString());
        // Two items, "123" and "131"; the list later shows this sale with 2 items and 15,89.
        primeira = venderPelasTeclas(w, QStringLiteral("123\r131\r"));
        QCOMPARE(pendentesNaTela(w), QStringLiteral("Pendentes: 1"));
        segunda = venderPelasTeclas(w, QStringLiteral("141\r"));
        QCOMPARE(pendentesNaTela(w), QStringLiteral("Pendentes: 2"));
        QCOMPARE(Mensagem::textos(), QStringList());
        QCOMPARE(status(primeira), QStringLiteral("F"));
        QCOMPARE(status(segunda), QStringLiteral("F"));
        // The list shows dates as dd/MM/yyyy, and sales made now carry today's date.
        const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));

        QVERIFY(naLista(w, QStringLiteral("p"), [&](TfrmVendasPendentes& d) {
            QCOMPARE(texto(d, "lbResumo"), QStringLiteral("2 vendas aguardando exportação para o Telvo"));
            QCOMPARE(grade(d)->model()->rowCount(), 2);
            // Row 0 is the newer sale because the list sorts newest first.
            QVERIFY(linha(d, 0).startsWith(QString::number(segunda) + '|' + hoje + '|'));
            QVERIFY2(linha(d, 0).endsWith(QStringLiteral("|12 - MARIA DA SILVA|1|9,99")),
                     qPrintable(linha(d, 0)));
            QVERIFY(linha(d, 1).startsWith(QString::number(primeira) + '|' + hoje + '|'));
            QVERIFY2(linha(d, 1).endsWith(QStringLiteral("|12 - MARIA DA SILVA|2|15,89")),
                     qPrintable(linha(d, 1)));
            // The selection starts on the top row, which is the newest sale.
            QCOMPARE(d.vendaEscolhida(), segunda);
            QTest::keyClick(grade(d), Qt::Key_Down);
            QCOMPARE(d.vendaEscolhida(), primeira);
            // Enter exports only the selected sale, here the older one.
            QTest::keyClick(grade(d), Qt::Key_Return);
            QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Exportado Consumo com Sucesso!")});
            QCOMPARE(texto(d, "lbMensagem"),
                     QStringLiteral("Venda %1 exportada. Ficha numero : 1").arg(primeira));
            // The exported row leaves the grid, and the selection moves to the one sale that
            // remains.
            QCOMPARE(grade(d)->model()->rowCount(), 1);
            QCOMPARE(d.vendaEscolhida(), segunda);
            QCOMPARE(texto(d, "lbResumo"), QStringLiteral("1 venda aguardando exportação para o Telvo"));
        }));
        QCOMPARE(pendentesNaTela(w), QStringLiteral("Pendentes: 1"));
        // The main window repeats the ticket message the list gave.
        QCOMPARE(uiDe(w)->lbmsgVenda->text(), QStringLiteral("Ficha numero : 1"));
        // Closing the list returns focus to the amount field, where F11 is pressed next.
        QCOMPARE(w.focusWidget(), uiDe(w)->edtValor);
        // One ticket with the older sale's lines; the newer sale and config untouched.
        QCOMPARE(servidor("select count(*) from consumo"), 1);
        // cso_valor holds the exported sale's own total, 15,89, not the sum of both sales.
        QCOMPARE(Moeda::deVariant(AmbienteTeste::valor(DMServer->ConTelvo, "select cso_valor from consumo")),
                 std::optional<Moeda>(Moeda::converte("15,89")));
        QCOMPARE(servidor("select count(*) from consumo_item where cso_numero = 1"), 2);
        QCOMPARE(status(primeira), QStringLiteral("E"));
        QCOMPARE(status(segunda), QStringLiteral("F"));
        // An export from the list leaves the last-sale markers alone, so F11 can still export the
        // newer sale.
        QCOMPARE(config("GEROUULTIMAVENDA"), QStringLiteral("S"));
        QCOMPARE(config("ULTIMAVENDA"), QString::number(segunda));

        Mensagem::limpar();
        // F11 exports the sale that config ULTIMAVENDA names.
        QTest::keyClick(uiDe(w)->edtValor, Qt::Key_F11);
        QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Exportado Consumo com Sucesso!")});
        QCOMPARE(uiDe(w)->lbmsgVenda->text(), QStringLiteral("Ficha numero : 2"));
        QCOMPARE(pendentesNaTela(w), QString());
        QCOMPARE(servidor("select count(*) from consumo_item where cso_numero = 2"), 1);
        QCOMPARE(status(segunda), QStringLiteral("E"));
        // After F11 the flag is 'N', which makes a later F11 refuse with "Ultima Venda Já Foi
        // Exportada" (checked below).
        QCOMPARE(config("GEROUULTIMAVENDA"), QStringLiteral("N"));
    }

    // A new window, as after a restart: nothing waits, nothing goes again.
    Mensagem::limpar();
    // A second TfrmPrincipal knows only what the databases hold, as after a restart.
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    QCOMPARE(pendentesNaTela(w), QString());
    // Uppercase P opens the list just as lowercase p does.
    QVERIFY(naLista(w, QStringLiteral("P"), [&](TfrmVendasPendentes& d) {
        QCOMPARE(grade(d)->model()->rowCount(), 0);
        QCOMPARE(texto(d, "lbResumo"), QStringLiteral("Nenhuma venda aguardando exportação."));
        // Enter and T on an empty list must show no message and export nothing.
        QTest::keyClick(grade(d), Qt::Key_Return);
        QTest::keyClick(grade(d), Qt::Key_T);
        QCOMPARE(Mensagem::textos(), QStringList());
    }));
    QTest::keyClick(uiDe(w)->edtValor, Qt::Key_F11);
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Ultima Venda Já Foi Exportada")});
    // Still two tickets and three lines: two lines for the first sale and one for the second.
    QCOMPARE(servidor("select count(*) from consumo"), 2);
    QCOMPARE(servidor("select count(*) from consumo_item"), 3);
}

// Telvo cannot be reached: the list says so, nothing changes, the sales stay waiting.
void TstPendentes::telvoInacessivelNaLista() {
    AmbienteJanela amb;
    AmbienteTeste::abrirCaixa();
    const int a = venderFinalizada(QStringLiteral("12,90"), QStringLiteral("123"));
    const int b = venderFinalizada(QStringLiteral("9,99"), QStringLiteral("141"));
    // The open Telvo connection is closed before the file is taken away, so the export cannot use
    // it.
    DMServer->ConTelvo.desconectar();
    amb.desligar(QStringLiteral("telvo_srv.fdb"));

    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    QCOMPARE(pendentesNaTela(w), QStringLiteral("Pendentes: 2"));
    QVERIFY(naLista(w, QStringLiteral("p"), [&](TfrmVendasPendentes& d) {
        QTest::keyClick(grade(d), Qt::Key_Return);
        // Enter gives exactly one message, even though the export failed.
        QCOMPARE(Mensagem::textos().size(), 1);
        const QString inacessivel = QStringLiteral("Servidor Telvo inacessível: a venda não foi exportada.");
        QVERIFY2(Mensagem::textos().first().startsWith(inacessivel), qPrintable(Mensagem::textos().first()));
        QVERIFY(texto(d, "lbMensagem").startsWith(inacessivel));
        QCOMPARE(grade(d)->model()->rowCount(), 2);
        // The selection stays on b, the top row, after the failure.
        QCOMPARE(d.vendaEscolhida(), b);

        Mensagem::limpar();
        // T tries the oldest sale first, so it stops at a with 0 of 2 exported.
        QTest::keyClick(grade(d), Qt::Key_T);
        QCOMPARE(Mensagem::textos().size(), 1);
        QVERIFY2(
            Mensagem::textos().first().startsWith(
                QStringLiteral("0 de 2 exportadas; parou na venda %1.\nVenda %1 não exportada: ").arg(a) +
                inacessivel),
            qPrintable(Mensagem::textos().first()));
        QVERIFY2(
            texto(d, "lbMensagem")
                .startsWith(QStringLiteral("0 de 2 exportadas; parou na venda %1.\n").arg(a) + inacessivel),
            qPrintable(texto(d, "lbMensagem")));
        QCOMPARE(grade(d)->model()->rowCount(), 2);
    }));
    QCOMPARE(pendentesNaTela(w), QStringLiteral("Pendentes: 2"));
    // The main window keeps its placeholder, since no ticket was made.
    QCOMPARE(uiDe(w)->lbmsgVenda->text(), QStringLiteral("..."));
    QCOMPARE(status(a), QStringLiteral("F"));
    QCOMPARE(status(b), QStringLiteral("F"));
    QCOMPARE(config("GEROUULTIMAVENDA"), QStringLiteral("S"));
    // Telvo is brought back before counting, so servidor can read it: no ticket was written.
    amb.religar(QStringLiteral("telvo_srv.fdb"));
    QCOMPARE(servidor("select count(*) from consumo"), 0);
}

// T exports every waiting sale, oldest first, each with its own ticket.
void TstPendentes::exportarTodasPelaTecla() {
    AmbienteJanela amb;
    AmbienteTeste::abrirCaixa();
    // Distinct totals (1,10, 2,20 and 3,30) let the loop below map each ticket back to its sale.
    const int a = venderFinalizada(QStringLiteral("1,10"), QStringLiteral("123"));
    const int b = venderFinalizada(QStringLiteral("2,20"), QStringLiteral("131"));
    const int c = venderFinalizada(QStringLiteral("3,30"), QStringLiteral("141"));

    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    QCOMPARE(pendentesNaTela(w), QStringLiteral("Pendentes: 3"));
    QVERIFY(naLista(w, QStringLiteral("p"), [&](TfrmVendasPendentes& d) {
        // T exports a, b and c in that order and then empties the grid.
        QTest::keyClick(grade(d), Qt::Key_T);
        QCOMPARE(grade(d)->model()->rowCount(), 0);
        QCOMPARE(texto(d, "lbResumo"), QStringLiteral("Nenhuma venda aguardando exportação."));
        QCOMPARE(texto(d, "lbMensagem"), QStringLiteral("3 vendas exportadas com sucesso!"));
    }));
    QCOMPARE(pendentesNaTela(w), QString());
    QCOMPARE(uiDe(w)->lbmsgVenda->text(), QStringLiteral("Ficha numero : 3"));
    QStringList porNumero;
    // Each sale is told with the ficha Telvo stores for its ticket (the totals tell the sales apart).
    const QHash<QString, int> vendaDoValor{{"1,10", a}, {"2,20", b}, {"3,30", c}};
    QString resumo = QStringLiteral("3 vendas exportadas com sucesso!");
    // Tickets are read in number order, and each one adds a "Venda id: ficha n" line to the
    // expected summary in the same order.
    for (const QSqlRecord& r : AmbienteTeste::linhas(
             DMServer->ConTelvo,
             QStringLiteral("select cso_numero, ficcod, cso_valor from consumo order by cso_numero"))) {
        // formata2 renders the total as "1,10", which is the form of the hash keys.
        const QString valor = Moeda::deVariant(r.value(2)).value_or(Moeda()).formata2();
        porNumero << r.value(0).toString() + '|' + r.value(1).toString().trimmed() + '|' + valor;
        resumo +=
            QStringLiteral("\nVenda %1: ficha %2").arg(vendaDoValor.value(valor)).arg(r.value(1).toInt());
    }
    // Ticket numbers 1 to 3 follow the sale order a, b, c, which shows the export went oldest
    // first.
    QCOMPARE(porNumero, QStringList({"1|0000000001|1,10", "2|0000000002|2,20", "3|0000000003|3,30"}));
    QCOMPARE(Mensagem::textos(), QStringList{resumo});
    for (int id : {a, b, c})
        QCOMPARE(status(id), QStringLiteral("E"));
    QCOMPARE(config("GEROUULTIMAVENDA"), QStringLiteral("N"));
}

void TstPendentes::resumoDeExportarTodas_data() {
    QTest::addColumn<int>("exportadas");
    QTest::addColumn<int>("pendentes");
    QTest::addColumn<bool>("parou");
    QTest::addColumn<QString>("resumo");
    // Sales 101, 102, … took fichas 41, 42, …
    const auto vendas = [](int quantas) {
        QStringList l;
        for (int i = 0; i < quantas; ++i)
            l << QStringLiteral("\nVenda %1: ficha %2").arg(101 + i).arg(41 + i);
        return l.join(QString());
    };
    QTest::newRow("todas") << 3 << 3 << false << "3 vendas exportadas com sucesso!" + vendas(3);
    // Ten sales are all listed in the summary.
    QTest::newRow("dez cabem") << 10 << 10 << false << "10 vendas exportadas com sucesso!" + vendas(10);
    // Past ten sales the summary lists the first ten and counts the rest: 11 adds the singular "e
    // mais 1 venda exportada.".
    QTest::newRow("onze: mais uma") << 11 << 11 << false
                                    << "11 vendas exportadas com sucesso!" + vendas(10) +
                                           "\ne mais 1 venda exportada.";
    // 25 sales: ten listed and 25 − 10 = 15 counted in the plural.
    QTest::newRow("vinte e cinco: mais quinze")
        << 25 << 25 << false
        << "25 vendas exportadas com sucesso!" + vendas(10) + "\ne mais 15 vendas exportadas.";
    // Two of four exported, so the failing sale is 101 + 2 = 103; its line joins the two avisos
    // with a space.
    QTest::newRow("parou na terceira") << 2 << 4 << true
                                       << "2 de 4 exportadas; parou na venda 103." + vendas(2) +
                                              "\nVenda 103 não exportada: Servidor fora. Tente de novo.";
    // Stopped at the first sale: no ficha lines, only the header and the failure line.
    QTest::newRow("parou na primeira") << 0 << 2 << true
                                       << "0 de 2 exportadas; parou na venda 101.\n"
                                          "Venda 101 não exportada: Servidor fora. Tente de novo.";
    // Nothing exported and not stopped: the summary is the aviso alone.
    QTest::newRow("desistiu antes de começar") << 0 << 2 << false << "Exportação cancelada.";
}

// What T tells in one box: every sale it exported with its ficha, a long run cut after ten, and the sale it
// stopped at with the reason.
void TstPendentes::resumoDeExportarTodas() {
    QFETCH(int, exportadas);
    QFETCH(int, pendentes);
    QFETCH(bool, parou);
    QFETCH(QString, resumo);
    ExportaConsumo::ResultadoTodas t;
    t.pendentes = pendentes;
    t.exportadas = exportadas;
    for (int i = 0; i < exportadas; ++i)
        t.fichas.append({101 + i, 41 + i});
    if (parou) {
        // The failing sale is the one right after the last one exported.
        t.idVendaFalha = 101 + exportadas;
        t.avisos = QStringList{QStringLiteral("Servidor fora."), QStringLiteral("Tente de novo.")};
    } else if (exportadas == 0) {
        t.avisos = QStringList{QStringLiteral("Exportação cancelada.")};
    } else {
        t.avisos = QStringList{QStringLiteral("%1 vendas exportadas com sucesso!").arg(exportadas)};
    }
    QCOMPARE(resumoExportarTodas(t), resumo);
}

// T while another terminal holds the first ticket's number: the list says it is exporting, Esc gives up at
// once without closing the list, and every sale still waits, with nothing written to Telvo.
void TstPendentes::escDesisteDeExportarTodas() {
    AmbienteJanela amb;
    AmbienteTeste::abrirCaixa();
    const int a = venderFinalizada(QStringLiteral("1,10"), QStringLiteral("123"));
    const int b = venderFinalizada(QStringLiteral("2,20"), QStringLiteral("131"));
    // Another terminal on the Telvo file holds the first ticket's number, as the comment above
    // says.
    OutroTerminal outro(amb.banco(QStringLiteral("telvo_srv.fdb")), 1, -1);
    outro.start();
    // The test waits until that terminal is ready, then requires that it started without failure.
    QTRY_VERIFY(outro.pronto);
    QVERIFY2(outro.falha.isEmpty(), qPrintable(outro.falha));

    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    QVERIFY(naLista(w, QStringLiteral("p"), [&](TfrmVendasPendentes& d) {
        QString faixa;
        // At 300 ms into the blocked export the timer reads the banner and presses Esc; it fires
        // only while events are processed during the export.
        QTimer::singleShot(300, &d, [&] {
            faixa = texto(d, "lbMensagem");
            QTest::keyClick(grade(d), Qt::Key_Escape);
        });
        QElapsedTimer relogio;
        relogio.start();
        QTest::keyClick(grade(d), Qt::Key_T);
        // Esc at 300 ms must end T well before 1.5 s.
        QVERIFY2(relogio.elapsed() < 1500, qPrintable(QString::number(relogio.elapsed())));
        QCOMPARE(faixa, QStringLiteral("Exportando vendas… (Esc cancela)"));
        // The cancel text from ExportaConsumo is both the one box and the list's message.
        QCOMPARE(Mensagem::textos(), QStringList{ExportaConsumo::textoCancelada()});
        // Esc during the export cancels it but leaves the list open.
        QVERIFY(d.isVisible());
        QCOMPARE(grade(d)->model()->rowCount(), 2);
        QCOMPARE(texto(d, "lbMensagem"), ExportaConsumo::textoCancelada());
    }));
    QCOMPARE(pendentesNaTela(w), QStringLiteral("Pendentes: 2"));
    for (int id : {a, b})
        QCOMPARE(status(id), QStringLiteral("F"));
    QCOMPARE(servidor("select count(*) from consumo"), 0);
}

// A ticket Telvo committed while the local database was away is completed at the next start: the sale is
// marked, the count leaves it out, and no second ticket is written.
void TstPendentes::inicioConcluiConsumoJaGravado() {
    AmbienteJanela amb;
    AmbienteTeste::abrirCaixa();
    const int gravada = venderFinalizada(QStringLiteral("12,90"), QStringLiteral("123"));
    {
        ExportaConsumo exporta;
        // The hook runs after the Telvo ticket is written and before the local sale is marked.
        // Taking BD.FDB away there leaves the ticket in Telvo and the sale still 'F'.
        exporta.definirAntesDeMarcar(
            [&](const ExportaConsumo::Resultado&) { amb.desligar(QStringLiteral("BD.FDB")); });
        // executar reports that the sale was not marked locally.
        QVERIFY(!exporta.executar({12, false, false}).marcadoLocal);
    }
    amb.religar(QStringLiteral("BD.FDB"));
    const int outra = venderFinalizada(QStringLiteral("9,99"), QStringLiteral("141"));
    QCOMPARE(status(gravada), QStringLiteral("F"));
    // A journal file is left behind, and after the next window starts the sale is 'E'.
    QVERIFY(QFile::exists(DiarioExportacao::arquivoPadrao()));

    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    // Creating and showing the window completes the recovered sale before any key is pressed: no
    // message, and the count leaves it out.
    QCOMPARE(status(gravada), QStringLiteral("E"));
    QCOMPARE(pendentesNaTela(w), QStringLiteral("Pendentes: 1"));
    QCOMPARE(Mensagem::textos(), QStringList());
    desbloquear(w);
    QVERIFY(naLista(w, QStringLiteral("p"), [&](TfrmVendasPendentes& d) {
        QCOMPARE(grade(d)->model()->rowCount(), 1);
        // Only outra waits, so it is the selected row that Enter exports.
        QCOMPARE(d.vendaEscolhida(), outra);
        QTest::keyClick(grade(d), Qt::Key_Return);
    }));
    // Two tickets with different totals (12,90 and 9,99), so the recovered sale was not written a
    // second time.
    QCOMPARE(servidor("select count(*) from consumo"), 2);
    QCOMPARE(servidor("select count(distinct cso_valor) from consumo"), 2);
    QCOMPARE(pendentesNaTela(w), QString());
}

QTEST_MAIN(TstPendentes)
#include "tst_pendentes.moc"
