/*
 * Runs the data layer's helper routines and its Conexao class against real databases that each
 * test prepares through its own AmbienteTeste: product lookup, key functions, value reads, zero
 * padding, date and decimal round trips, and INI reading and writing. Every test builds
 * AmbienteTeste before touching DM, DMImp or DMServer, and then reads the same databases back
 * through AmbienteTeste's helpers. Several tests cut a database or a relay mid-session. They check
 * that the next call reconnects, that failures come back as return values or logged errors, and
 * that no transaction stays open afterwards.
 */
#include "data/uDM.h"
#include "data/uDMimport.h"
#include "data/uDmServer.h"
#include "data/uErro.h"
#include "data/uFuncao.h"
#include "data/uLog.h"
#include "data/uMoeda.h"
#include "data/uPlataforma.h"
#include "data/uSql.h"
#include "tests/support/AmbienteTeste.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QtTest>

// The data layer against real databases: helper routines, INI files, reconnection. Money rules have their
// own test, without a database.
class TstDados : public QObject {
    Q_OBJECT
  private slots:
    void esquemaLocal();
    void buscaProduto_data();
    void buscaProduto();
    void buscaProdutoCatalogoInacessivel();
    void buscaValorEFuncaoTecla();
    void zeroEsquerda_data();
    void zeroEsquerda();
    void dataMesPrimeiro();
    void textosDoCatalogo();
    void numericoIdaEVolta_data();
    void numericoIdaEVolta();
    void ini();
    void semTransacaoAberta();
    void reconectaDepoisDaQueda();
    void preparadoValores_data();
    void preparadoValores();
    void preparadoDesfazTudo();
    void preparadoCancelaNoLimite();
    void preparadoDepoisDaQueda_data();
    void preparadoDepoisDaQueda();
    void preparadoServidorCongelado();
    void preparadoSemTransacaoAberta();
};

namespace {

// Reads the whole current log as UTF-8 so a test can look for the text a failure wrote. A missing
// or unreadable file gives an empty string, so the contains() checks that follow fail instead of
// crashing.
QString lerLog() {
    QFile f(Log::arquivo());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Open transactions of the program's sessions, but the checking statement's own.
const char* const sqlTransacoesAbertas =
    "select count(*) from mon$transactions t join mon$attachments a on a.mon$attachment_id = "
    "t.mon$attachment_id where a.mon$remote_process is not null and t.mon$transaction_id <> "
    "current_transaction";

} // namespace

// Checks the seeded row counts of the fresh local schema. The insert gives no VENDAID, yet a
// positive one must exist afterwards, so the database fills that key.
void TstDados::esquemaLocal() {
    AmbienteTeste amb;
    QCOMPARE(AmbienteTeste::valorLocal("select count(*) from teclas").toInt(), 36);
    QCOMPARE(AmbienteTeste::valorLocal("select count(*) from config").toInt(), 1);
    QVERIFY(executaSQL("insert into vendas (data, hora, vdd, idcaixa, statusvenda) values ('02/03/2024', "
                       "'10:00:00', 12, 1, 'A')"));
    QVERIFY(AmbienteTeste::valorLocal("select max(VENDAID) from vendas").toInt() > 0);
}

// Columns are the typed code, the expected buscaProduto result and the PROCOD then loaded. A
// result of 1 means found and 2 means not found. A short code matches the 14-digit PROCOD, so
// "123" finds "00000000000123". A quote or an injection-shaped text must give 2 like any unknown
// code, not 0 as an unreachable catalogue does.
void TstDados::buscaProduto_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<int>("resultado");
    QTest::addColumn<QString>("procod");
    QTest::newRow("codigo direto") << "123" << 1 << "00000000000123";
    QTest::newRow("codigo completo") << "00000000000123" << 1 << "00000000000123";
    QTest::newRow("nao encontrado") << "99999999" << 2 << "";
    QTest::newRow("com aspas") << "12'3" << 2 << "";
    QTest::newRow("injecao") << "1' or '1'='1" << 2 << "";
}

// Only a found product (1) leaves a row in DMImp->qryTelvo worth comparing; for 2 the query's
// contents are not checked.
void TstDados::buscaProduto() {
    QFETCH(QString, codigo);
    QFETCH(int, resultado);
    QFETCH(QString, procod);
    AmbienteTeste amb;
    QCOMPARE(::buscaProduto(codigo), resultado);
    if (resultado == 1) QCOMPARE(DMImp->qryTelvo.texto("PROCOD"), procod);
}

// First a code taken from produtoaux must load the product it belongs to. Then the catalogue
// connection is aimed at a closed port, where buscaProduto must return 0 and abreSQLCad must
// return false instead of raising.
void TstDados::buscaProdutoCatalogoInacessivel() {
    AmbienteTeste amb;
    // An auxiliary code resolves to the product it names.
    const QString aux = AmbienteTeste::valor(DMImp->FDConnection1, "select first 1 procodaux from produtoaux")
                            .toString()
                            .trimmed();
    // The owning PROCOD is read straight from produtoaux, so the comparison below does not trust
    // buscaProduto's own lookup.
    const QString dono =
        AmbienteTeste::valor(DMImp->FDConnection1,
                             "select procod from produtoaux where procodaux = " + Sql::texto(aux))
            .toString()
            .trimmed();
    QCOMPARE(::buscaProduto(aux), 1);
    QCOMPARE(DMImp->qryTelvo.texto("PROCOD"), dono);

    // Only the host changes, to a port nobody listens on; the database file stays the real one, so
    // the failures below come from reachability alone.
    DMImp->FDConnection1.definir(QStringLiteral("localhost/%1").arg(AmbienteTeste::portaFechada()),
                                 amb.banco("telvo_cad.fdb"));
    QCOMPARE(::buscaProduto("123"), 0);
    QCOMPARE(abreSQLCad("select * from FINALIZADORA"), false);
}

// buscaValor returns the value uppercased, so 's' reads back as "S". It returns an empty string
// for an unknown column, a missing table, and caixa with no till opened. buscaFuncaoTecla returns
// empty for an unbound key, a name containing a quote, and a key whose row was deleted.
void TstDados::buscaValorEFuncaoTecla() {
    AmbienteTeste amb;
    AmbienteTeste::executarLocal("update config set MENUVISIVEL = 's'");
    QCOMPARE(buscaValor("select * from config", "MENUVISIVEL"), QString("S"));
    QCOMPARE(buscaValor("select * from config", "NAOEXISTE"), QString());
    QCOMPARE(buscaValor("select * from tabela_que_nao_existe", "X"), QString());
    QCOMPARE(buscaValor("select * from caixa", "ID"), QString());
    QCOMPARE(buscaFuncaoTecla("F3"), QString("105"));
    QCOMPARE(buscaFuncaoTecla("F6"), QString());
    QCOMPARE(buscaFuncaoTecla("X'"), QString());
    AmbienteTeste::executarLocal("delete from teclas where nome = 'Q'");
    QCOMPARE(buscaFuncaoTecla("Q"), QString());
}

// Padding only adds zeros on the left up to n. "123" at 6 gives "000123", a longer text stays
// whole, and an empty text at 3 gives "000".
void TstDados::zeroEsquerda_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("123 a 6") << "123" << 6 << "000123";
    QTest::newRow("nunca corta") << "1234567" << 6 << "1234567";
    QTest::newRow("vazio") << "" << 3 << "000";
    QTest::newRow("exato") << "001" << 3 << "001";
}

void TstDados::zeroEsquerda() {
    QFETCH(QString, texto);
    QFETCH(int, n);
    QFETCH(QString, esperado);
    QCOMPARE(::zeroEsquerda(texto, n), esperado);
}

// Sql::data writes the month first, giving '02/03/2024' for 3 February. The database must store it
// as 3 February, not 2 March. The time goes through Sql::hora and must come back to the second.
void TstDados::dataMesPrimeiro() {
    AmbienteTeste amb;
    QVERIFY(executaSQL("insert into vendas (data, hora, vdd, idcaixa, statusvenda) values (" +
                       Sql::data(QDate(2024, 2, 3)) + ", " + Sql::hora(QTime(10, 5, 7)) + ", 1, 1, 'A')"));
    QCOMPARE(Sql::data(QDate(2024, 2, 3)), QString("'02/03/2024'"));
    QCOMPARE(AmbienteTeste::valorLocal("select data from vendas").toDate(), QDate(2024, 2, 3));
    QCOMPARE(AmbienteTeste::valorLocal("select hora from vendas").toTime(), QTime(10, 5, 7));
}

void TstDados::textosDoCatalogo() {
    AmbienteTeste amb;
    // The catalogue is a single-byte Latin database; accents must arrive intact and CHAR without padding.
    QVERIFY(abreSQLCad("select * from produto where prodes like 'Caf%'"));
    QVERIFY(!DMImp->qryTelvo.vazio());
    QVERIFY(DMImp->qryTelvo.texto("PRODES").contains(QStringLiteral("é")));
    // PROCOD must come back with exactly its 14 digits, neither trimmed nor padded further.
    QCOMPARE(DMImp->qryTelvo.texto("PROCOD").size(), 14);
    // The name mixes accents, a cedilla and an apostrophe, so one round trip checks the Latin
    // encoding on write and Sql::texto's quoting of the apostrophe.
    const QString nome = QStringLiteral("Ação D'Água ç");
    AmbienteTeste::executar(DMImp->FDConnection1,
                            "insert into produto (procod, prodes, proprc1) values ('00000000000077', " +
                                Sql::texto(nome) + ", 1)");
    // "77" must be padded to the 14-digit code just inserted.
    QCOMPARE(::buscaProduto("77"), 1);
    QCOMPARE(DMImp->qryTelvo.texto("PRODES"), nome);
    QCOMPARE(DMImp->qryTelvo.texto("PROCOD"), QString("00000000000077"));
}

// Each value goes from text to Moeda to an SQL decimal, into the database and back. The list
// covers single cents, large amounts, a negative and a value with one decimal place.
void TstDados::numericoIdaEVolta_data() {
    QTest::addColumn<QString>("valor");
    for (const char* v : {"0.57", "0.01", "4.49", "13.74", "1234567.89", "99999999999.99", "-0.07", "175.5"})
        QTest::newRow(v) << QString(v);
}

void TstDados::numericoIdaEVolta() {
    QFETCH(QString, valor);
    AmbienteTeste amb;
    // A caixa row must exist for the update to change anything; abrirCaixa gives its ID for the
    // where clause.
    const int caixa = AmbienteTeste::abrirCaixa();
    AmbienteTeste::executarLocal("update caixa set TROCO = " + Sql::decimalCurto(Moeda::converte(valor)) +
                                 " where ID = " + Sql::inteiro(caixa));
    QVERIFY(abreSQL("select * from caixa"));
    // The amount is read once through the typed Moeda accessor and once through buscaValor's text.
    // Both must equal the original, so "175.5" must return as 175.50.
    QCOMPARE(DM->qryaux.moeda("TROCO")->sqlCurto(), Moeda::converte(valor).sqlCurto());
    QCOMPARE(Moeda::converte(buscaValor("select * from caixa", "TROCO")), Moeda::converte(valor));
}

// lerIni reads the INI found through PREVENDA_WINDIR. A present key fills r, and a key absent from
// the file clears it.
void TstDados::ini() {
    AmbienteTeste amb;
    QString r;
    lerIni("BASECAD", "Server", "", r);
    QCOMPARE(r, QString("localhost"));
    r.clear();
    lerIni("CONFIG", "LIMPAVENDA", "", r);
    QCOMPARE(r, QString());
    // A folder that does not exist shows that a failed read leaves the output untouched instead of
    // clearing it.
    r = "intocado";
    qputenv("PREVENDA_WINDIR", QByteArray("/nao/existe"));
    lerIni("BASECAD", "Server", "", r);
    QCOMPARE(r, QString("intocado"));
    // Put back so the rest of the test uses the environment's folder again.
    qputenv("PREVENDA_WINDIR", amb.pasta().toUtf8());

    // Beside the program: written only if the file exists, and only the key changes.
    const QString arq = amb.pastaPrograma() + "/Config.ini";
    gravaIni("CONFIG", "ULTIMAVENDA", "7");
    // With no Config.ini beside the program, gravaIni must not create one.
    QVERIFY(!QFile::exists(arq));
    QFile f(arq);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file has CRLF endings, a comment line and another section, and all of them must survive
    // byte for byte.
    f.write("; loja\r\n[Geral]\r\nNome=Loja 1\r\n[CONFIG]\r\nULTIMAVENDA=3\r\nOutra=x\r\n");
    f.close();
    gravaIni("CONFIG", "ULTIMAVENDA", "42");
    // A section missing from the file is appended after the last one, with the same CRLF endings.
    gravaIni("NOVA", "Chave", "1");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(),
             QByteArray("; loja\r\n[Geral]\r\nNome=Loja 1\r\n[CONFIG]\r\nULTIMAVENDA=42\r\nOutra=x\r\n"
                        "[NOVA]\r\nChave=1\r\n"));
}

// Runs a read on each of the local, catalogue and server connections, with DM->qryVenda left open,
// before checking that none of them left a transaction behind.
void TstDados::semTransacaoAberta() {
    AmbienteTeste amb;
    QVERIFY(abreSQL("select * from teclas"));
    QCOMPARE(buscaFuncaoTecla("F3"), QString("105"));
    QVERIFY(DM->qryVenda.abrir());
    QCOMPARE(::buscaProduto("123"), 1);
    QVERIFY(abreSQLServer("select * from consumo"));
    // Only the checking statement's own transaction may be open on each database.
    const QString sql = "select count(*) from mon$transactions t join mon$attachments a on "
                        "a.mon$attachment_id = t.mon$attachment_id where a.mon$remote_process is not null "
                        "and t.mon$transaction_id <> current_transaction";
    QCOMPARE(AmbienteTeste::valorLocal(sql).toInt(), 0);
    QCOMPARE(AmbienteTeste::valor(DMImp->FDConnection1, sql).toInt(), 0);
    QCOMPARE(AmbienteTeste::valor(DMServer->ConTelvo, sql).toInt(), 0);
}

// Each database is cut and restored while the program runs. During the cut the call reports
// failure: 0 for a product, false for an update. After religar the next call works with no
// explicit reconnect. Reading 04 at the end shows the failed '03' write never landed later.
void TstDados::reconectaDepoisDaQueda() {
    AmbienteTeste amb;
    QCOMPARE(::buscaProduto("123"), 1);
    amb.desligar("telvo_cad.fdb");
    QCOMPARE(::buscaProduto("123"), 0);
    amb.religar("telvo_cad.fdb");
    QCOMPARE(::buscaProduto("123"), 1);

    QVERIFY(executaSQL("update config set NUMEROCAIXA = '02'"));
    amb.desligar("BD.FDB");
    QVERIFY(!executaSQL("update config set NUMEROCAIXA = '03'"));
    amb.religar("BD.FDB");
    QVERIFY(executaSQL("update config set NUMEROCAIXA = '04'"));
    QCOMPARE(buscaValor("select * from config", "NUMEROCAIXA"), QString("04"));
}

// What a prepared statement hands back: decimals exact, CHAR values at their declared length.
void TstDados::preparadoValores_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("parametros");
    QTest::addColumn<QStringList>("esperado"); // each value as text; "null" for a null
    QTest::newRow("decimais exatos")
        << "select cast(? as numeric(18,2)), cast(? as numeric(18,3)), cast(-0.05 as numeric(18,2)) from "
           "rdb$database"
        << QVariantList{QStringLiteral("4.49"), QStringLiteral("0.755")}
        << QStringList{"4.49", "0.755", "-0.05"};
    // CHAR(6) comes back padded to 6, "ab" plus four spaces. A literal CHAR(5) keeps its accented
    // letters and one pad space. VARCHAR keeps the trailing space it was given and adds none.
    QTest::newRow("char guarda o tamanho")
        << "select cast(? as char(6)), cast(? as varchar(10)), cast('Maçã' as char(5)) from rdb$database"
        << QVariantList{QStringLiteral("ab"), QStringLiteral("Pão ")}
        << QStringList{"ab    ", "Pão ", "Maçã "};
    // 9000000000 is beyond 32-bit range, so bigint must arrive whole. A null must stay null rather
    // than becoming 0.
    QTest::newRow("inteiros e nulo")
        << "select cast(? as integer), cast(? as bigint), cast(null as integer) from "
           "rdb$database"
        << QVariantList{42, qint64(9000000000)} << QStringList{"42", "9000000000", "null"};
    // The date text goes month first, 12/31/2024, and must come back as 31 December 2024.
    QTest::newRow("data e hora de texto")
        << "select cast(? as date), cast(? as time) from rdb$database"
        << QVariantList{QStringLiteral("12/31/2024"), QStringLiteral("23:59:58")}
        << QStringList{"2024-12-31", "23:59:58"};
}

// Each value becomes text, with dates and times as ISO and null as "null", and the list is
// compared. The last call shows that a query matching no row gives Leitura::Nenhuma, not a
// failure.
void TstDados::preparadoValores() {
    QFETCH(QString, sql);
    QFETCH(QVariantList, parametros);
    QFETCH(QStringList, esperado);
    AmbienteTeste amb;
    for (int vez = 0; vez < 2; ++vez) { // the second run reuses the prepared statement
        Conexao::Linha linha;
        QCOMPARE(DM->DbvConnection.lerLinha(sql, parametros, &linha), Conexao::Leitura::Linha);
        QStringList textos;
        for (const QVariant& v : linha)
            textos << (v.isNull()                       ? QStringLiteral("null")
                       : v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate)
                       : v.typeId() == QMetaType::QTime ? v.toTime().toString(Qt::ISODate)
                                                        : v.toString());
        QCOMPARE(textos, esperado);
    }
    Conexao::Linha nenhuma;
    QCOMPARE(
        DM->DbvConnection.lerLinha(QStringLiteral("select 1 from rdb$database where 1 = ?"), {2}, &nenhuma),
        Conexao::Leitura::Nenhuma);
}

// A work whose second statement fails leaves nothing of the first; the failure is logged and the session goes
// on. Wrong parameters fail on the client's side, without a round to the server.
void TstDados::preparadoDesfazTudo() {
    AmbienteTeste amb;
    Conexao& c = DM->DbvConnection;
    // Inserts a sale and takes its generated vendaid through returning. It then inserts an item
    // with a 101-character name, and the work fails on that second statement.
    const auto vendaComItemLongo = [&](Conexao::Lote& lote) {
        Conexao::Linha nova;
        return lote.executar(
                   "insert into vendas (data, hora, vdd, idcaixa, statusvenda) values (?, ?, 12, 1, "
                   "'A') returning vendaid",
                   {QStringLiteral("03/02/2024"), QStringLiteral("10:00:00")}, &nova) &&
               lote.executar("insert into vendaitem (vendaid, venda_item_id, prodnome) values (?, 1, ?)",
                             {nova.value(0), QString(101, QChar('x'))});
    };
    // The failed work must return false, keep an error, and undo the sale its first statement
    // inserted, so vendas stays empty.
    QVERIFY(!c.executarEmTransacao(vendaComItemLongo));
    QVERIFY(c.ultimoErro().isValid());
    QCOMPARE(AmbienteTeste::valorLocal("select count(*) from vendas").toInt(), 0);
    QVERIFY2(lerLog().contains("insert into vendaitem"), qPrintable(lerLog()));
    // Two values for one placeholder must fail with an error that mentions the parameters.
    QVERIFY(!c.executarEmTransacao([](Conexao::Lote& lote) {
        return lote.executar("update config set NUMEROCAIXA = ?", {1, 2});
    }));
    QVERIFY(c.ultimoErro().text().contains("parâmetros"));
    // The same connection still runs a correct work right after both failures.
    QVERIFY(c.executarEmTransacao(
        [](Conexao::Lote& lote) { return lote.executar("update config set NUMEROCAIXA = ?", {"07"}); }));
    QCOMPARE(buscaValor("select * from config", "NUMEROCAIXA"), QString("07"));
}

// A prepared statement held on a row lock is cancelled at the limit like any other; the session goes on.
void TstDados::preparadoCancelaNoLimite() {
    AmbienteTeste amb;
    const int limiteMs = 1000;
    Conexao::definirLimiteComandoMs(limiteMs);
    Conexao& c = DM->DbvConnection;
    // A second session on the same local database updates config inside an open transaction and
    // holds that row's lock. The update on DbvConnection below therefore has to wait.
    Conexao outra(QStringLiteral("outra"));
    outra.definir(QStringLiteral("localhost"), Plataforma::bancoLocal());
    QVERIFY(outra.tentarConectar());
    QSqlDatabase dbOutra = outra.db();
    QVERIFY(dbOutra.transaction());
    QSqlQuery trava(dbOutra);
    QVERIFY(trava.exec(QStringLiteral("update config set NUMEROCAIXA = NUMEROCAIXA")));

    QElapsedTimer relogio;
    relogio.start();
    const bool ok = c.executarEmTransacao(
        [](Conexao::Lote& lote) { return lote.executar("update config set NUMEROCAIXA = ?", {"05"}); });
    // Time is taken before the lock is released. The limit is set back to 4000 ms before any
    // assertion can return early from the test.
    const qint64 ms = relogio.elapsed();
    trava.finish();
    dbOutra.rollback();
    Conexao::definirLimiteComandoMs(4000);

    QVERIFY(!ok);
    QVERIFY(c.ultimoErroPorTempo());
    // With a 1000 ms limit the call must end between 900 ms and 1800 ms: not before the limit, and
    // not long after it.
    QVERIFY2(ms >= limiteMs - 100 && ms < limiteMs + 800, qPrintable(QString::number(ms)));
    QVERIFY2(c.ultimoErro().text().contains("foi cancelado"), qPrintable(c.ultimoErro().text()));
    // Cancelling the statement must not drop the session; it stays connected and runs the next
    // work.
    QVERIFY(c.conectado());
    QVERIFY(c.executarEmTransacao(
        [](Conexao::Lote& lote) { return lote.executar("update config set NUMEROCAIXA = ?", {"06"}); }));
    QCOMPARE(buscaValor("select * from config", "NUMEROCAIXA"), QString("06"));
}

// Runs the recovery test once for a read and once for a write.
void TstDados::preparadoDepoisDaQueda_data() {
    QTest::addColumn<bool>("leitura");
    QTest::newRow("leitura") << true;
    QTest::newRow("gravação") << false;
}

// The server drops the session between two commands: the next one is prepared again on a new session and
// works at the first try, a write exactly once.
void TstDados::preparadoDepoisDaQueda() {
    QFETCH(bool, leitura);
    AmbienteTeste amb;
    // The connection uses rele.servidor() as its host, so the test can cut it with derrubar() and
    // count accepted sessions.
    Intermediario rele;
    Conexao c(QStringLiteral("preparada"));
    c.definir(rele.servidor(), amb.banco(QStringLiteral("telvo_srv.fdb")));
    const QString insere =
        QStringLiteral("insert into consumo (cso_numero, ficcod, cso_status) values (?, ?, 'A')");
    const QString conta = QStringLiteral("select count(*) from consumo where cso_status = ?");
    QVERIFY(c.executarEmTransacao([&](Conexao::Lote& l) { return l.executar(insere, {1, "1"}); }));
    Conexao::Linha linha;
    QCOMPARE(c.lerLinha(conta, {"A"}, &linha), Conexao::Leitura::Linha);
    // Sessions accepted so far; a higher count later shows that a new session was opened after the
    // drop.
    const int antes = rele.conexoesAceitas();

    rele.derrubar();
    if (leitura) {
        QCOMPARE(c.lerLinha(conta, {"A"}, &linha), Conexao::Leitura::Linha);
        QCOMPARE(linha.value(0).toInt(), 1);
    } else {
        QVERIFY2(c.executarEmTransacao([&](Conexao::Lote& l) {
            return l.executar(insere, {2, "2"});
        }),
                 qPrintable(c.ultimoErro().text()));
    }
    QVERIFY(rele.conexoesAceitas() > antes);
    // Rows are counted on a direct localhost connection that bypasses the relay. The count is 1
    // after the read and 2 after the write, so the write after the drop landed exactly once.
    Conexao conferencia(QStringLiteral("conferencia"));
    conferencia.definir(QStringLiteral("localhost"), amb.banco(QStringLiteral("telvo_srv.fdb")));
    QCOMPARE(AmbienteTeste::valor(conferencia, QStringLiteral("select count(*) from consumo")).toInt(),
             leitura ? 1 : 2);
    const QString log = lerLog();
    // The log must record both the loss and the restoration, each tagged with the connection's
    // name.
    QVERIFY(log.contains(QStringLiteral("[CONEXAO] preparada: conexão perdida")));
    QVERIFY(log.contains(QStringLiteral("[CONEXAO] preparada: conexão restabelecida")));
}

// A server that stops answering mid-session does not hold a prepared statement longer than any other.
void TstDados::preparadoServidorCongelado() {
    // After one good read the relay is frozen. The next read must fail within 5 s, be flagged as a
    // timeout, and leave the connection disconnected. Unfreezing and dropping the relay lets the
    // following read open a new session and return its row.
    AmbienteTeste amb;
    Intermediario rele;
    Conexao c(QStringLiteral("congelada"));
    c.definir(rele.servidor(), amb.banco(QStringLiteral("telvo_srv.fdb")));
    const QString conta = QStringLiteral("select count(*) from consumo where cso_status = ?");
    Conexao::Linha linha;
    QCOMPARE(c.lerLinha(conta, {"A"}, &linha), Conexao::Leitura::Linha);

    rele.congelar(true);
    QElapsedTimer relogio;
    relogio.start();
    QCOMPARE(c.lerLinha(conta, {"A"}, &linha), Conexao::Leitura::Falha);
    QVERIFY2(relogio.elapsed() < 5000, qPrintable(QString::number(relogio.elapsed())));
    QVERIFY(c.ultimoErroPorTempo());
    QVERIFY(!c.conectado());

    rele.congelar(false);
    rele.derrubar();
    QCOMPARE(c.lerLinha(conta, {"A"}, &linha), Conexao::Leitura::Linha);
    QCOMPARE(linha.value(0).toInt(), 0);
}

// Prepared statements stay between commands; their transactions do not.
void TstDados::preparadoSemTransacaoAberta() {
    // A catalogue read and a committed write of 03 come first. Then a 300-character value makes
    // the next work fail and roll back.
    AmbienteTeste amb;
    Conexao::Linha linha;
    QCOMPARE(DMImp->FDConnection1.lerLinha("select procod from produto where procod = ?", {"00000000000123"},
                                           &linha),
             Conexao::Leitura::Linha);
    QVERIFY(DM->DbvConnection.executarEmTransacao(
        [](Conexao::Lote& lote) { return lote.executar("update config set NUMEROCAIXA = ?", {"03"}); }));
    QVERIFY(!DM->DbvConnection.executarEmTransacao([](Conexao::Lote& lote) {
        return lote.executar("update config set NUMEROCAIXA = ?", {QString(300, 'x')});
    }));
    // A work that raises midway (a value beyond its limit) leaves neither its changes nor its transaction.
    QVERIFY_THROWS_EXCEPTION(ErroSistema, DM->DbvConnection.executarEmTransacao([](Conexao::Lote& lote) {
        lote.executar("update config set NUMEROCAIXA = ?", {"04"});
        // Moeda::maximo() plus 1 goes past the limit, so this line throws ErroSistema after the
        // update has already run. executarEmTransacao must let the exception reach the caller.
        return Moeda::maximo() + Moeda::deInteiro(1) > Moeda();
    }));
    // The 03 from the first work survives; neither the over-long value nor 04 reached the table.
    QCOMPARE(buscaValor("select * from config", "NUMEROCAIXA"), QString("03"));
    // Neither connection keeps a transaction after the failed work or the exception.
    QCOMPARE(AmbienteTeste::valorLocal(sqlTransacoesAbertas).toInt(), 0);
    QCOMPARE(AmbienteTeste::valor(DMImp->FDConnection1, sqlTransacoesAbertas).toInt(), 0);
}

QTEST_MAIN(TstDados)
#include "tst_nucleo_dados.moc"
