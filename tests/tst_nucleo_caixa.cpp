/*
 * Tests the register rules of Caixa, and the store that finds the last closed shift, directly
 * against the local database, with no window. Each test function builds its own AmbienteTeste
 * before anything else, so every case starts from what that object sets up. Shifts are created
 * through AmbienteTeste::abrirCaixa with an age in days. Several tests switch the local database
 * file off and back on to check that a failed read keeps the status last read. Data-driven slots
 * pair a _data table with the slot that fetches its columns under the same names.
 */
#include "data/uDM.h"
#include "data/uFuncao.h"
#include "data/uMoeda.h"
#include "data/uSql.h"
#include "register/uCaixa.h"
#include "tests/support/AmbienteTeste.h"
#include "tests/support/Valores.h"

#include <QtTest>

// The register's rules without a window, against the real local database.
class TstNucleoCaixa : public QObject {
    Q_OBJECT
  private slots:
    void status_data();
    void status();
    void permissoes_data();
    void permissoes();
    void lancamentos_data();
    void lancamentos();
    void abertura_data();
    void abertura();
    void valorDigitado_data();
    void valorDigitado();
    void fechamento();
    void statusSoDepoisDeLido();
};

namespace {

// Any text other than the two named ones, FECHADO included, maps to Fechado.
StatusCaixa statusDe(const QString& s) {
    if (s == QLatin1String("ABERTO")) return StatusCaixa::Aberto;
    if (s == QLatin1String("FECHAMENTO PENDENTE")) return StatusCaixa::FechamentoPendente;
    return StatusCaixa::Fechado;
}

// A register in the given status, read from the database as the terminal reads it.
void arrumarStatus(Caixa& c, const QString& status) {
    // A closed register needs no row. A pending closing is a shift opened one day back and an open
    // register is one opened today, as in the status() table.
    if (status != QLatin1String("FECHADO"))
        AmbienteTeste::abrirCaixa(status == QLatin1String("FECHAMENTO PENDENTE") ? 1 : 0);
    // verificar() must succeed, so the status compared is one actually read.
    QVERIFY(c.verificar());
    QCOMPARE(c.status(), statusDe(status));
}

} // namespace

void TstNucleoCaixa::status_data() {
    QTest::addColumn<int>("diasAtras"); // -1: no shift open
    QTest::addColumn<QString>("status");
    // A shift opened on any earlier day, one or thirty days back, reads as pending closing; only
    // today's reads as open.
    QTest::newRow("nenhum aberto") << -1 << "FECHADO";
    QTest::newRow("aberto hoje") << 0 << "ABERTO";
    QTest::newRow("aberto ontem") << 1 << "FECHAMENTO PENDENTE";
    QTest::newRow("aberto há um mês") << 30 << "FECHAMENTO PENDENTE";
}

void TstNucleoCaixa::status() {
    QFETCH(int, diasAtras);
    QFETCH(QString, status);
    AmbienteTeste amb;
    // With no shift, id stays 0 and is never compared.
    const int id = diasAtras < 0 ? 0 : AmbienteTeste::abrirCaixa(diasAtras);
    Caixa c(DM->DbvConnection);
    QVERIFY(c.verificar());
    QCOMPARE(textoStatusCaixa(c.status()), status);
    if (diasAtras < 0) {
        // With no shift, the seller is -1 and the name is empty.
        QCOMPARE(c.vendedor(), -1);
        QCOMPARE(c.nomeVendedor(), QString());
        return;
    }
    QCOMPARE(c.id(), id);
    QCOMPARE(c.vendedor(), 12);
    QCOMPARE(c.nomeVendedor(), QStringLiteral("MARIA DA SILVA"));
    // A read that fails leaves what is known as it was.
    amb.desligar(QStringLiteral("BD.FDB"));
    QVERIFY(!c.verificar());
    amb.religar(QStringLiteral("BD.FDB"));
    // Compared after the database is back but with no new verificar(), so the status is the one
    // kept from the earlier successful read.
    QCOMPARE(textoStatusCaixa(c.status()), status);
}

// The gate of the register and sale commands under each status.
void TstNucleoCaixa::permissoes_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("vender");
    QTest::addColumn<QString>("abrir");
    QTest::addColumn<QString>("fundo");
    QTest::addColumn<QString>("sangria");
    // An empty cell means the command is allowed. Under a pending closing, selling and the change
    // fund are refused, but a withdrawal is still allowed.
    const QString precisa = QStringLiteral("Caixa precisa estar aberto");
    QTest::newRow("FECHADO") << "FECHADO"
                             << "Caixa Fechado!"
                             << "" << precisa << precisa;
    QTest::newRow("ABERTO") << "ABERTO"
                            << ""
                            << "Caixa já está aberto!"
                            << ""
                            << "";
    QTest::newRow("FECHAMENTO PENDENTE") << "FECHAMENTO PENDENTE"
                                         << "Caixa Pendente de Fechamento!"
                                         << "Caixa já está aberto!" << precisa << "";
}

void TstNucleoCaixa::permissoes() {
    QFETCH(QString, status);
    QFETCH(QString, vender);
    QFETCH(QString, abrir);
    QFETCH(QString, fundo);
    QFETCH(QString, sangria);
    AmbienteTeste amb;
    Caixa c(DM->DbvConnection);
    arrumarStatus(c, status);
    QCOMPARE(c.avisoVender(), vender);
    QCOMPARE(c.avisoAbrir(), abrir);
    QCOMPARE(c.avisoSuprimento(TipoSuprimento::Fundo), fundo);
    QCOMPARE(c.avisoSuprimento(TipoSuprimento::Sangria), sangria);
}

void TstNucleoCaixa::lancamentos_data() {
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QStringList>("valores");
    QTest::addColumn<QString>("defeito");
    QTest::addColumn<QString>("esperado"); // TROCO|SANGRIA after
    // The shift is opened with 100.0 of change. Adding 10, 0,05 and 250 to TROCO gives 360.05
    // while SANGRIA stays null. Withdrawing 30 and 19,99 gives SANGRIA 49.99 while TROCO stays
    // 100.00.
    QTest::newRow("fundo acumula") << int(TipoSuprimento::Fundo) << QStringList{"10", "0,05", "250"} << ""
                                   << "360.05|null";
    QTest::newRow("sangria acumula") << int(TipoSuprimento::Sangria) << QStringList{"30", "19,99"} << ""
                                     << "100.00|49.99";
    // "id" aims the entries at a row that does not exist, and "texto" makes the stored total
    // unreadable; in both cases every lancar() call must return false.
    QTest::newRow("sem linha do caixa") << int(TipoSuprimento::Fundo) << QStringList{"10"} << "id"
                                        << "100.00|null";
    // No expected totals, because the texto case returns before that comparison.
    QTest::newRow("total ilegível") << int(TipoSuprimento::Sangria) << QStringList{"10"} << "texto"
                                    << "";
}

// Supplies and withdrawals add to the shift's running totals; a total that cannot be read or a row that is
// not there is refused, never taken as 0.
void TstNucleoCaixa::lancamentos() {
    QFETCH(int, tipo);
    QFETCH(QStringList, valores);
    QFETCH(QString, defeito);
    QFETCH(QString, esperado);
    AmbienteTeste amb;
    const int id = AmbienteTeste::abrirCaixa(0, 100.0);
    // The column becomes varchar so it can hold a total that does not parse as a number.
    if (defeito == QLatin1String("texto")) {
        AmbienteTeste::executarLocal(
            QStringLiteral("alter table caixa alter column SANGRIA type varchar(30)"));
        AmbienteTeste::executarLocal(QStringLiteral("update caixa set SANGRIA = '12,3x'"));
    }
    // id + 100 names a row this test never created.
    const int alvo = defeito == QLatin1String("id") ? id + 100 : id;
    // Each entry must succeed exactly when no defect is set.
    for (const QString& v : valores)
        QCOMPARE(Caixa::lancar(DM->DbvConnection, TipoSuprimento(tipo), alvo, Moeda::converte(v)),
                 defeito.isEmpty());
    const auto l = AmbienteTeste::local(QStringLiteral("select TROCO, SANGRIA from caixa where ID = ") +
                                        Sql::inteiro(id));
    if (defeito == QLatin1String("texto")) {
        // The unreadable total must be left as it was, not overwritten.
        QCOMPARE(l[0].value(1).toString(), QStringLiteral("12,3x"));
        return;
    }
    // Both columns go through decimalGravado and are joined with '|', the form of the esperado
    // column.
    QCOMPARE(decimalGravado(l[0].value(0)) + '|' + decimalGravado(l[0].value(1)), esperado);
}

void TstNucleoCaixa::abertura_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<int>("resultado");
    // Leading zeros are accepted and stored as the integer 12. A letter inside the code refuses
    // the opening, and no row is written.
    QTest::newRow("código numérico") << "000012" << int(Caixa::ResultadoAbertura::Aberto);
    QTest::newRow("código com letras") << "00A012" << int(Caixa::ResultadoAbertura::CodigoInvalido);
}

void TstNucleoCaixa::abertura() {
    QFETCH(QString, codigo);
    QFETCH(int, resultado);
    AmbienteTeste amb;
    Caixa c(DM->DbvConnection);
    // The amount is given in comma-decimal form: 50,5 must be stored as 50.50.
    QCOMPARE(int(c.abrir(codigo, QStringLiteral("JOÃO D'ÁVILA"), Moeda::converte(QStringLiteral("50,5")),
                         QStringLiteral("CAIXA_01"))),
             resultado);
    const auto l =
        AmbienteTeste::local(QStringLiteral("select VENDEDOR, NOMEVDD, TROCO, STATUS, NOMECAIXA from caixa"));
    if (resultado != int(Caixa::ResultadoAbertura::Aberto)) {
        QVERIFY(l.isEmpty());
        return;
    }
    QCOMPARE(l.size(), 1);
    QCOMPARE(l[0].value(0).toInt(), 12);
    QCOMPARE(l[0].value(1).toString(), QStringLiteral("JOÃO D'ÁVILA"));
    QCOMPARE(decimalGravado(l[0].value(2)), QStringLiteral("50.50"));
    // Trimmed so that a fixed-width status column still compares equal to "A".
    QCOMPARE(l[0].value(3).toString().trimmed(), QStringLiteral("A"));
    QVERIFY(c.verificar());
    QCOMPARE(c.status(), StatusCaixa::Aberto);
}

void TstNucleoCaixa::valorDigitado_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("abertura"); // the opening's change fund, else a supply or a withdrawal
    QTest::addColumn<QString>("valor"); // empty: refused
    QTest::addColumn<QString>("recusa");
    // Supplies and withdrawals are limited to 10000,00 inclusive, and the opening change to
    // 100,00. Each refusal text names the limit and what was not done.
    const QString acima = QStringLiteral("Valor acima do limite de 10000,00: nada foi lançado.");
    QTest::newRow("logo abaixo do limite") << "9999,99" << false << "9999,99"
                                           << "";
    QTest::newRow("no limite") << "10000,00" << false << "10000,00"
                               << "";
    QTest::newRow("no limite sem casas") << "10000" << false << "10000,00"
                                         << "";
    // One centavo over the limit refuses the whole value rather than capping it.
    QTest::newRow("um centavo acima") << "10000,01" << false << "" << acima;
    QTest::newRow("15000") << "15000" << false << "" << acima;
    QTest::newRow("acima com milhares") << "10.000,01" << false << "" << acima;
    // A number too large for the currency type must still be reported as above the limit.
    QTest::newRow("além do que a moeda guarda") << "99999999999999999999" << false << "" << acima;
    QTest::newRow("zero") << "0" << false << "0,00"
                          << "";
    QTest::newRow("zero com virgula") << "0,00" << false << "0,00"
                                      << "";
    // Surrounding spaces are trimmed and one decimal place is padded to two: " 12,5 " gives 12,50.
    QTest::newRow("virgula e uma casa") << " 12,5 " << false << "12,50"
                                        << "";
    // A lone dot is read as the decimal separator, but a dot before a comma is read as a thousands
    // mark: 1.234,56 gives 1234,56.
    QTest::newRow("ponto decimal") << "1234.5" << false << "1234,50"
                                   << "";
    QTest::newRow("milhares com ponto") << "1.234,56" << false << "1234,56"
                                        << "";
    QTest::newRow("negativo") << "-5" << false << ""
                              << "Valor negativo: nada foi lançado.";
    QTest::newRow("negativo com virgula") << "-0,01" << false << ""
                                          << "Valor negativo: nada foi lançado.";
    // Three decimal places are refused as invalid, not rounded.
    QTest::newRow("tres casas") << "12,345" << false << ""
                                << "Valor inválido \"12,345\": nada foi lançado.";
    QTest::newRow("letras") << "1a2" << false << ""
                            << "Valor inválido \"1a2\": nada foi lançado.";
    QTest::newRow("vazio") << "" << false << ""
                           << "Valor inválido \"\": nada foi lançado.";
    QTest::newRow("troco no limite") << "100,00" << true << "100,00"
                                     << "";
    QTest::newRow("troco um centavo acima") << "100,01" << true << ""
                                            << "Valor acima do limite de 100,00: o caixa não foi aberto.";
    QTest::newRow("troco 150") << "150" << true << ""
                               << "Valor acima do limite de 100,00: o caixa não foi aberto.";
}

// What may be typed for the register: up to its limit, refused whole above it, never cut to fit.
void TstNucleoCaixa::valorDigitado() {
    QFETCH(QString, texto);
    QFETCH(bool, abertura);
    QFETCH(QString, valor);
    QFETCH(QString, recusa);
    // Every row runs for both types, so supplies and withdrawals must share limit and messages.
    // Opening rows ignore the type.
    for (TipoSuprimento tipo : {TipoSuprimento::Fundo, TipoSuprimento::Sangria}) {
        const ValorCaixa v =
            abertura ? Caixa::conferirValor(texto, Caixa::limiteTrocoInicial(), Caixa::caixaNaoAberto())
                     : Caixa::conferirValor(texto, Caixa::limite(tipo), Caixa::nadaLancado());
        // A refused value has no valor. An accepted one is compared in formata2's two-decimal
        // comma form.
        QCOMPARE(v.valor ? v.valor->formata2() : QString(), valor);
        QCOMPARE(v.recusa, recusa);
    }
}

void TstNucleoCaixa::fechamento() {
    AmbienteTeste amb;
    // Two shifts are open, one from yesterday and one from today. verificar() must pick the older
    // one, and closing must change only that row.
    const int id = AmbienteTeste::abrirCaixa(1);
    const int outro = AmbienteTeste::abrirCaixa(0);
    Caixa c(DM->DbvConnection);
    QVERIFY(c.verificar());
    QCOMPARE(c.id(), id);
    const QDateTime quando(QDate(2026, 12, 13), QTime(18, 30, 5));
    // A fixed timestamp is passed so DATAFECHAMENTO can be compared exactly.
    QVERIFY(c.fechar(quando));
    QCOMPARE(c.status(), StatusCaixa::Fechado);
    const auto l =
        AmbienteTeste::local(QStringLiteral("select ID, STATUS, DATAFECHAMENTO from caixa order by ID"));
    // Rows are ordered by ID, so index 0 is the shift opened first.
    QCOMPARE(l[0].value(1).toString().trimmed(), QStringLiteral("F"));
    QCOMPARE(l[0].value(2).toDateTime(), quando);
    QCOMPARE(l[1].value(0).toInt(), outro);
    QCOMPARE(l[1].value(1).toString().trimmed(), QStringLiteral("A"));
    // The shift closed last is the one the closing report finds.
    bool ok = false;
    // ok reports whether the query ran, apart from whether a closed shift was found.
    const auto fechado = CaixaStore(DM->DbvConnection).ultimoFechado(&ok);
    QVERIFY(ok);
    QVERIFY(fechado.has_value());
    QCOMPARE(fechado->id, id);
    QVERIFY(fechado->fechamento.has_value());
}

// A register whose status could not be read (the database away from the start) is known as unread, not as
// closed, until a read succeeds; the probe of the local database follows the server out and back.
void TstNucleoCaixa::statusSoDepoisDeLido() {
    AmbienteTeste amb;
    AmbienteTeste::abrirCaixa();
    Caixa c(DM->DbvConnection);
    // A freshly built Caixa has not read its status yet.
    QVERIFY(!c.statusLido());
    amb.desligar(QStringLiteral("BD.FDB"));
    // The availability probe must see the file switched off.
    QVERIFY(!bancoLocalDisponivel());
    QVERIFY(!c.verificar());
    QVERIFY(!c.statusLido());
    amb.religar(QStringLiteral("BD.FDB"));
    QVERIFY(bancoLocalDisponivel());
    QVERIFY(c.verificar());
    QVERIFY(c.statusLido());
    QCOMPARE(c.status(), StatusCaixa::Aberto);
    // A later failure keeps what was read.
    amb.desligar(QStringLiteral("BD.FDB"));
    QVERIFY(!c.verificar());
    amb.religar(QStringLiteral("BD.FDB"));
    // Still read after the failed verificar(), and still Aberto, with no new read once the
    // database is back.
    QVERIFY(c.statusLido());
    QCOMPARE(c.status(), StatusCaixa::Aberto);
}

QTEST_GUILESS_MAIN(TstNucleoCaixa)
#include "tst_nucleo_caixa.moc"
