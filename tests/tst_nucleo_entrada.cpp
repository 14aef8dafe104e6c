/*
 * Drives EntradaVenda through typed key sequences with no window. It checks the code and quantity
 * boxes, prices, band and legend the object keeps, and the Comando each key returns. The teclar
 * helper turns a written sequence into tecla() calls, and the tests then read the resulting state.
 * Sequences rely on state that carries over. A quantity set with * applies to the next code. A
 * sold line stays on screen until a key starts the next code. novaVenda and paginaPagamento change
 * what the band and legend show.
 */
#include "data/uTeclas.h"
#include "sale/uEntradaVenda.h"

#include <QtTest>

// The sale page's entry without a window: what each key does to the code, the quantity and the boxes, and
// what it asks the window to run. Keys are written as typed: \r Enter, \b Backspace, \x1b Esc, {F2} a
// function key.

namespace {

using Comando = EntradaVenda::Comando;
using T = Comando::Tipo;

// Types the keys and returns the last command that was not Nada.
Comando teclar(EntradaVenda& e, const QString& teclas) {
    Comando ultimo;
    for (qsizetype i = 0; i < teclas.size(); ++i) {
        const QChar c = teclas[i];
        Comando r;
        // For a {Fn} token, the digits between "{F" and "}" give n, so "{F12}" sends F1 + 11. i
        // jumps to the closing brace, and the loop's ++i moves past it.
        if (c == QLatin1Char('{')) {
            const qsizetype fim = teclas.indexOf(QLatin1Char('}'), i);
            const int n = teclas.mid(i + 2, fim - i - 2).toInt();
            r = e.tecla(Teclado::F1 + n - 1, {});
            i = fim;
        } else if (c == QLatin1Char('\r')) {
            r = e.tecla(Teclado::Enter, {});
        } else if (c == QLatin1Char('\b')) {
            r = e.tecla(Teclado::Backspace, {});
        } else if (c == QLatin1Char('\x1b')) {
            r = e.tecla(Teclado::Esc, {});
        } else {
            // Any other character is sent with its own text. A letter also sends its uppercase
            // code as the key, so 'c' arrives as key 'C' with text "c", while digits and
            // punctuation send key 0.
            r = e.tecla(c.isLetter() ? c.toUpper().unicode() : 0, QString(c));
        }
        // Nada results are skipped so that a later key doing nothing does not hide an earlier
        // command. For example, "999/5" still returns the function 999.
        if (r.tipo != T::Nada) ultimo = r;
    }
    return ultimo;
}

} // namespace

class TstNucleoEntrada : public QObject {
    Q_OBJECT
  private slots:
    void regrasDasTeclas_data();
    void regrasDasTeclas();
    void depoisDeUmaLinha_data();
    void depoisDeUmaLinha();
    void faixaEPainel();
};

// Each row types into a fresh entry and gives the boxes and last command expected afterwards.
// Quantities show three decimals with a comma, so the default 1 reads "1,000".
void TstNucleoEntrada::regrasDasTeclas_data() {
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<QString>("codigo");     // what the code box shows afterwards
    QTest::addColumn<QString>("quantidade"); // what the quantity box shows afterwards
    QTest::addColumn<int>("tipo");           // the last command
    QTest::addColumn<QString>("texto");
    const int nada = int(T::Nada), vender = int(T::Vender), funcao = int(T::Funcao),
              ligada = int(T::TeclaLigada), sair = int(T::Sair), aviso = int(T::Aviso);
    const QString invalida = EntradaVenda::textoQuantidadeInvalida();
    QTest::newRow("código e Enter") << "123\r"
                                    << "123"
                                    << "1,000" << vender << "123";
    QTest::newRow("Enter sem código") << "\r"
                                      << ""
                                      << "1,000" << nada << "";
    // A comma in an empty code box becomes "0,". A dot counts as a comma, and any comma after the
    // first is ignored.
    QTest::newRow("vírgula no vazio") << ","
                                      << "0,"
                                      << "1,000" << nada << "";
    QTest::newRow("ponto é vírgula") << "2.5"
                                     << "2,5"
                                     << "1,000" << nada << "";
    QTest::newRow("uma vírgula só") << "2,,5,"
                                    << "2,5"
                                    << "1,000" << nada << "";
    // Enter does not sell a code that contains a comma; it returns Nada and keeps the code.
    QTest::newRow("Enter com vírgula não vende") << "2,5\r"
                                                 << "2,5"
                                                 << "1,000" << nada << "";
    // * moves the number typed so far into the quantity and empties the code box. For example,
    // 1,2345 rounds to 1,235.
    QTest::newRow("quantidade com *") << "3*"
                                      << ""
                                      << "3,000" << nada << "";
    QTest::newRow("quantidade fracionada") << "0,25*"
                                           << ""
                                           << "0,250" << nada << "";
    QTest::newRow("quantidade arredonda a 3 casas") << "1,2345*"
                                                    << ""
                                                    << "1,235" << nada << "";
    QTest::newRow("quantidade e código") << "3*123\r"
                                         << "123"
                                         << "3,000" << vender << "123";
    QTest::newRow("quantidade no limite") << "9999,999*"
                                          << ""
                                          << "9999,999" << nada << "";
    // Above 9999,999, including a 13-digit barcode typed before *, the code stays and the quantity
    // stays 1. The Aviso carries textoQuantidadeInvalida, while zero gets its own message.
    QTest::newRow("quantidade acima do limite") << "10000*"
                                                << "10000"
                                                << "1,000" << aviso << invalida;
    QTest::newRow("código de barras antes do *") << "7891234567895*"
                                                 << "7891234567895"
                                                 << "1,000" << aviso << invalida;
    QTest::newRow("quantidade zero") << "0*"
                                     << "0"
                                     << "1,000" << aviso << "Valor incorreto para quantidade!";
    QTest::newRow("* sem número") << "*"
                                  << ""
                                  << "1,000" << nada << "";
    // / turns a whole number in the code box into a Funcao carrying that number; with a comma or
    // an empty box it does nothing.
    QTest::newRow("função pelo número") << "111/"
                                        << ""
                                        << "1,000" << funcao << "111";
    QTest::newRow("barra com vírgula não é função") << "1,1/"
                                                    << "1,1"
                                                    << "1,000" << nada << "";
    QTest::newRow("barra no vazio") << "/"
                                    << ""
                                    << "1,000" << nada << "";
    QTest::newRow("Backspace") << "123\b"
                               << "12"
                               << "1,000" << nada << "";
    QTest::newRow("Backspace no vazio") << "\b"
                                        << ""
                                        << "1,000" << nada << "";
    // Esc asks to leave without clearing the code already typed.
    QTest::newRow("Esc pergunta se sai") << "12\x1b"
                                         << "12"
                                         << "1,000" << sair << "";
    // Letters and F9 and F12 come back as TeclaLigada with the key's name, while F2 comes back as
    // a Funcao with a number.
    QTest::newRow("letra ligada") << "c"
                                  << ""
                                  << "1,000" << ligada << "C";
    QTest::newRow("F2 é o subtotal") << "{F2}"
                                     << ""
                                     << "1,000" << funcao << "119";
    QTest::newRow("F9 pela ligação") << "{F9}"
                                     << ""
                                     << "1,000" << ligada << "F9";
    QTest::newRow("F12 pela ligação") << "{F12}"
                                      << ""
                                      << "1,000" << ligada << "F12";
    QTest::newRow("depois de uma função o dígito começa outro código") << "999/5"
                                                                       << "5"
                                                                       << "1,000" << funcao << "999";
}

// No row sells a line, so the quantity shown and the quantity the next line will sell must both
// match the expected box.
void TstNucleoEntrada::regrasDasTeclas() {
    QFETCH(QString, teclas);
    QFETCH(QString, codigo);
    QFETCH(QString, quantidade);
    QFETCH(int, tipo);
    QFETCH(QString, texto);
    EntradaVenda e;
    e.encerrarCodigo();
    const Comando c = teclar(e, teclas);
    QCOMPARE(int(c.tipo), tipo);
    QCOMPARE(c.texto, texto);
    QCOMPARE(e.codigo(), codigo);
    QCOMPARE(e.quantidade().formata3(), quantidade);
    QCOMPARE(e.quantidadeProxima().formata3(), quantidade);
}

// After a line, the boxes show that line until a key starts the next code; what the next line sells is 1
// unless set again, and a product chosen in the search sells at the quantity already set.
void TstNucleoEntrada::depoisDeUmaLinha_data() {
    // tela joins the code, quantity, unit price and total with '|'. An empty code shows as nothing
    // before the first '|'.
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<QString>("tela"); // code | quantity | unit | total
    QTest::addColumn<QString>("proxima");
    QTest::newRow("nada ainda") << ""
                                << "|2,088|9,99|20,86"
                                << "1,000";
    QTest::newRow("o primeiro dígito limpa") << "7"
                                             << "7|1,000|9,99|20,86"
                                             << "1,000";
    QTest::newRow("vírgula limpa") << ","
                                   << "0,|1,000|9,99|20,86"
                                   << "1,000";
    // A new quantity with * clears the previous line's prices and becomes what the next line
    // sells.
    QTest::newRow("quantidade nova") << "4*"
                                     << "|4,000|0,00|0,00"
                                     << "4,000";
    // Backspace right after a sale leaves the sold line on screen and brings no code back.
    QTest::newRow("Backspace não traz o código de volta") << "\b"
                                                          << "|2,088|9,99|20,86"
                                                          << "1,000";
}

void TstNucleoEntrada::depoisDeUmaLinha() {
    QFETCH(QString, teclas);
    QFETCH(QString, tela);
    QFETCH(QString, proxima);
    EntradaVenda e;
    // Sets quantity 3, types a 13-digit code and Enter, then reports a sold line of 2,088 at 9,99,
    // totalling 20,86. The boxes must show what was sold, not the 3 that was typed.
    teclar(e, QStringLiteral("3*2123450020862\r"));
    e.linhaVendida(QStringLiteral("Queijo"), Moeda::converte(QStringLiteral("2,088")),
                   Moeda::converte(QStringLiteral("9,99")), Moeda::converte(QStringLiteral("20,86")));
    teclar(e, teclas);
    QCOMPARE(QStringList({e.codigo(), e.quantidade().formata3(), e.precoUnitario().formata2(),
                          e.precoTotal().formata2()})
                 .join('|'),
             tela);
    QCOMPARE(e.quantidadeProxima().formata3(), proxima);
}

void TstNucleoEntrada::faixaEPainel() {
    EntradaVenda e;
    // A new entry starts with the empty band.
    QCOMPARE(e.faixa(), EntradaVenda::faixaVazia());
    e.linhaVendida(QStringLiteral("Café 500g"), Moeda::deInteiro(1), Moeda::deInteiro(12),
                   Moeda::deInteiro(12));
    e.subTotal(Moeda::deInteiro(12));
    // paginaPagamento switches the band to the payment page's text.
    e.paginaPagamento();
    QCOMPARE(e.faixa(), EntradaVenda::faixaPagamento());
    // Back to the sale: the band is the last line's again, not the payment page's.
    e.voltouDoPagamento();
    QCOMPARE(e.faixa(), QStringLiteral("Café 500g"));

    // A chosen product: its code waits for Enter, its price and the total it will sell show at once.
    teclar(e, QStringLiteral("2*"));
    e.produtoEscolhido(QStringLiteral("141"), QStringLiteral("Arroz 5kg"),
                       Moeda::converte(QStringLiteral("25,90")));
    QCOMPARE(e.codigo(), QStringLiteral("141"));
    // The product is chosen after 2* was typed, so its price is multiplied by that quantity: 2 ×
    // 25,90 = 51,80.
    QCOMPARE(e.precoTotal().formata2(), QStringLiteral("51,80"));
    QCOMPARE(e.faixa(), QStringLiteral("Arroz 5kg"));
    // limpaEntrada reports false while the chosen code waits in the box for Enter.
    QVERIFY(!e.limpaEntrada());
    QCOMPARE(int(teclar(e, QStringLiteral("\r")).tipo), int(T::Vender));

    // The change stays until the next sale starts; none means the subtotal box says so.
    e.novaVenda(Moeda::converte(QStringLiteral("7,10")), QString());
    // A change of 7,10 switches the legend to the change caption and shows 7,10 in the subtotal
    // box, while the band and prices are reset.
    QCOMPARE(e.legenda(), EntradaVenda::legendaTroco());
    QCOMPARE(e.valorSubTotal().formata2(), QStringLiteral("7,10"));
    QCOMPARE(e.faixa(), EntradaVenda::faixaVazia());
    QCOMPARE(e.precoUnitario().formata2(), QStringLiteral("0,00"));
    e.novaVenda(Moeda(), QStringLiteral("Ficha numero : 12"));
    // With zero change the legend is the subtotal caption again, and the given text becomes the
    // band.
    QCOMPARE(e.legenda(), EntradaVenda::legendaSubTotal());
    QCOMPARE(e.valorSubTotal().formata2(), QStringLiteral("0,00"));
    QCOMPARE(e.faixa(), QStringLiteral("Ficha numero : 12"));
}

// QTEST_APPLESS_MAIN runs the slots without creating an application object, which EntradaVenda
// does not need here.
QTEST_APPLESS_MAIN(TstNucleoEntrada)
#include "tst_nucleo_entrada.moc"
