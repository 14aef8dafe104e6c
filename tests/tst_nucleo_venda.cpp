/*
 * Exercises the open-sale rules of VendaAtual with no window, against the local database, and
 * reads the stored rows back with plain SQL to compare them with each case. Every test slot
 * creates an AmbienteTeste first, then drives a VendaAtual in the order the rules need:
 * registrarItem for lines, iniciarPagamento, then escolherForma before each registrarPagamento,
 * then finalizacao and reiniciar. The helpers in the anonymous namespaces build products and
 * tenders, sell lists of one-unit lines, flatten stored payments and list cells into comparable
 * strings, and pass a code through label decoding and the catalogue. Each *_data table feeds the
 * slot of the same name through QFETCH.
 */
#include "data/uConexao.h"
#include "data/uDM.h"
#include "data/uDMimport.h"
#include "data/uMoeda.h"
#include "data/uSql.h"
#include "sale/uCalculoVenda.h"
#include "sale/uCatalogo.h"
#include "sale/uVendaAtual.h"
#include "tests/support/AmbienteTeste.h"
#include "tests/support/Valores.h"

#include <QtTest>

// The open sale's rules without a window, against the real local database: lines, payments, finishing.
class TstNucleoVenda : public QObject {
    Q_OBJECT
  private slots:
    void linhas_data();
    void linhas();
    void numerosDeLinhaNaoSeRepetem();
    void pagamentos_data();
    void pagamentos();
    void parcialAntesDeMaisLinhas();
    void finalizacao_data();
    void finalizacao();
    void retomaVendaAberta();
    void cancelamentos();
    void catalogo_data();
    void catalogo();
    void pesquisaListaProdutoSemAuxiliar();
    void linhaRapidaIgualAReleitura_data();
    void linhaRapidaIgualAReleitura();
    void vendaAbertaIgualAReleitura_data();
    void vendaAbertaIgualAReleitura();
    void escritasPreparadasAntesDaPrimeiraLinha();
};

namespace {

// Shorthand for Moeda::converte on a Latin-1 literal, so expected amounts such as m("6.00") are
// parsed the same way as the amount strings in the data tables.
Moeda m(const char* texto) {
    return Moeda::converte(QString::fromLatin1(texto));
}

// A null price leaves preco as a default Produto has it; linhas passes nullptr and then sets preco
// itself, so an empty price column can mean no price at all.
Produto produto(const char* codigo, const char* nome, const char* preco) {
    Produto p;
    p.procod = QString::fromLatin1(codigo);
    p.prodes = QString::fromUtf8(nome);
    if (preco) p.preco = m(preco);
    return p;
}

// A sale of the given line totals (one unit each), registered through the rules.
int venderLinhas(VendaAtual& v, const QStringList& totais) {
    // Stops at the first line that is not Gravado and returns -1, so callers that check the result
    // against zero fail at once instead of reading a half-built sale.
    for (const QString& t : totais) {
        // Scale value "0", no label mode and quantity "1" give a plain one-unit line whose total
        // is the price; the 12 and 1 are stored as VDD and IDCAIXA, as linhas shows with 12 and 7.
        const VendaAtual::Item r =
            v.registrarItem(produto("123", "Item", t.toLatin1().constData()), "0", QString(),
                            QStringLiteral("1"), 12, 1, QDateTime::currentDateTime());
        if (r.resultado != VendaAtual::ResultadoItem::Gravado) return -1;
    }
    // The first registered line opens the sale and later ones join it, so repeated calls on the
    // same VendaAtual return the same id, which several tests compare.
    return v.idVenda();
}

// Each payment of the sale becomes "COD_PAG|VALOR_PAG|TROCO|VALOR_LIQ" with decimals in stored
// form.
QStringList pagamentosGravados(int venda) {
    QStringList r;
    for (const QSqlRecord& l : AmbienteTeste::local(
             QStringLiteral("select COD_PAG, VALOR_PAG, TROCO, VALOR_LIQ from formapag where VENDAID = ") +
             Sql::inteiro(venda)))
        r << QStringList{l.value(0).toString(), decimalGravado(l.value(1)), decimalGravado(l.value(2)),
                         decimalGravado(l.value(3))}
                 .join('|');
    // Sorted so the comparison ignores insert order; the tables therefore list rows sorted, e.g.
    // "1|3.00|1.00|3.00" before "1|3.00|7.00|3.00" although that payment came last.
    r.sort();
    return r;
}

FormaPagamento forma(int codigo) {
    FormaPagamento f;
    f.codigo = codigo;
    f.nome = QStringLiteral("Forma %1").arg(codigo);
    // Codes 2 and 3 count as cards, which the refused payments and the vendaCartao column of
    // pagamentos_data rely on.
    f.cartao = codigo == 2 || codigo == 3;
    return f;
}

} // namespace

void TstNucleoVenda::linhas_data() {
    QTest::addColumn<QString>("preco");
    QTest::addColumn<QString>("valorBalanca");
    QTest::addColumn<QString>("modo");
    QTest::addColumn<QString>("quantidade");
    QTest::addColumn<int>("resultado");
    QTest::addColumn<QString>("gravado"); // QTDADE|VALORUN|VALORTOTALPROD
    QTest::newRow("uma unidade") << "12.90"
                                 << "0"
                                 << ""
                                 << "1" << int(VendaAtual::ResultadoItem::Gravado) << "1.00|12.90|12.90";
    QTest::newRow("quantidade") << "2.99"
                                << "0"
                                << ""
                                << "3" << int(VendaAtual::ResultadoItem::Gravado) << "3.00|2.99|8.97";
    QTest::newRow("etiqueta de preço") << "10.00"
                                       << "5,5"
                                       << "P"
                                       << "1" << int(VendaAtual::ResultadoItem::Gravado) << "0.55|10.00|5.50";
    QTest::newRow("etiqueta de preço sem preço") << "0"
                                                 << "5,5"
                                                 << "P"
                                                 << "1" << int(VendaAtual::ResultadoItem::SemPreco) << "";
    // Whoever calls, a catalogue row without a price or with a negative one makes no line.
    QTest::newRow("sem preço no cadastro") << ""
                                           << "0"
                                           << ""
                                           << "1" << int(VendaAtual::ResultadoItem::SemPreco) << "";
    QTest::newRow("preço negativo") << "-1.00"
                                    << "0"
                                    << ""
                                    << "1" << int(VendaAtual::ResultadoItem::SemPreco) << "";
    QTest::newRow("preço negativo, etiqueta de peso")
        << "-1.00"
        << "0,755"
        << "K"
        << "1" << int(VendaAtual::ResultadoItem::SemPreco) << "";
    // Zero is a valid price, unlike a missing or negative one: it records a line of 0.00.
    QTest::newRow("preço zero vende") << "0"
                                      << "0"
                                      << ""
                                      << "1" << int(VendaAtual::ResultadoItem::Gravado) << "1.00|0.00|0.00";
}

void TstNucleoVenda::linhas() {
    QFETCH(QString, preco);
    QFETCH(QString, valorBalanca);
    QFETCH(QString, modo);
    QFETCH(QString, quantidade);
    QFETCH(int, resultado);
    QFETCH(QString, gravado);
    AmbienteTeste amb;
    VendaAtual v;
    Produto p = produto("00000000000123", "Café", nullptr);
    // An empty column means no price at all, which is not the same case as "0".
    p.preco = preco.isEmpty() ? std::nullopt : std::optional<Moeda>(Moeda::converte(preco));
    const VendaAtual::Item r =
        v.registrarItem(p, valorBalanca, modo, quantidade, 12, 7, QDateTime::currentDateTime());
    QCOMPARE(int(r.resultado), resultado);
    // A refused line must not open a sale either: the vendas table stays empty.
    if (gravado.isEmpty()) {
        QCOMPARE(AmbienteTeste::valorLocal(QStringLiteral("select count(*) from vendas")).toInt(), 0);
        return;
    }
    // This was the first line of an empty sale, so it must report that it created the sale row.
    QVERIFY(r.abriuVenda);
    const auto l =
        AmbienteTeste::local(QStringLiteral("select QTDADE, VALORUN, VALORTOTALPROD from vendaitem"));
    QCOMPARE(l.size(), 1);
    QCOMPARE(QStringList({decimalGravado(l[0].value(0)), decimalGravado(l[0].value(1)),
                          decimalGravado(l[0].value(2))})
                 .join('|'),
             gravado);
    // VDD and IDCAIXA hold the 12 and 7 passed to registrarItem, and STATUSVENDA is A while the
    // sale is open; the status is trimmed because the column can hold trailing blanks.
    const auto venda = AmbienteTeste::local(QStringLiteral("select VDD, IDCAIXA, STATUSVENDA from vendas"));
    QCOMPARE(venda[0].value(0).toInt(), 12);
    QCOMPARE(venda[0].value(1).toInt(), 7);
    QCOMPARE(venda[0].value(2).toString().trimmed(), QStringLiteral("A"));
    // With one line the subtotal is that line's total, the third field of the expected string.
    QCOMPARE(v.subTotal(), std::optional<Moeda>(Moeda::converte(gravado.section('|', 2))));
}

// A line whose insert failed still spends its number; the next line never reuses it.
void TstNucleoVenda::numerosDeLinhaNaoSeRepetem() {
    AmbienteTeste amb;
    VendaAtual v;
    QCOMPARE(venderLinhas(v, {"1.00", "2.00"}) > 0, true);
    // Two stored lines used numbers 1 and 2, so the next one is 3.
    QCOMPARE(v.proximoItem(), 3);
    // A text longer than the column makes the insert fail.
    Produto longo = produto("123", "", "1.00");
    longo.prodes = QString(300, QChar('x'));
    const VendaAtual::Item r =
        v.registrarItem(longo, "0", QString(), QStringLiteral("1"), 12, 1, QDateTime::currentDateTime());
    QCOMPARE(int(r.resultado), int(VendaAtual::ResultadoItem::ItemNaoGravado));
    // The failed line still used number 3, so the counter is at 4.
    QCOMPARE(v.proximoItem(), 4);
    QCOMPARE(venderLinhas(v, {"3.00"}), v.idVenda());
    const auto itens = AmbienteTeste::local(QStringLiteral("select VENDA_ITEM_ID from vendaitem order by 1"));
    QCOMPARE(itens.size(), 3);
    // The stored numbers are 1, 2 and 4; the gap at 3 is the insert that failed.
    QCOMPARE(itens[2].value(0).toInt(), 4);
    // Only stored lines count: 1.00 + 2.00 + 3.00 = 6.00, without the 1.00 of the failed line.
    QCOMPARE(v.subTotal(), std::optional<Moeda>(m("6.00")));
}

// Each row: the tender and amount of every payment, in order; then what each left due, what the last stored.
void TstNucleoVenda::pagamentos_data() {
    QTest::addColumn<QStringList>("totais");
    QTest::addColumn<QStringList>("pagos");    // "tender:amount"
    QTest::addColumn<QStringList>("faltas");   // amount due after each payment
    QTest::addColumn<QString>("fim");          // "result|paid|change|card"
    QTest::addColumn<QStringList>("gravados"); // formapag rows "COD|VALOR_PAG|TROCO|VALOR_LIQ"
    // "!" marks a payment that must be refused: a card pays at most what is due.
    QTest::newRow("dinheiro, débito acima recusado, débito exato")
        << QStringList{"29.90", "20.10"} << QStringList{"1:20", "2:40!", "2:30"}
        << QStringList{"30.00", "30.00", "0.00"} << "cobriu|50.00|0.00|S"
        << QStringList{"1|20.00|30.00|20.00", "2|30.00|0.00|30.00"};
    // A card of 20 out of 50.00 leaves 30.00, kept in the TROCO of its row; cash 40 then covers,
    // storing the 10.00 change in TROCO and the 30.00 kept in VALOR_LIQ.
    QTest::newRow("cartão primeiro, troco do dinheiro")
        << QStringList{"29.90", "20.10"} << QStringList{"2:20", "1:40"} << QStringList{"30.00", "0.00"}
        << "cobriu|50.00|10.00|S" << QStringList{"1|40.00|10.00|30.00", "2|20.00|30.00|20.00"};
    QTest::newRow("exato em dinheiro")
        << QStringList{"12.90"} << QStringList{"1:12.90"} << QStringList{"0.00"} << "cobriu|12.90|0.00|N"
        << QStringList{"1|12.90|0.00|12.90"};
    // Three payments of 3 never reach 10.00: 9.00 paid, 1.00 still due, so the result is parcial
    // and the sale stays open.
    QTest::newRow("três parciais") << QStringList{"10.00"} << QStringList{"1:3", "4:3", "1:3"}
                                   << QStringList{"7.00", "4.00", "1.00"} << "parcial|9.00|0.00|N"
                                   << QStringList{"1|3.00|1.00|3.00", "1|3.00|7.00|3.00", "4|3.00|4.00|3.00"};
    QTest::newRow("centavos") << QStringList{"0.01"} << QStringList{"3:0.01"} << QStringList{"0.00"}
                              << "cobriu|0.01|0.00|S" << QStringList{"3|0.01|0.00|0.01"};
}

void TstNucleoVenda::pagamentos() {
    QFETCH(QStringList, totais);
    QFETCH(QStringList, pagos);
    QFETCH(QStringList, faltas);
    QFETCH(QString, fim);
    QFETCH(QStringList, gravados);
    AmbienteTeste amb;
    VendaAtual v;
    const int venda = venderLinhas(v, totais);
    QVERIFY(venda > 0);
    // Payment has to be started before any tender is chosen; at that point the whole subtotal is
    // due.
    QVERIFY(v.iniciarPagamento());
    QCOMPARE(v.faltaPagar(), v.subTotal().value());
    VendaAtual::ResultadoPagamento r = VendaAtual::ResultadoPagamento::NaoGravado;
    for (int i = 0; i < pagos.size(); ++i) {
        // A trailing "!" marks an expected refusal; it is removed before the amount is converted.
        const bool recusado = pagos[i].endsWith('!');
        v.escolherForma(forma(pagos[i].section(':', 0, 0).toInt()));
        const VendaAtual::ResultadoPagamento este =
            v.registrarPagamento(Moeda::converte(pagos[i].section(':', 1).remove('!')));
        // Only the marked payments may be refused, and the faltas column repeats the amount before
        // a refusal, so a refused payment leaves what is due unchanged.
        QCOMPARE(este == VendaAtual::ResultadoPagamento::CartaoAcimaDoDevido, recusado);
        // r keeps the result of the last accepted payment, which decides between cobriu and
        // parcial.
        if (!recusado) r = este;
        QCOMPARE(v.faltaPagar(), Moeda::converte(faltas[i]));
    }
    const QStringList f = fim.split('|');
    QCOMPARE(r == VendaAtual::ResultadoPagamento::Cobriu ? QStringLiteral("cobriu")
                                                         : QStringLiteral("parcial"),
             f[0]);
    QCOMPARE(v.valorPago(), Moeda::converte(f[1]));
    QCOMPARE(v.troco(), Moeda::converte(f[2]));
    QCOMPARE(v.vendaCartao(), f[3] == QLatin1String("S"));
    // The covering payment finishes the sale in the same step: nothing is left waiting for the finishing.
    QVERIFY(!v.pagamentoCoberto());
    // A covered sale is stored as F, and a partial one stays A.
    QCOMPARE(AmbienteTeste::valorLocal(QStringLiteral("select STATUSVENDA from vendas")).toString().trimmed(),
             f[0] == QLatin1String("cobriu") ? QStringLiteral("F") : QStringLiteral("A"));
    QCOMPARE(pagamentosGravados(venda), gravados);
    // The in-memory payment list holds exactly the stored rows, so refused payments add nothing.
    QCOMPARE(v.pagamentos().contagem(), gravados.size());
}

// What is due counts the payments this sale has stored: 5,00 paid, then a line, then the subtotal.
void TstNucleoVenda::parcialAntesDeMaisLinhas() {
    AmbienteTeste amb;
    VendaAtual v;
    const int venda = venderLinhas(v, {"10.00"});
    QVERIFY(v.iniciarPagamento());
    v.escolherForma(forma(1));
    QCOMPARE(int(v.registrarPagamento(m("5"))), int(VendaAtual::ResultadoPagamento::Parcial));
    QCOMPARE(venderLinhas(v, {"7.69"}), venda);
    QVERIFY(v.iniciarPagamento());
    // Due is the new subtotal 10.00 + 7.69 = 17.69 less the 5.00 already stored: 12.69.
    QCOMPARE(v.faltaPagar(), m("12.69"));
    QCOMPARE(v.valorPago(), m("5"));
    v.escolherForma(forma(1));
    QCOMPARE(int(v.registrarPagamento(m("20"))), int(VendaAtual::ResultadoPagamento::Cobriu));
    // 20 against 12.69 due leaves 7.31 change, and valorPago is 5 + 12.69 = 17.69, the part kept,
    // not the 25 handed over.
    QCOMPARE(v.troco(), m("7.31"));
    QCOMPARE(v.valorPago(), m("17.69"));
    QVERIFY(v.finalizacao().finalizada);
    // The rows checked next stay in the database after the sale is reset in memory.
    v.reiniciar();
    // The amounts kept add up to the sale total, 5.00 + 12.69, and the sale row holds that total
    // and the change.
    QCOMPARE(decimalGravado(AmbienteTeste::valorLocal(QStringLiteral("select sum(VALOR_LIQ) from formapag"))),
             QStringLiteral("17.69"));
    const auto l = AmbienteTeste::local(QStringLiteral("select TOTALVENDA, TROCO from vendas"));
    QCOMPARE(decimalGravado(l[0].value(0)) + '|' + decimalGravado(l[0].value(1)),
             QStringLiteral("17.69|7.31"));

    // A line taken off after paying leaves more stored than due: the sale is covered, the rest is change.
    VendaAtual outra;
    const int segunda = venderLinhas(outra, {"6.00", "4.00"});
    QVERIFY(outra.iniciarPagamento());
    outra.escolherForma(forma(1));
    QCOMPARE(int(outra.registrarPagamento(m("8"))), int(VendaAtual::ResultadoPagamento::Parcial));
    QCOMPARE(int(outra.excluirItem(segunda, 1).resultado), int(VendaAtual::ResultadoExclusao::Excluido));
    // Reloaded after the deletion and payment started again, the 8 stored covers the 4.00 due, so
    // nothing is due and 4 is change.
    outra.recarregar();
    QVERIFY(outra.iniciarPagamento());
    QVERIFY(outra.pagamentoCoberto());
    QCOMPARE(outra.faltaPagar(), Moeda());
    QCOMPARE(outra.troco(), m("4"));
}

// Each row gives the card rule stored in config, the tender code, whether finishing asks for an
// immediate export, the amount paid and the expected STATUSVENDA|TOTALVENDA|TROCO. Only the rule
// together with a card tender exports at once; cash 10 on 7.50 with the rule on exports nothing
// and stores 2.50 change.
void TstNucleoVenda::finalizacao_data() {
    QTest::addColumn<QString>("regra");
    QTest::addColumn<int>("tender");
    QTest::addColumn<bool>("exportar");
    QTest::addColumn<QString>("pago");
    QTest::addColumn<QString>("venda");
    QTest::newRow("cartão com regra") << "S" << 2 << true << "7,50"
                                      << "F|7.50|0.00";
    QTest::newRow("cartão sem regra") << "N" << 2 << false << "7,50"
                                      << "F|7.50|0.00";
    QTest::newRow("dinheiro com regra") << "S" << 1 << false << "10"
                                        << "F|7.50|2.50";
}

// Finishing stores total and change, marks the sale finished and the last sale to export.
void TstNucleoVenda::finalizacao() {
    QFETCH(QString, regra);
    QFETCH(int, tender);
    QFETCH(bool, exportar);
    QFETCH(QString, pago);
    QFETCH(QString, venda);
    AmbienteTeste amb;
    // The rule goes into config before the sale has any line.
    AmbienteTeste::executarLocal(QStringLiteral("update config set OBRIGATORIO_PRE_VENDA_CARTAO = ") +
                                 Sql::texto(regra));
    VendaAtual v;
    const int id = venderLinhas(v, {"7.50"});
    QVERIFY(v.iniciarPagamento());
    v.escolherForma(forma(tender));
    QCOMPARE(int(v.registrarPagamento(Moeda::converte(pago))), int(VendaAtual::ResultadoPagamento::Cobriu));
    // The covering payment already happened, so finalizacao only has to report the sale finished
    // and whether to export now.
    const VendaAtual::Finalizacao f = v.finalizacao();
    QVERIFY(f.finalizada);
    QCOMPARE(f.exportarAgora, exportar);
    QVERIFY(!v.pagamentoCoberto());
    const auto l = AmbienteTeste::local(QStringLiteral("select STATUSVENDA, TOTALVENDA, TROCO from vendas"));
    QCOMPARE(QStringList({l[0].value(0).toString().trimmed(), decimalGravado(l[0].value(1)),
                          decimalGravado(l[0].value(2))})
                 .join('|'),
             venda);
    // Whether or not it exports at once, the sale is recorded as the last one generated, with its
    // id.
    const auto c = AmbienteTeste::local(QStringLiteral("select GEROUULTIMAVENDA, ULTIMAVENDA from config"));
    QCOMPARE(c[0].value(0).toString().trimmed(), QStringLiteral("S"));
    QCOMPARE(c[0].value(1).toInt(), id);
    // Back to no sale; the card flag stays once only after a card sale exported at once.
    QCOMPARE(v.reiniciar(), exportar);
    QCOMPARE(v.idVenda(), -1);
    // With no sale the line counter is 0, not the 1 a new sale's first line gets.
    QCOMPARE(v.proximoItem(), 0);
    QCOMPARE(v.troco(), Moeda());
    QVERIFY(!v.temVendaAberta());
}

void TstNucleoVenda::retomaVendaAberta() {
    AmbienteTeste amb;
    int venda;
    {
        VendaAtual antes;
        venda = venderLinhas(antes, {"1.10", "2.20", "3.30"});
    }
    VendaAtual v;
    QVERIFY(v.retomar());
    QCOMPARE(v.idVenda(), venda);
    // Three stored lines give 4 as the next number, and 1.10 + 2.20 + 3.30 = 6.60 as the subtotal.
    QCOMPARE(v.proximoItem(), 4);
    QCOMPARE(v.subTotal(), std::optional<Moeda>(m("6.60")));
    // A pending register cancels it instead.
    QVERIFY(v.cancelarVendaPendente());
    QCOMPARE(AmbienteTeste::valorLocal(QStringLiteral("select STATUSVENDA from vendas")).toString().trimmed(),
             QStringLiteral("C"));
    QVERIFY(!v.temVendaAberta());
    // With no open sale left, a second cancel reports false.
    QVERIFY(!v.cancelarVendaPendente());
}

void TstNucleoVenda::cancelamentos() {
    AmbienteTeste amb;
    VendaAtual v;
    const int venda = venderLinhas(v, {"1.00", "2.00", "4.00"});
    QCOMPARE(int(v.excluirItem(venda, 2).resultado), int(VendaAtual::ResultadoExclusao::Excluido));
    v.recarregar();
    QCOMPARE(v.subTotal(), std::optional<Moeda>(m("5.00")));
    QCOMPARE(v.itens().contagem(), 2);
    // The next line keeps counting: a deleted number is not given again.
    QCOMPARE(v.proximoItem(), 4);
    // Cancelling a whole sale with lines marks it C, as a pending sale gets in retomaVendaAberta.
    QVERIFY(v.cancelar());
    QCOMPARE(AmbienteTeste::valorLocal(QStringLiteral("select STATUSVENDA from vendas")).toString().trimmed(),
             QStringLiteral("C"));
}

// Each row gives a typed code, the expected result and the stored procod, or "" when the stored
// code is not checked. A code with a quote in it must simply find nothing.
void TstNucleoVenda::catalogo_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<int>("resultado");
    QTest::addColumn<QString>("procod");
    QTest::newRow("código do produto") << "123" << int(ResultadoBusca::Encontrado) << "00000000000123";
    QTest::newRow("código auxiliar") << "7891234567895" << int(ResultadoBusca::Encontrado) << "";
    QTest::newRow("inexistente") << "999999" << int(ResultadoBusca::NaoEncontrado) << "";
    QTest::newRow("aspas") << "1'23" << int(ResultadoBusca::NaoEncontrado) << "";
}

void TstNucleoVenda::catalogo() {
    QFETCH(QString, codigo);
    QFETCH(int, resultado);
    QFETCH(QString, procod);
    AmbienteTeste amb;
    // Reads the catalogue through the first connection of DMImp, the same one passarCodigo uses.
    Catalogo cat(DMImp->FDConnection1);
    Produto p;
    QCOMPARE(int(cat.buscarProduto(codigo, &p)), resultado);
    // Only a found product fills p, so the other results leave nothing to check.
    if (resultado != int(ResultadoBusca::Encontrado)) return;
    if (!procod.isEmpty()) QCOMPARE(p.procod, procod);
    // Every found product must have a description and a price, whichever code found it.
    QVERIFY(!p.prodes.isEmpty());
    QVERIFY(p.preco.has_value());
}

// Loose produce has no barcode: the description search lists it too, with an empty reference, beside the
// products that have auxiliary codes (one row per code, as before).
void TstNucleoVenda::pesquisaListaProdutoSemAuxiliar() {
    AmbienteTeste amb;
    Conexao& cat = DMImp->FDConnection1;
    // Two products with a shared word: one with no auxiliary code and one with two.
    AmbienteTeste::executar(cat,
                            QStringLiteral("insert into produto (procod, prodes, prounid, proprc1) values "
                                           "('00000000009001', 'BANANA NANICA KG', 'KG', 4.99)"));
    AmbienteTeste::executar(cat,
                            QStringLiteral("insert into produto (procod, prodes, prounid, proprc1) values "
                                           "('00000000009002', 'BANANA PASSA 200G', 'UN', 8.50)"));
    AmbienteTeste::executar(cat, QStringLiteral("insert into produtoaux (procodaux, procod) values "
                                                "('07890000090021', '00000000009002')"));
    AmbienteTeste::executar(cat, QStringLiteral("insert into produtoaux (procodaux, procod) values "
                                                "('07890000090022', '00000000009002')"));
    QStringList vistos;
    // Rows are kept only by this test's code prefix, so other catalogue products matching the
    // search cannot change the comparison.
    for (const QSqlRecord& l :
         AmbienteTeste::linhas(cat, Catalogo::sqlPesquisaDescricao(QStringLiteral("BANANA"))))
        if (l.value(0).toString().startsWith(QLatin1String("000000000090")))
            vistos << l.value(0).toString().trimmed() + '|' + l.value(1).toString().trimmed() + '|' +
                          l.value(2).toString().trimmed();
    // The second column is the auxiliary code: empty for the product without one, and one row per
    // code for the other.
    QCOMPARE(vistos, (QStringList{"00000000009001||BANANA NANICA KG",
                                  "00000000009002|07890000090021|BANANA PASSA 200G",
                                  "00000000009002|07890000090022|BANANA PASSA 200G"}));
}

namespace {

// Every cell of the item list as the sale window formats it, one row per line.
QStringList listaNaTela(TDataset& itens) {
    using Col = TModeloDataset::Coluna;
    using F = TModeloDataset::Formato;
    // The same columns and formats as the item list; Decimal3 is why quantities show as 1,000 and
    // Decimal2 why prices show as 2,99 in the expected rows.
    TModeloDataset modelo(&itens, {Col{"VENDA_ITEM_ID", "Item", Qt::AlignLeft, F::Inteiro},
                                   Col{"PRODID", "Código", Qt::AlignRight, F::Texto},
                                   Col{"PRODNOME", "Descrição", Qt::AlignLeft, F::Texto},
                                   Col{"QTDADE", "Qtd", Qt::AlignRight, F::Decimal3},
                                   Col{"VALORUN", "Valor UN", Qt::AlignRight, F::Decimal2},
                                   Col{"VALORTOTALPROD", "Total", Qt::AlignRight, F::Decimal2}});
    QStringList r;
    for (int l = 0; l < modelo.rowCount(); ++l) {
        QStringList celulas;
        for (int c = 0; c < modelo.columnCount(); ++c)
            celulas << modelo.data(modelo.index(l, c), Qt::DisplayRole).toString();
        r << celulas.join('|');
    }
    return r;
}

// A code as the sale window takes it: a scale label (size 5) is cut first, then the catalogue is read.
VendaAtual::ResultadoItem passarCodigo(VendaAtual& v, const QString& codigo, const QString& quantidade,
                                       const QString& modo) {
    // The label size is "5"; the decoded code, scale value and, when present, quantity replace
    // what was typed.
    const CalculoVenda::Etiqueta e = CalculoVenda::decodificaEtiqueta(codigo, modo, QStringLiteral("5"));
    Produto p;
    // A code the catalogue does not know is reported as ItemNaoGravado, so callers compare a
    // single result.
    if (Catalogo(DMImp->FDConnection1).buscarProduto(e.codigo, &p) != ResultadoBusca::Encontrado)
        return VendaAtual::ResultadoItem::ItemNaoGravado;
    return v
        .registrarItem(p, e.valorBalanca, e.ehEtiqueta ? modo : QString(), e.quantidade.value_or(quantidade),
                       12, 1, QDateTime::currentDateTime())
        .resultado;
}

// Every column of every row with its type, as a view or a rule could read it.
QStringList registros(const TDataset& d) {
    QStringList r;
    for (const QSqlRecord& linha : d.linhas()) {
        QStringList campos;
        for (int i = 0; i < linha.count(); ++i) {
            const QVariant v = linha.value(i);
            // A null becomes the word "nulo", so a null field and an empty text do not compare
            // equal.
            QString texto = v.isNull() ? QStringLiteral("nulo") : v.toString();
            // Doubles are printed with four decimals, so the fast rows and the reread rows render
            // the same digits.
            if (!v.isNull() && v.typeId() == QMetaType::Double) texto = QString::number(v.toDouble(), 'f', 4);
            // Trailing blanks of fixed-width text are dropped, while the type name stays, so a
            // column read back with another type still differs.
            while (texto.endsWith(' '))
                texto.chop(1);
            campos << linha.fieldName(i) + ':' + QString::fromLatin1(v.metaType().name()) + '=' + texto;
        }
        r << campos.join(' ');
    }
    return r;
}

} // namespace

// Each row gives a code, typed quantity, label mode and the expected cells after the line number.
// The typed 2,7555 is listed as 2,756 with a total of 27,53 at 9,99; the weight label yields 1,250
// kg at 10,99, totalling 13,74 from 13,7375.
void TstNucleoVenda::linhaRapidaIgualAReleitura_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("quantidade");
    QTest::addColumn<QString>("modo");  // of the scale labels
    QTest::addColumn<QString>("linha"); // the new line as the list shows it, without its number
    QTest::newRow("código do produto") << "131"
                                       << "1"
                                       << ""
                                       << "00000000000131|Sal Refinado 1kg|1,000|2,99|2,99";
    QTest::newRow("código auxiliar") << "7891234567895"
                                     << "1"
                                     << ""
                                     << "00000000000123|Café Torrado e Moído 500g|1,000|12,90|12,90";
    QTest::newRow("quantidade com decimais") << "141"
                                             << "2,7555"
                                             << ""
                                             << "00000000000141|Suco de Laranja Integral 1L|2,756|9,99|27,53";
    QTest::newRow("etiqueta de peso") << "2123450012500"
                                      << "1"
                                      << "K"
                                      << "00000000012345|Queijo Minas Frescal kg|1,250|10,99|13,74";
    QTest::newRow("etiqueta de preço") << "2123450054900"
                                       << "1"
                                       << "P"
                                       << "00000000012345|Queijo Minas Frescal kg|4,996|10,99|54,90";
}

// A line the fast path puts on the list (from the values it wrote, without reading the sale again) shows
// exactly what a full read of the database shows, and leaves the sale in the state a resumed sale starts
// from.
void TstNucleoVenda::linhaRapidaIgualAReleitura() {
    QFETCH(QString, codigo);
    QFETCH(QString, quantidade);
    QFETCH(QString, modo);
    QFETCH(QString, linha);
    AmbienteTeste amb;
    VendaAtual v;
    // The first line opens the sale and reads the list; the next ones take the fast path.
    QCOMPARE(passarCodigo(v, "150", "1", ""), VendaAtual::ResultadoItem::Gravado);
    QCOMPARE(passarCodigo(v, codigo, quantidade, modo), VendaAtual::ResultadoItem::Gravado);
    QCOMPARE(passarCodigo(v, codigo, quantidade, modo), VendaAtual::ResultadoItem::Gravado);
    TDataset& itens = v.itens();
    // A snapshot of the list exactly as the fast path built it, before any reread.
    const QStringList rapida = listaNaTela(itens);
    QCOMPARE(rapida.size(), 3);
    QCOMPARE(rapida.at(1), "2|" + linha);
    QCOMPARE(rapida.at(2), "3|" + linha);
    // The current row is the last line added, at index 2.
    QCOMPARE(itens.posicao(), 2);
    const std::optional<Moeda> subtotal = v.subTotal();

    // The items are read again from the database; each cell must match the snapshot and the
    // subtotal must not move.
    QVERIFY(itens.atualizar());
    QCOMPARE(listaNaTela(itens), rapida);
    QCOMPARE(v.subTotal(), subtotal);
    // The database's own sum of line totals must equal the subtotal kept in memory.
    QCOMPARE(Moeda::deVariant(AmbienteTeste::valorLocal(
                 "select sum(VALORTOTALPROD) from vendaitem where VENDAID = " + Sql::inteiro(v.idVenda()))),
             subtotal);
    // A second VendaAtual resuming the same open sale must agree on id, next number and subtotal.
    VendaAtual retomada;
    QVERIFY(retomada.retomar());
    QCOMPARE(retomada.idVenda(), v.idVenda());
    QCOMPARE(retomada.proximoItem(), v.proximoItem());
    QCOMPARE(retomada.subTotal(), subtotal);
}

void TstNucleoVenda::vendaAbertaIgualAReleitura_data() {
    // The same rows as the fast-line test.
    linhaRapidaIgualAReleitura_data();
}

// The line that opens a sale puts the sale and its line on the lists from the rows the writes returned: the
// lists hold what a full read of the database holds, column for column, for the first sale of a session and
// for one opened after another.
void TstNucleoVenda::vendaAbertaIgualAReleitura() {
    QFETCH(QString, codigo);
    QFETCH(QString, quantidade);
    QFETCH(QString, modo);
    QFETCH(QString, linha);
    AmbienteTeste amb;
    VendaAtual v;
    // The default sale and payment datasets, which the checks below expect v to have filled.
    TDataset& venda = *VendaAtual::ligacoesPadrao().venda;
    TDataset& pagamentos = *VendaAtual::ligacoesPadrao().pagamentos;
    // The second round opens a new sale after the first was cancelled, which covers a sale opened
    // after another in the same session.
    for (int vez = 1; vez <= 2; ++vez) {
        QCOMPARE(passarCodigo(v, codigo, quantidade, modo), VendaAtual::ResultadoItem::Gravado);
        TDataset& itens = v.itens();
        // Numbering of a new sale starts at 1 each time.
        QCOMPARE(listaNaTela(itens), QStringList{"1|" + linha});
        const QStringList vendaRapida = registros(venda);
        const QStringList itensRapidos = registros(itens);
        QCOMPARE(vendaRapida.size(), 1);
        // No payment exists yet, in the list or after rereading it.
        QVERIFY(pagamentos.vazio());
        const std::optional<Moeda> subtotal = v.subTotal();

        QVERIFY(venda.atualizar());
        QVERIFY(pagamentos.atualizar());
        QCOMPARE(registros(venda), vendaRapida);
        QCOMPARE(registros(itens), itensRapidos);
        QVERIFY(pagamentos.vazio());
        QCOMPARE(v.subTotal(), subtotal);
        QCOMPARE(venda.inteiro("VENDAID"), qint64(v.idVenda()));
        QCOMPARE(v.proximoItem(), 2);
        // Cancelling leaves no open sale, so the next round opens a fresh one.
        QVERIFY(v.cancelarVendaPendente());
    }
}

// A register found open without a sale has the writes of a line prepared already: the sale's first line sends
// no prepare, and neither does a later sale.
void TstNucleoVenda::escritasPreparadasAntesDaPrimeiraLinha() {
    AmbienteTeste amb;
    // Counts the statements this connection holds in Firebird's monitoring table that begin as an
    // insert into vendas or vendaitem.
    const QString preparadas =
        QStringLiteral("select count(*) from mon$statements where mon$attachment_id = current_connection and "
                       "(mon$sql_text starting with 'insert into vendas ' or mon$sql_text starting with "
                       "'insert into vendaitem ')");
    // Nothing is prepared before a VendaAtual touches the database.
    QCOMPARE(AmbienteTeste::valorLocal(preparadas).toInt(), 0);
    VendaAtual v;
    QVERIFY(v.retomar());
    // Resuming with no open sale prepares both inserts at once.
    QCOMPARE(AmbienteTeste::valorLocal(preparadas).toInt(), 2);
    QCOMPARE(passarCodigo(v, "131", "1", ""), VendaAtual::ResultadoItem::Gravado);
    QCOMPARE(passarCodigo(v, "131", "1", ""), VendaAtual::ResultadoItem::Gravado);
    QVERIFY(v.cancelarVendaPendente());
    // After a cancelled sale and a reset, resuming and selling again must reuse the same two
    // statements, so the count stays at 2.
    v.reiniciar();
    QVERIFY(v.retomar());
    QCOMPARE(passarCodigo(v, "131", "1", ""), VendaAtual::ResultadoItem::Gravado);
    QCOMPARE(AmbienteTeste::valorLocal(preparadas).toInt(), 2);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, since no window is involved.
QTEST_GUILESS_MAIN(TstNucleoVenda)
#include "tst_nucleo_venda.moc"
