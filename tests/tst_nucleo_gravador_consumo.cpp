#include "data/uConexao.h"
#include "data/uDmServer.h"
#include "data/uErro.h"
#include "data/uSql.h"
#include "data/uTransacaoDireta.h"
#include "export/uGravadorConsumo.h"
#include "export/uNumeracaoConsumo.h"
#include "tests/support/AmbienteTeste.h"

#include <QtTest>

// What decides whether a ticket in Telvo is this sale's: the digest of a ticket as Telvo stores it must tell
// apart any two tickets that differ in one value, and be the same for the same ticket however it is read. And
// the ficha of a new ticket.
class TstGravadorConsumo : public QObject {
    Q_OBJECT
  private slots:
    void conteudoDistingue_data();
    void conteudoDistingue();
    void vendaLonga();
    void calcularFicha_data();
    void calcularFicha();
};

namespace {

ConsumoTelvo consumoBase() {
    ConsumoTelvo c;
    c.funcod = QStringLiteral("000012");
    c.data = QDate(2024, 3, 25);
    c.hora = QTime(14, 5);
    c.valor = Moeda::converte(QStringLiteral("25,80"));
    c.itens = {{QStringLiteral("123"), Moeda::converte(QStringLiteral("2")),
                Moeda::converte(QStringLiteral("12,90"))}};
    return c;
}

// Writes the ticket under `numero` and ficha, commits, and reads its digest back in another transaction.
QString gravarELer(int numero, int ficha, const ConsumoTelvo& c) {
    Conexao& s = DMServer->ConTelvo;
    QString erro;
    if (!s.tentarConectar(&erro)) return QStringLiteral("falhou: ") + erro;
    {
        TransacaoDireta t(s, 1);
        if (!GravadorConsumo::gravar(t, numero, ficha, c) || !t.confirmar())
            return QStringLiteral("falhou: ") + t.erro();
    }
    TransacaoDireta t(s, 1);
    QString conteudo;
    if (GravadorConsumo::lerConteudo(t, numero, &conteudo) != GravadorConsumo::Leitura::Achado)
        return QStringLiteral("não lido");
    return conteudo;
}

} // namespace

void TstGravadorConsumo::conteudoDistingue_data() {
    QTest::addColumn<QString>("mudanca");
    for (const char* m : {"ficha", "operador", "data", "hora", "total", "total nulo", "produto", "quantidade",
                          "preço", "preço nulo", "um item a mais", "itens em outra ordem"})
        QTest::newRow(m) << QString::fromLatin1(m);
}

// The same ticket under two numbers gives one digest (read back as Telvo holds it); a ticket with one value
// changed gives another, except the order of its lines, which Telvo does not keep.
void TstGravadorConsumo::conteudoDistingue() {
    QFETCH(QString, mudanca);
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    ConsumoTelvo base = consumoBase();
    base.itens.append({QStringLiteral("131"), Moeda::converte(QStringLiteral("1,5")),
                       Moeda::converte(QStringLiteral("2,99"))});
    const QString a = gravarELer(1, 3, base);
    QVERIFY2(!a.startsWith(QStringLiteral("falhou")) && a != QLatin1String("não lido"), qPrintable(a));
    // The same values under another number: the number is not part of what is compared.
    QCOMPARE(gravarELer(2, 3, base), a);

    ConsumoTelvo outro = base;
    int ficha = 3;
    if (mudanca == QLatin1String("ficha")) ficha = 4;
    if (mudanca == QLatin1String("operador")) outro.funcod = QStringLiteral("000013");
    if (mudanca == QLatin1String("data")) outro.data = outro.data.addDays(1);
    if (mudanca == QLatin1String("hora")) outro.hora = outro.hora.addSecs(60);
    if (mudanca == QLatin1String("total")) outro.valor = Moeda::converte(QStringLiteral("25,81"));
    if (mudanca == QLatin1String("total nulo")) outro.valor.reset();
    if (mudanca == QLatin1String("produto")) outro.itens[0].produto = QStringLiteral("124");
    if (mudanca == QLatin1String("quantidade"))
        outro.itens[0].quantidade = Moeda::converte(QStringLiteral("2,001"));
    if (mudanca == QLatin1String("preço")) outro.itens[0].preco = Moeda::converte(QStringLiteral("12,91"));
    if (mudanca == QLatin1String("preço nulo")) outro.itens[0].preco.reset();
    if (mudanca == QLatin1String("um item a mais")) outro.itens.append(outro.itens[0]);
    const bool reordenado = mudanca == QLatin1String("itens em outra ordem");
    if (reordenado) std::swap(outro.itens[0], outro.itens[1]);
    const QString b = gravarELer(3, ficha, outro);
    QVERIFY2(!b.startsWith(QStringLiteral("falhou")), qPrintable(b));
    if (reordenado)
        QCOMPARE(b, a);
    else
        QVERIFY2(b != a, qPrintable(mudanca));
}

// A sale of many lines goes in several blocks of statements: every line arrives once, with its values as
// written, a code with a quote in it included; and a number taken fails the whole ticket as a taken number.
void TstGravadorConsumo::vendaLonga() {
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    ConsumoTelvo c = consumoBase();
    c.itens.clear();
    for (int i = 1; i <= 250; ++i)
        c.itens.append(
            {QString::number(1000 + i), Moeda::converte(QString::number(i) + QStringLiteral(",5")),
             i % 7 ? std::optional<Moeda>(Moeda::converte(QStringLiteral("1,25"))) : std::nullopt});
    c.itens.append({QStringLiteral("12'3"), Moeda::converte(QStringLiteral("1")), std::nullopt});
    const QString a = gravarELer(1, 1, c);
    QVERIFY2(!a.startsWith(QStringLiteral("falhou")) && a != QLatin1String("não lido"), qPrintable(a));
    const auto valor = [](const QString& sql) {
        const auto l = AmbienteTeste::linhas(DMServer->ConTelvo, sql);
        return l.isEmpty() ? QString() : l.first().value(0).toString();
    };
    QCOMPARE(valor(QStringLiteral("select count(*) from consumo_item where cso_numero = 1")),
             QStringLiteral("251"));
    QCOMPARE(valor(QStringLiteral("select count(distinct procod) from consumo_item where cso_numero = 1")),
             QStringLiteral("251"));
    // 1.5 + 2.5 + … + 250.5, and the quoted code's 1.
    QCOMPARE(
        valor(QStringLiteral("select sum(csi_qtd_venda) from consumo_item where cso_numero = 1")).toDouble(),
        31501.0);
    QCOMPARE(
        valor(QStringLiteral("select count(*) from consumo_item where cso_numero = 1 and csi_preco_venda "
                             "is null")),
        QStringLiteral("36"));
    QCOMPARE(valor(QStringLiteral("select count(*) from consumo_item where procod = '000000000012''3'")),
             QStringLiteral("1"));

    TransacaoDireta t(DMServer->ConTelvo, 1);
    QVERIFY(!GravadorConsumo::gravar(t, 1, 2, c));
    QCOMPARE(t.falha(), TransacaoDireta::Falha::ChaveDuplicada);
}

void TstGravadorConsumo::calcularFicha_data() {
    QTest::addColumn<QStringList>("abertas");
    QTest::addColumn<int>("ficha"); // 0: not a whole number, refused
    QTest::newRow("nenhuma aberta") << QStringList{} << 1;
    QTest::newRow("1, 2 e 4") << QStringList{"0000000001", "0000000002", "0000000004"} << 3;
    QTest::newRow("2 e 3") << QStringList{"0000000002", "0000000003"} << 1;
    QTest::newRow("1 a 3 seguidas") << QStringList{"0000000001", "0000000002", "0000000003"} << 4;
    QTest::newRow("com brancos") << QStringList{" 0000000001 "} << 2;
    QTest::newRow("não numérica") << QStringList{"0000000001", "ABC"} << 0;
}

void TstGravadorConsumo::calcularFicha() {
    QFETCH(QStringList, abertas);
    QFETCH(int, ficha);
    if (ficha == 0) {
        QVERIFY_THROWS_EXCEPTION(ErroSistema, NumeracaoConsumo::calcularFicha(abertas));
        return;
    }
    QCOMPARE(NumeracaoConsumo::calcularFicha(abertas), ficha);
}

QTEST_GUILESS_MAIN(TstGravadorConsumo)
#include "tst_nucleo_gravador_consumo.moc"
