#include "data/uDM.h"
#include "data/uFuncao.h"
#include "data/uSql.h"
#include "tests/support/AmbienteJanela.h"
#include "tests/support/Digitacao.h"
#include "tests/support/Modal.h"
#include "tests/support/UiPrincipal.h"
#include "ui/uMensagem.h"
#include "windows/uPrincipal.h"

#include <QtTest>

// The sale page's keys while the local database is shut down (gfix) and once it is back on line, in the same
// running window: every key that needs the database says so instead of doing nothing, and works again
// without a restart.
class TstBancoLocal : public QObject {
    Q_OBJECT
  private slots:
    void cleanup();

    void teclasComBancoFora_data();
    void teclasComBancoFora();
    void statusLidoQuandoOBancoVolta();
};

namespace {

const QString bd = QStringLiteral("BD.FDB");

bool mostrar(TfrmPrincipal& w) {
    w.show();
    return QTest::qWaitForWindowActive(&w);
}

void abrirVendaComItem(int caixa) {
    AmbienteTeste::executarLocal(
        QStringLiteral("insert into vendas (DATA, HORA, VDD, IDCAIXA, STATUSVENDA) values (current_date, "
                       "current_time, 12, %1, 'A')")
            .arg(caixa));
    const int venda = AmbienteTeste::valorLocal(QStringLiteral("select max(VENDAID) from vendas")).toInt();
    AmbienteTeste::executarLocal(
        QStringLiteral("insert into vendaitem (VENDA_ITEM_ID, VENDAID, PRODID, PRODNOME, QTDADE, VALORUN, "
                       "VALORTOTALPROD) values (1, %1, '00000000000131', 'Sal Refinado 1kg', 1, 2.99, 2.99)")
            .arg(venda));
}

// One key press: a Qt key, or text typed into the focused field.
void pressionar(TfrmPrincipal& w, int tecla, const QString& texto) {
    if (tecla)
        QTest::keyClick(w.focusWidget(), Qt::Key(tecla));
    else
        teclar(w, texto);
}

// What a key did, as the operator sees it: the modal window it opened (its class), the texts shown or asked,
// and the pages.
struct Reacao {
    QString janela;
    QStringList textos;
    int fundo = 0;
    int venda = 0;
};

Reacao reagir(TfrmPrincipal& w, int tecla, const QString& texto) {
    Mensagem::limpar();
    Reacao r;
    quandoModal(&w, [&r](QWidget* janela) {
        if (auto* d = qobject_cast<QDialog*>(janela)) {
            r.janela = QString::fromLatin1(d->metaObject()->className());
            d->reject();
        }
    });
    pressionar(w, tecla, texto);
    // quandoModal looks for a window for up to 3 s: long enough for one opened by the key to be seen.
    QTest::qWait(r.janela.isEmpty() ? 400 : 0);
    r.textos = Mensagem::textos();
    r.fundo = uiDe(w)->TabFundo->currentIndex();
    r.venda = uiDe(w)->TabControl1->currentIndex();
    return r;
}

} // namespace

void TstBancoLocal::cleanup() {
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->metaObject()->className()));
    Mensagem::limpar();
}

void TstBancoLocal::teclasComBancoFora_data() {
    QTest::addColumn<int>("tecla"); // Qt key; 0: the text is typed
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("comVenda"); // a sale with one line is open
    // Once the database is back: the modal window opened, or the first text shown, or the pages (fundo,
    // venda) the key leads to.
    QTest::addColumn<QString>("janela");
    QTest::addColumn<QString>("textoDepois");
    QTest::addColumn<int>("fundo");
    QTest::addColumn<int>("venda");

    QTest::newRow("F2 sub-total") << int(Qt::Key_F2) << "" << true << ""
                                  << "" << 0 << 1;
    QTest::newRow("F3 abertura com caixa aberto") << int(Qt::Key_F3) << "" << false << ""
                                                  << "Caixa já está aberto!" << 0 << 0;
    QTest::newRow("F4 consulta por código") << int(Qt::Key_F4) << "" << false << ""
                                            << "" << 2 << 0;
    QTest::newRow("F5 pesquisa por descrição") << int(Qt::Key_F5) << "" << false << ""
                                               << "" << 3 << 0;
    QTest::newRow("F7 cancela item") << int(Qt::Key_F7) << "" << true << "TfrmCancelaItem"
                                     << "" << 0 << 0;
    QTest::newRow("F8 cancela venda") << int(Qt::Key_F8) << "" << true << ""
                                      << "Cancelar Venda?" << 0 << 0;
    QTest::newRow("F9 fundo de caixa") << int(Qt::Key_F9) << "" << false << "TfrmSuprimento"
                                       << "" << 0 << 0;
    QTest::newRow("F10 sangria") << int(Qt::Key_F10) << "" << false << "TfrmSuprimento"
                                 << "" << 0 << 0;
    // The export's own answer once the local database is back: no sale of this shift waits for it.
    QTest::newRow("F11 exporta a última venda") << int(Qt::Key_F11) << "" << false << ""
                                                << "Ultima Venda Já Foi Exportada" << 0 << 0;
    QTest::newRow("F12 fechamento") << int(Qt::Key_F12) << "" << false << ""
                                    << "Executar o Fechamento do Caixa?" << 0 << 0;
    QTest::newRow("C configuração") << 0 << "c" << false << "TfrmConfig"
                                    << "" << 0 << 0;
    QTest::newRow("P vendas pendentes") << 0 << "p" << false << "TfrmVendasPendentes"
                                        << "" << 0 << 0;
    QTest::newRow("código digitado com barra") << 0 << "111/" << false << "TfrmSuprimento"
                                               << "" << 0 << 0;
}

void TstBancoLocal::teclasComBancoFora() {
    QFETCH(int, tecla);
    QFETCH(QString, texto);
    QFETCH(bool, comVenda);
    QFETCH(QString, janela);
    QFETCH(QString, textoDepois);
    QFETCH(int, fundo);
    QFETCH(int, venda);
    AmbienteJanela amb;
    const int caixa = AmbienteTeste::abrirCaixa();
    if (comVenda) abrirVendaComItem(caixa);
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    teclar(w, QStringLiteral("9999/"));
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 0);

    amb.desligar(bd);
    const Reacao fora = reagir(w, tecla, texto);
    QCOMPARE(fora.textos, QStringList{textoBancoLocalIndisponivel()});
    QCOMPARE(fora.janela, QString());
    QCOMPARE(fora.fundo, 0);
    QCOMPARE(fora.venda, 0);

    amb.religar(bd);
    const Reacao volta = reagir(w, tecla, texto);
    QVERIFY2(!volta.textos.contains(textoBancoLocalIndisponivel()), qPrintable(volta.textos.join('|')));
    QCOMPARE(volta.janela, janela);
    QCOMPARE(volta.textos.value(0), textoDepois);
    QCOMPARE(volta.fundo, fundo);
    QCOMPARE(volta.venda, venda);
    // Nothing was written while the database was away: the shift and the sale are as they were.
    QCOMPARE(
        AmbienteTeste::valorLocal(QStringLiteral("select count(*) from caixa where STATUS = 'A'")).toInt(),
        1);
    QCOMPARE(AmbienteTeste::valorLocal(QStringLiteral("select count(*) from vendaitem")).toInt(),
             comVenda ? 1 : 0);
}

// The window started while the database was shut: the shift it could not read is not taken for a closed
// one, and is read as soon as the database answers, without a restart.
void TstBancoLocal::statusLidoQuandoOBancoVolta() {
    AmbienteJanela amb;
    AmbienteTeste::abrirCaixa();
    amb.desligar(bd);
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    QVERIFY(!w.caixa().statusLido());
    // Not "FECHADO": nobody knows yet.
    QCOMPARE(uiDe(w)->lbStatusCaixa->text(), QStringLiteral("INDISPONÍVEL"));
    teclar(w, QStringLiteral("9999/"));
    Mensagem::limpar();
    teclar(w, QStringLiteral("131\r"));
    QCOMPARE(Mensagem::textos(), QStringList{textoBancoLocalIndisponivel()});
    // The code stays for another try.
    QCOMPARE(uiDe(w)->edtValor->text(), QStringLiteral("131"));

    amb.religar(bd);
    Mensagem::limpar();
    teclar(w, QStringLiteral("\r"));
    QCOMPARE(Mensagem::textos(), QStringList());
    QCOMPARE(uiDe(w)->lbStatusCaixa->text(), QStringLiteral("ABERTO"));
    QCOMPARE(uiDe(w)->lbmsgVenda->text(), QStringLiteral("Sal Refinado 1kg"));
    QCOMPARE(AmbienteTeste::valorLocal(QStringLiteral("select count(*) from vendaitem where PRODID = "
                                                      "'00000000000131'"))
                 .toInt(),
             1);
}

QTEST_MAIN(TstBancoLocal)
#include "tst_banco_local.moc"
