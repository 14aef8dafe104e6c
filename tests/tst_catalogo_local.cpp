/*
 * Checks selling from the terminal's local copy of the catalogue when the server catalogue
 * database is disconnected, and the settings tab that controls that copy. CopiaPronta builds a
 * catalogue service over a file in the test folder, points it at the import connection's server
 * and database, registers it as the global instance and waits for one refresh. Tela opens a cash
 * register and a main window on the sale page, and types codes into the code field. log() and
 * linhas() read the log file and the stored sale items, so each test checks the band, the log and
 * the database together. Each test builds the environment first, then the copy, then the screen;
 * they are destroyed in the reverse order, so the copy is unregistered before the environment
 * goes.
 */
#include "catalog/uServicoCatalogo.h"
#include "data/uDM.h"
#include "data/uDMimport.h"
#include "data/uLog.h"
#include "data/uSql.h"
#include "tests/support/AmbienteJanela.h"
#include "tests/support/UiPrincipal.h"
#include "ui/uMensagem.h"
#include "windows/uConfig.h"
#include "windows/uPrincipal.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

// Selling while Telvo's catalogue is away: the code is still asked of Telvo first, and when that fails the
// terminal's copy sells the line, says so in the band and the log, and the sale finishes and exports.
class TstCatalogoLocal : public QObject {
    Q_OBJECT
  private slots:
    // Clears the recorded messages after each test, so Mensagem::textos() starts empty in the next
    // one.
    void cleanup() { Mensagem::limpar(); }
    void vendeDaCopiaComOCatalogoFora();
    void semCopiaQuandoALojaNaoQuer();
    void precoNovoNaHoraENaCopiaAposAtualizar();
    void pesquisaPelaCopiaComOCatalogoFora();
    void abaCatalogoGravaEPerguntaAoSair();
};

namespace {

// A copy read from the test's catalogue, kept in the test's Windows folder.
struct CopiaPronta {
    // The service whose address is registered as the global instance; the destructor removes that
    // registration before this member is destroyed.
    ServicoCatalogo servico;
    // Sets the file and the origin before registering and refreshing, so the first refresh already
    // reads from the import connection's server into the test folder's file.
    explicit CopiaPronta(const AmbienteTeste& amb) {
        servico.definirArquivo(amb.pasta() + QStringLiteral("/catalogo/catalogo.bin"));
        servico.definirOrigem(DMImp->FDConnection1.servidor(), DMImp->FDConnection1.banco());
        // From here until the destructor, the window's code reaches this copy through the global
        // instance.
        ServicoCatalogo::definirInstancia(&servico);
        atualizar();
    }
    // Unregisters first, so no global pointer is left to this service once the object is gone.
    ~CopiaPronta() { ServicoCatalogo::definirInstancia(nullptr); }
    // Refreshes the copy and blocks until the service reports it is done. The spy is created
    // before the call so the signal cannot be missed. A failed check in this helper returns only
    // from the helper, but the failure is still recorded for the test.
    void atualizar() {
        QSignalSpy pronta(&servico, &ServicoCatalogo::atualizou);
        QVERIFY(servico.atualizar());
        // Waits up to 20 s for the atualizou signal.
        QVERIFY(pronta.wait(20000));
    }
};

// The sale screen as an operator sees it after opening a register.
struct Tela {
    // Declared before the window, so the register is already open when TfrmPrincipal is
    // constructed; swapping these two members would build the window with no open register.
    int caixa = AmbienteTeste::abrirCaixa();
    TfrmPrincipal w;
    Tela() {
        // Page 0 of both stacks is the sale page.
        uiDe(w)->TabFundo->setCurrentIndex(0);
        uiDe(w)->TabControl1->setCurrentIndex(0);
        w.show();
        // Focus goes to the code field so typed keys land there.
        uiDe(w)->edtValor->setFocus();
    }
    // Types a code and presses Return, which makes the main window look the code up and sell one
    // unit.
    void vender(const QString& codigo) {
        QTest::keyClicks(uiDe(w)->edtValor, codigo);
        QTest::keyClick(uiDe(w)->edtValor, Qt::Key_Return);
    }
    // The band under the sale, where the product description and any local-copy note appear.
    QString faixa() const { return uiDe(w)->lbmsgVenda->text(); }
};

// The whole log file as UTF-8 text, or an empty string when the file cannot be opened.
QString log() {
    QFile f(Log::arquivo());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Every stored sale item as "code|unit price", in the order the items were added. The price uses
// two decimals with a comma: typing "123" at 12.90 gives "00000000000123|12,90".
QStringList linhas() {
    QStringList r;
    for (const QSqlRecord& l :
         AmbienteTeste::local(QStringLiteral("select PRODID, VALORUN from vendaitem order by VENDA_ITEM_ID")))
        r << l.value(0).toString().trimmed() + QLatin1Char('|') + Moeda::deVariant(l.value(1))->formata2();
    return r;
}

} // namespace

// The same code is sold online, then with the catalogue database down, then online again.
void TstCatalogoLocal::vendeDaCopiaComOCatalogoFora() {
    AmbienteJanela amb;
    CopiaPronta copia(amb);
    // The copy's refresh time, formatted exactly as it must appear in the band and the log.
    const QString de = copia.servico.atualizadoEm().toString(QStringLiteral("dd/MM HH:mm"));
    Tela t;
    t.vender(QStringLiteral("123"));
    QCOMPARE(t.faixa(), QStringLiteral("Café Torrado e Moído 500g"));

    // From here on, any lookup in the catalogue database fails.
    amb.desligar(QStringLiteral("telvo_cad.fdb"));
    QElapsedTimer relogio;
    relogio.start();
    // This sale must fall back to the copy.
    t.vender(QStringLiteral("123"));
    const qint64 ms = relogio.elapsed();
    // The fallback shows no message box; only the band tells the operator.
    QCOMPARE(Mensagem::textos(), QStringList());
    QCOMPARE(t.faixa(), QStringLiteral("Café Torrado e Moído 500g — Catálogo local de ") + de);
    // The fallback sale must finish within 500 ms. On failure, the measured time is printed.
    QVERIFY2(ms < 300 + 200, qPrintable(QString::number(ms)));
    QVERIFY(log().contains(QStringLiteral("Produto 00000000000123 vendido pelo catálogo local de ") + de));
    // The online and the offline lines carry the same code and price, so the copy held the same
    // data as the server.
    QCOMPARE(linhas(),
             (QStringList{QStringLiteral("00000000000123|12,90"), QStringLiteral("00000000000123|12,90")}));

    // Paid with a tender the copy knows, finished and exported as any sale.
    t.w.executaSubTotal();
    // Tender code 1, then Return on the amount field, pays the sale and finishes it.
    QTest::keyClicks(uiDe(t.w)->edtCodFormaPagament, QStringLiteral("1"));
    QTest::keyClick(uiDe(t.w)->edtCodFormaPagament, Qt::Key_Return);
    QTest::keyClick(uiDe(t.w)->edtValorPag, Qt::Key_Return);
    // The highest sale id is the sale just finished.
    const QString venda =
        AmbienteTeste::valorLocal(QStringLiteral("select max(VENDAID) from vendas")).toString();
    QCOMPARE(
        AmbienteTeste::valorLocal(QStringLiteral("select STATUSVENDA from vendas where VENDAID = ") + venda)
            .toString()
            .trimmed(),
        QStringLiteral("F"));
    // Function 880 is "Exporta Venda" in the key table. The status polling up to 20 s shows that
    // the export completes after the call returns.
    t.w.funcaoSistema(QStringLiteral("880"));
    QTRY_COMPARE_WITH_TIMEOUT(
        AmbienteTeste::valorLocal(QStringLiteral("select STATUSVENDA from vendas where VENDAID = ") + venda)
            .toString()
            .trimmed(),
        QStringLiteral("E"), 20000);

    // Back on line, the next code is Telvo's again.
    amb.religar(QStringLiteral("telvo_cad.fdb"));
    // With the database back, the band loses the local-copy note, so every sale asks the server
    // first again.
    t.vender(QStringLiteral("123"));
    QCOMPARE(t.faixa(), QStringLiteral("Café Torrado e Moído 500g"));
}

void TstCatalogoLocal::semCopiaQuandoALojaNaoQuer() {
    AmbienteJanela amb;
    // The shop refuses the offline copy, and this is set before the copy is built. The copy
    // exists, so the refusal below comes from this setting, not from a missing copy.
    AmbienteTeste::executarLocal(QStringLiteral("update config set CATALOGO_OFFLINE = 'N'"));
    CopiaPronta copia(amb);
    Tela t;
    amb.desligar(QStringLiteral("telvo_cad.fdb"));
    t.vender(QStringLiteral("123"));
    // With no fallback allowed, the lookup error reaches the operator as the generic search
    // message, and no item is stored.
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Ocorreu um erro na pesquisa!")});
    QCOMPARE(linhas(), QStringList());
    // Reconnects before the environment is torn down.
    amb.religar(QStringLiteral("telvo_cad.fdb"));
}

void TstCatalogoLocal::precoNovoNaHoraENaCopiaAposAtualizar() {
    AmbienteJanela amb;
    CopiaPronta copia(amb);
    Tela t;
    // Changes the price on the server, through the same connection the copy reads from.
    AmbienteTeste::executar(
        DMImp->FDConnection1,
        QStringLiteral("update produto set proprc1 = 13.45 where procod = '00000000000123'"));
    // Online, the sale takes the new price at once.
    t.vender(QStringLiteral("123"));
    QCOMPARE(linhas(), QStringList{QStringLiteral("00000000000123|13,45")});
    Produto p;
    // The copy still holds the old price until it is refreshed; a short code such as "123" is
    // found in it too.
    QCOMPARE(copia.servico.copia()->buscarProduto(QStringLiteral("123"), &p), ResultadoBusca::Encontrado);
    QCOMPARE(p.preco->formata2(), QStringLiteral("12,90"));
    // After a refresh, the copy agrees with the server.
    copia.atualizar();
    QCOMPARE(copia.servico.copia()->buscarProduto(QStringLiteral("123"), &p), ResultadoBusca::Encontrado);
    QCOMPARE(p.preco->formata2(), QStringLiteral("13,45"));
}

void TstCatalogoLocal::pesquisaPelaCopiaComOCatalogoFora() {
    AmbienteJanela amb;
    CopiaPronta copia(amb);
    Tela t;
    amb.desligar(QStringLiteral("telvo_cad.fdb"));
    // Function 305 opens the description search.
    t.w.funcaoSistema(QStringLiteral("305"));
    // Lower-case "cafe" in the window and upper-case "CAFE" in the copy return the same number of
    // rows, so the window's search is answered by the copy.
    QTest::keyClicks(uiDe(t.w)->edtPesqDesc, QStringLiteral("cafe"));
    QAbstractItemModel* lista = uiDe(t.w)->ListViewPesqDesc->model();
    QVERIFY(lista->rowCount() > 0);
    const auto copiadas = copia.servico.copia()->pesquisar(QStringLiteral("CAFE"));
    QCOMPARE(lista->rowCount(), int(copiadas.size()));
    // Column 2 of the list is the description, and column 0 is the code.
    QCOMPARE(lista->index(0, 2).data().toString(), copia.servico.copia()->linha(copiadas[0]).prodes);
    const QString primeiro = lista->index(0, 0).data().toString();
    // Return in the search field, then Return in the list, picks the first row and puts its code
    // into the sale code field.
    QTest::keyClick(uiDe(t.w)->edtPesqDesc, Qt::Key_Return);
    QTest::keyClick(uiDe(t.w)->ListViewPesqDesc, Qt::Key_Return);
    QCOMPARE(uiDe(t.w)->edtValor->text(), primeiro);
    amb.religar(QStringLiteral("telvo_cad.fdb"));
}

// The settings window's "Catálogo" tab: Enter saves its three values, and leaving with one changed and not
// saved asks first, as the other tabs do.
void TstCatalogoLocal::abaCatalogoGravaEPerguntaAoSair() {
    AmbienteJanela amb;
    // The tab is found by its text, not its position, so the test holds wherever the tab sits.
    TfrmConfig f(DM->DbvConnection);
    auto* abas = f.findChild<QTabWidget*>(QStringLiteral("TabControl1"));
    QWidget* aba = nullptr;
    for (int i = 0; i < abas->count(); ++i)
        if (abas->tabText(i) == QStringLiteral("Catálogo")) aba = abas->widget(i);
    QVERIFY(aba);
    abas->setCurrentWidget(aba);
    f.show();
    auto* minutos = f.findChild<QSpinBox*>(QStringLiteral("edtCatalogoMinutos"));
    auto* limite = f.findChild<QSpinBox*>(QStringLiteral("edtCatalogoLimiteMs"));
    auto* offline = f.findChild<QCheckBox*>(QStringLiteral("chkCatalogoOffline"));
    // The defaults are 10 minutes, a 300 ms limit, and the offline copy allowed.
    QCOMPARE(minutos->value(), 10);
    QCOMPARE(limite->value(), 300);
    QVERIFY(offline->isChecked());

    minutos->setValue(25);
    // The answer to "leave without saving?" is No, so Esc must leave the window open.
    Mensagem::responder(false);
    QTest::keyClick(&f, Qt::Key_Escape);
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Sair sem gravar as alterações?")});
    QVERIFY(f.isVisible());

    Mensagem::limpar();
    limite->setValue(800);
    offline->setChecked(false);
    // Return in any field of the tab saves all three values together, including the unchecked box.
    QTest::keyClick(minutos, Qt::Key_Return);
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Gravação com sucesso!")});
    const auto r = AmbienteTeste::local(
        QStringLiteral("select CATALOGO_MINUTOS, CATALOGO_LIMITE_MS, CATALOGO_OFFLINE from config"));
    QCOMPARE(r[0].value(0).toInt(), 25);
    QCOMPARE(r[0].value(1).toInt(), 800);
    // An unchecked box is stored as 'N'.
    QCOMPARE(r[0].value(2).toString().trimmed(), QStringLiteral("N"));
    // Saved: leaving asks nothing.
    Mensagem::limpar();
    QTest::keyClick(&f, Qt::Key_Escape);
    QCOMPARE(Mensagem::textos(), QStringList());
    QVERIFY(!f.isVisible());
}

QTEST_MAIN(TstCatalogoLocal)
#include "tst_catalogo_local.moc"
