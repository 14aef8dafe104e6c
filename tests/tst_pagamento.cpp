#include "data/uDM.h"
#include "data/uDMimport.h"
#include "data/uDmServer.h"
#include "data/uErro.h"
#include "data/uIni.h"
#include "data/uMoeda.h"
#include "data/uSql.h"
#include "tests/support/AmbienteJanela.h"
#include "tests/support/Digitacao.h"
#include "tests/support/Modal.h"
#include "tests/support/UiPrincipal.h"
#include "tests/support/Valores.h"
#include "ui/uMensagem.h"
#include "windows/uCancelaItem.h"
#include "windows/uPrincipal.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QtTest>

// Subtotal, payments and the finishing of a sale on the main window, driven with keys against real databases.

struct Item {
    QString codigo;
    QString nome;
    QString qtd;
    QString unitario;
    QString total;
};
Q_DECLARE_METATYPE(Item)

namespace {

const QString naoEncontrada = QStringLiteral("Forma de Pagamento não encontrada!");
const QString naoFinalizada = QStringLiteral("Venda não Finalizada!");
const QString avisoPagamentoNaoGravado = QStringLiteral("Pagamento não gravado!");

const QVector<Item> vendaDe50 = {{"131", "Sabonete Erva Doce", "10", "2.99", "29.90"},
                                 {"141", "Detergente 500ml", "2", "10.05", "20.10"}};
const QVector<Item> vendaDe4080 = {{"150", "Arroz Tipo 1 5kg", "1", "27.90", "27.90"},
                                   {"123", "Café Torrado e Moído 500g", "1", "12.90", "12.90"}};

// An open register with one open sale whose lines are already stored, on the sale page of a shown main
// window: the state the item registration leaves behind.
class Balcao {
  public:
    explicit Balcao(const QVector<Item>& itens = vendaDe50) {
        idCaixa = AmbienteTeste::abrirCaixa();
        AmbienteTeste::executarLocal(
            QStringLiteral("insert into vendas (DATA, HORA, VDD, IDCAIXA, STATUSVENDA) values (current_date, "
                           "current_time, 12, %1, 'A')")
                .arg(Sql::inteiro(idCaixa)));
        venda = AmbienteTeste::valorLocal(QStringLiteral("select max(VENDAID) from vendas")).toInt();
        Moeda soma;
        int n = 0;
        for (const Item& i : itens) {
            AmbienteTeste::executarLocal(
                QStringLiteral(
                    "insert into vendaitem (VENDA_ITEM_ID, VENDAID, PRODID, PRODNOME, QTDADE, VALORUN, "
                    "VALORTOTALPROD) values (%1, %2, %3, %4, %5, %6, %7)")
                    .arg(Sql::inteiro(++n), Sql::inteiro(venda), Sql::texto(i.codigo), Sql::texto(i.nome),
                         Sql::decimalCurto(Moeda::converte(i.qtd)),
                         Sql::decimal2(Moeda::converte(i.unitario)),
                         Sql::decimal2(Moeda::converte(i.total))));
            soma += Moeda::converte(i.total);
        }
        // The window finds the open sale as at a start after a crash and goes on with it.
        w.verificaStatusCaixa();
        uiDe(w)->TabFundo->setCurrentIndex(0);
        uiDe(w)->TabControl1->setCurrentIndex(0);
        QCOMPARE(uiDe(w)->edtSubTotal->text(), soma.formata2());
        QCOMPARE(w.venda().proximoItem(), n + 1);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        Mensagem::limpar();
    }

    void forma(const QString& codigo) {
        QTest::keyClicks(uiDe(w)->edtCodFormaPagament, codigo);
        QTest::keyClick(uiDe(w)->edtCodFormaPagament, Qt::Key_Return);
    }
    // Types over the proposed amount (selected by the look-up); an empty text takes the proposal.
    void valor(const QString& texto) {
        QTest::keyClicks(uiDe(w)->edtValorPag, texto);
        QTest::keyClick(uiDe(w)->edtValorPag, Qt::Key_Return);
    }
    void pagar(const QString& codigo, const QString& texto) {
        forma(codigo);
        valor(texto);
    }
    void esc(QWidget* campo) { QTest::keyClick(campo, Qt::Key_Escape); }

    // The sale's payments as "COD|NOME|VALOR_PAG|TROCO|VALOR_LIQ", sorted.
    QStringList pagamentos() const {
        QStringList r;
        for (const QSqlRecord& l : AmbienteTeste::local(
                 QStringLiteral(
                     "select COD_PAG, NOME_PAG, VALOR_PAG, TROCO, VALOR_LIQ from formapag where VENDAID = ") +
                 Sql::inteiro(venda)))
            r << QStringList{l.value(0).toString(), l.value(1).toString(), decimalGravado(l.value(2)),
                             decimalGravado(l.value(3)), decimalGravado(l.value(4))}
                     .join('|');
        r.sort();
        return r;
    }
    int quantosPagamentos() const {
        return AmbienteTeste::valorLocal(QStringLiteral("select count(*) from formapag")).toInt();
    }
    // "STATUS|TOTALVENDA|TROCO" of the sale.
    QString situacaoVenda() const {
        const auto l = AmbienteTeste::local(
            QStringLiteral("select STATUSVENDA, TOTALVENDA, TROCO from vendas where VENDAID = ") +
            Sql::inteiro(venda));
        return QStringList{l.value(0).value(0).toString().trimmed(), decimalGravado(l.value(0).value(1)),
                           decimalGravado(l.value(0).value(2))}
            .join('|');
    }
    QString configUltimaVenda() const {
        const auto l =
            AmbienteTeste::local(QStringLiteral("select GEROUULTIMAVENDA, ULTIMAVENDA from config"));
        const QVariant ultima = l.value(0).value(1);
        return l.value(0).value(0).toString().trimmed() + '|' +
               (ultima.isNull() ? QString() : ultima.toString());
    }
    // "Falta Pagar|Valor Pago|Troco" as the payment page shows them.
    QString caixas() const {
        return QStringList{uiDe(w)->edtFaltaPagar->text(), uiDe(w)->edtValorPago->text(),
                           uiDe(w)->edtTroco->text()}
            .join('|');
    }
    QWidget* foco() const { return QApplication::focusWidget(); }

    AmbienteJanela amb; // first: the databases outlive the window
    TfrmPrincipal w;
    int idCaixa = 0;
    int venda = 0;
};

void escreverWindowsIni(const AmbienteTeste& amb, const QByteArray& texto) {
    QFile f(amb.pasta() + QStringLiteral("/Config.ini"));
    QVERIFY(f.open(QIODevice::Append));
    f.write(texto);
}

} // namespace

class TstPagamento : public QObject {
    Q_OBJECT
  private slots:
    void cleanup();

    void exemploDoisPagamentos();
    void parcialAntesDeMaisItens();
    void pagamentos_data();
    void pagamentos();
    void subTotalSemEfeito_data();
    void subTotalSemEfeito();
    void valorZeroNaoGrava_data();
    void valorZeroNaoGrava();
    void codigoSoDigitos_data();
    void codigoSoDigitos();
    void valorNaFaixa_data();
    void valorNaFaixa();
    void valorIlegivel();
    void formaNaoEncontrada();
    void catalogoFalhando();
    void escVoltaEPreservaPagamentos();
    void cartaoPermaneceAoTrocarForma();
    void regraCartao_data();
    void regraCartao();
    void regraCartaoComTelvoFora();
    void regraCartaoDizQueExporta();
    void pagamentoNaoGravado_data();
    void pagamentoNaoGravado();
    void vendaNaoFinalizada();
    void cartaoNaoPagaTroco();
    void dinheiroPagaTrocoDoItemCancelado();
    void cobertoSemFinalizacaoRetomaOTroco();
    void cancelaVendaComCartao();
    void vendaPendenteComCartaoAoIniciar();
    void espelho();
    void semEspelho_data();
    void semEspelho();
    void ultimaVendaNoIniDoPrograma_data();
    void ultimaVendaNoIniDoPrograma();
};

void TstPagamento::cleanup() {
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

// Subtotal 50,00 paid with 20,00 in cash and 40,00 by debit card.
void TstPagamento::exemploDoisPagamentos() {
    Balcao b;
    QTest::keyClick(uiDe(b.w)->edtValor, Qt::Key_F2);
    QCOMPARE(uiDe(b.w)->TabControl1->currentIndex(), 1);
    QCOMPARE(uiDe(b.w)->lbmsgVenda->text(), QStringLiteral("FORMA DE PAGAMENTO"));
    QCOMPARE(b.caixas(), QStringLiteral("50,00|0,00|0,00"));
    QCOMPARE(b.w.venda().vendaCartao(), false);
    QCOMPARE(b.foco(), uiDe(b.w)->edtCodFormaPagament);
    QVERIFY(DM->qryPagamento.ativo());

    b.forma(QStringLiteral("1"));
    QCOMPARE(uiDe(b.w)->edtCodFormaPagament->text(), QStringLiteral("001"));
    QCOMPARE(uiDe(b.w)->lbNomeFormaPagament->text(), QStringLiteral("Dinheiro"));
    QCOMPARE(uiDe(b.w)->edtValorPag->text(), QStringLiteral("50,00"));
    QCOMPARE(b.foco(), uiDe(b.w)->edtValorPag);
    QCOMPARE(b.w.venda().vendaCartao(), false);

    b.valor(QStringLiteral("20,00"));
    QCOMPARE(b.pagamentos(), QStringList{"1|Dinheiro|20.00|30.00|20.00"});
    QCOMPARE(b.caixas(), QStringLiteral("30,00|20,00|0,00"));
    QCOMPARE(uiDe(b.w)->edtCodFormaPagament->text(), QString());
    QCOMPARE(uiDe(b.w)->lbNomeFormaPagament->text(), QStringLiteral("..."));
    QCOMPARE(uiDe(b.w)->edtValorPag->text(), QStringLiteral("0,00"));
    QCOMPARE(b.foco(), uiDe(b.w)->edtCodFormaPagament);
    QCOMPARE(b.situacaoVenda(), QStringLiteral("A|null|null"));
    // The list of the page shows the payment as stored.
    const QAbstractItemModel* lista = uiDe(b.w)->GridPagamentosEfetuados->model();
    QVERIFY(lista);
    QCOMPARE(lista->rowCount(), 1);
    QCOMPARE(lista->index(0, 0).data().toString(), QStringLiteral("1"));
    QCOMPARE(lista->index(0, 1).data().toString(), QStringLiteral("Dinheiro"));
    QCOMPARE(lista->index(0, 2).data().toString(), QStringLiteral("20,00"));

    b.forma(QStringLiteral("2"));
    QCOMPARE(uiDe(b.w)->edtCodFormaPagament->text(), QStringLiteral("002"));
    QCOMPARE(uiDe(b.w)->lbNomeFormaPagament->text(), QStringLiteral("Cartão Débito"));
    QCOMPARE(uiDe(b.w)->edtValorPag->text(), QStringLiteral("30,00"));
    QCOMPARE(b.w.venda().vendaCartao(), true);
    // A card pays at most what is due: 40,00 by debit card on 30,00 due is refused, nothing is stored and the
    // amount box waits for another amount.
    b.valor(QStringLiteral("40,00"));
    QCOMPARE(Mensagem::textos().size(), 1);
    QVERIFY2(Mensagem::textos().first().startsWith(
                 QStringLiteral("O cartão paga no máximo o que falta: R$ 30,00")),
             qPrintable(Mensagem::textos().first()));
    QCOMPARE(b.pagamentos(), QStringList{"1|Dinheiro|20.00|30.00|20.00"});
    QCOMPARE(b.caixas(), QStringLiteral("30,00|20,00|0,00"));
    QCOMPARE(b.foco(), uiDe(b.w)->edtValorPag);
    Mensagem::limpar();
    // Change comes from the other tenders: the rest in cash, 40,00 for 30,00.
    b.esc(uiDe(b.w)->edtValorPag);
    b.pagar(QStringLiteral("1"), QStringLiteral("40,00"));

    QCOMPARE(b.pagamentos(), (QStringList{"1|Dinheiro|20.00|30.00|20.00", "1|Dinheiro|40.00|10.00|30.00"}));
    QCOMPARE(b.situacaoVenda(), QStringLiteral("F|50.00|10.00"));
    QCOMPARE(b.configUltimaVenda(), QStringLiteral("S|%1").arg(b.venda));
    QVERIFY(Mensagem::textos().isEmpty());

    // The sale panel is reset for the next sale.
    QCOMPARE(b.w.venda().idVenda(), -1);
    QCOMPARE(uiDe(b.w)->TabControl1->currentIndex(), 0);
    QCOMPARE(uiDe(b.w)->lbSubTotal->text(), QStringLiteral("TROCO"));
    QCOMPARE(uiDe(b.w)->edtSubTotal->text(), QStringLiteral("10,00"));
    QCOMPARE(b.caixas(), QStringLiteral("0,00|0,00|0,00"));
}

// A payment taken before more lines were added counts once: what is due is the subtotal less what the sale
// has stored (5,00 paid, then a line, then F2 showed the whole 17,69 due and 22,69 ended up paid).
void TstPagamento::parcialAntesDeMaisItens() {
    Balcao b({{"131", "Sabonete", "1", "10.00", "10.00"}});
    b.w.executaSubTotal();
    b.pagar(QStringLiteral("1"), QStringLiteral("5,00"));
    QCOMPARE(b.caixas(), QStringLiteral("5,00|5,00|0,00"));
    b.esc(uiDe(b.w)->edtCodFormaPagament);
    QCOMPARE(uiDe(b.w)->TabControl1->currentIndex(), 0);
    teclar(b.w, QStringLiteral("141\r")); // 9,99 more
    QCOMPARE(uiDe(b.w)->edtSubTotal->text(), QStringLiteral("19,99"));
    QTest::keyClick(uiDe(b.w)->edtValor, Qt::Key_F2);
    QCOMPARE(b.caixas(), QStringLiteral("14,99|5,00|0,00"));
    b.forma(QStringLiteral("1"));
    QCOMPARE(uiDe(b.w)->edtValorPag->text(), QStringLiteral("14,99"));
    b.valor(QStringLiteral("20"));
    QCOMPARE(b.situacaoVenda(), QStringLiteral("F|19.99|5.01"));
    const QVariant liquido = AmbienteTeste::valorLocal(
        QStringLiteral("select sum(VALOR_LIQ) from formapag where VENDAID = ") + Sql::inteiro(b.venda));
    QCOMPARE(decimalGravado(liquido), QStringLiteral("19.99"));
    QCOMPARE(uiDe(b.w)->edtSubTotal->text(), QStringLiteral("5,01"));
}

// clang-format off
void TstPagamento::pagamentos_data() {
    QTest::addColumn<QVector<Item>>("itens");
    QTest::addColumn<QStringList>("digitados"); // "tender=amount"; an empty amount takes the proposal
    QTest::addColumn<QStringList>("gravados");
    QTest::addColumn<QString>("venda");
    QTest::addColumn<QString>("troco");

    QTest::newRow("valor exato proposto") << vendaDe50 << QStringList{"1="}
        << QStringList{"1|Dinheiro|50.00|0.00|50.00"} << "F|50.00|0.00" << "0,00";
    QTest::newRow("um pagamento maior") << vendaDe50 << QStringList{"4=100"}
        << QStringList{"4|PIX|100.00|50.00|50.00"} << "F|50.00|50.00" << "50,00";
    QTest::newRow("tres parciais e troco") << vendaDe50 << QStringList{"4=10", "3=15,5", "01=30,00"}
        << QStringList{"1|Dinheiro|30.00|5.50|24.50", "3|Cartão Crédito|15.50|24.50|15.50",
                       "4|PIX|10.00|40.00|10.00"}
        << "F|50.00|5.50" << "5,50";
    QTest::newRow("centavos que cobrem exato")
        << QVector<Item>{{"123", "Café Torrado e Moído 500g", "1", "12.90", "12.90"}} << QStringList{"1=12,9"}
        << QStringList{"1|Dinheiro|12.90|0.00|12.90"} << "F|12.90|0.00" << "0,00";
    QTest::newRow("parcial de um centavo")
        << QVector<Item>{{"131", "Sabonete", "1", "2.99", "2.99"}} << QStringList{"1=0,01", "1="}
        << QStringList{"1|Dinheiro|0.01|2.98|0.01", "1|Dinheiro|2.98|0.00|2.98"} << "F|2.99|0.00" << "0,00";
}
// clang-format on

void TstPagamento::pagamentos() {
    QFETCH(QVector<Item>, itens);
    QFETCH(QStringList, digitados);
    QFETCH(QStringList, gravados);
    QFETCH(QString, venda);
    QFETCH(QString, troco);
    Balcao b(itens);
    b.w.executaSubTotal();
    for (const QString& d : digitados) {
        const QStringList partes = d.split('=');
        b.pagar(partes[0], partes[1]);
    }
    QCOMPARE(b.pagamentos(), gravados);
    QCOMPARE(b.situacaoVenda(), venda);
    QCOMPARE(b.configUltimaVenda(), QStringLiteral("S|%1").arg(b.venda));
    QVERIFY(Mensagem::textos().isEmpty());
    // The sale panel is reset for the next sale.
    QCOMPARE(b.w.venda().idVenda(), -1);
    // The change stays on screen under "TROCO" only when there is one.
    QCOMPARE(uiDe(b.w)->edtSubTotal->text(), troco);
    QCOMPARE(uiDe(b.w)->lbSubTotal->text(),
             troco == "0,00" ? QStringLiteral("Sub-Total :") : QStringLiteral("TROCO"));
}

// clang-format off
void TstPagamento::subTotalSemEfeito_data() {
    QTest::addColumn<int>("situacao");
    QTest::newRow("venda sem itens") << 0;
    QTest::newRow("itens da venda fechados") << 1;
    QTest::newRow("pagina de pagamento ja aberta") << 2;
}
// clang-format on

void TstPagamento::subTotalSemEfeito() {
    QFETCH(int, situacao);
    Balcao b;
    // A card tender chosen and left: a subtotal that ran would clear the card flag.
    const auto escolherCartao = [&b] {
        b.forma(QStringLiteral("2"));
        b.esc(uiDe(b.w)->edtValorPag);
        QCOMPARE(b.w.venda().vendaCartao(), true);
    };
    if (situacao != 2) {
        b.w.executaSubTotal();
        escolherCartao();
        b.esc(uiDe(b.w)->edtCodFormaPagament);
        QCOMPARE(uiDe(b.w)->TabControl1->currentIndex(), 0);
    }
    if (situacao == 0) {
        AmbienteTeste::executarLocal(QStringLiteral("delete from vendaitem"));
        DM->qryItemVenda.atualizar();
        QVERIFY(DM->qryItemVenda.ativo());
    } else if (situacao == 1) {
        DM->qryItemVenda.fechar();
    } else {
        b.w.executaSubTotal();
        b.pagar(QStringLiteral("1"), QStringLiteral("20"));
        escolherCartao();
    }
    const QString antes = b.caixas();
    const int pagina = uiDe(b.w)->TabControl1->currentIndex();
    const QString mensagem = uiDe(b.w)->lbmsgVenda->text();
    if (situacao == 2) {
        QTest::keyClick(uiDe(b.w)->edtCodFormaPagament, Qt::Key_F2);
        b.forma(QStringLiteral("4"));
        QTest::keyClick(uiDe(b.w)->edtValorPag, Qt::Key_F2);
        QCOMPARE(uiDe(b.w)->edtValorPag->text(), QStringLiteral("30,00"));
        b.w.executaSubTotal(); // the side menu's "Sub-Total" calls it directly
    } else {
        QTest::keyClick(uiDe(b.w)->edtValor, Qt::Key_F2);
    }
    QCOMPARE(uiDe(b.w)->TabControl1->currentIndex(), pagina);
    QCOMPARE(b.caixas(), antes);
    QCOMPARE(uiDe(b.w)->lbmsgVenda->text(), mensagem);
    QCOMPARE(b.w.venda().vendaCartao(), true);
}

// clang-format off
void TstPagamento::valorZeroNaoGrava_data() {
    QTest::addColumn<QString>("digitado");
    QTest::newRow("0,00") << "0,00";
    QTest::newRow("0") << "0";
    QTest::newRow("0,0") << "0,0";
    QTest::newRow("vazio") << "";
}
// clang-format on

void TstPagamento::valorZeroNaoGrava() {
    QFETCH(QString, digitado);
    Balcao b;
    b.w.executaSubTotal();
    b.forma(QStringLiteral("1"));
    if (digitado.isEmpty()) QTest::keyClick(uiDe(b.w)->edtValorPag, Qt::Key_Backspace);
    b.valor(digitado);
    QCOMPARE(b.quantosPagamentos(), 0);
    QCOMPARE(b.caixas(), QStringLiteral("50,00|0,00|0,00"));
    QCOMPARE(b.foco(), uiDe(b.w)->edtValorPag);
    QCOMPARE(uiDe(b.w)->lbNomeFormaPagament->text(), QStringLiteral("Dinheiro"));
    QCOMPARE(b.situacaoVenda(), QStringLiteral("A|null|null"));
    // The box stays usable: the next amount is recorded.
    QTest::keyClick(uiDe(b.w)->edtValorPag, Qt::Key_A, Qt::ControlModifier);
    b.valor(QStringLiteral("5"));
    QCOMPARE(b.pagamentos(), QStringList{"1|Dinheiro|5.00|45.00|5.00"});
}

// clang-format off
void TstPagamento::codigoSoDigitos_data() {
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("campo");
    QTest::newRow("letras entre digitos") << "a1b2c" << "12";
    QTest::newRow("so letras") << "dinheiro" << "";
    QTest::newRow("aspas e sinais") << "1' or 1=1 --" << "111";
    QTest::newRow("no maximo tres") << "12345" << "123";
    QTest::newRow("virgula e espaco") << " 4,0" << "40";
}
// clang-format on

void TstPagamento::codigoSoDigitos() {
    QFETCH(QString, digitado);
    QFETCH(QString, campo);
    Balcao b;
    b.w.executaSubTotal();
    QTest::keyClicks(uiDe(b.w)->edtCodFormaPagament, digitado);
    QCOMPARE(uiDe(b.w)->edtCodFormaPagament->text(), campo);
    QTest::keyClick(uiDe(b.w)->edtCodFormaPagament, Qt::Key_Return);
    if (campo.isEmpty()) {
        // Enter on an empty code does nothing at all.
        QVERIFY(Mensagem::textos().isEmpty());
        QCOMPARE(uiDe(b.w)->edtCodFormaPagament->text(), QString());
    } else {
        QCOMPARE(uiDe(b.w)->edtCodFormaPagament->text(), campo.rightJustified(3, '0'));
    }
    QCOMPARE(b.quantosPagamentos(), 0);
}

// clang-format off
void TstPagamento::valorNaFaixa_data() {
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("caixa");
    QTest::newRow("letras") << "abc" << "50,00";
    QTest::newRow("maximo") << "100000" << "100000";
    QTest::newRow("acima do maximo") << "100001" << "10000";
    QTest::newRow("terceira decimal") << "12,345" << "12,34";
    QTest::newRow("negativo") << "-5" << "5";
    QTest::newRow("ponto") << "1.500" << "1500";
    QTest::newRow("mais") << "+7,5" << "7,5";
}
// clang-format on

void TstPagamento::valorNaFaixa() {
    QFETCH(QString, digitado);
    QFETCH(QString, caixa);
    Balcao b;
    b.w.executaSubTotal();
    b.forma(QStringLiteral("4"));
    QTest::keyClicks(uiDe(b.w)->edtValorPag, digitado);
    QCOMPARE(uiDe(b.w)->edtValorPag->cleanText(), caixa);
    QVERIFY(uiDe(b.w)->edtValorPag->value() >= 0 && uiDe(b.w)->edtValorPag->value() <= 100000);
    // What is recorded is what the box holds.
    QTest::keyClick(uiDe(b.w)->edtValorPag, Qt::Key_Return);
    const QStringList r = b.pagamentos();
    QCOMPARE(r.size(), 1);
    QCOMPARE(r[0].section('|', 2, 2), Moeda::converte(caixa).sql2());
}

// A text the box lets through but that is no number ends the command with a conversion error, which the
// application shows; nothing is recorded.
void TstPagamento::valorIlegivel() {
    Balcao b;
    b.w.executaSubTotal();
    b.forma(QStringLiteral("1"));
    QTest::keyClicks(uiDe(b.w)->edtValorPag, QStringLiteral(","));
    QCOMPARE(uiDe(b.w)->edtValorPag->cleanText(), QStringLiteral(","));
    QVERIFY_THROWS_EXCEPTION(ErroSistema, QTest::keyClick(uiDe(b.w)->edtValorPag, Qt::Key_Return));
    QCOMPARE(b.quantosPagamentos(), 0);
    QCOMPARE(b.caixas(), QStringLiteral("50,00|0,00|0,00"));
    QCOMPARE(b.situacaoVenda(), QStringLiteral("A|null|null"));
}

void TstPagamento::formaNaoEncontrada() {
    Balcao b;
    b.w.executaSubTotal();
    b.forma(QStringLiteral("9"));
    QCOMPARE(Mensagem::textos(), QStringList{naoEncontrada});
    QCOMPARE(uiDe(b.w)->edtCodFormaPagament->text(), QStringLiteral("009"));
    QCOMPARE(uiDe(b.w)->edtCodFormaPagament->selectedText(), QStringLiteral("009"));
    QCOMPARE(b.foco(), uiDe(b.w)->edtCodFormaPagament);
    QCOMPARE(uiDe(b.w)->lbNomeFormaPagament->text(), QStringLiteral("..."));
    QCOMPARE(uiDe(b.w)->edtValorPag->text(), QStringLiteral("0,00"));
    // Enter in the amount box without a tender records nothing either.
    QTest::keyClicks(uiDe(b.w)->edtValorPag, QStringLiteral("50"));
    QTest::keyClick(uiDe(b.w)->edtValorPag, Qt::Key_Return);
    QCOMPARE(b.quantosPagamentos(), 0);
    QCOMPARE(b.caixas(), QStringLiteral("50,00|0,00|0,00"));
    QCOMPARE(b.situacaoVenda(), QStringLiteral("A|null|null"));
    // The typed code is replaced by the next one.
    Mensagem::limpar();
    uiDe(b.w)->edtCodFormaPagament->setFocus();
    b.pagar(QStringLiteral("1"), QString());
    QCOMPARE(b.pagamentos(), QStringList{"1|Dinheiro|50.00|0.00|50.00"});
}

void TstPagamento::catalogoFalhando() {
    Balcao b;
    DMImp->FDConnection1.definir(QStringLiteral("localhost/%1").arg(AmbienteTeste::portaFechada()),
                                 b.amb.banco(QStringLiteral("telvo_cad.fdb")));
    b.w.executaSubTotal();
    b.forma(QStringLiteral("1"));
    QCOMPARE(Mensagem::textos(), QStringList());
    QCOMPARE(uiDe(b.w)->lbNomeFormaPagament->text(), QStringLiteral("..."));
    QCOMPARE(uiDe(b.w)->edtValorPag->text(), QStringLiteral("0,00"));
    QCOMPARE(b.foco(), uiDe(b.w)->edtCodFormaPagament);
    QTest::keyClicks(uiDe(b.w)->edtValorPag, QStringLiteral("50"));
    QTest::keyClick(uiDe(b.w)->edtValorPag, Qt::Key_Return);
    QCOMPARE(b.quantosPagamentos(), 0);
    QCOMPARE(b.situacaoVenda(), QStringLiteral("A|null|null"));
}

void TstPagamento::escVoltaEPreservaPagamentos() {
    Balcao b;
    // Esc in the tender code off the payment page is eaten and changes nothing.
    int key = 27;
    QString ch;
    b.w.edtCodFormaPagamentKeyDown(key, ch, Qt::NoModifier);
    QCOMPARE(key, 0);
    QCOMPARE(uiDe(b.w)->TabControl1->currentIndex(), 0);

    b.w.executaSubTotal();
    b.pagar(QStringLiteral("1"), QStringLiteral("20"));
    b.forma(QStringLiteral("2"));
    b.esc(uiDe(b.w)->edtValorPag);
    QCOMPARE(b.foco(), uiDe(b.w)->edtCodFormaPagament);
    QCOMPARE(uiDe(b.w)->edtCodFormaPagament->selectedText(), QStringLiteral("002"));
    QCOMPARE(uiDe(b.w)->TabControl1->currentIndex(), 1);

    b.esc(uiDe(b.w)->edtCodFormaPagament);
    QCOMPARE(uiDe(b.w)->TabControl1->currentIndex(), 0);
    QCOMPARE(b.foco(), uiDe(b.w)->edtValor);
    QCOMPARE(uiDe(b.w)->edtCodFormaPagament->text(), QString());
    QCOMPARE(uiDe(b.w)->lbNomeFormaPagament->text(), QStringLiteral("..."));
    QCOMPARE(uiDe(b.w)->edtValorPag->text(), QStringLiteral("0,00"));
    QCOMPARE(b.pagamentos(), QStringList{"1|Dinheiro|20.00|30.00|20.00"});
    QCOMPARE(b.caixas(), QStringLiteral("30,00|20,00|0,00"));
    QCOMPARE(b.situacaoVenda(), QStringLiteral("A|null|null"));

    // The next subtotal asks for what is still due, counting the stored payment, and forgets the card chosen
    // before.
    b.w.executaSubTotal();
    QCOMPARE(uiDe(b.w)->TabControl1->currentIndex(), 1);
    QCOMPARE(b.caixas(), QStringLiteral("30,00|20,00|0,00"));
    QCOMPARE(b.w.venda().vendaCartao(), false);
    QCOMPARE(uiDe(b.w)->GridPagamentosEfetuados->model()->rowCount(), 1);
}

void TstPagamento::cartaoPermaneceAoTrocarForma() {
    Balcao b;
    b.w.executaSubTotal();
    b.forma(QStringLiteral("3"));
    QCOMPARE(b.w.venda().vendaCartao(), true);
    b.esc(uiDe(b.w)->edtValorPag);
    // The code is selected, so the next digit replaces it.
    b.pagar(QStringLiteral("4"), QStringLiteral("20"));
    QCOMPARE(b.pagamentos(), QStringList{"4|PIX|20.00|30.00|20.00"});
    QCOMPARE(b.w.venda().vendaCartao(), true);
    b.forma(QStringLiteral("1"));
    QCOMPARE(b.w.venda().vendaCartao(), true);
}

// clang-format off
void TstPagamento::regraCartao_data() {
    QTest::addColumn<QString>("regra");
    QTest::addColumn<QString>("forma");
    QTest::addColumn<bool>("exporta");
    QTest::newRow("regra e cartao") << "S" << "2" << true;
    QTest::newRow("regra em minuscula e cartao") << "s" << "3" << true;
    QTest::newRow("regra sem cartao") << "S" << "1" << false;
    QTest::newRow("cartao sem regra") << "N" << "2" << false;
}
// clang-format on

void TstPagamento::regraCartao() {
    QFETCH(QString, regra);
    QFETCH(QString, forma);
    QFETCH(bool, exporta);
    Balcao b;
    AmbienteTeste::executarLocal(QStringLiteral("update config set OBRIGATORIO_PRE_VENDA_CARTAO = ") +
                                 Sql::texto(regra));
    b.w.executaSubTotal();
    b.pagar(forma, QString());
    QCOMPARE(b.w.venda().obrigaPreVendaCartao(), regra.toUpper() == QLatin1String("S"));
    // The export marks the sale 'E'; without it the sale waits, finished, for "880".
    QCOMPARE(b.situacaoVenda().left(1), exporta ? QStringLiteral("E") : QStringLiteral("F"));
    if (!exporta) QCOMPARE(b.configUltimaVenda(), QStringLiteral("S|%1").arg(b.venda));
}

// A card sale whose export fails on its way out: the sale waits for the pending list, and the page is the
// sale page with nothing of the payment page left on it.
void TstPagamento::regraCartaoComTelvoFora() {
    Balcao b;
    AmbienteTeste::executarLocal(
        QStringLiteral("update config set OBRIGATORIO_PRE_VENDA_CARTAO = 'S', IPTELVOSERVER = 'localhost/%1'")
            .arg(AmbienteTeste::portaFechada()));
    DMServer->conectarBanco();
    b.w.executaSubTotal();
    QCOMPARE(uiDe(b.w)->lbmsgVenda->text(), QStringLiteral("FORMA DE PAGAMENTO"));
    b.pagar(QStringLiteral("2"), QString());
    QCOMPARE(b.situacaoVenda().left(1), QStringLiteral("F"));
    QVERIFY2(!Mensagem::textos().isEmpty() &&
                 Mensagem::textos().first().startsWith(QStringLiteral("Servidor Telvo inacessível")),
             qPrintable(Mensagem::textos().join('|')));
    QCOMPARE(uiDe(b.w)->TabControl1->currentIndex(), int(TfrmPrincipal::PaginaVenda::Vendas));
    QCOMPARE(uiDe(b.w)->lbmsgVenda->text(), QStringLiteral("..."));
    QCOMPARE(b.w.findChild<QLabel*>(QStringLiteral("lbPendentes"))->text(), QStringLiteral("Pendentes: 1"));
}

// A card sale's export on its way out is said where the operator looks, for as long as it lasts: the sale
// page's band, not the payment page that hides it. Telvo's server is behind a relay that holds every byte.
void TstPagamento::regraCartaoDizQueExporta() {
    Balcao b;
    AmbienteTeste::executarLocal(QStringLiteral("update config set OBRIGATORIO_PRE_VENDA_CARTAO = 'S'"));
    Intermediario rele;
    DMServer->ConTelvo.desconectar();
    DMServer->ConTelvo.definir(rele.servidor(), b.amb.banco(QStringLiteral("telvo_srv.fdb")));
    rele.congelar(true);
    b.w.executaSubTotal();
    QString faixa;
    int pagina = -1;
    QTimer::singleShot(700, &b.w, [&] {
        faixa = uiDe(b.w)->lbmsgVenda->text();
        pagina = uiDe(b.w)->TabControl1->currentIndex();
        // Esc gives the export up; the sale waits for the pending list.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &b.w, Qt::Key_Escape);
    });
    b.pagar(QStringLiteral("2"), QString());
    QCOMPARE(pagina, int(TfrmPrincipal::PaginaVenda::Vendas));
    QVERIFY2(faixa.startsWith(QStringLiteral("Exportando venda")), qPrintable(faixa));
    rele.derrubar();
    QCOMPARE(b.situacaoVenda().left(1), QStringLiteral("F"));
}

// A payment that the database refuses is reported, and nothing on screen moves on; once the database takes
// it again, the same Enter goes on as usual.
// clang-format off
void TstPagamento::pagamentoNaoGravado_data() {
    QTest::addColumn<QString>("valor");
    QTest::addColumn<bool>("foraDoAr");
    QTest::addColumn<QString>("depois");
    QTest::newRow("parcial recusado") << "20" << false << "A|null|null";
    QTest::newRow("cobre e e recusado") << "60" << false << "F|50.00|10.00";
    QTest::newRow("cobre com o banco fora do ar") << "50" << true << "F|50.00|0.00";
    QTest::newRow("cobre com troco e o banco fora do ar") << "60" << true << "F|50.00|10.00";
}
// clang-format on

void TstPagamento::pagamentoNaoGravado() {
    QFETCH(QString, valor);
    QFETCH(bool, foraDoAr);
    QFETCH(QString, depois);
    Balcao b;
    b.w.executaSubTotal();
    b.forma(QStringLiteral("1"));
    if (foraDoAr)
        b.amb.desligar(QStringLiteral("BD.FDB"));
    else
        AmbienteTeste::executarLocal(
            QStringLiteral("alter table formapag add constraint CK_TESTE check (VALOR_PAG < 0)"));
    b.valor(valor);

    QCOMPARE(Mensagem::textos().size(), 1);
    QVERIFY2(Mensagem::textos().first().startsWith(avisoPagamentoNaoGravado),
             qPrintable(Mensagem::textos().first()));
    QCOMPARE(b.caixas(), QStringLiteral("50,00|0,00|0,00"));
    QCOMPARE(uiDe(b.w)->TabControl1->currentIndex(), 1);
    QCOMPARE(uiDe(b.w)->edtCodFormaPagament->text(), QStringLiteral("001"));
    QCOMPARE(uiDe(b.w)->lbNomeFormaPagament->text(), QStringLiteral("Dinheiro"));
    QCOMPARE(b.foco(), uiDe(b.w)->edtValorPag);
    QCOMPARE(b.w.venda().idVenda(), b.venda);
    if (foraDoAr)
        b.amb.religar(QStringLiteral("BD.FDB"));
    else
        AmbienteTeste::executarLocal(QStringLiteral("alter table formapag drop constraint CK_TESTE"));
    QCOMPARE(b.quantosPagamentos(), 0);
    QCOMPARE(b.situacaoVenda(), QStringLiteral("A|null|null"));
    QCOMPARE(b.configUltimaVenda(), QStringLiteral("N|"));

    Mensagem::limpar();
    QTest::keyClick(uiDe(b.w)->edtValorPag, Qt::Key_Return);
    QCOMPARE(Mensagem::textos(), QStringList());
    QCOMPARE(b.quantosPagamentos(), 1);
    QCOMPARE(b.situacaoVenda(), depois);
}

// The update of the sale refused: the covering payment and the finishing are one step, so the payment is not
// stored either and the page stays as before it; the next Enter records it once and finishes the sale.
void TstPagamento::vendaNaoFinalizada() {
    Balcao b;
    QFile ini(b.amb.pastaPrograma() + QStringLiteral("/Config.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[CONFIG]\nULTIMAVENDA=0\n");
    ini.close();
    AmbienteTeste::executarLocal(
        QStringLiteral("alter table vendas add constraint CK_TESTE check (STATUSVENDA <> 'F')"));
    b.w.executaSubTotal();
    b.pagar(QStringLiteral("1"), QStringLiteral("20,00"));
    b.pagar(QStringLiteral("4"), QStringLiteral("40,00"));

    QCOMPARE(Mensagem::textos(), QStringList{naoFinalizada});
    QCOMPARE(b.caixas(), QStringLiteral("30,00|20,00|0,00"));
    QCOMPARE(uiDe(b.w)->TabControl1->currentIndex(), 1);
    QCOMPARE(b.foco(), uiDe(b.w)->edtValorPag);
    QCOMPARE(uiDe(b.w)->edtValorPag->text(), QStringLiteral("40,00"));
    QCOMPARE(b.w.venda().idVenda(), b.venda);
    QCOMPARE(b.situacaoVenda(), QStringLiteral("A|null|null"));
    QCOMPARE(b.configUltimaVenda(), QStringLiteral("N|"));
    QString gravada;
    QVERIFY(Ini::ler(ini.fileName(), QStringLiteral("CONFIG"), QStringLiteral("ULTIMAVENDA"), &gravada));
    QCOMPARE(gravada, QStringLiteral("0"));
    QCOMPARE(b.pagamentos(), QStringList{"1|Dinheiro|20.00|30.00|20.00"});

    // Enter again while it still fails: the same message, and still only the partial payment.
    Mensagem::limpar();
    QTest::keyClick(uiDe(b.w)->edtValorPag, Qt::Key_Return);
    QCOMPARE(Mensagem::textos(), QStringList{naoFinalizada});
    QCOMPARE(b.pagamentos(), QStringList{"1|Dinheiro|20.00|30.00|20.00"});

    AmbienteTeste::executarLocal(QStringLiteral("alter table vendas drop constraint CK_TESTE"));
    Mensagem::limpar();
    QTest::keyClick(uiDe(b.w)->edtValorPag, Qt::Key_Return);
    QCOMPARE(Mensagem::textos(), QStringList());
    QCOMPARE(b.pagamentos(), (QStringList{"1|Dinheiro|20.00|30.00|20.00", "4|PIX|40.00|10.00|30.00"}));
    QCOMPARE(b.situacaoVenda(), QStringLiteral("F|50.00|10.00"));
    QCOMPARE(b.configUltimaVenda(), QStringLiteral("S|%1").arg(b.venda));
    QVERIFY(Ini::ler(ini.fileName(), QStringLiteral("CONFIG"), QStringLiteral("ULTIMAVENDA"), &gravada));
    QCOMPARE(gravada, QString::number(b.venda));
    QCOMPARE(uiDe(b.w)->edtSubTotal->text(), QStringLiteral("10,00"));
}

// A card that paid 30,00 of a sale of 40,80 keeps the line of 27,90 on it: without it the sale would cost
// less than the card paid and the card would pay out cash. Nothing is stored; the sale goes on as it was.
void TstPagamento::cartaoNaoPagaTroco() {
    Balcao b(vendaDe4080);
    QTest::keyClick(uiDe(b.w)->edtValor, Qt::Key_F2);
    b.pagar(QStringLiteral("2"), QStringLiteral("30,00"));
    QCOMPARE(b.caixas(), QStringLiteral("10,80|30,00|0,00"));
    b.esc(uiDe(b.w)->edtCodFormaPagament);

    bool abertaDepois = false;
    quandoModal(&b.w, [&](QWidget* janela) {
        auto* j = qobject_cast<TfrmCancelaItem*>(janela);
        if (!j) return;
        auto* edt = filho<QLineEdit>(j, "edtConsultaProduto");
        Mensagem::responder(true);
        QTest::keyClicks(edt, QStringLiteral("1"));
        QTest::keyClick(edt, Qt::Key_Return);
        abertaDepois = j->isVisible();
        QTest::keyClick(edt, Qt::Key_Escape);
    });
    b.w.cancela_item();
    QCOMPARE(
        Mensagem::textos(),
        (QStringList{"Deletar o Item selecionedo?",
                     "O cartão já pagou R$ 30,00 desta venda e sem este item ela ficaria em R$ 12,90. Cartão "
                     "não dá troco: o item não foi cancelado."}));
    QVERIFY(abertaDepois);
    QCOMPARE(AmbienteTeste::valorLocal(QStringLiteral("select count(*) from vendaitem")).toInt(), 2);
    QCOMPARE(b.pagamentos(), QStringList{"2|Cartão Débito|30.00|10.80|30.00"});
    QCOMPARE(b.situacaoVenda(), QStringLiteral("A|null|null"));
    QCOMPARE(uiDe(b.w)->edtSubTotal->text(), QStringLiteral("40,80"));

    // The rest in cash gives the change.
    Mensagem::limpar();
    QTest::keyClick(uiDe(b.w)->edtValor, Qt::Key_F2);
    QCOMPARE(b.caixas(), QStringLiteral("10,80|30,00|0,00"));
    b.pagar(QStringLiteral("1"), QStringLiteral("20"));
    QCOMPARE(b.situacaoVenda(), QStringLiteral("F|40.80|9.20"));
    QCOMPARE(uiDe(b.w)->edtSubTotal->text(), QStringLiteral("9,20"));
}

// Cash may pay the change of a line taken off: 30,00 in cash, then the line of 27,90 off leaves 17,10 of
// change, and the cash payment applies only the 12,90 the sale now costs.
void TstPagamento::dinheiroPagaTrocoDoItemCancelado() {
    Balcao b(vendaDe4080);
    QTest::keyClick(uiDe(b.w)->edtValor, Qt::Key_F2);
    b.pagar(QStringLiteral("1"), QStringLiteral("30,00"));
    b.esc(uiDe(b.w)->edtCodFormaPagament);
    quandoModal(&b.w, [&](QWidget* janela) {
        auto* j = qobject_cast<TfrmCancelaItem*>(janela);
        if (!j) return;
        Mensagem::responder(true);
        QTest::keyClicks(filho<QLineEdit>(j, "edtConsultaProduto"), QStringLiteral("1"));
        QTest::keyClick(filho<QLineEdit>(j, "edtConsultaProduto"), Qt::Key_Return);
    });
    b.w.cancela_item();
    QCOMPARE(Mensagem::textos(), (QStringList{"Deletar o Item selecionedo?", "Item Deletado!"}));
    // The offscreen platform gives the activation back to no window when the dialog closes.
    b.w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&b.w));
    QTest::keyClick(uiDe(b.w)->edtValor, Qt::Key_F2);
    QCOMPARE(b.caixas(), QStringLiteral("0,00|12,90|17,10"));
    // The sale is covered: Enter in the amount box, where the page puts the cursor, finishes it.
    QCOMPARE(b.foco(), uiDe(b.w)->edtValorPag);
    QTest::keyClick(uiDe(b.w)->edtValorPag, Qt::Key_Return);
    QCOMPARE(b.situacaoVenda(), QStringLiteral("F|12.90|17.10"));
    QCOMPARE(b.pagamentos(), QStringList{"1|Dinheiro|30.00|17.10|12.90"});
    QCOMPARE(uiDe(b.w)->edtSubTotal->text(), QStringLiteral("17,10"));
}

// A covering payment stored without its finishing, as the terminal left it when it died between the two: the
// sale resumes covered with its change, and Enter finishes it with that change.
void TstPagamento::cobertoSemFinalizacaoRetomaOTroco() {
    Balcao b({{"123", "Café Torrado e Moído 500g", "1", "12.90", "12.90"}});
    AmbienteTeste::executarLocal(
        QStringLiteral(
            "insert into formapag (COD_PAG, NOME_PAG, VENDAID, VALOR_PAG, TROCO, VALOR_LIQ) values "
            "(1, 'Dinheiro', %1, 20, 7.10, 12.90)")
            .arg(b.venda));
    QTest::keyClick(uiDe(b.w)->edtValor, Qt::Key_F2);
    QCOMPARE(b.caixas(), QStringLiteral("0,00|12,90|7,10"));
    QCOMPARE(b.foco(), uiDe(b.w)->edtValorPag);
    QTest::keyClick(uiDe(b.w)->edtValorPag, Qt::Key_Return);
    QCOMPARE(Mensagem::textos(), QStringList());
    QCOMPARE(b.situacaoVenda(), QStringLiteral("F|12.90|7.10"));
    QCOMPARE(b.pagamentos(), QStringList{"1|Dinheiro|20.00|7.10|12.90"});
    QCOMPARE(b.configUltimaVenda(), QStringLiteral("S|%1").arg(b.venda));
    QCOMPARE(uiDe(b.w)->lbSubTotal->text(), QStringLiteral("TROCO"));
    QCOMPARE(uiDe(b.w)->edtSubTotal->text(), QStringLiteral("7,10"));
}

// Cancelling a sale with card payments says which to reverse at the card machine, before and after.
void TstPagamento::cancelaVendaComCartao() {
    Balcao b;
    b.w.executaSubTotal();
    b.pagar(QStringLiteral("1"), QStringLiteral("10"));
    b.pagar(QStringLiteral("3"), QStringLiteral("15"));
    b.esc(uiDe(b.w)->edtCodFormaPagament);
    Mensagem::limpar();
    Mensagem::responder(true);
    b.w.cancelaVenda();
    const QString estornos = QStringLiteral("\nEstorne na máquina de cartão:\n003 - Cartão Crédito R$ 15,00");
    QCOMPARE(Mensagem::textos(), (QStringList{QStringLiteral("Cancelar Venda?") + estornos,
                                              QStringLiteral("Venda Cancelada!") + estornos}));
    QCOMPARE(b.situacaoVenda(), QStringLiteral("C|null|null"));
}

// A sale left open on a register waiting for closing is cancelled at the start: the card part paid must be
// given back at the card machine, and the operator is told which.
void TstPagamento::vendaPendenteComCartaoAoIniciar() {
    AmbienteJanela amb;
    const int caixa = AmbienteTeste::abrirCaixa(1);
    AmbienteTeste::executarLocal(
        QStringLiteral("insert into vendas (DATA, HORA, VDD, IDCAIXA, STATUSVENDA) values (current_date - 1, "
                       "current_time, 12, %1, 'A')")
            .arg(Sql::inteiro(caixa)));
    const int venda = AmbienteTeste::valorLocal(QStringLiteral("select max(VENDAID) from vendas")).toInt();
    AmbienteTeste::executarLocal(
        QStringLiteral(
            "insert into vendaitem (VENDA_ITEM_ID, VENDAID, PRODID, PRODNOME, QTDADE, VALORUN, "
            "VALORTOTALPROD) values (1, %1, '00000000000150', 'Arroz Tipo 1 5kg', 1, 27.90, 27.90)")
            .arg(Sql::inteiro(venda)));
    for (const char* pagamento :
         {"(1, 'Dinheiro', %1, 5, 22.90, 5)", "(3, 'Cartão Crédito', %1, 20, 2.90, 20)"})
        AmbienteTeste::executarLocal(
            QStringLiteral(
                "insert into formapag (COD_PAG, NOME_PAG, VENDAID, VALOR_PAG, TROCO, VALOR_LIQ) values ") +
            QString::fromUtf8(pagamento).arg(Sql::inteiro(venda)));
    TfrmPrincipal w;
    QCOMPARE(uiDe(w)->lbStatusCaixa->text(), QStringLiteral("FECHAMENTO PENDENTE"));
    QCOMPARE(AmbienteTeste::valorLocal(QStringLiteral("select STATUSVENDA from vendas where VENDAID = ") +
                                       Sql::inteiro(venda))
                 .toString()
                 .trimmed(),
             QStringLiteral("C"));
    QCOMPARE(Mensagem::textos(), QStringList());
    w.show();
    QTRY_COMPARE(Mensagem::textos(),
                 QStringList{QStringLiteral("Foi cancelado uma Venda aberta Pendente!\nEstorne na "
                                            "máquina de cartão:\n003 - Cartão Crédito R$ 20,00")});
}

void TstPagamento::espelho() {
    Balcao b({{"123", "Café Torrado e Moído 500g", "1", "12.90", "12.90"},
              {"150", "Arroz Tipo 1 1kg", "2", "10.00", "20.00"}});
    escreverWindowsIni(b.amb, "[CONFIG]\nLIMPAVENDA=N\n");
    b.w.executaSubTotal();
    b.pagar(QStringLiteral("1"), QStringLiteral("10"));
    b.pagar(QStringLiteral("4"), QStringLiteral("30"));
    QCOMPARE(b.situacaoVenda(), QStringLiteral("F|32.90|7.10"));

    QVERIFY(uiDe(b.w)->RectGridEspelho1->isVisibleTo(&b.w));
    QVERIFY(uiDe(b.w)->RectGridVendasItens1->isHidden());
    const QString sublinhado48(48, '_');
    // Description, unit-price column and code of each row of the mirror, in order.
    const QStringList esperado = {
        "Café Torrado e Moído 500g|12,90|123",
        "Arroz Tipo 1 1kg|10,00|150",
        "||",
        "<<- Pagmentos ->>||",
        QString(65, '_') + "||",
        "Dinheiro " + sublinhado48 + "|10,00|",
        "PIX " + sublinhado48 + "|22,90|",
        "<<" + QString(45, '-') + ">>||",
        "Troco ______R$ 7,10||",
        "SubTotal_____R$ 32,90||",
    };
    const QAbstractItemModel* m = uiDe(b.w)->ListViewEspelho->model();
    QVERIFY(m);
    QStringList visto;
    for (int r = 0; r < m->rowCount(); ++r)
        visto << m->index(r, 2).data().toString() + '|' + m->index(r, 4).data().toString() + '|' +
                     m->index(r, 1).data().toString();
    QCOMPARE(visto, esperado);
    QCOMPARE(m->index(0, 3).data().toString(), QStringLiteral("1,000"));
    QCOMPARE(m->index(1, 5).data().toString(), QStringLiteral("20,00"));
    // Numbered on from the last line of the sale.
    QList<int> numeros;
    for (const QSqlRecord& r : b.w.espelho().linhas())
        numeros << r.value(QStringLiteral("VENDA_ITEM_ID")).toInt();
    QCOMPARE(numeros, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    // The mirror stays until the next product is entered.
    QTest::keyClicks(uiDe(b.w)->edtValor, QStringLiteral("131"));
    QTest::keyClick(uiDe(b.w)->edtValor, Qt::Key_Return);
    QVERIFY(uiDe(b.w)->RectGridEspelho1->isHidden());
    QVERIFY(!uiDe(b.w)->RectGridVendasItens1->isHidden());
}

// clang-format off
void TstPagamento::semEspelho_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("semArquivo");
    QTest::newRow("n minusculo") << QByteArray("[CONFIG]\nLIMPAVENDA=n\n") << false;
    QTest::newRow("vazio") << QByteArray("[CONFIG]\nLIMPAVENDA=\n") << false;
    QTest::newRow("S") << QByteArray("[CONFIG]\nLIMPAVENDA=S\n") << false;
    QTest::newRow("sem a chave") << QByteArray() << false;
    QTest::newRow("sem o arquivo") << QByteArray() << true;
}
// clang-format on

void TstPagamento::semEspelho() {
    QFETCH(QByteArray, ini);
    QFETCH(bool, semArquivo);
    Balcao b;
    escreverWindowsIni(b.amb, ini);
    b.w.executaSubTotal();
    b.pagar(QStringLiteral("1"), QStringLiteral("20"));
    b.forma(QStringLiteral("1"));
    const QString arquivo = b.amb.pasta() + QStringLiteral("/Config.ini");
    if (semArquivo) QVERIFY(QFile::rename(arquivo, arquivo + ".fora"));
    b.valor(QString());
    if (semArquivo) QVERIFY(QFile::rename(arquivo + ".fora", arquivo));
    QCOMPARE(b.situacaoVenda(), QStringLiteral("F|50.00|0.00"));
    QVERIFY(uiDe(b.w)->RectGridEspelho1->isHidden());
    QVERIFY(!uiDe(b.w)->RectGridVendasItens1->isHidden());
    QVERIFY(b.w.espelho().vazio());
}

// clang-format off
void TstPagamento::ultimaVendaNoIniDoPrograma_data() {
    QTest::addColumn<bool>("existe");
    QTest::newRow("arquivo ao lado do programa") << true;
    QTest::newRow("sem arquivo ao lado do programa") << false;
}
// clang-format on

void TstPagamento::ultimaVendaNoIniDoPrograma() {
    QFETCH(bool, existe);
    Balcao b;
    const QString arquivo = b.amb.pastaPrograma() + QStringLiteral("/Config.ini");
    if (existe) {
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[GERAL]\nX=1\n");
    }
    b.w.executaSubTotal();
    b.pagar(QStringLiteral("1"), QString());
    QCOMPARE(b.situacaoVenda().left(1), QStringLiteral("F"));
    QCOMPARE(QFile::exists(arquivo), existe);
    if (existe) {
        QString gravada;
        QVERIFY(Ini::ler(arquivo, QStringLiteral("CONFIG"), QStringLiteral("ULTIMAVENDA"), &gravada));
        QCOMPARE(gravada, QString::number(b.venda));
        QString outra;
        QVERIFY(Ini::ler(arquivo, QStringLiteral("GERAL"), QStringLiteral("X"), &outra));
        QCOMPARE(outra, QStringLiteral("1"));
    }
}

QTEST_MAIN(TstPagamento)
#include "tst_pagamento.moc"
