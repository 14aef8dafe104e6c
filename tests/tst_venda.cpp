/*
 * Tests of product entry in the sale window, at two levels. Table-driven tests call
 * CalculoVenda::calculaLinha and CalculoVenda::decodificaEtiqueta directly and compare their
 * results as text. Screen tests build a TelaVenda, type keys into edtValor, and then check four
 * things: the rows of the local vendas and vendaitem tables (through linhasGravadas and contar),
 * the screen fields, the item list model, and the texts collected by Mensagem. Each screen test
 * first creates an AmbienteJanela, then writes any config or catalogue rows, and only then builds
 * TelaVenda. Modal windows are driven from callbacks registered with quandoModal, and cleanup
 * resets the collected messages after every test.
 */
#include "data/uDM.h"
#include "data/uDMimport.h"
#include "data/uLog.h"
#include "data/uMoeda.h"
#include "data/uSql.h"
#include "sale/uCalculoVenda.h"
#include "sale/uCatalogo.h"
#include "sale/uEntradaVenda.h"
#include "tests/support/AmbienteJanela.h"
#include "tests/support/Modal.h"
#include "tests/support/UiPrincipal.h"
#include "ui/uMensagem.h"
#include "windows/uCancelaItem.h"
#include "windows/uMSGErro.h"
#include "windows/uPrincipal.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>
#include <functional>

namespace {

// Lines of the local vendaitem table as "item|PRODID|QTDADE|VALORUN|VALORTOTALPROD", in item order.
QStringList linhasGravadas(const QString& filtro = {}) {
    QStringList r;
    // The filter is pasted between the table name and "order by", so it must be empty or a whole
    // where clause, such as "where VENDAID = 7".
    const auto linhas =
        AmbienteTeste::local("select VENDA_ITEM_ID, PRODID, QTDADE, VALORUN, VALORTOTALPROD from vendaitem " +
                             filtro + " order by VENDAID, VENDA_ITEM_ID");
    // Each number goes through sql2, which keeps two decimals. A weight of 0,125 is therefore
    // listed as 0.13, as in the "peso pequeno tam 6" row, and tests that need the third decimal
    // read QTDADE themselves.
    for (const QSqlRecord& l : linhas)
        r << QStringList{l.value(0).toString(), l.value(1).toString().trimmed(),
                         Moeda::deVariant(l.value(2))->sql2(), Moeda::deVariant(l.value(3))->sql2(),
                         Moeda::deVariant(l.value(4))->sql2()}
                 .join('|');
    return r;
}

// The item list as the screen shows it, one text per row.
QStringList listaNaTela(const QAbstractItemModel* modelo) {
    // Reads every row and column of whatever model the view holds. The result reflects the model's
    // contents, not the pixels on screen.
    QStringList r;
    for (int i = 0; i < modelo->rowCount(); ++i) {
        QStringList celulas;
        // Cells are joined with '|' in column order. A row reads like "1|00000000000131|Sal
        // Refinado 1kg|3,000|2,99|8,97": item, code, description, quantity, unit price and total.
        for (int j = 0; j < modelo->columnCount(); ++j)
            celulas << modelo->index(i, j).data().toString();
        r << celulas.join('|');
    }
    return r;
}

// The list kept item by item must be what reading the whole sale again gives.
void verificarListaComoNoBanco(const TfrmPrincipal& w) {
    // Takes the list and the subtotal before re-reading. If the incremental updates made while
    // selling had drifted from the stored rows, the full reload in atualizar would change one of
    // them.
    const QStringList antes = listaNaTela(uiDe(w)->GridVendaItem->model());
    // The subtotal comes from the query's sum field and is formatted with two decimals.
    // edtSubTotal must show this same text both before and after the reload.
    const QString subtotal = DM->qryItemVendasomatotal()->formata2();
    QVERIFY(DM->qryItemVenda.atualizar());
    QCOMPARE(antes, listaNaTela(uiDe(w)->GridVendaItem->model()));
    QCOMPARE(subtotal, DM->qryItemVendasomatotal()->formata2());
    QCOMPARE(uiDe(w)->edtSubTotal->text(), subtotal);
}

// The argument is pasted after "from", so callers may append a where clause, as in contar("vendas
// where STATUSVENDA = 'A'").
int contar(const QString& tabela) {
    return AmbienteTeste::valorLocal("select count(*) from " + tabela).toInt();
}

// Has no where clause, so every config row gets the label mode (N, P, K or empty in this file) and
// the size text. Size texts that are not numbers are stored as they are and exercised by
// etiquetaTamanhoInvalido.
void configurarEtiqueta(const QString& modo, const QString& tamanho) {
    AmbienteTeste::executarLocal("update config set ETIQPRECOOUPESO = " + Sql::texto(modo) +
                                 ", TAMCODBAL = " + Sql::texto(tamanho));
}

// Writes to the catalogue connection DMImp->FDConnection1, not to the local sale database. The
// price text uses a comma, as in "5,00", and is converted by Moeda::converte before Sql::decimal2
// writes it.
void produtoNoCatalogo(const QString& procod, const QString& descricao, const QString& preco) {
    AmbienteTeste::executar(DMImp->FDConnection1,
                            "insert into produto (procod, prodes, prounid, proprc1) values (" +
                                Sql::texto(procod) + ", " + Sql::texto(descricao) + ", 'UN', " +
                                Sql::decimal2(Moeda::converte(preco)) + ")");
}

// The sale page with the register shift opened today, as the operator finds it once past the price check.
struct TelaVenda {
    // The id of the shift that abrirCaixa opened. vendaItem expects it in the IDCAIXA column of
    // the sale that the first item creates.
    int caixa;
    // Declared after caixa, so the language builds it after the initializer has already opened the
    // shift. The window therefore starts up with an open shift.
    TfrmPrincipal w;

    // Index 0 of both TabFundo and TabControl1 puts the window on the sale page. Focus goes to
    // edtValor so that key handling starts from the code field.
    explicit TelaVenda() : caixa(AmbienteTeste::abrirCaixa()) {
        uiDe(w)->TabFundo->setCurrentIndex(0);
        uiDe(w)->TabControl1->setCurrentIndex(0);
        w.show();
        uiDe(w)->edtValor->setFocus();
    }

    // Types a key sequence into the code field; "\n" is Enter.
    void digitar(const QString& sequencia) {
        // Sends one character at a time straight to edtValor, whichever widget has focus. For
        // example, "3*131\n" sends 3, *, 1, 3 and 1 as typed text, then a Return key press.
        for (const QChar c : sequencia) {
            if (c == '\n')
                QTest::keyClick(uiDe(w)->edtValor, Qt::Key_Return);
            else
                QTest::keyClicks(uiDe(w)->edtValor, QString(c));
        }
    }
};

} // namespace

// Product entry, scale labels, sale items and their cancellation, on the real databases.
class TstVenda : public QObject {
    Q_OBJECT
  private slots:
    void cleanup();

    // Each *_data slot supplies the rows for the test slot of the same name. Qt Test runs that
    // test once per row.
    void quantidadeNoLimite_data();
    void quantidadeNoLimite();
    void pesoComTresCasas();

    void calculaLinha_data();
    void calculaLinha();
    void decodificaEtiqueta_data();
    void decodificaEtiqueta();

    void vendaItem_data();
    void vendaItem();
    void quantidadeValeParaUmItem();
    void etiquetaTamanhoInvalido_data();
    void etiquetaTamanhoInvalido();
    void produtoNaoEncontrado_data();
    void produtoNaoEncontrado();
    void espelhoDaLugarALista();

    void itensNumeradosEExclusao();
    void janelaCancelaItem();
    void excluiUnicoItemPorDuploClique();
    void cancelaVenda();
    void comandosSoComCaixaAberto_data();
    void comandosSoComCaixaAberto();

    void vendaNaoAbre();
    void precoZeroPorEtiqueta();
    void precoDoCadastro_data();
    void precoDoCadastro();
    void itemQueFalha();
    void rajadaDeLeituras();
    void listaLongaComoPintadaInteira();
};

void TstVenda::cleanup() {
    // Any top-level window other than TfrmPrincipal that is still visible fails the test, naming
    // its class. A modal window left open by a test cannot pass unnoticed.
    const auto janelas = QApplication::topLevelWidgets();
    for (QWidget* j : janelas)
        QVERIFY2(!j->isVisible() || qobject_cast<TfrmPrincipal*>(j),
                 qPrintable(j->metaObject()->className()));
    // Clears the collected message texts and any queued answers, so the next test starts with
    // Mensagem::textos() empty.
    Mensagem::limpar();
}

void TstVenda::calculaLinha_data() {
    QTest::addColumn<QString>("preco");
    QTest::addColumn<QString>("valorBalanca");
    QTest::addColumn<QString>("modo");
    QTest::addColumn<QString>("quantidade");
    QTest::addColumn<bool>("vende");
    QTest::addColumn<QString>("qpt");  // Q / P / T as written into SQL
    QTest::addColumn<QString>("tela"); // unit and total as shown
    // Typed quantity 1,500 at 2,99 gives 4,485, which rounds to a total of 4,49. The quantity is
    // written to SQL as 1.50.
    QTest::newRow("quantidade digitada") << "2,99"
                                         << "0"
                                         << ""
                                         << "1,500" << true << "1.50/2.99/4.49"
                                         << "2,99 4,49";
    // A weight label carries its quantity in the quantidade column: 1,25 kg at 10,99 gives
    // 13,7375, stored as 13,74.
    QTest::newRow("etiqueta de peso") << "10,99"
                                      << "0"
                                      << "K"
                                      << "1,25" << true << "1.25/10.99/13.74"
                                      << "10,99 13,74";
    // A weight of 0,125 kg at 10,00 gives a total of 1,25, while the two-decimal SQL quantity
    // reads 0.13.
    QTest::newRow("peso pequeno") << "10,00"
                                  << "0"
                                  << "K"
                                  << "0,125" << true << "0.13/10.00/1.25"
                                  << "10,00 1,25";
    // Under mode P the label's 12,5 is the total. The quantity is derived as 12,50 / 9,99 =
    // 1,2512…, written as 1.25, and the total stays 12,50.
    QTest::newRow("etiqueta de preco") << "9,99"
                                       << "12,5"
                                       << "P"
                                       << "3,000" << true << "1.25/9.99/12.50"
                                       << "9,99 12,50";
    // A price left in valorBalanca counts only when the labels are not by weight.
    QTest::newRow("preco com modo peso") << "9,99"
                                         << "12,5"
                                         << "K"
                                         << "2,000" << true << "2.00/9.99/19.98"
                                         << "9,99 19,98";
    // A zero weight still produces a line: the quantity and the total are both 0.
    QTest::newRow("peso zero") << "10,99"
                               << "0"
                               << "K"
                               << "0" << true << "0.00/10.99/0.00"
                               << "10,99 0,00";
    // A price label with a catalogue price of zero yields no line, so the qpt and tela columns are
    // never read for this row.
    QTest::newRow("preco zero por etiqueta") << "0,00"
                                             << "12,5"
                                             << "P"
                                             << "1,000" << false << ""
                                             << "";
    // Under mode N a zero price still sells, giving a free line of 1 × 0,00.
    QTest::newRow("preco zero comum") << "0,00"
                                      << "0"
                                      << "N"
                                      << "1,000" << true << "1.00/0.00/0.00"
                                      << "0,00 0,00";
}

void TstVenda::calculaLinha() {
    QFETCH(QString, preco);
    QFETCH(QString, valorBalanca);
    QFETCH(QString, modo);
    QFETCH(QString, quantidade);
    QFETCH(bool, vende);
    QFETCH(QString, qpt);
    QFETCH(QString, tela);
    // The result has a value only when a line can be sold. has_value must equal the vende column,
    // and nothing else is checked when it is empty.
    const auto l = CalculoVenda::calculaLinha(Moeda::converte(preco), valorBalanca, modo, quantidade);
    QCOMPARE(l.has_value(), vende);
    if (!vende) return;
    // The quantity, price and total are checked twice: as SQL text with a dot and two decimals,
    // and as the comma text the screen shows.
    QCOMPARE(Sql::decimal2(l->quantidade) + '/' + Sql::decimal2(l->preco) + '/' + Sql::decimal2(l->total),
             qpt);
    QCOMPARE(l->preco.formata2() + ' ' + l->total.formata2(), tela);
}

void TstVenda::decodificaEtiqueta_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("modo");
    QTest::addColumn<QString>("tamanho");
    QTest::addColumn<QString>("procura");
    QTest::addColumn<QString>("valorBalanca");
    QTest::addColumn<QString>("quantidade"); // "-" when the quantity field is left alone
    // The same label read under P and under K gives different results: price 12,5 under P, weight
    // 1,25 under K. Both look up product 12345.
    QTest::newRow("preco tam 5") << "2123450012507"
                                 << "P"
                                 << "5"
                                 << "12345"
                                 << "12,5"
                                 << "-";
    QTest::newRow("peso tam 5") << "2123450012507"
                                << "K"
                                << "5"
                                << "12345"
                                << "0"
                                << "1,25";
    // With size 4 the product code keeps its leading zeros, so "0001" is looked up, and the price
    // read is 4,99.
    QTest::newRow("preco tam 4") << "2000100004990"
                                 << "P"
                                 << "4"
                                 << "0001"
                                 << "4,99"
                                 << "-";
    QTest::newRow("peso tam 6") << "2000123005005"
                                << "K"
                                << "6"
                                << "000123"
                                << "0"
                                << "0,5";
    QTest::newRow("peso inteiro") << "2123450020007"
                                  << "K"
                                  << "5"
                                  << "12345"
                                  << "0"
                                  << "2";
    QTest::newRow("preco inteiro") << "2123450001007"
                                   << "P"
                                   << "5"
                                   << "12345"
                                   << "1"
                                   << "-";
    QTest::newRow("preco 12,99") << "2123450012997"
                                 << "P"
                                 << "5"
                                 << "12345"
                                 << "12,99"
                                 << "-";
    QTest::newRow("peso zerado") << "2123450000007"
                                 << "K"
                                 << "5"
                                 << "12345"
                                 << "0"
                                 << "0";
    QTest::newRow("preco zerado") << "2123450000007"
                                  << "P"
                                  << "5"
                                  << "12345"
                                  << "0"
                                  << "-";
    // Every row below where procura equals codigo leaves the code untouched. The decoder then
    // marks it as no label, and the whole code is looked up as typed.
    QTest::newRow("modo N") << "2123450012507"
                            << "N"
                            << "5"
                            << "2123450012507"
                            << "0"
                            << "-";
    QTest::newRow("modo vazio") << "2123450012507"
                                << ""
                                << "5"
                                << "2123450012507"
                                << "0"
                                << "-";
    // Codes of 12 or 14 digits, codes not starting with 2, and codes holding a quote mark are not
    // decoded. This holds even under P or K.
    QTest::newRow("12 digitos") << "212345001250"
                                << "P"
                                << "5"
                                << "212345001250"
                                << "0"
                                << "-";
    QTest::newRow("14 digitos") << "21234500125070"
                                << "K"
                                << "5"
                                << "21234500125070"
                                << "0"
                                << "-";
    QTest::newRow("nao comeca com 2") << "1123450012507"
                                      << "P"
                                      << "5"
                                      << "1123450012507"
                                      << "0"
                                      << "-";
    QTest::newRow("com aspas") << "2'23450012507"
                               << "P"
                               << "5"
                               << "2'23450012507"
                               << "0"
                               << "-";
    // The size " 5 " with spaces decodes exactly as "5" does.
    QTest::newRow("tam com espaco") << "2123450012507"
                                    << "P"
                                    << " 5 "
                                    << "12345"
                                    << "12,5"
                                    << "-";
}

void TstVenda::decodificaEtiqueta() {
    QFETCH(QString, codigo);
    QFETCH(QString, modo);
    QFETCH(QString, tamanho);
    QFETCH(QString, procura);
    QFETCH(QString, valorBalanca);
    QFETCH(QString, quantidade);
    // A quantity of "-" stands for an empty optional, which happens under mode P. ehEtiqueta must
    // be true exactly when the looked-up code differs from the one typed.
    const auto e = CalculoVenda::decodificaEtiqueta(codigo, modo, tamanho);
    QCOMPARE(e.codigo, procura);
    QCOMPARE(e.valorBalanca, valorBalanca);
    QCOMPARE(e.quantidade.value_or("-"), quantidade);
    QCOMPARE(e.ehEtiqueta, procura != codigo);
}

void TstVenda::vendaItem_data() {
    QTest::addColumn<QString>("modo");
    QTest::addColumn<QString>("tamanho");
    QTest::addColumn<QString>("catalogo"); // an extra product to put in the catalogue first
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<QString>("gravado"); // PRODID|QTDADE|VALORUN|VALORTOTALPROD
    QTest::addColumn<QString>("tela");    // quantity, unit, total, subtotal as shown
    QTest::addColumn<QString>("descricao");

    // The stored PRODID is padded with zeros to 14 digits, so typing "131" stores 00000000000131.
    // The tela column holds quantity, unit price, item total and subtotal.
    QTest::newRow("quantidade digitada") << "N"
                                         << "5"
                                         << ""
                                         << "1,5*131\n"
                                         << "00000000000131|1.50|2.99|4.49"
                                         << "1,500 2,99 4,49 4,49"
                                         << "Sal Refinado 1kg";
    QTest::newRow("ponto como virgula") << "N"
                                        << "5"
                                        << ""
                                        << "1.5*131\n"
                                        << "00000000000131|1.50|2.99|4.49"
                                        << "1,500 2,99 4,49 4,49"
                                        << "Sal Refinado 1kg";
    // The letters in "1a3b1" are dropped from the code box. The digits 131 then sell at the
    // default quantity of 1.
    QTest::newRow("letras nao entram") << "N"
                                       << "5"
                                       << ""
                                       << "1a3b1\n"
                                       << "00000000000131|1.00|2.99|2.99"
                                       << "1,000 2,99 2,99 2,99"
                                       << "Sal Refinado 1kg";
    QTest::newRow("tres unidades") << "N"
                                   << "5"
                                   << ""
                                   << "3*131\n"
                                   << "00000000000131|3.00|2.99|8.97"
                                   << "3,000 2,99 8,97 8,97"
                                   << "Sal Refinado 1kg";
    QTest::newRow("etiqueta de peso") << "K"
                                      << "5"
                                      << ""
                                      << "2123450012507\n"
                                      << "00000000012345|1.25|10.99|13.74"
                                      << "1,250 10,99 13,74 13,74"
                                      << "Queijo Minas Frescal kg";
    QTest::newRow("peso pequeno tam 6") << "K"
                                        << "6"
                                        << ""
                                        << "2000150001257\n"
                                        << "00000000000150|0.13|10.00|1.25"
                                        << "0,125 10,00 1,25 1,25"
                                        << "Pilha Alcalina AA c/ 2";
    // Stored and shown quantities differ here. 12,50 / 9,99 is stored as 1.25 but shown with three
    // decimals as 1,251.
    QTest::newRow("etiqueta de preco") << "P"
                                       << "5"
                                       << ""
                                       << "2001410012507\n"
                                       << "00000000000141|1.25|9.99|12.50"
                                       << "1,251 9,99 12,50 12,50"
                                       << "Suco de Laranja Integral 1L";
    // A quantity typed before a label ("3*") gives way to what the label says. The result matches
    // the row without "3*".
    QTest::newRow("quantidade antes de etiqueta de preco") << "P"
                                                           << "5"
                                                           << ""
                                                           << "3*2001410012507\n"
                                                           << "00000000000141|1.25|9.99|12.50"
                                                           << "1,251 9,99 12,50 12,50"
                                                           << "Suco de Laranja Integral 1L";
    QTest::newRow("quantidade antes de etiqueta de peso") << "K"
                                                          << "5"
                                                          << ""
                                                          << "3*2123450012507\n"
                                                          << "00000000012345|1.25|10.99|13.74"
                                                          << "1,250 10,99 13,74 13,74"
                                                          << "Queijo Minas Frescal kg";
    // 12,50 / 10,99 = 1,1374…, shown as 1,137 and stored as 1.14.
    QTest::newRow("2123450012507 por preco") << "P"
                                             << "5"
                                             << ""
                                             << "2123450012507\n"
                                             << "00000000012345|1.14|10.99|12.50"
                                             << "1,137 10,99 12,50 12,50"
                                             << "Queijo Minas Frescal kg";
    // With size 4 and mode P, 4,99 / 9,98 = 0,500 kg of product 0001.
    QTest::newRow("tam 4 por preco") << "P"
                                     << "4"
                                     << ""
                                     << "2000100004990\n"
                                     << "00000000000001|0.50|9.98|4.99"
                                     << "0,500 9,98 4,99 4,99"
                                     << "Maçã Fuji kg";
    QTest::newRow("tam 6 por peso") << "K"
                                    << "6"
                                    << ""
                                    << "2000123005005\n"
                                    << "00000000000123|0.50|12.90|6.45"
                                    << "0,500 12,90 6,45 6,45"
                                    << "Café Torrado e Moído 500g";
    QTest::newRow("peso zerado") << "K"
                                 << "5"
                                 << ""
                                 << "2123450000007\n"
                                 << "00000000012345|0.00|10.99|0.00"
                                 << "0,000 10,99 0,00 0,00"
                                 << "Queijo Minas Frescal kg";
    // A price label whose value is zero is sold as an ordinary item: quantity 1 at the catalogue
    // price of 10,99.
    QTest::newRow("preco zerado vende comum") << "P"
                                              << "5"
                                              << ""
                                              << "2123450000007\n"
                                              << "00000000012345|1.00|10.99|10.99"
                                              << "1,000 10,99 10,99 10,99"
                                              << "Queijo Minas Frescal kg";
    // Under mode N a label-shaped code is a plain code. It finds the test product inserted as
    // 02123450012507, which sells at 5,00.
    QTest::newRow("13 digitos com modo N") << "N"
                                           << "5"
                                           << "02123450012507"
                                           << "2123450012507\n"
                                           << "02123450012507|1.00|5.00|5.00"
                                           << "1,000 5,00 5,00 5,00"
                                           << "Produto de teste";
    QTest::newRow("12 digitos nao e etiqueta") << "P"
                                               << "5"
                                               << "00212345001250"
                                               << "212345001250\n"
                                               << "00212345001250|1.00|5.00|5.00"
                                               << "1,000 5,00 5,00 5,00"
                                               << "Produto de teste";
    QTest::newRow("14 digitos nao e etiqueta") << "K"
                                               << "5"
                                               << "21234500125070"
                                               << "21234500125070\n"
                                               << "21234500125070|1.00|5.00|5.00"
                                               << "1,000 5,00 5,00 5,00"
                                               << "Produto de teste";
    // 07891234567895 is not a product code, yet product 123 is stored. The lookup therefore also
    // resolves this other code to 123.
    QTest::newRow("codigo auxiliar") << "N"
                                     << "5"
                                     << ""
                                     << "07891234567895\n"
                                     << "00000000000123|1.00|12.90|12.90"
                                     << "1,000 12,90 12,90 12,90"
                                     << "Café Torrado e Moído 500g";
    // A quote mark in the description reaches PRODNOME and the screen unchanged.
    QTest::newRow("descricao com aspas") << "N"
                                         << "5"
                                         << ""
                                         << "136\n"
                                         << "00000000000136|1.00|3.49|3.49"
                                         << "1,000 3,49 3,49 3,49"
                                         << "Biscoito D'Ouro 200g";
}

void TstVenda::vendaItem() {
    QFETCH(QString, modo);
    QFETCH(QString, tamanho);
    QFETCH(QString, catalogo);
    QFETCH(QString, teclas);
    QFETCH(QString, gravado);
    QFETCH(QString, tela);
    QFETCH(QString, descricao);
    AmbienteJanela amb;
    // Written before TelaVenda is built, so the label settings are in the config table before any
    // key is typed.
    configurarEtiqueta(modo, tamanho);
    // The extra catalogue product always costs 5,00, which is where the 5.00 in the last rows
    // comes from.
    if (!catalogo.isEmpty()) produtoNoCatalogo(catalogo, "Produto de teste", "5,00");
    TelaVenda t;
    t.digitar(teclas);

    QCOMPARE(Mensagem::textos(), QStringList());
    // Exactly one line, numbered 1, in one sale.
    QCOMPARE(linhasGravadas(), QStringList{"1|" + gravado});
    QCOMPARE(AmbienteTeste::valorLocal("select PRODNOME from vendaitem").toString(), descricao);
    // The first item creates the sale row: VDD 12, the shift just opened, status A and today's
    // date.
    const auto venda = AmbienteTeste::local("select VENDAID, VDD, IDCAIXA, STATUSVENDA, DATA from vendas");
    QCOMPARE(venda.size(), 1);
    QCOMPARE(venda[0].value("VDD").toInt(), 12);
    QCOMPARE(venda[0].value("IDCAIXA").toInt(), t.caixa);
    QCOMPARE(venda[0].value("STATUSVENDA").toString().trimmed(), QString("A"));
    QCOMPARE(venda[0].value("DATA").toDate(), QDate::currentDate());
    QCOMPARE(t.w.venda().idVenda(), venda[0].value("VENDAID").toInt());
    // After item 1 the window expects item 2 next.
    QCOMPARE(t.w.venda().proximoItem(), 2);

    const UiPrincipal ui = uiDe(t.w);
    QCOMPARE(QStringList({ui->edtQtdade->text(), ui->edtValorUN->text(), ui->edtValorTotal->text(),
                          ui->edtSubTotal->text()})
                 .join(' '),
             tela);
    QCOMPARE(ui->lbmsgVenda->text(), descricao);
    QCOMPARE(ui->lbSubTotal->text(), QString("Sub-Total :"));
    // The code box is emptied after a sale, while limpaEntrada is 1.
    QCOMPARE(ui->edtValor->text(), QString());
    QCOMPARE(t.w.entrada().limpaEntrada, 1);
    QCOMPARE(DM->qryItemVenda.contagem(), 1);
}

void TstVenda::quantidadeValeParaUmItem() {
    // Compare quantidadeNoLimite: here the quantity sets only one line and then falls back to 1.
    AmbienteJanela amb;
    TelaVenda t;
    // The change of the sale before stays under the subtotal until the next item.
    uiDe(t.w)->lbSubTotal->setText("TROCO");
    // The three lines come to 8,97 + 9,99 + 9,99 = 28,95.
    t.digitar("3*131\n");
    QCOMPARE(uiDe(t.w)->lbSubTotal->text(), QString("Sub-Total :"));
    QCOMPARE(uiDe(t.w)->edtQtdade->text(), QString("3,000"));
    // This "1" is the first digit of the next code, 141. Typing it resets the quantity shown from
    // 3,000 to 1,000, so the second 141 sells at 1.
    t.digitar("1");
    QCOMPARE(uiDe(t.w)->edtQtdade->text(), QString("1,000"));
    t.digitar("41\n141\n");
    QCOMPARE(linhasGravadas(),
             (QStringList{"1|00000000000131|3.00|2.99|8.97", "2|00000000000141|1.00|9.99|9.99",
                          "3|00000000000141|1.00|9.99|9.99"}));
    QCOMPARE(uiDe(t.w)->edtSubTotal->text(), QString("28,95"));
    QCOMPARE(DM->qryItemVenda.contagem(), 3);
    QCOMPARE(contar("vendas"), 1);
    QCOMPARE(listaNaTela(uiDe(t.w)->GridVendaItem->model()).first(),
             QString("1|00000000000131|Sal Refinado 1kg|3,000|2,99|8,97"));
    verificarListaComoNoBanco(t.w);
}

void TstVenda::quantidadeNoLimite_data() {
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("qtdade"); // stored; empty: refused with "Quantidade inválida!"
    QTest::addColumn<QString>("naLista");
    // A quantity is refused when the number before "*" is over 9999,999. The rows test a 13-digit
    // barcode, fourteen nines and 10000.
    QTest::newRow("código de barras antes do *") << "7891000100103*"
                                                 << ""
                                                 << "";
    QTest::newRow("catorze noves") << "99999999999999*"
                                   << ""
                                   << "";
    QTest::newRow("dez mil") << "10000*"
                             << ""
                             << "";
    // The top quantity: 9999,999 × 2,99 = 29899,997, shown as 29900,00.
    QTest::newRow("no limite") << "9999,999*131\n"
                               << "9999.999"
                               << "1|00000000000131|Sal Refinado 1kg|9999,999|2,99|29900,00";
    QTest::newRow("cem unidades") << "100*131\n"
                                  << "100.000"
                                  << "1|00000000000131|Sal Refinado 1kg|100,000|2,99|299,00";
}

// No number becomes a quantity beyond 9999,999: a barcode typed before "*" is refused, and nothing is sold
// under it. An allowed quantity shows whole in the list.
void TstVenda::quantidadeNoLimite() {
    QFETCH(QString, digitado);
    QFETCH(QString, qtdade);
    QFETCH(QString, naLista);
    AmbienteJanela amb;
    TelaVenda t;
    t.digitar(digitado);
    // Refused: one message, the quantity box back at 1,000 and no item written. Since the message
    // stops the entry, "131\n" never follows in these rows.
    if (qtdade.isEmpty()) {
        QCOMPARE(Mensagem::textos(), QStringList{EntradaVenda::textoQuantidadeInvalida()});
        QCOMPARE(uiDe(t.w)->edtQtdade->text(), QString("1,000"));
        QCOMPARE(contar("vendaitem"), 0);
        return;
    }
    QCOMPARE(Mensagem::textos(), QStringList());
    // QTDADE is read directly with three decimals, because linhasGravadas would round 9999,999.
    QCOMPARE(
        Sql::decimal3(Moeda::deVariant(AmbienteTeste::valorLocal("select QTDADE from vendaitem")).value()),
        qtdade);
    QCOMPARE(listaNaTela(uiDe(t.w)->GridVendaItem->model()).first(), naLista);
    // The Qtd column is wide enough for the whole number.
    const QTableView* grade = uiDe(t.w)->GridVendaItem;
    const QString texto = grade->model()->index(0, 3).data().toString();
    // Six pixels are kept as margin over the text width, so a value drawn cut at its end fails.
    QVERIFY2(grade->fontMetrics().horizontalAdvance(texto) + 6 <= grade->columnWidth(3), qPrintable(texto));
}

// A weight keeps its third decimal: the stored line is the line computed (0,755 kg at 84,93 = 64,12).
void TstVenda::pesoComTresCasas() {
    AmbienteJanela amb;
    // The price is changed on the catalogue connection before the window opens.
    AmbienteTeste::executar(DMImp->FDConnection1,
                            "update produto set PROPRC1 = 84.93 where PROCOD = '00000000000002'");
    configurarEtiqueta("K", "5");
    TelaVenda t;
    t.digitar("2000020007556\n"); // product 00002, 0,755 kg
    QCOMPARE(Mensagem::textos(), QStringList());
    const auto l = AmbienteTeste::local("select QTDADE, VALORUN, VALORTOTALPROD from vendaitem");
    QCOMPARE(l.size(), 1);
    // Three decimals are kept in storage: 0,755 × 84,93 = 64,12215, stored as 64.12 in the total.
    QCOMPARE(Sql::decimal3(Moeda::deVariant(l[0].value(0)).value()), QString("0.755"));
    QCOMPARE(Moeda::deVariant(l[0].value(2))->sql2(), QString("64.12"));
    // Field 3 of the list row is the quantity column.
    QCOMPARE(listaNaTela(uiDe(t.w)->GridVendaItem->model()).first().section('|', 3, 3), QString("0,755"));
}

void TstVenda::etiquetaTamanhoInvalido_data() {
    QTest::addColumn<QString>("modo");
    QTest::addColumn<QString>("tamanho");
    // Every size here is refused. Rows elsewhere in this file show that sizes 4, 5 and 6 are
    // decoded.
    QTest::newRow("9 por preco") << "P"
                                 << "9";
    QTest::newRow("9 por peso") << "K"
                                << "9";
    QTest::newRow("12 por peso") << "K"
                                 << "12";
    QTest::newRow("x por preco") << "P"
                                 << "x";
    QTest::newRow("vazio por peso") << "K"
                                    << "";
    QTest::newRow("3 por preco") << "P"
                                 << "3";
    QTest::newRow("negativo") << "P"
                              << "-5";
}

void TstVenda::etiquetaTamanhoInvalido() {
    QFETCH(QString, modo);
    QFETCH(QString, tamanho);
    AmbienteJanela amb;
    configurarEtiqueta(modo, tamanho);
    TelaVenda t;
    t.digitar("2123450012507\n");
    // One message about the size, no sale row, no item, and the quantity back at 1,000.
    QCOMPARE(Mensagem::textos().size(), 1);
    QVERIFY2(Mensagem::textos().first().startsWith("Tamanho do código de balança inválido"),
             qPrintable(Mensagem::textos().first()));
    QCOMPARE(contar("vendaitem"), 0);
    QCOMPARE(contar("vendas"), 0);
    QCOMPARE(uiDe(t.w)->edtQtdade->text(), QString("1,000"));
    // The label stays in the field for another try once the setting is mended.
    QCOMPARE(uiDe(t.w)->edtValor->text(), QString("2123450012507"));
    // Codes that are no label still sell under the same setting.
    Mensagem::limpar();
    // Plain code 131 at 2,99 sells as item 1 of a new sale.
    t.digitar("131\n");
    QCOMPARE(Mensagem::textos(), QStringList());
    QCOMPARE(linhasGravadas(), QStringList{"1|00000000000131|1.00|2.99|2.99"});
}

void TstVenda::produtoNaoEncontrado_data() {
    QTest::addColumn<QString>("modo");
    QTest::addColumn<QString>("codigo");
    // Only "inexistente" and the label row reach the screen. The rows with quote marks go straight
    // to the catalogue lookup further down.
    QTest::newRow("inexistente") << "N"
                                 << "99999";
    QTest::newRow("com aspas") << "N"
                               << "12'3";
    QTest::newRow("injecao") << "N"
                             << "1' or '1'='1";
    QTest::newRow("etiqueta de produto inexistente") << "P"
                                                     << "2999990012507";
}

void TstVenda::produtoNaoEncontrado() {
    QFETCH(QString, modo);
    QFETCH(QString, codigo);
    AmbienteJanela amb;
    configurarEtiqueta(modo, "5");
    TelaVenda t;
    // The starting values make the checks fail if the callback never reaches them: enterFechou
    // starts true and escFechou starts false.
    bool viu = false, enterFechou = true, escFechou = false;
    QString titulo, aviso;
    // The callback runs for each modal window opened over w, and anything that is not a
    // TfrmMSGErro is ignored. A failing QCOMPARE inside it returns only from the lambda, which is
    // why the flags are checked after Enter.
    quandoModal(&t.w, [&](QWidget* janela) {
        auto* alerta = qobject_cast<TfrmMSGErro*>(janela);
        if (!alerta) return;
        viu = true;
        titulo = objeto<QLabel>(*alerta, "lbProdutoNaoEncontrado")->text();
        aviso = objeto<QLabel>(*alerta, "lbPrecioneEsc")->text();
        // The alert is expected at a fixed 610×151.
        QCOMPARE(alerta->size(), QSize(610, 151));
        // Return, Enter, a letter and Space must all leave the alert open. Only Esc closes it.
        QTest::keyClick(alerta, Qt::Key_Return);
        QTest::keyClick(alerta, Qt::Key_Enter);
        QTest::keyClick(alerta, Qt::Key_A);
        QTest::keyClick(alerta, Qt::Key_Space);
        enterFechou = !alerta->isVisible();
        QTest::keyClick(alerta, Qt::Key_Escape);
        escFechou = !alerta->isVisible();
    });
    // Only digits reach the code box; a code with quotes can only come from elsewhere, and names nothing.
    if (!QRegularExpression(QStringLiteral("^[0-9]+$")).match(codigo).hasMatch()) {
        Produto p;
        QCOMPARE(Catalogo(DMImp->FDConnection1).buscarProduto(codigo, &p), ResultadoBusca::NaoEncontrado);
        QCOMPARE(contar("vendas"), 0);
        return;
    }
    // Mid-code until Enter.
    QTest::keyClicks(uiDe(t.w)->edtValor, codigo);
    // limpaEntrada is 0 while a code is half typed, and 1 once the alert has been dismissed.
    QCOMPARE(t.w.entrada().limpaEntrada, 0);
    QTest::keyClick(uiDe(t.w)->edtValor, Qt::Key_Return);
    QVERIFY(viu);
    QCOMPARE(titulo, QString("Produto não encontrado!"));
    QCOMPARE(aviso, QString("Precione ESC para sair!"));
    QVERIFY(!enterFechou);
    QVERIFY(escFechou);
    QCOMPARE(t.w.entrada().limpaEntrada, 1);
    QCOMPARE(contar("vendas"), 0);
    QCOMPARE(contar("vendaitem"), 0);
    QCOMPARE(Mensagem::textos(), QStringList());
    // After the alert the band is back to "...", with nothing written and no message.
    QCOMPARE(uiDe(t.w)->lbmsgVenda->text(), QString("..."));
}

void TstVenda::espelhoDaLugarALista() {
    AmbienteJanela amb;
    TelaVenda t;
    // The mirror of the last sale is shown in place of the list, and one sold item must swap them
    // back.
    uiDe(t.w)->RectGridVendasItens1->hide();
    uiDe(t.w)->RectGridEspelho1->show();
    t.digitar("131\n");
    QVERIFY(!uiDe(t.w)->RectGridVendasItens1->isHidden());
    QVERIFY(uiDe(t.w)->RectGridEspelho1->isHidden());
}

// Sells 131 three times, deletes item 2 through the window, and sells again.
void TstVenda::itensNumeradosEExclusao() {
    AmbienteJanela amb;
    TelaVenda t;
    // 2,99 + 4,79 + 9,99 = 17,77 for items 1 to 3.
    t.digitar("131\n124\n141\n");
    QCOMPARE(AmbienteTeste::local("select VENDA_ITEM_ID from vendaitem").size(), 3);
    QCOMPARE(uiDe(t.w)->edtSubTotal->text(), QString("17,77"));

    QString descricao;
    bool fechou = false;
    quandoModal(&t.w, [&](QWidget* janela) {
        auto* j = qobject_cast<TfrmCancelaItem*>(janela);
        if (!j) return;
        QCOMPARE(j->size(), QSize(705, 567));
        // The window opens at 705×567 and lists all three lines, with focus in the number box.
        QCOMPARE(objeto<QTableView>(*j, "GridVendaItem")->model()->rowCount(), 3);
        QCOMPARE(j->focusWidget(), objeto<QLineEdit>(*j, "edtConsultaProduto"));
        // The yes to "Deletar o Item selecionedo?" is queued before Enter, because the question is
        // asked while the modal is still running.
        Mensagem::responder(true);
        QTest::keyClicks(objeto<QLineEdit>(*j, "edtConsultaProduto"), "2");
        QTest::keyClick(objeto<QLineEdit>(*j, "edtConsultaProduto"), Qt::Key_Return);
        // Read after the deletion, when the label shows the deleted item, which is item 2, product
        // 124.
        descricao = objeto<QLabel>(*j, "lbProdDescConsulta")->text();
        fechou = !j->isVisible();
    });
    QTest::keyClick(uiDe(t.w)->edtValor, Qt::Key_F7); // bound to 115, cancel an item
    QVERIFY(fechou);
    QCOMPARE(descricao, QString("Açúcar Refinado 1kg"));
    QCOMPARE(Mensagem::textos(), (QStringList{"Deletar o Item selecionedo?", "Item Deletado!"}));
    // Item 3 keeps its number and the subtotal drops to 2,99 + 9,99 = 12,98.
    QCOMPARE(linhasGravadas(),
             (QStringList{"1|00000000000131|1.00|2.99|2.99", "3|00000000000141|1.00|9.99|9.99"}));
    QCOMPARE(uiDe(t.w)->edtSubTotal->text(), QString("12,98"));
    QCOMPARE(DM->qryItemVenda.contagem(), 2);

    t.digitar("131\n");
    // The next item is numbered 4, not 2: a deleted item's number is not used again. The subtotal
    // becomes 15,97.
    QCOMPARE(linhasGravadas().last(), QString("4|00000000000131|1.00|2.99|2.99"));
    QCOMPARE(uiDe(t.w)->edtSubTotal->text(), QString("15,97"));
    verificarListaComoNoBanco(t.w);
}

// What the window does short of deleting: unknown number, No, Esc; nothing is deleted.
void TstVenda::janelaCancelaItem() {
    AmbienteJanela amb;
    TelaVenda t;
    t.digitar("131\n141\n");
    QStringList visto;
    bool abertaDepoisDoNao = false, fechouNoEsc = false;
    quandoModal(&t.w, [&](QWidget* janela) {
        auto* j = qobject_cast<TfrmCancelaItem*>(janela);
        if (!j) return;
        QLineEdit* edt = objeto<QLineEdit>(*j, "edtConsultaProduto");
        visto << objeto<QLabel>(*j, "lbProdDescConsulta")->text();
        // Letters and signs never enter the number box.
        QTest::keyClicks(edt, "a-,.x");
        visto << edt->text();
        QTest::keyClick(edt, Qt::Key_Return); // empty: nothing
        // Item 7 does not exist and gives "Produto não encontrado".
        QTest::keyClicks(edt, "7");
        QTest::keyClick(edt, Qt::Key_Return);
        edt->clear();
        // "02" finds item 2, so leading zeros are accepted. The queued no keeps the item and the
        // window.
        QTest::keyClicks(edt, "02");
        Mensagem::responder(false);
        QTest::keyClick(edt, Qt::Key_Return);
        visto << objeto<QLabel>(*j, "lbProdDescConsulta")->text();
        abertaDepoisDoNao = j->isVisible();
        QTest::keyClick(edt, Qt::Key_Escape);
        fechouNoEsc = !j->isVisible();
    });
    // Called directly rather than through F7, which itensNumeradosEExclusao covers.
    t.w.cancela_item();
    QCOMPARE(visto, (QStringList{"...", "", "Suco de Laranja Integral 1L"}));
    QVERIFY(abertaDepoisDoNao);
    QVERIFY(fechouNoEsc);
    QCOMPARE(Mensagem::textos(), (QStringList{"Produto não encontrado", "Deletar o Item selecionedo?"}));
    QCOMPARE(contar("vendaitem"), 2);
    QCOMPARE(uiDe(t.w)->edtSubTotal->text(), QString("12,98"));
    // Once the window closes, focus is back in the code box.
    QCOMPARE(t.w.focusWidget(), uiDe(t.w)->edtValor);
}

void TstVenda::excluiUnicoItemPorDuploClique() {
    AmbienteJanela amb;
    TelaVenda t;
    t.digitar("123\n");
    bool fechou = false;
    quandoModal(&t.w, [&](QWidget* janela) {
        auto* j = qobject_cast<TfrmCancelaItem*>(janela);
        if (!j) return;
        QTableView* grade = objeto<QTableView>(*j, "GridVendaItem");
        // Column 2 of the window's list holds the description of the only line, 123.
        const QModelIndex primeira = grade->model()->index(0, 2);
        QCOMPARE(primeira.data().toString(), QString("Café Torrado e Moído 500g"));
        Mensagem::responder(true);
        const QPoint ponto = grade->visualRect(primeira).center();
        // A click selects the row, and the double-click on it asks for deletion. The queued yes
        // confirms, and the window closes.
        QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, ponto);
        QTest::mouseDClick(grade->viewport(), Qt::LeftButton, {}, ponto);
        fechou = !j->isVisible();
    });
    t.w.cancela_item();
    QVERIFY(fechou);
    QCOMPARE(contar("vendaitem"), 0);
    QCOMPARE(uiDe(t.w)->edtSubTotal->text(), QString("0,00"));
    QCOMPARE(Mensagem::textos(), (QStringList{"Deletar o Item selecionedo?", "Item Deletado!"}));
}

void TstVenda::cancelaVenda() {
    AmbienteJanela amb;
    TelaVenda t;
    t.digitar("131\n141\n");
    const int venda = t.w.venda().idVenda();
    // The first answer is no, so the sale stays open with status A.
    Mensagem::responder(false);
    t.w.cancelaVenda();
    QCOMPARE(AmbienteTeste::valorLocal("select STATUSVENDA from vendas").toString().trimmed(), QString("A"));
    QCOMPARE(Mensagem::textos(), QStringList{"Cancelar Venda?"});

    Mensagem::limpar();
    Mensagem::responder(true);
    // The second try goes through the key rather than the method, this time answered yes.
    QTest::keyClick(uiDe(t.w)->edtValor, Qt::Key_F8); // bound to 125, cancel the sale
    QCOMPARE(Mensagem::textos(), (QStringList{"Cancelar Venda?", "Venda Cancelada!"}));
    QCOMPARE(
        AmbienteTeste::valorLocal("select STATUSVENDA from vendas where VENDAID = " + Sql::inteiro(venda))
            .toString()
            .trimmed(),
        QString("C"));
    // The cancelled sale keeps its items and no total is written.
    QCOMPARE(linhasGravadas(),
             (QStringList{"1|00000000000131|1.00|2.99|2.99", "2|00000000000141|1.00|9.99|9.99"}));
    QVERIFY(AmbienteTeste::valorLocal("select TOTALVENDA from vendas").isNull());
    // The window holds no sale after cancelling, and the subtotal reads 0,00.
    QCOMPARE(t.w.venda().idVenda(), -1);
    QCOMPARE(uiDe(t.w)->edtSubTotal->text(), QString("0,00"));

    // The next item opens a new sale, numbered from 1 again.
    Mensagem::limpar();
    t.digitar("124\n");
    QCOMPARE(Mensagem::textos(), QStringList());
    QVERIFY(t.w.venda().idVenda() != venda);
    // The new sale gets its own VENDAID, and its first item is numbered 1 at 4,79.
    QCOMPARE(linhasGravadas("where VENDAID = " + Sql::inteiro(t.w.venda().idVenda())),
             QStringList{"1|00000000000124|1.00|4.79|4.79"});
    QCOMPARE(contar("vendas where STATUSVENDA = 'A'"), 1);
    QCOMPARE(uiDe(t.w)->edtSubTotal->text(), QString("4,79"));
}

void TstVenda::comandosSoComCaixaAberto_data() {
    QTest::addColumn<QString>("status");
    QTest::newRow("fechado") << "FECHADO";
    // Two ways the shift stops being open: closed with STATUS F, or opened on an earlier day,
    // which reads as pending.
    QTest::newRow("pendente") << "FECHAMENTO PENDENTE";
}

void TstVenda::comandosSoComCaixaAberto() {
    QFETCH(QString, status);
    AmbienteJanela amb;
    TelaVenda t;
    t.digitar("131\n141\n");
    // The shift closed elsewhere, or found pending when the status is read again (which cancels the sale).
    if (status == "FECHADO")
        AmbienteTeste::executarLocal("update caixa set STATUS = 'F'");
    else
        AmbienteTeste::executarLocal("update caixa set DATAABERTURA = DATAABERTURA - 1");
    // Re-reads the shift status and shows it. In the pending case this also cancels the open sale.
    t.w.verificaStatusCaixa();
    QCOMPARE(uiDe(t.w)->lbStatusCaixa->text(), status);
    // The sale's status after the commands: still A when the shift is closed, C when the status
    // read found it pending.
    const QString situacao = status == "FECHADO" ? "A" : "C";
    Mensagem::limpar();
    // Three yes answers are queued, so a command that got as far as asking would go on. The check
    // on textos shows that none asked.
    Mensagem::responder({true, true, true});
    bool abriuJanela = false;
    // Any dialog opened over w is recorded and rejected. The test requires that none opens.
    quandoModal(&t.w, [&](QWidget* janela) {
        if (auto* d = qobject_cast<QDialog*>(janela)) {
            abriuJanela = true;
            d->reject();
        }
    });
    t.w.cancela_item();
    t.w.cancelaVenda();
    QTest::keyClick(uiDe(t.w)->edtValor, Qt::Key_F7);
    QTest::keyClick(uiDe(t.w)->edtValor, Qt::Key_F8);
    // Lets any queued events from the keys run before the checks.
    QTest::qWait(50);
    QVERIFY(!abriuJanela);
    QCOMPARE(Mensagem::textos(), QStringList());
    QCOMPARE(contar("vendaitem"), 2);
    QCOMPARE(AmbienteTeste::valorLocal("select STATUSVENDA from vendas").toString().trimmed(), situacao);
}

// The sale row cannot be written: nothing is written under a sale that does not exist, and the same
// product passes once the database is back.
void TstVenda::vendaNaoAbre() {
    AmbienteJanela amb;
    TelaVenda t;
    const int vendaAntes = t.w.venda().idVenda();
    // Cuts off the local database file only while the code is typed, then restores it before the
    // checks.
    amb.desligar("BD.FDB");
    t.digitar("3*131\n");
    amb.religar("BD.FDB");
    QCOMPARE(Mensagem::textos().size(), 1);
    QVERIFY2(Mensagem::textos().first().startsWith("Não foi possível abrir a venda!"),
             qPrintable(Mensagem::textos().first()));
    QCOMPARE(contar("vendas"), 0);
    QCOMPARE(contar("vendaitem"), 0);
    QCOMPARE(t.w.venda().idVenda(), vendaAntes);
    // No item number is taken, since the sale never opened. Compare vendaItem, where it is 2 after
    // one item.
    QCOMPARE(t.w.venda().proximoItem(), 0);
    QCOMPARE(uiDe(t.w)->edtValorUN->text(), QString("0,00"));
    QCOMPARE(uiDe(t.w)->lbmsgVenda->text(), QString("..."));
    // The entry stays, so Enter alone tries the same code and quantity again.
    QCOMPARE(uiDe(t.w)->edtValor->text(), QString("131"));
    QCOMPARE(uiDe(t.w)->edtQtdade->text(), QString("3,000"));

    Mensagem::limpar();
    // Enter alone retries with the code and quantity left in place: 3 × 2,99 = 8,97 in a new sale.
    t.digitar("\n");
    QCOMPARE(Mensagem::textos(), QStringList());
    const int venda = AmbienteTeste::valorLocal("select VENDAID from vendas where STATUSVENDA = 'A'").toInt();
    QCOMPARE(t.w.venda().idVenda(), venda);
    QCOMPARE(linhasGravadas("where VENDAID = " + Sql::inteiro(venda)),
             QStringList{"1|00000000000131|3.00|2.99|8.97"});
    QCOMPARE(uiDe(t.w)->edtSubTotal->text(), QString("8,97"));
    QCOMPARE(uiDe(t.w)->edtValor->text(), QString());
}

void TstVenda::precoZeroPorEtiqueta() {
    AmbienteJanela amb;
    configurarEtiqueta("P", "5");
    produtoNoCatalogo("00000000000160", "Brinde sem Preço", "0");
    TelaVenda t;
    // A price label with a catalogue price of zero is refused before any sale is opened.
    t.digitar("2001600012507\n");
    QCOMPARE(Mensagem::textos().size(), 1);
    QVERIFY2(Mensagem::textos().first().startsWith("Produto sem preço cadastrado!"),
             qPrintable(Mensagem::textos().first()));
    QCOMPARE(contar("vendas"), 0);
    QCOMPARE(contar("vendaitem"), 0);
    QCOMPARE(uiDe(t.w)->lbmsgVenda->text(), QString("..."));
    // The same product by its own code sells at its price of 0.
    Mensagem::limpar();
    // Under P, code 160 alone is no label, so it sells as 1 × 0,00.
    t.digitar("160\n");
    QCOMPARE(Mensagem::textos(), QStringList());
    QCOMPARE(linhasGravadas(), QStringList{"1|00000000000160|1.00|0.00|0.00"});
}

void TstVenda::precoDoCadastro_data() {
    QTest::addColumn<QString>("preco"); // "nulo": PROPRC1 is null
    QTest::addColumn<QString>("modo");
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<QString>("mensagem"); // empty: sold
    QTest::addColumn<QString>("gravado");
    // Shown for a null price, and as the start of the message for a price label on a zero price.
    const QString semPreco = "Produto sem preço cadastrado!";
    // Shown for any negative price, however it is entered.
    const QString invalido = "Produto com preço inválido! Corrija o preço no cadastro de produtos.";
    // Label 2 00160 00125 0 7: product 160 with 1,25 kg by weight, R$ 12,50 by price.
    QTest::newRow("nulo pelo código") << "nulo"
                                      << "N"
                                      << "160\n"
                                      << semPreco << "";
    QTest::newRow("nulo com quantidade") << "nulo"
                                         << "N"
                                         << "3*160\n"
                                         << semPreco << "";
    QTest::newRow("nulo por etiqueta de preço") << "nulo"
                                                << "P"
                                                << "2001600012507\n"
                                                << semPreco << "";
    QTest::newRow("nulo por etiqueta de peso") << "nulo"
                                               << "K"
                                               << "2001600012507\n"
                                               << semPreco << "";
    QTest::newRow("negativo pelo código") << "-1,50"
                                          << "N"
                                          << "160\n"
                                          << invalido << "";
    QTest::newRow("negativo por etiqueta de preço") << "-1,50"
                                                    << "P"
                                                    << "2001600012507\n"
                                                    << invalido << "";
    QTest::newRow("negativo por etiqueta de peso") << "-1,50"
                                                   << "K"
                                                   << "2001600012507\n"
                                                   << invalido << "";
    // The smallest negative amount is refused, just as the smallest positive one (the "um centavo
    // vende" row) sells.
    QTest::newRow("negativo de centavo") << "-0,01"
                                         << "N"
                                         << "160\n"
                                         << invalido << "";
    // A zero price is a free item: it sells, except by a price label, which has nothing to divide by.
    QTest::newRow("zero pelo código vende") << "0"
                                            << "N"
                                            << "160\n"
                                            << ""
                                            << "1|00000000000160|1.00|0.00|0.00";
    QTest::newRow("zero por etiqueta de preço")
        << "0"
        << "P"
        << "2001600012507\n"
        << "Produto sem preço cadastrado! Não é possível vendê-lo por etiqueta de preço."
        << "";
    // By weight a zero price gives 1,25 × 0,00 = 0,00, and the line is written.
    QTest::newRow("zero por etiqueta de peso vende") << "0"
                                                     << "K"
                                                     << "2001600012507\n"
                                                     << ""
                                                     << "1|00000000000160|1.25|0.00|0.00";
    QTest::newRow("um centavo vende") << "0,01"
                                      << "N"
                                      << "160\n"
                                      << ""
                                      << "1|00000000000160|1.00|0.01|0.01";
}

// Rows of the catalogue that a sale must not take as they are: a line is made of a price that is there and
// not negative, whatever way the product is entered; the refusal is told, logged, and leaves the sale as it
// was.
void TstVenda::precoDoCadastro() {
    QFETCH(QString, preco);
    QFETCH(QString, modo);
    QFETCH(QString, teclas);
    QFETCH(QString, mensagem);
    QFETCH(QString, gravado);
    AmbienteJanela amb;
    configurarEtiqueta(modo, "5");
    // "nulo" writes SQL null into PROPRC1. Any other value is converted from comma text to two
    // decimals.
    AmbienteTeste::executar(
        DMImp->FDConnection1,
        "insert into produto (procod, prodes, prounid, proprc1) values ('00000000000160', "
        "'Produto de Teste', 'UN', " +
            (preco == "nulo" ? QString("null") : Sql::decimal2(Moeda::converte(preco))) + ")");
    TelaVenda t;
    t.digitar(teclas);
    // At most one message, and exactly the one named in the row.
    QCOMPARE(Mensagem::textos(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
    QCOMPARE(linhasGravadas(), gravado.isEmpty() ? QStringList() : QStringList{gravado});
    const UiPrincipal ui = uiDe(t.w);
    if (!gravado.isEmpty()) {
        QCOMPARE(ui->lbmsgVenda->text(), QString("Produto de Teste"));
        return;
    }
    QCOMPARE(contar("vendas"), 0);
    QCOMPARE(ui->lbmsgVenda->text(), QString("..."));
    QCOMPARE(ui->edtSubTotal->text(), QString("0,00"));
    QCOMPARE(ui->edtValor->text(), QString());
    // Each refusal writes a line naming the 14-digit code to the log file.
    QFile log(Log::arquivo());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(log.readAll()).contains("produto 00000000000160 recusado"));
    // The next product sells as usual, with the quantity back at 1.
    Mensagem::limpar();
    // After a refusal, the next product sells at quantity 1 under the same label setting.
    t.digitar("131\n");
    QCOMPARE(Mensagem::textos(), QStringList());
    QCOMPARE(linhasGravadas(), QStringList{"1|00000000000131|1.00|2.99|2.99"});
}

// A line the database refuses is reported and does not show as sold; its number is not used again.
void TstVenda::itemQueFalha() {
    AmbienteJanela amb;
    // The trigger raises the exception on every insert of product 141 into vendaitem, so only that
    // item fails.
    AmbienteTeste::executarLocal("create exception E_TESTE_ITEM 'item recusado'");
    AmbienteTeste::executarLocal("create trigger TR_TESTE_ITEM for vendaitem before insert as begin "
                                 "if (new.PRODID = '00000000000141') then exception E_TESTE_ITEM; end");
    TelaVenda t;
    t.digitar("131\n");
    t.digitar("141\n");
    QCOMPARE(Mensagem::textos().size(), 1);
    QVERIFY2(Mensagem::textos().first().startsWith("Não foi possível registrar o item!"),
             qPrintable(Mensagem::textos().first()));
    const UiPrincipal ui = uiDe(t.w);
    // The screen keeps showing the last line that was written (131 at 2,99), not the refused one.
    QCOMPARE(ui->lbmsgVenda->text(), QString("Sal Refinado 1kg"));
    QCOMPARE(ui->edtValorUN->text(), QString("2,99"));
    QCOMPARE(ui->edtValorTotal->text(), QString("2,99"));
    QCOMPARE(ui->edtSubTotal->text(), QString("2,99"));
    QCOMPARE(DM->qryItemVenda.contagem(), 1);
    // Number 2 was taken by the failed insert, so the next item is 3.
    QCOMPARE(t.w.venda().proximoItem(), 3);

    Mensagem::limpar();
    t.digitar("131\n");
    QCOMPARE(Mensagem::textos(), QStringList());
    // Items 1 and 3, with no 2, and a subtotal of 2,99 + 2,99 = 5,98.
    QCOMPARE(linhasGravadas(),
             (QStringList{"1|00000000000131|1.00|2.99|2.99", "3|00000000000131|1.00|2.99|2.99"}));
    QCOMPARE(ui->edtSubTotal->text(), QString("5,98"));
    QCOMPARE(DM->qryItemVenda.contagem(), 2);
    verificarListaComoNoBanco(t.w);
}

// A scanner sends 13 digits and Enter in about 30 ms; twenty scans queued at once lose nothing.
void TstVenda::rajadaDeLeituras() {
    AmbienteJanela amb;
    configurarEtiqueta("K", "5");
    TelaVenda t;
    QStringList esperado;
    QString rajada;
    for (int i = 1; i <= 20; ++i) {
        // For i = 1 the weight field is 000105 and the check digit is 1, giving 2123450001051. For
        // i = 20 it is 002005 and 0, giving 2123450020050, so every label has 13 digits.
        const int gramas = 100 * i + 5;
        rajada += QStringLiteral("212345%1%2\n").arg(gramas, 6, 10, QChar('0')).arg(i % 10);
        // The weight each label is expected to give. The stored total is 10,99 times that weight,
        // written with two decimals.
        const Moeda peso = Moeda::deBruto(gramas * 10LL);
        esperado << QString("%1|00000000012345|%2|10.99|%3")
                        .arg(i)
                        .arg(peso.sql2(), (Moeda::converte("10,99") * peso).sql2());
    }
    QLineEdit* edt = uiDe(t.w)->edtValor;
    for (const QChar c : rajada) {
        // Digits map to Key_0 plus their offset, and '\n' is sent as Return carrying the text
        // "\r".
        const int tecla = c == '\n' ? Qt::Key_Return : Qt::Key_0 + (c.unicode() - '0');
        const QString texto = c == '\n' ? QString("\r") : QString(c);
        // Posted events wait in the queue until the event loop runs, so no key has been handled at
        // the next check.
        QCoreApplication::postEvent(edt, new QKeyEvent(QEvent::KeyPress, tecla, Qt::NoModifier, texto));
        QCoreApplication::postEvent(edt, new QKeyEvent(QEvent::KeyRelease, tecla, Qt::NoModifier, texto));
    }
    QCOMPARE(contar("vendaitem"), 0); // all queued, nothing handled yet
    // Waits up to 20 seconds for all twenty lines.
    QTRY_COMPARE_WITH_TIMEOUT(contar("vendaitem"), 20, 20000);
    // Lets any updates still queued after the last insert run before reading the screen.
    QCoreApplication::processEvents();
    QCOMPARE(linhasGravadas(), esperado);
    QCOMPARE(DM->qryItemVenda.contagem(), 20);
    QCOMPARE(uiDe(t.w)->edtValor->text(), QString());
    QCOMPARE(Mensagem::textos(), QStringList());
    verificarListaComoNoBanco(t.w);
}

// Builds main for this test class. The slot defined below it is still a member declared in the
// class above.
QTEST_MAIN(TstVenda)
// A long sale's screen, brought up to date line by line (the list's rows moved up and only the new one
// painted, its scroll range lengthened, the fields painting only themselves), shows exactly what a full
// layout and paint show, the newest line whole.
void TstVenda::listaLongaComoPintadaInteira() {
    AmbienteJanela amb;
    TelaVenda t;
    // The window must be on screen, since the checks compare a grab of the screen with each
    // widget's own rendering.
    QVERIFY(QTest::qWaitForWindowExposed(&t.w));
    QTableView* grade = uiDe(t.w)->GridVendaItem;
    QScrollBar* barra = grade->verticalScrollBar();
    const auto conferir = [&](int linhas) {
        QCOMPARE(grade->model()->rowCount(), linhas);
        const QRect ultima = grade->visualRect(grade->model()->index(linhas - 1, 0));
        // The newest row lies whole inside the visible area.
        QVERIFY(grade->viewport()->rect().contains(ultima));
        const QImage tela = QGuiApplication::primaryScreen()->grabWindow(t.w.winId()).toImage();
        const auto naTela = [&](QWidget* w) {
            return tela.copy(QRect(w->mapTo(&t.w, QPoint()), w->size()))
                .convertToFormat(QImage::Format_RGB32);
        };
        const auto inteira = [](QWidget* w) {
            return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        // Each field's pixels on screen must equal what rendering that field alone gives.
        for (QWidget* campo : std::initializer_list<QWidget*>{uiDe(t.w)->lbmsgVenda, uiDe(t.w)->edtQtdade,
                                                              uiDe(t.w)->edtValorUN, uiDe(t.w)->edtValorTotal,
                                                              uiDe(t.w)->edtSubTotal})
            QVERIFY2(naTela(campo) == inteira(campo), qPrintable(campo->objectName()));
        const QImage lista = naTela(grade);
        const int maximo = barra->maximum();
        const int pagina = barra->pageStep();
        const int valor = barra->value();
        // updateGeometries recomputes the scroll range from the whole list. If the range, page
        // step or position changes, the incremental update had left them wrong.
        QVERIFY(QMetaObject::invokeMethod(grade, "updateGeometries"));
        QCOMPARE(barra->maximum(), maximo);
        QCOMPARE(barra->pageStep(), pagina);
        QCOMPARE(barra->value(), valor);
        QCOMPARE(lista, inteira(grade));
    };
    // A short list, then past the first page (where the scroll bar appears) and on through two more.
    for (int linhas = 1; linhas <= 55; ++linhas) {
        // Every third line uses the 13-digit code, so the list mixes two products.
        t.digitar(linhas % 3 ? QStringLiteral("131\n") : QStringLiteral("7891234567895\n"));
        QCoreApplication::processEvents();
        // Checks at 7 lines and at 55. The lambda's QVERIFY returns only from the lambda, so a
        // failure is caught through currentTestFailed and stops the loop.
        if (linhas == 7 || linhas == 55) {
            conferir(linhas);
            if (QTest::currentTestFailed()) return;
        }
    }
    // After 55 lines the list is longer than its page, so the scroll bar is shown.
    QVERIFY(barra->isVisible());
}

#include "tst_venda.moc"
