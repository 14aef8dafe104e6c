/*
 * Tests the main sale window TfrmPrincipal end to end with real key presses and mouse clicks. Each
 * test function builds an AmbienteJanela, seeds rows through AmbienteTeste's SQL helpers,
 * constructs and usually shows the window, and drives it with teclar or QTest. It then checks page
 * indices, widget texts, timers, entry state and the messages that Mensagem collects. Sale-page
 * tests first call desbloquear, because the window starts on the price-check page (TabFundo index
 * 1). cleanup runs after every test function, and abrirVendaComTresItens seeds an open sale for
 * the resume, subtotal and list checks.
 */
#include "data/uConexao.h"
#include "data/uDM.h"
#include "data/uDMimport.h"
#include "data/uMoeda.h"
#include "data/uSql.h"
#include "tests/support/AmbienteJanela.h"
#include "tests/support/Digitacao.h"
#include "tests/support/UiPrincipal.h"
#include "ui/uMensagem.h"
#include "windows/uPrincipal.h"

#include <QHeaderView>
#include <QtTest>

// The main window as the operator meets it: start-up, register status, the sale page's keys and the
// dispatcher, driven with real key presses against real databases.
class TstPrincipal : public QObject {
    Q_OBJECT
  private slots:
    // QtTest calls this after every test function; it fails that function if any top-level window
    // is still showing.
    void cleanup();

    void inicioTerminaNaConsultaDePreco();
    void inicioComCatalogoParado();
    void legendasDoMenu();
    // Each _data slot fills the table that its same-named test reads with QFETCH, so the test body
    // runs once per row.
    void menuVisivel_data();
    void menuVisivel();
    void listaDeItens();
    void statusDoCaixa_data();
    void statusDoCaixa();
    void vendaDeHojeContinua();
    void vendaDeOutroDiaCancelada();
    void vendaDeOutroDiaSemVenda();
    void resetDoPainel_data();
    void resetDoPainel();

    void teclasNoCampoCodigo_data();
    void teclasNoCampoCodigo();
    void mensagensDoCampoCodigo_data();
    void mensagensDoCampoCodigo();
    void funcaoPorNumero_data();
    void funcaoPorNumero();
    void teclasLigadas_data();
    void teclasLigadas();
    void teclaSemFuncaoNaoMexe();
    void f2SubTotal();
    void f6SempreFuncaoExecutada();
    void aberturaComCaixaAberto_data();
    void aberturaComCaixaAberto();
    void escapePerguntaSair();
    void botoesSairEMinimizar();
    void focoVoltaAoCodigo();
    void botoesDoMenuDespacham();
};

namespace {

// Returns false if the window never becomes active, so callers wrap it in QVERIFY and the test
// stops before any keys are sent to an inactive window.
bool mostrar(TfrmPrincipal& w) {
    w.show();
    return QTest::qWaitForWindowActive(&w);
}

// From the price-check page to the sale page with the unlock code.
void desbloquear(TfrmPrincipal& w) {
    // Digits followed by a slash submit a numbered function, the same form as "1111/" and "300/"
    // in funcaoPorNumero.
    teclar(w, QStringLiteral("9999/"));
}

// Inserts an open sale (STATUSVENDA 'A') for the given register, dated now with VDD 12, then adds
// three items numbered 1 to 3. Their totals are 12.90 + 5.98 + 9.99 = 28.87, which is why callers
// expect a subtotal of "28,87" and a next item of 4.
int abrirVendaComTresItens(int caixa) {
    AmbienteTeste::executarLocal(
        QStringLiteral("insert into vendas (DATA, HORA, VDD, IDCAIXA, STATUSVENDA) values (current_date, "
                       "current_time, 12, %1, 'A')")
            .arg(caixa));
    // Takes the highest VENDAID as the new sale, so it relies on no other sale row having a larger
    // id.
    const int venda = AmbienteTeste::valorLocal(QStringLiteral("select max(VENDAID) from vendas")).toInt();
    // Each tuple leaves %1 for the sale id. Item 2 is quantity 2 at 2.99, so its stored total is
    // 5.98.
    const char* const itens[] = {"(1, %1, '00000000000123', 'Café Torrado e Moído 500g', 1, 12.90, 12.90)",
                                 "(2, %1, '00000000000131', 'Sal Refinado 1kg', 2, 2.99, 5.98)",
                                 "(3, %1, '00000000000141', 'Suco de Laranja Integral 1L', 1, 9.99, 9.99)"};
    // The literals are converted with fromUtf8 so that accented descriptions such as "Café Torrado
    // e Moído" reach the database intact.
    for (const char* item : itens)
        AmbienteTeste::executarLocal(
            QStringLiteral(
                "insert into vendaitem (VENDA_ITEM_ID, VENDAID, PRODID, PRODNOME, QTDADE, VALORUN, "
                "VALORTOTALPROD) values ") +
            QString::fromUtf8(item).arg(venda));
    // Callers compare this id with w.venda().idVenda() and use it in SQL through Sql::inteiro.
    return venda;
}

} // namespace

// Every visible top-level widget fails the check, and its objectName becomes the failure text, so
// a dialog left open is named.
void TstPrincipal::cleanup() {
    // No window may outlive its test.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
}

// With no register open, start-up ends on the price-check page with focus in its search field. The
// access timer tmAcesso is stopped and the focus timer Timer1 is running, both at 2000 ms. The
// window is frameless at 1024x700.
void TstPrincipal::inicioTerminaNaConsultaDePreco() {
    AmbienteJanela amb;
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 1);
    QCOMPARE(w.focusWidget(), uiDe(w)->edtConsultaProduto);
    QCOMPARE(uiDe(w)->TabControl1->currentIndex(), 0);
    QVERIFY(!objeto<QTimer>(w, "tmAcesso")->isActive());
    QCOMPARE(objeto<QTimer>(w, "tmAcesso")->interval(), 2000);
    QVERIFY(objeto<QTimer>(w, "Timer1")->isActive());
    QCOMPARE(objeto<QTimer>(w, "Timer1")->interval(), 2000);
    QCOMPARE(w.entrada().contadorAcesso, 0);
    QCOMPARE(w.entrada().limpaEntrada, 1);
    QCOMPARE(uiDe(w)->lbNumeroCaixa->text(), QStringLiteral("CAIXA_01"));
    QVERIFY(!uiDe(w)->RectGridVendasItens1->isHidden());
    QVERIFY(uiDe(w)->RectGridEspelho1->isHidden());
    QVERIFY(uiDe(w)->MultiView1->isHidden());
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(w.size(), QSize(1024, 700));
    // PREVENDA_VERSAO is joined to the literal at compile time, so the label must match the
    // build's version string exactly.
    QCOMPARE(uiDe(w)->lbversao->text(), QStringLiteral("versão " PREVENDA_VERSAO));
    // Nothing went wrong, so nothing was shown.
    QTest::qWait(50);
    // The 50 ms wait lets any queued message be delivered before the empty list is asserted.
    QCOMPARE(Mensagem::textos(), QStringList());
}

// Points the catalog connection at a port where nothing listens, so the window is built and shown
// while the catalog cannot be reached.
void TstPrincipal::inicioComCatalogoParado() {
    AmbienteJanela amb;
    const QString fechado = QStringLiteral("localhost/%1").arg(AmbienteTeste::portaFechada());
    // This is set before TfrmPrincipal is constructed, so the window's start-up already meets the
    // unreachable catalog.
    DMImp->FDConnection1.definir(fechado, amb.banco(QStringLiteral("telvo_cad.fdb")));
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    // The window is whole and on the price-check page; the error is shown as the application shows errors.
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 1);
    QCOMPARE(uiDe(w)->lbStatusCaixa->text(), QStringLiteral("FECHADO"));
    // QTRY_COMPARE keeps polling, because the error message is delivered through the event loop
    // after the window appears.
    QTRY_COMPARE(Mensagem::textos().size(), 1);
    // The shown error carries the host/port text, so the operator can see which server failed.
    QVERIFY(Mensagem::textos().first().contains(fechado));
    uiDe(w)->edtConsultaProduto->setText(QStringLiteral("123"));
    teclar(w, QStringLiteral("\r"));
    // A price lookup against the failed catalog puts a fixed error text in the description label
    // instead of a product.
    QCOMPARE(uiDe(w)->lbProdDescConsulta->text(), QStringLiteral("Ocorreu um erro na pesquisa!"));
}

// F10 and F11 lose their bindings and X is bound to 880. The captions checked below pair each
// button with the key now bound to its function, as in "X - Exporta Venda".
void TstPrincipal::legendasDoMenu() {
    AmbienteJanela amb;
    AmbienteTeste::executarLocal(QStringLiteral("update teclas set FUNCAOTECLA = '' where NOME = 'F10'"));
    AmbienteTeste::executarLocal(QStringLiteral("update teclas set FUNCAOTECLA = '880' where NOME = 'X'"));
    AmbienteTeste::executarLocal(QStringLiteral("update teclas set FUNCAOTECLA = '' where NOME = 'F11'"));
    TfrmPrincipal w;
    const std::pair<QPushButton*, QString> esperado[] = {
        {uiDe(w)->btnAberturaCaixa, QStringLiteral("F3 - Abertura Caixa")},
        {uiDe(w)->btnCancelaItem, QStringLiteral("F7 - Cancela Item")},
        {uiDe(w)->btnCancelaVenda, QStringLiteral("F8 - Cancela Venda")},
        {uiDe(w)->btnFechaCaixa, QStringLiteral("F12 - Fechamento Caixa")},
        {uiDe(w)->btnExportaVenda, QStringLiteral("X - Exporta Venda")},
        {uiDe(w)->btnConsDesc, QStringLiteral("F5 - Consulta Desc")},
        {uiDe(w)->btnConsCod, QStringLiteral("F4 - Consulta Codigo")},
        {uiDe(w)->btnFundoCaixa, QStringLiteral("F9 - Fundo Caixa")},
        {uiDe(w)->btnSangria, QStringLiteral("135/ - Sangria")},
        {uiDe(w)->btnSubTotal, QStringLiteral("F2 - Sub-Total")},
        {uiDe(w)->btnVendasPendentes, QStringLiteral("P - Vendas Pendentes")},
        {uiDe(w)->btnConfig, QStringLiteral("C - Configuração")},
        {uiDe(w)->btnConsPreco, QStringLiteral("1111/ - Consulta Preço")}};
    // Structured bindings unpack each button/caption pair. QCOMPARE returns from the test on the
    // first mismatch.
    for (const auto& [botao, texto] : esperado)
        QCOMPARE(botao->text(), texto);
    // The drawer keeps its order.
    const QStringList ordem = {"btnCancelaItem",   "btnConsCod",      "btnCancelaVenda",    "btnSangria",
                               "btnConsDesc",      "btnExportaVenda", "btnFechaCaixa",      "btnFundoCaixa",
                               "btnAberturaCaixa", "btnSubTotal",     "btnVendasPendentes", "btnConfig",
                               "btnConsPreco"};
    QStringList naTela;
    // Only layout items that hold a widget are collected, so spacers and stretches do not appear
    // in the order.
    for (int i = 0; i < uiDe(w)->LayMenu->layout()->count(); ++i)
        if (QWidget* b = uiDe(w)->LayMenu->layout()->itemAt(i)->widget()) naTela << b->objectName();
    QCOMPARE(naTela, ordem);
    // The menu drawer is 250 pixels wide.
    QCOMPARE(uiDe(w)->MultiView1->width(), 250);
}

void TstPrincipal::menuVisivel_data() {
    QTest::addColumn<QString>("valor");
    QTest::addColumn<bool>("visivel");
    QTest::newRow("S") << "S" << true;
    QTest::newRow("N") << "N" << false;
}

// MENUVISIVEL 'S' shows the menu inside the open drawer and 'N' hides it. Switching to the payment
// tab (index 1) hides the menu either way, and returning to tab 0 restores the configured state.
void TstPrincipal::menuVisivel() {
    QFETCH(QString, valor);
    QFETCH(bool, visivel);
    AmbienteJanela amb;
    AmbienteTeste::executarLocal(QStringLiteral("update config set MENUVISIVEL = ") + Sql::texto(valor));
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    QTest::mouseClick(uiDe(w)->btnMenu, Qt::LeftButton);
    QVERIFY(uiDe(w)->MultiView1->isVisible());
    QCOMPARE(uiDe(w)->LayMenu->isVisible(), visivel);
    uiDe(w)->TabControl1->setCurrentIndex(1);
    QVERIFY(!uiDe(w)->LayMenu->isVisible());
    uiDe(w)->TabControl1->setCurrentIndex(0);
    QCOMPARE(uiDe(w)->LayMenu->isVisible(), visivel);
    // A second click on btnMenu closes the drawer again.
    QTest::mouseClick(uiDe(w)->btnMenu, Qt::LeftButton);
    QVERIFY(!uiDe(w)->MultiView1->isVisible());
}

// Checks the item list's model, column widths, header labels, alignment and number formatting, and
// that it follows the item query when that is refreshed.
void TstPrincipal::listaDeItens() {
    AmbienteJanela amb;
    TfrmPrincipal w;
    QTableView* grade = uiDe(w)->GridVendaItem;
    QAbstractItemModel* m = grade->model();
    QVERIFY(m);
    QCOMPARE(m->columnCount(), 6);
    // Sized for a 14-digit code, 9999,999 and 9999999,99 (the page check fills them); the description takes
    // what is left beside the scroll bar.
    const int larguras[] = {34, 100, 214, 62, 74};
    // The first five widths are fixed; column 5 only has a lower bound of 74, checked next.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(grade->columnWidth(i), larguras[i]);
    QVERIFY(grade->columnWidth(5) >= 74);
    QCOMPARE(grade->verticalHeader()->defaultSectionSize(), 18);
    QVERIFY(grade->alternatingRowColors());
    QCOMPARE(grade->selectionMode(), QAbstractItemView::NoSelection);
    // The header line names the columns.
    const QStringList palavras = {"Item", "Código", "Descrição", "Qtd", "Valor UN", "Total"};
    QStringList naTela;
    // The header is made of the labels inside RectCabItens, compared in the order findChildren
    // returns them.
    for (QLabel* l : uiDe(w)->RectCabItens->findChildren<QLabel*>())
        naTela << l->text();
    QCOMPARE(naTela, palavras);
    // Numbers right-aligned, texts left.
    AmbienteTeste::abrirCaixa(0);
    // The register is opened with abrirCaixa(0); its id is the highest caixa ID.
    abrirVendaComTresItens(AmbienteTeste::valorLocal(QStringLiteral("select max(ID) from caixa")).toInt());
    // The window was built before the sale existed, so verificaStatusCaixa is called directly to
    // load the new sale into the list.
    w.verificaStatusCaixa();
    QCOMPARE(m->rowCount(), 3);
    const Qt::Alignment esperado[] = {Qt::AlignLeft,  Qt::AlignRight, Qt::AlignLeft,
                                      Qt::AlignRight, Qt::AlignRight, Qt::AlignRight};
    for (int c = 0; c < 6; ++c)
        QVERIFY(m->data(m->index(0, c), Qt::TextAlignmentRole).value<Qt::Alignment>() & esperado[c]);
    QCOMPARE(m->data(m->index(1, 1)).toString(), QStringLiteral("00000000000131"));
    QCOMPARE(m->data(m->index(1, 2)).toString(), QStringLiteral("Sal Refinado 1kg"));
    // Money is shown with a decimal comma: 2.99 in the database becomes "2,99".
    QCOMPARE(m->data(m->index(1, 4)).toString(), QStringLiteral("2,99"));
    QCOMPARE(m->data(m->index(1, 5)).toString(), QStringLiteral("5,98"));
    // The list follows the dataset whenever it is refreshed.
    AmbienteTeste::executarLocal(QStringLiteral("delete from vendaitem where VENDA_ITEM_ID = 3"));
    // Only after atualizar on DM->qryItemVenda does the model drop the deleted row, from 3 to 2.
    DM->qryItemVenda.atualizar();
    QCOMPARE(m->rowCount(), 2);
}

void TstPrincipal::statusDoCaixa_data() {
    // A shift opened today is ABERTO, and one opened on any earlier day is FECHAMENTO PENDENTE.
    // With no shift, the user label keeps only its prefix and vendedor is -1.
    QTest::addColumn<int>("diasAtras"); // -1: no open shift
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<int>("vendedor");
    QTest::newRow("fechado") << -1 << "FECHADO"
                             << "Usuario: " << -1;
    QTest::newRow("aberto hoje") << 0 << "ABERTO"
                                 << "Usuario: MARIA DA SILVA" << 12;
    QTest::newRow("aberto ontem") << 1 << "FECHAMENTO PENDENTE"
                                  << "Usuario: MARIA DA SILVA" << 12;
    QTest::newRow("aberto há uma semana") << 7 << "FECHAMENTO PENDENTE"
                                          << "Usuario: MARIA DA SILVA" << 12;
}

void TstPrincipal::statusDoCaixa() {
    QFETCH(int, diasAtras);
    QFETCH(QString, status);
    QFETCH(QString, usuario);
    QFETCH(int, vendedor);
    AmbienteJanela amb;
    // abrirCaixa returns the new shift's id; 0 marks the row with no shift, so the id check below
    // is skipped for it.
    const int caixa = diasAtras >= 0 ? AmbienteTeste::abrirCaixa(diasAtras) : 0;
    TfrmPrincipal w;
    // The window is never shown here, so these labels and the caixa state must already be filled
    // in by construction.
    QCOMPARE(uiDe(w)->lbStatusCaixa->text(), status);
    QCOMPARE(uiDe(w)->lbUsuarioAtual->text(), usuario);
    QCOMPARE(w.caixa().vendedor(), vendedor);
    QCOMPARE(w.caixa().nomeVendedor(), vendedor < 0 ? QString() : QStringLiteral("MARIA DA SILVA"));
    if (caixa) QCOMPARE(w.caixa().id(), caixa);
    // No open sale: nothing resumed, nothing cancelled, nothing said.
    QCOMPARE(w.venda().idVenda(), 0);
    QCOMPARE(uiDe(w)->edtSubTotal->text(), QStringLiteral("0,00"));
    QCOMPARE(Mensagem::textos(), QStringList());
}

// A sale opened today on today's shift is picked up as the current sale, with its items, subtotal
// and next item number, and it stays open ('A').
void TstPrincipal::vendaDeHojeContinua() {
    AmbienteJanela amb;
    const int caixa = AmbienteTeste::abrirCaixa(0);
    const int venda = abrirVendaComTresItens(caixa);
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    QCOMPARE(uiDe(w)->lbStatusCaixa->text(), QStringLiteral("ABERTO"));
    QCOMPARE(w.venda().idVenda(), venda);
    QCOMPARE(w.venda().proximoItem(), 4);
    QCOMPARE(uiDe(w)->edtSubTotal->text(), QStringLiteral("28,87"));
    QCOMPARE(uiDe(w)->GridVendaItem->model()->rowCount(), 3);
    // The status is trimmed before comparing, so a padded fixed-width value still matches "A".
    QCOMPARE(AmbienteTeste::valorLocal(QStringLiteral("select STATUSVENDA from vendas where VENDAID = ") +
                                       Sql::inteiro(venda))
                 .toString()
                 .trimmed(),
             QStringLiteral("A"));
}

// An open sale on a shift from an earlier day is marked cancelled ('C') while the window is being
// built. The message about it waits until the window is shown.
void TstPrincipal::vendaDeOutroDiaCancelada() {
    AmbienteJanela amb;
    const int caixa = AmbienteTeste::abrirCaixa(1);
    const int venda = abrirVendaComTresItens(caixa);
    TfrmPrincipal w;
    QCOMPARE(uiDe(w)->lbStatusCaixa->text(), QStringLiteral("FECHAMENTO PENDENTE"));
    QCOMPARE(AmbienteTeste::valorLocal(QStringLiteral("select STATUSVENDA from vendas where VENDAID = ") +
                                       Sql::inteiro(venda))
                 .toString()
                 .trimmed(),
             QStringLiteral("C"));
    // Told over the window, not on an empty screen before it.
    QCOMPARE(Mensagem::textos(), QStringList());
    QVERIFY(mostrar(w));
    // QTRY_COMPARE polls until the deferred message arrives after the window is shown.
    QTRY_COMPARE(Mensagem::textos(), QStringList{QStringLiteral("Foi cancelado uma Venda aberta Pendente!")});
    // The cancelled sale is no longer the open one, so a later status check cannot resume it.
    QVERIFY(DM->qryVenda.vazio());
    // The open-sale query is empty and the next item number is back to 0, so nothing of the
    // cancelled sale remains loaded.
    QCOMPARE(w.venda().proximoItem(), 0);
}

// A pending shift alone brings no message, and the single finished ('F') sale keeps its status.
void TstPrincipal::vendaDeOutroDiaSemVenda() {
    AmbienteJanela amb;
    AmbienteTeste::abrirCaixa(2);
    // Another shift's finished sale is never touched.
    AmbienteTeste::executarLocal(
        QStringLiteral("insert into vendas (DATA, STATUSVENDA) values (current_date, 'F')"));
    TfrmPrincipal w;
    QCOMPARE(uiDe(w)->lbStatusCaixa->text(), QStringLiteral("FECHAMENTO PENDENTE"));
    QCOMPARE(Mensagem::textos(), QStringList());
    QCOMPARE(AmbienteTeste::valorLocal(QStringLiteral("select count(*) from vendas where STATUSVENDA = 'F'"))
                 .toInt(),
             1);
}

// troco is the extra amount paid over the 12,90 sale and obriga is OBRIGATORIO_PRE_VENDA_CARTAO.
// cartao picks card or cash tender. The expected subtotal, legend and message describe the panel
// after the sale is finished.
void TstPrincipal::resetDoPainel_data() {
    QTest::addColumn<QString>("troco");
    QTest::addColumn<QString>("obriga");
    QTest::addColumn<QString>("cartao");
    QTest::addColumn<QString>("subTotal");
    QTest::addColumn<QString>("legenda");
    QTest::addColumn<QString>("mensagem");
    // With 5,00 of change, the subtotal field shows the change and its legend reads TROCO.
    QTest::newRow("com troco") << "5,00"
                               << "N"
                               << "N"
                               << "5,00"
                               << "TROCO"
                               << "...";
    QTest::newRow("sem troco") << "0,00"
                               << "N"
                               << "N"
                               << "0,00"
                               << "Sub-Total :"
                               << "...";
    // With card required and paid by card, the sale message starts with "Ficha numero : " instead
    // of "...".
    QTest::newRow("cartão obrigatório mantém a ficha") << "0,00"
                                                       << "S"
                                                       << "S"
                                                       << "0,00"
                                                       << "Sub-Total :"
                                                       << "Ficha numero : ";
    QTest::newRow("obrigatório sem cartão") << "0,00"
                                            << "S"
                                            << "N"
                                            << "0,00"
                                            << "Sub-Total :"
                                            << "...";
}

// Runs a whole sale for each row, then checks that finishing it resets the payment fields, the
// entry fields and the sale state.
void TstPrincipal::resetDoPainel() {
    QFETCH(QString, troco);
    QFETCH(QString, obriga);
    QFETCH(QString, cartao);
    QFETCH(QString, subTotal);
    QFETCH(QString, legenda);
    QFETCH(QString, mensagem);
    AmbienteJanela amb;
    AmbienteTeste::abrirCaixa();
    AmbienteTeste::executarLocal(QStringLiteral("update config set OBRIGATORIO_PRE_VENDA_CARTAO = ") +
                                 Sql::texto(obriga));
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    // A real sale of 12,90 paid with the change of the row, by card (tender 2) or in cash (tender 1); its
    // finishing resets the panel.
    teclar(w, QStringLiteral("123\r"));
    QCOMPARE(uiDe(w)->edtSubTotal->text(), QStringLiteral("12,90"));
    // F2 is sent to the code field directly to move to payment.
    QTest::keyClick(uiDe(w)->edtValor, Qt::Key_F2);
    teclar(w,
           (cartao == QLatin1String("S") ? QStringLiteral("2") : QStringLiteral("1")) + QStringLiteral("\r"));
    // The Moeda sum for the "com troco" row is 12,90 + 5,00 = 17,90.
    const Moeda pago = Moeda::converte(QStringLiteral("12,90")) + Moeda::converte(troco);
    // bruto() is divided by 10000, so it counts ten-thousandths: 17,90 is 179000, and 179000 /
    // 10000 = 17.9 goes into the payment spin box.
    uiDe(w)->edtValorPag->setValue(double(pago.bruto()) / 10000.0);
    teclar(w, QStringLiteral("\r"));
    QCOMPARE(uiDe(w)->edtSubTotal->text(), subTotal);
    QCOMPARE(uiDe(w)->lbSubTotal->text(), legenda);
    QVERIFY2(uiDe(w)->lbmsgVenda->text().startsWith(mensagem), qPrintable(uiDe(w)->lbmsgVenda->text()));
    // When a card is required, vendaCartao is expected to be false after the reset; otherwise it
    // matches the tender used.
    QCOMPARE(w.venda().vendaCartao(), obriga == QLatin1String("S") ? false : cartao == QLatin1String("S"));
    for (QLineEdit* e : {uiDe(w)->edtFaltaPagar, uiDe(w)->edtValorPago, uiDe(w)->edtTroco,
                         uiDe(w)->edtValorUN, uiDe(w)->edtValorTotal})
        QCOMPARE(e->text(), QStringLiteral("0,00"));
    QCOMPARE(uiDe(w)->edtValorPag->text(), QStringLiteral("0,00"));
    QCOMPARE(uiDe(w)->edtQtdade->text(), QStringLiteral("1,000"));
    QCOMPARE(uiDe(w)->edtCodFormaPagament->text(), QString());
    QCOMPARE(uiDe(w)->lbNomeFormaPagament->text(), QStringLiteral("..."));
    QCOMPARE(uiDe(w)->edtValor->text(), QString());
    // After a finished sale the id is -1, not the 0 seen at start-up with no sale.
    QCOMPARE(w.venda().idVenda(), -1);
    QCOMPARE(w.venda().proximoItem(), 0);
    QCOMPARE(uiDe(w)->TabControl1->currentIndex(), 0);
    // The reset leaves the sale tab (0) current with focus back in the code field.
    QCOMPARE(w.focusWidget(), uiDe(w)->edtValor);
}

// Rows trace the code field's key handling. "*" moves the number typed so far into the quantity
// and empties the field: "3*123" gives quantity 3,000 and code 123. "." becomes ",", a second
// comma is dropped, and a comma in an empty field becomes "0,". Unbound letters and symbols are
// ignored. "/" or Enter after a comma runs nothing and leaves the text.
void TstPrincipal::teclasNoCampoCodigo_data() {
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("quantidade");
    QTest::newRow("dígitos") << "123"
                             << "123"
                             << "1,000";
    QTest::newRow("quantidade com vírgula") << "12,5*"
                                            << ""
                                            << "12,500";
    QTest::newRow("quantidade inteira e depois o código") << "3*123"
                                                          << "123"
                                                          << "3,000";
    QTest::newRow("ponto vira vírgula") << "12.5"
                                        << "12,5"
                                        << "1,000";
    QTest::newRow("vírgula duas vezes") << "1,,2"
                                        << "1,2"
                                        << "1,000";
    QTest::newRow("vírgula no campo vazio") << ","
                                            << "0,"
                                            << "1,000";
    QTest::newRow("vírgula no vazio e dígitos") << ",5"
                                                << "0,5"
                                                << "1,000";
    QTest::newRow("asterisco no vazio") << "*"
                                        << ""
                                        << "1,000";
    QTest::newRow("backspace") << "123\b"
                               << "12"
                               << "1,000";
    QTest::newRow("backspace no vazio") << "\b\b"
                                        << ""
                                        << "1,000";
    QTest::newRow("letras sem função não entram") << "1a2b"
                                                  << "12"
                                                  << "1,000";
    QTest::newRow("símbolos não entram") << "1-2+3 "
                                         << "123"
                                         << "1,000";
    QTest::newRow("barra depois de vírgula") << "1,5/"
                                             << "1,5"
                                             << "1,000";
    QTest::newRow("enter depois de vírgula") << "1,5\r"
                                             << "1,5"
                                             << "1,000";
    QTest::newRow("enter no vazio") << "\r"
                                    << ""
                                    << "1,000";
    // After "2*" the quantity 2,000 stays, and the next digit starts a new code "5".
    QTest::newRow("quantidade fica e o próximo dígito limpa") << "2*5"
                                                              << "5"
                                                              << "2,000";
}

// Every row must also stay on the sale page and raise no message.
void TstPrincipal::teclasNoCampoCodigo() {
    QFETCH(QString, teclas);
    QFETCH(QString, codigo);
    QFETCH(QString, quantidade);
    AmbienteJanela amb;
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    QCOMPARE(w.focusWidget(), uiDe(w)->edtValor);
    teclar(w, teclas);
    QCOMPARE(uiDe(w)->edtValor->text(), codigo);
    QCOMPARE(uiDe(w)->edtQtdade->text(), quantidade);
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 0);
    QCOMPARE(Mensagem::textos(), QStringList());
}

// A zero quantity ("0,*" or "00*") is refused and left in the field with quantity 1,000. Enter
// with a code on a closed or pending register reports that state and keeps the code.
void TstPrincipal::mensagensDoCampoCodigo_data() {
    QTest::addColumn<int>("diasAtras"); // -1: register closed
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("codigo");
    QTest::newRow("quantidade zero") << -1 << "0,*"
                                     << "Valor incorreto para quantidade!"
                                     << "0,";
    QTest::newRow("quantidade zero inteira") << -1 << "00*"
                                             << "Valor incorreto para quantidade!"
                                             << "00";
    QTest::newRow("caixa fechado") << -1 << "123\r"
                                   << "Caixa Fechado!"
                                   << "123";
    QTest::newRow("caixa pendente") << 1 << "123\r"
                                    << "Caixa Pendente de Fechamento!"
                                    << "123";
}

void TstPrincipal::mensagensDoCampoCodigo() {
    QFETCH(int, diasAtras);
    QFETCH(QString, teclas);
    QFETCH(QString, mensagem);
    QFETCH(QString, codigo);
    AmbienteJanela amb;
    if (diasAtras >= 0) AmbienteTeste::abrirCaixa(diasAtras);
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    // Clears anything raised during start-up and unlocking, so only the message from these keys is
    // compared.
    Mensagem::limpar();
    teclar(w, teclas);
    QCOMPARE(Mensagem::textos(), QStringList{mensagem});
    QCOMPARE(uiDe(w)->edtValor->text(), codigo);
    QCOMPARE(uiDe(w)->edtQtdade->text(), QStringLiteral("1,000"));
}

// The number before "/" picks a function. 1111 is the price check (page 1), 300 the code lookup
// (page 2) and 305 the description search (page 3). 999 is unbound and stays on page 0, and the
// digit after it starts a fresh entry.
void TstPrincipal::funcaoPorNumero_data() {
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<int>("pagina");
    QTest::addColumn<QString>("codigo");
    QTest::newRow("1111 volta à consulta de preço") << "1111/" << 1 << "";
    QTest::newRow("300 consulta por código") << "300/" << 2 << "";
    QTest::newRow("305 pesquisa por descrição") << "305/" << 3 << "";
    QTest::newRow("número sem função") << "999/" << 0 << "";
    QTest::newRow("depois de uma função o dígito limpa") << "999/5" << 0 << "5";
    QTest::newRow("barra no vazio") << "/" << 0 << "";
}

void TstPrincipal::funcaoPorNumero() {
    QFETCH(QString, teclas);
    QFETCH(int, pagina);
    QFETCH(QString, codigo);
    AmbienteJanela amb;
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    teclar(w, teclas);
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), pagina);
    QCOMPARE(uiDe(w)->edtValor->text(), codigo);
    QCOMPARE(Mensagem::textos(), QStringList());
    // Any number followed by "/" sets limpaEntrada to 1, even the unbound 999. A lone "/" is
    // excluded from this check.
    if (teclas.endsWith('/') && teclas.size() > 1) QCOMPARE(w.entrada().limpaEntrada, 1);
    // Going back to the price check restarts tmAcesso, writes STATUSSYS 'A' to config, moves focus
    // to the search field and clears the price and description labels.
    if (pagina == 1) {
        QVERIFY(objeto<QTimer>(w, "tmAcesso")->isActive());
        QCOMPARE(
            AmbienteTeste::valorLocal(QStringLiteral("select STATUSSYS from config")).toString().trimmed(),
            QStringLiteral("A"));
        QCOMPARE(w.focusWidget(), uiDe(w)->edtConsultaProduto);
        QCOMPARE(uiDe(w)->lbProdPrecoConsulta->text(), QStringLiteral("R$ 0,00"));
        QCOMPARE(uiDe(w)->lbProdDescConsulta->text(), QString());
    }
}

void TstPrincipal::teclasLigadas_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("funcao");
    // Letters match their binding in either case: typing "q" runs the function bound to "Q".
    QTest::addColumn<int>("tecla"); // Qt key; 0: the letter typed as text
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("pagina");
    QTest::newRow("letra maiúscula") << "Q"
                                     << "300" << 0 << "Q" << 2;
    QTest::newRow("letra minúscula") << "Q"
                                     << "300" << 0 << "q" << 2;
    QTest::newRow("outra letra para a pesquisa") << "D"
                                                 << "305" << 0 << "d" << 3;
    QTest::newRow("F4 da tabela") << "F4"
                                  << "300" << int(Qt::Key_F4) << "" << 2;
    QTest::newRow("F12 religada") << "F12"
                                  << "305" << int(Qt::Key_F12) << "" << 3;
    QTest::newRow("letra para a consulta de preço") << "Z"
                                                    << "1111" << 0 << "z" << 1;
}

void TstPrincipal::teclasLigadas() {
    QFETCH(QString, nome);
    QFETCH(QString, funcao);
    QFETCH(int, tecla);
    QFETCH(QString, texto);
    QFETCH(int, pagina);
    AmbienteJanela amb;
    // The binding is written to the keys table before the window is built, as in legendasDoMenu.
    AmbienteTeste::executarLocal(QStringLiteral("update teclas set FUNCAOTECLA = ") + Sql::texto(funcao) +
                                 QStringLiteral(" where NOME = ") + Sql::texto(nome));
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    // Digits typed first show that a bound key still runs its function with an entry pending, and
    // afterwards marks the entry for clearing.
    teclar(w, QStringLiteral("12"));
    if (tecla)
        QTest::keyClick(w.focusWidget(), Qt::Key(tecla));
    else
        teclar(w, texto);
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), pagina);
    QCOMPARE(w.entrada().limpaEntrada, 1);
}

// An unbound letter and Shift+F6 leave the entry and limpaEntrada untouched, while F1 sets
// limpaEntrada without changing page or raising a message.
void TstPrincipal::teclaSemFuncaoNaoMexe() {
    AmbienteJanela amb;
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    teclar(w, QStringLiteral("12"));
    QCOMPARE(w.entrada().limpaEntrada, 0);
    // An unbound letter, an unbound F-key and F1: only F1 reaches the dispatcher's closing step.
    teclar(w, QStringLiteral("a"));
    // With Shift held, this press does not match actFuncao's plain F6 shortcut.
    QTest::keyClick(w.focusWidget(), Qt::Key_F6, Qt::ShiftModifier); // not the F6 shortcut
    QCOMPARE(w.entrada().limpaEntrada, 0);
    QCOMPARE(uiDe(w)->edtValor->text(), QStringLiteral("12"));
    QTest::keyClick(w.focusWidget(), Qt::Key_F1);
    QCOMPARE(w.entrada().limpaEntrada, 1);
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 0);
    QCOMPARE(Mensagem::textos(), QStringList());
    // Because F1 set limpaEntrada, the next digit replaces "12" with "7".
    teclar(w, QStringLiteral("7"));
    QCOMPARE(uiDe(w)->edtValor->text(), QStringLiteral("7"));
}

// F2 with the three-item sale loaded moves to the payment tab, which asks for the tender and shows
// the full 28,87 as still owed.
void TstPrincipal::f2SubTotal() {
    AmbienteJanela amb;
    AmbienteTeste::abrirCaixa(0);
    abrirVendaComTresItens(AmbienteTeste::valorLocal(QStringLiteral("select max(ID) from caixa")).toInt());
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    QTest::keyClick(w.focusWidget(), Qt::Key_F2);
    QCOMPARE(uiDe(w)->TabControl1->currentIndex(), 1);
    QCOMPARE(uiDe(w)->lbmsgVenda->text(), QStringLiteral("FORMA DE PAGAMENTO"));
    QCOMPARE(uiDe(w)->edtFaltaPagar->text(), QStringLiteral("28,87"));
}

// actFuncao's F6 shortcut shows "Funcao executada" and runs nothing else, even with F6 bound to
// 300 in the keys table. The page, the code field and limpaEntrada stay as they were.
void TstPrincipal::f6SempreFuncaoExecutada() {
    AmbienteJanela amb;
    AmbienteTeste::executarLocal(QStringLiteral("update teclas set FUNCAOTECLA = '300' where NOME = 'F6'"));
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    // On the price-check page, on the sale page and on the payment page alike.
    QTest::keyClick(w.focusWidget(), Qt::Key_F6);
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Funcao executada")});
    desbloquear(w);
    teclar(w, QStringLiteral("12"));
    // The message from the first F6 press is cleared so the second press is checked on its own.
    Mensagem::limpar();
    QTest::keyClick(w.focusWidget(), Qt::Key_F6);
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Funcao executada")});
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 0);
    QCOMPARE(uiDe(w)->edtValor->text(), QStringLiteral("12"));
    QCOMPARE(w.entrada().limpaEntrada, 0);
}

void TstPrincipal::aberturaComCaixaAberto_data() {
    QTest::addColumn<int>("diasAtras");
    QTest::newRow("aberto") << 0;
    QTest::newRow("pendente") << 1;
}

// Function 105 refuses to open a register while one is open today or pending from an earlier day,
// and the caixa table keeps its single row.
void TstPrincipal::aberturaComCaixaAberto() {
    QFETCH(int, diasAtras);
    AmbienteJanela amb;
    AmbienteTeste::abrirCaixa(diasAtras);
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    Mensagem::limpar();
    teclar(w, QStringLiteral("105/"));
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Caixa já está aberto!")});
    QCOMPARE(AmbienteTeste::valorLocal(QStringLiteral("select count(*) from caixa")).toInt(), 1);
}

// Esc on the sale page asks whether to leave the system. With the answer preset to no, the window
// stays open on the sale page with the entry kept.
void TstPrincipal::escapePerguntaSair() {
    AmbienteJanela amb;
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    // Esc on the price-check page does nothing.
    teclar(w, QStringLiteral("\x1b"));
    QCOMPARE(Mensagem::textos(), QStringList());
    desbloquear(w);
    teclar(w, QStringLiteral("12"));
    // The answer is set before Esc, so the question is answered with no instead of waiting for the
    // operator.
    Mensagem::responder(false);
    teclar(w, QStringLiteral("\x1b"));
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("deseja sair do sistema?")});
    QCOMPARE(Mensagem::semResposta(), QStringList());
    QVERIFY(w.isVisible());
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 0);
    QCOMPARE(uiDe(w)->edtValor->text(), QStringLiteral("12"));
}

// Button1 asks the same exit question as Esc. Button2 minimizes the window, which QTRY_VERIFY
// waits for because the state changes asynchronously.
void TstPrincipal::botoesSairEMinimizar() {
    AmbienteJanela amb;
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    Mensagem::responder(false);
    QTest::mouseClick(uiDe(w)->Button1, Qt::LeftButton);
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("deseja sair do sistema?")});
    QVERIFY(w.isVisible());
    QTest::mouseClick(uiDe(w)->Button2, Qt::LeftButton);
    QTRY_VERIFY(w.isMinimized());
}

void TstPrincipal::focoVoltaAoCodigo() {
    AmbienteJanela amb;
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    // On the price-check page the focus keeper does nothing.
    w.Timer1Timer();
    QCOMPARE(w.focusWidget(), uiDe(w)->edtConsultaProduto);
    desbloquear(w);
    uiDe(w)->btnMenu->setFocus(); // anything else
    QCOMPARE(w.focusWidget(), uiDe(w)->btnMenu);
    w.Timer1Timer();
    QCOMPARE(w.focusWidget(), uiDe(w)->edtValor);
    // A click on the page or a field frame brings it back too.
    for (QWidget* alvo :
         {static_cast<QWidget*>(uiDe(w)->TabVendas), static_cast<QWidget*>(uiDe(w)->Rectangle3),
          static_cast<QWidget*>(uiDe(w)->Rectangle14)}) {
        uiDe(w)->btnMenu->setFocus();
        // The click lands at (3,3), inside the frame but away from the fields it holds.
        QTest::mouseClick(alvo, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(w.focusWidget(), uiDe(w)->edtValor);
    }
    // Two seconds on the sale page are enough.
    uiDe(w)->btnMenu->setFocus();
    // This relies on the real Timer1. The 3000 ms timeout leaves a margin over its 2000 ms
    // interval.
    QTRY_COMPARE_WITH_TIMEOUT(w.focusWidget(), uiDe(w)->edtValor, 3000);
    // Not on the payment page.
    uiDe(w)->TabControl1->setCurrentIndex(1);
    uiDe(w)->edtCodFormaPagament->setFocus();
    w.Timer1Timer();
    QCOMPARE(w.focusWidget(), uiDe(w)->edtCodFormaPagament);
}

// Menu buttons run the same functions as the keys: btnConsCod goes to page 2, btnConsDesc to page
// 3, and btnAberturaCaixa refuses because a register is open. The window's actions are then found
// by object name to check their shortcut and texts.
void TstPrincipal::botoesDoMenuDespacham() {
    AmbienteJanela amb;
    AmbienteTeste::abrirCaixa(0);
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    QTest::mouseClick(uiDe(w)->btnMenu, Qt::LeftButton);
    QTest::mouseClick(uiDe(w)->btnConsCod, Qt::LeftButton);
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 2);
    // The page is reset by hand so each button starts from the sale page.
    uiDe(w)->TabFundo->setCurrentIndex(0);
    QTest::mouseClick(uiDe(w)->btnConsDesc, Qt::LeftButton);
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 3);
    uiDe(w)->TabFundo->setCurrentIndex(0);
    Mensagem::limpar();
    QTest::mouseClick(uiDe(w)->btnAberturaCaixa, Qt::LeftButton);
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Caixa já está aberto!")});
    QCOMPARE(objeto<QAction>(w, "actFuncao")->shortcut(), QKeySequence(Qt::Key_F6));
    QCOMPARE(objeto<QAction>(w, "actSubTotal")->text(), QStringLiteral("Sub-Total"));
    QCOMPARE(objeto<QAction>(w, "actExportarUltimaVenda")->text(), QStringLiteral("Exportar Venda"));
    QCOMPARE(objeto<QAction>(w, "actCancelaItem")->text(), QStringLiteral("Cancela Item"));
    QCOMPARE(objeto<QAction>(w, "actCancelaPreVenda")->text(), QStringLiteral("Cancela Pré-Venda"));
    // The drawer is closed again before the test ends and the window is destroyed.
    QTest::mouseClick(uiDe(w)->btnMenu, Qt::LeftButton);
}

// QTEST_MAIN creates the application and runs the private slots as test functions. The moc include
// is needed because TstPrincipal is a Q_OBJECT declared in this .cpp file.
QTEST_MAIN(TstPrincipal)
#include "tst_principal.moc"
