#include "data/uDM.h"
#include "data/uDMimport.h"
#include "data/uMoeda.h"
#include "data/uSql.h"
#include "sale/uEntradaVenda.h"
#include "tests/support/AmbienteJanela.h"
#include "tests/support/Digitacao.h"
#include "tests/support/Recorte.h"
#include "tests/support/Tela.h"
#include "tests/support/UiPrincipal.h"
#include "ui/uMensagem.h"
#include "windows/uPrincipal.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QtTest>
#include <algorithm>

// What the main window shows is the truth of now, whole: after each action the band, the boxes and the
// subtotal say what is so, no value is cut at its limits on any page, and every key of the sale page does
// what its caption says. Keys are typed into whatever has the keyboard, as the operator's would be.

namespace {

bool mostrar(TfrmPrincipal& w) {
    w.show();
    return QTest::qWaitForWindowActive(&w);
}

// An open sale whose lines hold every value at its limit: codes of 14 digits, quantities of 9999,999, prices
// and totals of 9999999,99, long descriptions, more lines than the list shows at once.
int vendaNoLimite(int caixa, int linhas) {
    AmbienteTeste::executarLocal(
        QStringLiteral("insert into vendas (DATA, HORA, VDD, IDCAIXA, STATUSVENDA) values (current_date, "
                       "current_time, 12, %1, 'A')")
            .arg(caixa));
    const int venda = AmbienteTeste::valorLocal(QStringLiteral("select max(VENDAID) from vendas")).toInt();
    for (int i = 1; i <= linhas; ++i)
        AmbienteTeste::executarLocal(
            QStringLiteral(
                "insert into vendaitem (VENDA_ITEM_ID, VENDAID, PRODID, PRODNOME, QTDADE, VALORUN, "
                "VALORTOTALPROD) values (%1, %2, '99999999999999', "
                "'Queijo Parmesão Ralado Fino Pacote 100g', 9999.999, 9999999.99, %3)")
                .arg(i)
                .arg(venda)
                .arg(i == 1 ? QStringLiteral("9999999.99") : QStringLiteral("0")));
    return venda;
}

} // namespace

class TstTelaVerdade : public QObject {
    Q_OBJECT
  private slots:
    void cleanup();
    void paginasSemRecorte();
    void textosDepoisDeCadaAcao_data();
    void textosDepoisDeCadaAcao();
    void menuPelaTecla();
    void pesquisaDizOQuePrecisa();
    void paginaDeConsultaPorCodigoTemSeuTitulo();
};

void TstTelaVerdade::cleanup() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmPrincipal*>(w)) delete w;
    Mensagem::limpar();
}

void TstTelaVerdade::paginasSemRecorte() {
    AmbienteJanela amb;
    const int caixa = AmbienteTeste::abrirCaixa();
    const int venda = vendaNoLimite(caixa, 20);
    AmbienteTeste::executarLocal(
        QStringLiteral(
            "insert into formapag (COD_PAG, NOME_PAG, VENDAID, VALOR_PAG, TROCO, VALOR_LIQ) values "
            "(1, 'Dinheiro', %1, 9999999.99, 0, 9999999.99)")
            .arg(venda));
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    QVERIFY(w.screen()->geometry().contains(w.frameGeometry()));
    teclar(w, QStringLiteral("9999/"));
    QStringList achados;
    const auto olhar = [&](const char* pagina) {
        for (const QString& r : recortes(w))
            achados << QString::fromLatin1(pagina) + QStringLiteral(": ") + r;
    };
    olhar("venda");
    teclar(w, QStringLiteral("9999,999*"));
    QCOMPARE(uiDe(w)->edtQtdade->text(), QStringLiteral("9999,999"));
    olhar("venda com quantidade");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QCOMPARE(uiDe(w)->TabControl1->currentIndex(), int(TfrmPrincipal::PaginaVenda::Pagamentos));
    olhar("pagamento");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(uiDe(w)->TabControl1->currentIndex(), int(TfrmPrincipal::PaginaVenda::Vendas));
    teclar(w, QStringLiteral("100/"));
    QVERIFY(uiDe(w)->MultiView1->isVisible());
    olhar("menu");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    w.MantenUltimoCupom();
    QVERIFY(uiDe(w)->ListViewEspelho->isVisible());
    olhar("espelho");
    // The look-up pages with the longest description and the highest price a product may have.
    AmbienteTeste::executar(
        DMImp->FDConnection1,
        QStringLiteral("insert into produto (procod, prodes, prounid, proprc1) values "
                       "('99999999999999', 'Queijo Parmesão Ralado Fino Pacote 100g', 'UN', "
                       "9999999.99)"));
    teclar(w, QStringLiteral("300/99999999999999\r"));
    QCOMPARE(uiDe(w)->lbProdPrecoConsulta2->text(), QStringLiteral("R$ 9999999,99"));
    olhar("consulta por código");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    teclar(w, QStringLiteral("305/"));
    QTest::keyClicks(uiDe(w)->edtPesqDesc, QStringLiteral("QUEIJO"));
    QTRY_VERIFY(DMImp->qryProd.carregado());
    olhar("pesquisa");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    teclar(w, QStringLiteral("1111/"));
    teclar(w, QStringLiteral("99999999999999\r"));
    QCOMPARE(uiDe(w)->lbProdPrecoConsulta->text(), QStringLiteral("R$ 9999999,99"));
    olhar("consulta de preço");
    qDebug().noquote() << achados.join('\n');
    QVERIFY2(achados.isEmpty(), qPrintable(achados.join('\n')));
}

// After each action the sale page's boxes say what is so now: a row names the keys typed after a sale of
// 123 (Café, 12,90) on an opened shift, and what the band, the four boxes and the subtotal box show then.
void TstTelaVerdade::textosDepoisDeCadaAcao_data() {
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<QString>("faixa");
    QTest::addColumn<QString>("caixas"); // code | quantity | unit | total
    QTest::addColumn<QString>("subTotal");
    const QString cafe = QStringLiteral("Café Torrado e Moído 500g");
    QTest::newRow("linha vendida") << "" << cafe << "|1,000|12,90|12,90"
                                   << "Sub-Total : 12,90";
    QTest::newRow("Esc do pagamento volta à linha") << "{F2}\x1b" << cafe << "|1,000|12,90|12,90"
                                                    << "Sub-Total : 12,90";
    QTest::newRow("Esc do valor e do código") << "{F2}1\r\x1b\x1b" << cafe << "|1,000|12,90|12,90"
                                              << "Sub-Total : 12,90";
    QTest::newRow("quantidade nova apaga a linha da tela") << "3*" << cafe << "|3,000|0,00|0,00"
                                                           << "Sub-Total : 12,90";
    QTest::newRow("troco até a próxima venda") << "{F2}1\r20\r"
                                               << "..."
                                               << "|1,000|0,00|0,00"
                                               << "TROCO 7,10";
    QTest::newRow("caixa fechado não guarda o troco") << "{F2}1\r20\r{F12}"
                                                      << "..."
                                                      << "|1,000|0,00|0,00"
                                                      << "Sub-Total : 0,00";
    QTest::newRow("venda sem troco") << "{F2}1\r12,90\r"
                                     << "..."
                                     << "|1,000|0,00|0,00"
                                     << "Sub-Total : 0,00";
}

void TstTelaVerdade::textosDepoisDeCadaAcao() {
    QFETCH(QString, teclas);
    QFETCH(QString, faixa);
    QFETCH(QString, caixas);
    QFETCH(QString, subTotal);
    AmbienteJanela amb;
    AmbienteTeste::abrirCaixa();
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    teclar(w, QStringLiteral("9999/123\r"));
    // Closing asks first; the report program it starts is outside the system.
    Mensagem::responder({true});
    for (qsizetype i = 0; i < teclas.size(); ++i) {
        if (teclas.mid(i, 4) == QLatin1String("{F2}")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
            i += 3;
        } else if (teclas.mid(i, 5) == QLatin1String("{F12}")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
            i += 4;
        } else {
            teclar(w, teclas.mid(i, 1));
        }
    }
    const UiPrincipal ui = uiDe(w);
    QCOMPARE(ui->lbmsgVenda->text(), faixa);
    QCOMPARE(QStringList({ui->edtValor->text(), ui->edtQtdade->text(), ui->edtValorUN->text(),
                          ui->edtValorTotal->text()})
                 .join('|'),
             caixas);
    QCOMPARE(ui->lbSubTotal->text() + QLatin1Char(' ') + ui->edtSubTotal->text(), subTotal);
}

// The menu opens from its key, lists every function with the key that runs it, and Esc closes it without
// asking to leave the program.
void TstTelaVerdade::menuPelaTecla() {
    AmbienteJanela amb;
    AmbienteTeste::abrirCaixa();
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    // Its key is on its button; typed on the sale page, the key opens it as the code 100 does.
    QCOMPARE(uiDe(w)->btnMenu->text(), QStringLiteral("M"));
    teclar(w, QStringLiteral("9999/m"));
    QVERIFY(uiDe(w)->MultiView1->isVisible());
    QStringList botoes;
    for (QPushButton* b : uiDe(w)->LayMenu->findChildren<QPushButton*>())
        if (b->isVisibleTo(&w)) botoes << b->text();
    for (const char* funcao : {"Vendas Pendentes", "Configuração", "Consulta Preço", "Sub-Total", "Sangria"})
        QVERIFY2(std::any_of(botoes.cbegin(), botoes.cend(),
                             [&](const QString& t) {
                                 return t.endsWith(QLatin1String(" - ") + QString::fromUtf8(funcao));
                             }),
                 qPrintable(botoes.join(", ")));
    for (const QString& b : botoes)
        QVERIFY2(!b.startsWith(QLatin1String(" - ")), qPrintable(b));
    teclar(w, QStringLiteral("\x1b"));
    QVERIFY(!uiDe(w)->MultiView1->isVisible());
    QCOMPARE(Mensagem::textos(), QStringList());
    // A second Esc is the sale page's own again.
    teclar(w, QStringLiteral("\x1b"));
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("deseja sair do sistema?")});
    // A function run from the menu closes it.
    teclar(w, QStringLiteral("100/"));
    QTest::mouseClick(uiDe(w)->btnConsPreco, Qt::LeftButton);
    QVERIFY(!uiDe(w)->MultiView1->isVisible());
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), int(TfrmPrincipal::PaginaFundo::Consulta));
}

void TstTelaVerdade::pesquisaDizOQuePrecisa() {
    AmbienteJanela amb;
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    teclar(w, QStringLiteral("9999/305/"));
    QLabel* dica = uiDe(w)->lbDicaPesq;
    QVERIFY(dica->isVisible());
    QCOMPARE(dica->text(), QStringLiteral("Digite ao menos 4 letras para pesquisar."));
    QTest::keyClicks(uiDe(w)->edtPesqDesc, QStringLiteral("CAF"));
    QCOMPARE(dica->text(), QStringLiteral("Digite ao menos 4 letras para pesquisar."));
    QTest::keyClicks(uiDe(w)->edtPesqDesc, QStringLiteral("E"));
    QTRY_VERIFY(DMImp->qryProd.carregado());
    QVERIFY2(dica->text().contains(QStringLiteral("produto")), qPrintable(dica->text()));
    QVERIFY2(!dica->text().startsWith(QStringLiteral("Nenhum")), qPrintable(dica->text()));
    // The product chosen: its code waits for Enter, and the boxes show what Enter would sell.
    teclar(w, QStringLiteral("\r\r"));
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), int(TfrmPrincipal::PaginaFundo::Principal));
    QCOMPARE(uiDe(w)->edtValorTotal->text(), uiDe(w)->edtValorUN->text());
    QVERIFY(!uiDe(w)->edtValor->text().isEmpty());
    teclar(w, QStringLiteral("305/"));
    QTest::keyClicks(uiDe(w)->edtPesqDesc, QStringLiteral("XYZW"));
    QTRY_VERIFY(DMImp->qryProd.carregado());
    QCOMPARE(dica->text(), QStringLiteral("Nenhum produto encontrado."));
}

// The code look-up is told apart from the price-check kiosk at a glance.
void TstTelaVerdade::paginaDeConsultaPorCodigoTemSeuTitulo() {
    AmbienteJanela amb;
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    const QString quiosque = uiDe(w)->lbTituloConsulta->text();
    teclar(w, QStringLiteral("9999/300/"));
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), int(TfrmPrincipal::PaginaFundo::ConsultaCodigo));
    QVERIFY(uiDe(w)->lbTituloConsulta2->text() != quiosque);
    QCOMPARE(uiDe(w)->lbTituloConsulta2->text(), QStringLiteral("Consulta por Código"));
    // Unlike the kiosk, it says how to leave.
    QVERIFY(w.findChild<QLabel*>(QStringLiteral("lbAjudaConsulta2"))->isVisible());
    teclar(w, QStringLiteral("\x1b"));
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), int(TfrmPrincipal::PaginaFundo::Principal));
}

QTEST_MAIN_TELA(TstTelaVerdade, 1024, 768)
#include "tst_tela_verdade.moc"
