#include "data/uConexao.h"
#include "data/uDmServer.h"
#include "data/uFirebirdCliente.h"
#include "data/uSql.h"
#include "data/uTransacaoDireta.h"
#include "export/uGravadorConsumo.h"
#include "export/uNumeracaoConsumo.h"
#include "tests/support/AmbienteTeste.h"
#include "tests/support/OutroTerminal.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The statements that run on every export against Telvo's whole history, as written for an index: they must
// change the same rows, find the same fichas and read the same highest number as the plain forms, whatever
// the status values, the collation and the indexes Telvo has; and with Telvo's indexes none reads the whole
// table.
class TstNumeracaoConsumo : public QObject {
    Q_OBJECT
  private slots:
    void mesmoEfeitoQueAntes_data();
    void mesmoEfeitoQueAntes();
    void fecharSemPassarPelosFechados();
    void indicesSoQuandoPedidos_data();
    void indicesSoQuandoPedidos();
    void numeroLivre_data();
    void numeroLivre();
    void esperaPeloAnterior_data();
    void esperaPeloAnterior();
    void fichaNoServidorComoNoCliente_data();
    void fichaNoServidorComoNoCliente();
    void aberturaComoAsLeiturasSimples_data();
    void aberturaComoAsLeiturasSimples();
};

namespace {

// The plain forms, as every export ran them before.
const char* const fecharComoAntes =
    "update consumo set cso_status = 'F' where cso_status <> 'A' and cso_status <> 'F'";
const char* const fichasComoAntes = "select ficcod from consumo where cso_status = 'A' order by ficcod";
const char* const maiorComoAntes = "select max(cso_numero) from consumo";

// Every kind of status a shop's data may hold: null, blank, lower case, accents, and the neighbours of the
// two values the closing must leave alone. In numbers with gaps, so that the highest is neither the last
// written nor the count.
const QStringList statusDoHistorico{
    QString(),           QStringLiteral(""),  QStringLiteral(" "), QStringLiteral("A"),
    QStringLiteral("F"), QStringLiteral("a"), QStringLiteral("f"), QStringLiteral("@"),
    QStringLiteral("B"), QStringLiteral("E"), QStringLiteral("G"), QStringLiteral("Z"),
    QStringLiteral("0"), QStringLiteral("á"), QStringLiteral("É"), QStringLiteral("~")};

void criarConsumo(const QString& tipo, const QStringList& outros = {}) {
    Conexao& s = DMServer->ConTelvo;
    AmbienteTeste::executar(s, QStringLiteral("drop table consumo"));
    AmbienteTeste::executar(
        s, QStringLiteral("create table consumo (cso_numero integer not null, ficcod varchar(10) not null, "
                          "funcod char(6), cso_data_emissao timestamp, cso_hora_emissao char(4), cso_valor "
                          "numeric(18,2), cso_status %1, constraint PK_CONSUMO primary key "
                          "(cso_numero))")
               .arg(tipo));
    int numero = 3;
    int ficha = 1;
    for (const QString& st : statusDoHistorico + outros) {
        // Two open tickets per status leave a gap in the open fichas.
        AmbienteTeste::executar(
            s, QStringLiteral("insert into consumo (cso_numero, ficcod, funcod, cso_status) values (%1, %2, "
                              "'000007', %3)")
                   .arg(Sql::inteiro(numero), Sql::texto(QStringLiteral("%1").arg(ficha, 10, 10, QChar('0'))),
                        st.isNull() ? QStringLiteral("null") : Sql::texto(st)));
        numero += numero % 3 == 0 ? 4 : 1;
        ficha += st == QLatin1String("A") ? 2 : 1;
    }
    // The highest number is not the last row written.
    AmbienteTeste::executar(s, QStringLiteral("insert into consumo (cso_numero, ficcod, funcod, cso_status) "
                                              "values (1000, '0000000099', '000007', 'F')"));
    AmbienteTeste::executar(s, QStringLiteral("insert into consumo (cso_numero, ficcod, funcod, cso_status) "
                                              "values (500, '0000000004', '000007', 'A')"));
}

QStringList linhas(TransacaoDireta& t, const QString& sql) {
    QVector<QStringList> l;
    if (!t.consultar(sql, &l)) return {QStringLiteral("falhou: ") + t.erro()};
    QStringList r;
    for (const QStringList& x : l)
        r << x.join(QLatin1Char('|'));
    return r;
}

// Every ticket's number and status after `sql`, and whether `sql` wrote it (a value written again over
// itself counts: it locks the row against the other terminals); run in a transaction that is then undone.
QStringList depoisDe(const std::function<bool(TransacaoDireta&)>& escrever) {
    TransacaoDireta t(DMServer->ConTelvo, 1);
    if (!escrever(t)) return {QStringLiteral("falhou: ") + t.erro()};
    return linhas(t, QStringLiteral("select cso_numero, coalesce(cso_status, 'nulo'), iif(rdb$record_version "
                                    "= current_transaction, 'escrito', '') from consumo order by 1"));
}

QStringList depoisDe(const QString& sql) {
    return depoisDe([&sql](TransacaoDireta& t) { return t.executar(sql); });
}

// The highest number as the export reads it, next to the plain read in the same transaction, after `antes`
// (undone with it): "lido|plain".
QString maiorLido(const QString& servidor, const QString& antes = {}) {
    TransacaoDireta t(DMServer->ConTelvo, 1);
    if (!antes.isEmpty() && !t.executar(antes)) return QStringLiteral("falhou: ") + t.erro();
    int maior = -1;
    QStringList ficcods;
    if (!NumeracaoConsumo::abrir(t, servidor, QString(), &maior, &ficcods))
        return QStringLiteral("falhou: ") + t.erro();
    QStringList simples;
    if (!t.consultarUma(QStringLiteral("select max(cso_numero) from consumo"), &simples))
        return QStringLiteral("falhou: ") + t.erro();
    return QString::number(maior) + QLatin1Char('|') + simples.value(0);
}

// The server's plan for a statement, as isql's "set plan" shows it.
QString plano(const QString& sql) {
    isc_db_handle db = Firebird::handleDe(DMServer->ConTelvo.db());
    isc_tr_handle tr = 0;
    isc_stmt_handle st = 0;
    ISC_STATUS_ARRAY s{};
    isc_start_transaction(s, &tr, 1, &db, 0, nullptr);
    if (Firebird::falhou(s)) return Firebird::textoStatus(s);
    const QByteArray texto = sql.toUtf8();
    isc_dsql_allocate_statement(s, &db, &st);
    isc_dsql_prepare(s, &tr, &st, 0, texto.constData(), SQL_DIALECT_V6, nullptr);
    QString r;
    if (Firebird::falhou(s)) {
        r = Firebird::textoStatus(s);
    } else {
        const char pedido[] = {isc_info_sql_get_plan};
        char resposta[4096]{};
        isc_dsql_sql_info(s, &st, sizeof pedido, pedido, sizeof resposta, resposta);
        if (resposta[0] == isc_info_sql_get_plan) {
            const int n = isc_vax_integer(resposta + 1, 2);
            r = QString::fromUtf8(resposta + 3, n).simplified();
        }
    }
    ISC_STATUS_ARRAY s2{};
    isc_dsql_free_statement(s2, &st, DSQL_drop);
    isc_rollback_transaction(s2, &tr);
    return r;
}

// The pages transaction `id` has read from the server's cache so far, seen from a transaction of its own.
qint64 paginasLidas(const QString& id) {
    TransacaoDireta m(DMServer->ConTelvo, 1);
    QStringList l;
    if (!m.consultarUma(
            QStringLiteral("select io.mon$page_fetches from mon$transactions t join mon$io_stats io "
                           "on io.mon$stat_id = t.mon$stat_id where t.mon$transaction_id = ") +
                id,
            &l) ||
        l.isEmpty())
        return -1;
    return l.first().toLongLong();
}

// The pages `sql` reads, run twice in a transaction that is undone: the second run, past any first-run work.
qint64 paginasDe(const QString& sql) {
    TransacaoDireta t(DMServer->ConTelvo, 1);
    QStringList id;
    if (!t.consultarUma(QStringLiteral("select current_transaction from rdb$database"), &id) ||
        id.isEmpty() || !t.executar(sql))
        return -1;
    const qint64 antes = paginasLidas(id.first());
    if (!t.executar(sql)) return -1;
    return paginasLidas(id.first()) - antes;
}

// The set-up's step on Telvo's indexes (scripts/comum.sh) run on `banco`; its output, or "falhou: …".
QString passoDosIndices(const QString& funcao, const QString& banco) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_PASSWORD"), AmbienteTeste::senha());
    env.insert(QStringLiteral("COMUM"), QStringLiteral(PREVENDA_FONTE "/scripts/comum.sh"));
    env.insert(QStringLiteral("FUNCAO"), funcao);
    env.insert(QStringLiteral("BANCO"), QStringLiteral("localhost:") + banco);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"),
            {QStringLiteral("-c"), QStringLiteral("source \"$COMUM\" && \"$FUNCAO\" \"$BANCO\"")});
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    const QString saida = QString::fromLocal8Bit(p.readAll()).trimmed();
    return ok ? saida : QStringLiteral("falhou: ") + saida;
}

// consumo's indexes other than the key's: "NAME:column[:desc]", sorted.
QStringList indicesDoConsumo() {
    QStringList r;
    for (const auto& l : AmbienteTeste::linhas(
             DMServer->ConTelvo,
             QStringLiteral(
                 "select trim(i.rdb$index_name), trim(s.rdb$field_name), coalesce(i.rdb$index_type, 0) "
                 "from rdb$indices i join rdb$index_segments s on s.rdb$index_name = "
                 "i.rdb$index_name where i.rdb$relation_name = 'CONSUMO' and "
                 "coalesce(i.rdb$unique_flag, 0) = 0 order by 1, s.rdb$field_position")))
        r << l.value(0).toString() + QLatin1Char(':') + l.value(1).toString().toLower() +
                 (l.value(2).toInt() == 1 ? QStringLiteral(":desc") : QString());
    return r;
}

} // namespace

void TstNumeracaoConsumo::mesmoEfeitoQueAntes_data() {
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QStringList>("outros");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("indices");
    const int bytes = int(GravadorConsumo::Status::UmCaractereEmBytes);
    const int outro = int(GravadorConsumo::Status::Outro);
    QTest::newRow("sem índices") << QStringLiteral("char(1)") << QStringList() << bytes << false;
    QTest::newRow("com índices") << QStringLiteral("char(1)") << QStringList() << bytes << true;
    // Case and accents ignored: 'a' and 'á' are 'A' to the old and the new statements alike.
    QTest::newRow("WIN_PTBR sem índices")
        << QStringLiteral("char(1) collate WIN_PTBR") << QStringList() << outro << false;
    QTest::newRow("WIN_PTBR com índices")
        << QStringLiteral("char(1) collate WIN_PTBR") << QStringList() << outro << true;
    QTest::newRow("UTF8 com índices")
        << QStringLiteral("char(1) character set UTF8") << QStringList() << bytes << true;
    // Two characters: a status may sort between 'F' and 'G'.
    const QStringList dois{QStringLiteral("FA"), QStringLiteral("Fz"), QStringLiteral("F "),
                           QStringLiteral("AF"), QStringLiteral("EZ"), QStringLiteral("G0")};
    QTest::newRow("varchar(2) sem índices") << QStringLiteral("varchar(2)") << dois << outro << false;
    QTest::newRow("varchar(2) com índices") << QStringLiteral("varchar(2)") << dois << outro << true;
    QTest::newRow("char(2) com índices") << QStringLiteral("char(2)") << dois << outro << true;
}

void TstNumeracaoConsumo::mesmoEfeitoQueAntes() {
    QFETCH(QString, tipo);
    QFETCH(QStringList, outros);
    QFETCH(int, status);
    QFETCH(bool, indices);
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    criarConsumo(tipo, outros);
    if (indices) AmbienteTeste::criarIndicesTelvo(DMServer->ConTelvo);

    GravadorConsumo::Status lido{};
    {
        TransacaoDireta t(DMServer->ConTelvo, 1);
        QVERIFY(GravadorConsumo::lerStatus(t, &lido));
    }
    QCOMPARE(int(lido), status);
    const QStringList antes = depoisDe(QLatin1String(fecharComoAntes));
    QVERIFY2(antes.size() == statusDoHistorico.size() + outros.size() + 2,
             qPrintable(antes.join(QLatin1Char('\n'))));
    QCOMPARE(depoisDe(GravadorConsumo::sqlFecharConsumos(lido)), antes);
    // The export's own path, which reads the column once for this server.
    const QString chave = QStringLiteral("tst_nucleo_numeracao_consumo fechar %1 %2").arg(tipo).arg(indices);
    QCOMPARE(depoisDe([&chave](TransacaoDireta& t) { return GravadorConsumo::fecharConsumos(t, chave); }),
             antes);

    {
        TransacaoDireta t(DMServer->ConTelvo, 1);
        int ficha = 0;
        QVERIFY(NumeracaoConsumo::lerFicha(t, &ficha));
        QStringList abertos;
        for (const QString& f : linhas(t, QLatin1String(fichasComoAntes)))
            abertos << f;
        QCOMPARE(ficha, NumeracaoConsumo::calcularFicha(abertos));
    }

    // Nothing seen yet, the highest seen last, and that one gone since.
    const QString servidor = QStringLiteral("tst_nucleo_numeracao_consumo %1 %2").arg(tipo).arg(indices);
    QCOMPARE(maiorLido(servidor), QStringLiteral("1000|1000"));
    QCOMPARE(maiorLido(servidor), QStringLiteral("1000|1000"));
    QCOMPARE(maiorLido(servidor, QStringLiteral("delete from consumo where cso_numero = 1000")),
             QStringLiteral("500|500"));

    const QString maior = QLatin1String(maiorComoAntes);
    const QString maiorDesde = QStringLiteral("select max(cso_numero) from consumo where cso_numero >= 500");
    if (indices) {
        // Where Telvo has the indexes, none of the three reads the whole table.
        const QString fechar = plano(GravadorConsumo::sqlFecharConsumos(lido));
        QVERIFY2(fechar.contains(QLatin1String("PREVENDA_CONSUMO_STATUS")) && !fechar.contains("NATURAL"),
                 qPrintable(fechar));
        const QString fichas = plano(QLatin1String(fichasComoAntes));
        QVERIFY2(fichas.contains(QLatin1String("PREVENDA_CONSUMO_STATUS")) && !fichas.contains("NATURAL"),
                 qPrintable(fichas));
        for (const QString& sql : {maior, maiorDesde}) {
            const QString p = plano(sql);
            QVERIFY2(p.contains(QLatin1String("PREVENDA_CONSUMO_NUMERO_DESC")) && !p.contains("NATURAL"),
                     qPrintable(p));
        }
    } else {
        // Without them, from the highest number seen last, still through the key.
        const QString p = plano(maiorDesde);
        QVERIFY2(p.contains(QLatin1String("PK_CONSUMO")), qPrintable(p));
    }
}

// The closing runs on every export: through the index it must not read the closed tickets, which are nearly
// all of a long history.
void TstNumeracaoConsumo::fecharSemPassarPelosFechados() {
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    criarConsumo(QStringLiteral("char(1)"));
    AmbienteTeste::criarIndicesTelvo(DMServer->ConTelvo);
    const QString fechar = GravadorConsumo::sqlFecharConsumos(GravadorConsumo::Status::UmCaractereEmBytes);
    const QString passando = GravadorConsumo::sqlFecharConsumos(GravadorConsumo::Status::Outro);
    const qint64 curto = paginasDe(fechar);
    const qint64 curtoPassando = paginasDe(passando);
    QVERIFY(curto > 0 && curtoPassando > 0);

    AmbienteTeste::executar(
        DMServer->ConTelvo,
        QStringLiteral("execute block as declare i integer = 2000; begin while (i < 102000) "
                       "do begin insert into consumo (cso_numero, ficcod, cso_status) values "
                       "(:i, '0000000001', 'F'); i = i + 1; end end"));
    const qint64 longo = paginasDe(fechar);
    const qint64 longoPassando = paginasDe(passando);
    qInfo("páginas lidas pelo fechamento: %lld com poucos consumos, %lld com 100 000 fechados (começando em "
          "'F': %lld e %lld)",
          curto, longo, curtoPassando, longoPassando);
    // The fixture shows the fault: the scan that starts at 'F' reads every closed ticket's entry.
    QVERIFY2(longoPassando >= curtoPassando + 30,
             qPrintable(QStringLiteral("%1 → %2").arg(curtoPassando).arg(longoPassando)));
    QVERIFY2(longo <= curto + 5, qPrintable(QStringLiteral("%1 → %2").arg(curto).arg(longo)));
}

void TstNumeracaoConsumo::indicesSoQuandoPedidos_data() {
    QTest::addColumn<QString>("dosTelvo");   // an index Telvo already has on consumo, or none
    QTest::addColumn<QStringList>("depois"); // consumo's indexes once asked for ours
    QTest::newRow("nenhum") << QString()
                            << QStringList{"PREVENDA_CONSUMO_NUMERO_DESC:cso_numero:desc",
                                           "PREVENDA_CONSUMO_STATUS:cso_status"};
    QTest::newRow("o Telvo já tem um no status")
        << QStringLiteral("create index TELVO_STATUS on consumo (cso_status, ficcod)")
        << QStringList{"PREVENDA_CONSUMO_NUMERO_DESC:cso_numero:desc", "TELVO_STATUS:cso_status",
                       "TELVO_STATUS:ficcod"};
    // An ascending one does not serve max(): ours is still made.
    QTest::newRow("o Telvo tem um crescente no número")
        << QStringLiteral("create index TELVO_NUMERO on consumo (cso_numero)")
        << QStringList{"PREVENDA_CONSUMO_NUMERO_DESC:cso_numero:desc", "PREVENDA_CONSUMO_STATUS:cso_status",
                       "TELVO_NUMERO:cso_numero"};
}

// Telvo's schema changes only when the set-up is asked to: our two indexes where none covers the column,
// made once however often it runs, and taken away again without touching Telvo's own.
void TstNumeracaoConsumo::indicesSoQuandoPedidos() {
    QFETCH(QString, dosTelvo);
    QFETCH(QStringList, depois);
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    const QString banco = amb.banco(QStringLiteral("telvo_srv.fdb"));
    for (const QString& i : indicesDoConsumo())
        AmbienteTeste::executar(DMServer->ConTelvo, QStringLiteral("drop index ") + i.section(':', 0, 0));
    QCOMPARE(indicesDoConsumo(), QStringList{});
    if (!dosTelvo.isEmpty()) AmbienteTeste::executar(DMServer->ConTelvo, dosTelvo);
    const QStringList antes = indicesDoConsumo();
    DMServer->ConTelvo.desconectar();

    const QString primeira = passoDosIndices(QStringLiteral("telvo_indices_criar"), banco);
    QVERIFY2(!primeira.startsWith(QLatin1String("falhou")), qPrintable(primeira));
    const QString segunda = passoDosIndices(QStringLiteral("telvo_indices_criar"), banco);
    QVERIFY2(!segunda.contains(QLatin1String(": criado")), qPrintable(segunda));
    QVERIFY(DMServer->ConTelvo.tentarConectar());
    QCOMPARE(indicesDoConsumo(), depois);
    DMServer->ConTelvo.desconectar();

    const QString remover = passoDosIndices(QStringLiteral("telvo_indices_remover"), banco);
    QVERIFY2(!remover.startsWith(QLatin1String("falhou")), qPrintable(remover));
    QVERIFY(DMServer->ConTelvo.tentarConectar());
    QCOMPARE(indicesDoConsumo(), antes);
}

void TstNumeracaoConsumo::numeroLivre_data() {
    QTest::addColumn<int>("desde");
    QTest::addColumn<int>("livre");
    // Committed 1, 2, 3 and 6; being written by other terminals 4, 5 and 8.
    QTest::newRow("passa pelos gravados e pelos que estão sendo gravados") << 1 << 7;
    QTest::newRow("já livre") << 7 << 7;
    QTest::newRow("um sendo gravado acima do maior") << 8 << 9;
    QTest::newRow("acima de todos") << 20 << 20;
}

// The first number nobody holds: one being written by another terminal counts as taken, without waiting for
// it and without writing anything.
void TstNumeracaoConsumo::numeroLivre() {
    QFETCH(int, desde);
    QFETCH(int, livre);
    AmbienteTeste amb;
    for (int n : {1, 2, 3, 6})
        AmbienteTeste::executar(DMServer->ConTelvo,
                                QStringLiteral("insert into consumo (cso_numero, ficcod, funcod, cso_status) "
                                               "values (%1, '0000000001', '000007', 'F')")
                                    .arg(n));
    std::vector<std::unique_ptr<OutroTerminal>> outros;
    for (int n : {4, 5, 8}) {
        outros.push_back(std::make_unique<OutroTerminal>(amb.banco(QStringLiteral("telvo_srv.fdb")), n, -1));
        QVERIFY2(outros.back()->iniciar(), qPrintable(outros.back()->falha));
    }
    QElapsedTimer relogio;
    relogio.start();
    int achado = 0;
    QVERIFY(NumeracaoConsumo::sondarLivre(DMServer->ConTelvo, desde, &achado));
    QCOMPARE(achado, livre);
    QVERIFY2(relogio.elapsed() < 500, qPrintable(QString::number(relogio.elapsed())));
}

void TstNumeracaoConsumo::esperaPeloAnterior_data() {
    QTest::addColumn<int>("numero");
    QTest::addColumn<int>("ms");       // when the terminal holding ticket 4 ends; < 0: never
    QTest::addColumn<bool>("desiste"); // it rolls back
    QTest::addColumn<int>("resultado");
    QTest::addColumn<int>("minimoMs");
    const int confirmado = int(NumeracaoConsumo::Anterior::Confirmado);
    const int ausente = int(NumeracaoConsumo::Anterior::Ausente);
    QTest::newRow("já gravado") << 3 << 300 << false << confirmado << 0;
    QTest::newRow("ninguém tem") << 7 << 300 << false << ausente << 0;
    QTest::newRow("sendo gravado, grava") << 4 << 300 << false << confirmado << 250;
    QTest::newRow("sendo gravado, desiste") << 4 << 300 << true << ausente << 250;
    // The server counts a lock wait in whole seconds of the clock: two seconds may end after one.
    QTest::newRow("sendo gravado, nunca termina")
        << 4 << -1 << false << int(NumeracaoConsumo::Anterior::Ocupado) << 0;
}

// The wait for the ticket just below: it ends when its writer ends, and tells a commit from a give-up.
void TstNumeracaoConsumo::esperaPeloAnterior() {
    QFETCH(int, numero);
    QFETCH(int, ms);
    QFETCH(bool, desiste);
    QFETCH(int, resultado);
    QFETCH(int, minimoMs);
    AmbienteTeste amb;
    AmbienteTeste::executar(DMServer->ConTelvo,
                            QStringLiteral("insert into consumo (cso_numero, ficcod, funcod, cso_status) "
                                           "values (3, '0000000001', '000007', 'F')"));
    OutroTerminal outro(amb.banco(QStringLiteral("telvo_srv.fdb")), 4, ms, desiste);
    QVERIFY2(outro.iniciar(), qPrintable(outro.falha));
    QElapsedTimer relogio;
    relogio.start();
    QCOMPARE(int(NumeracaoConsumo::esperarAnterior(DMServer->ConTelvo, numero, 2)), resultado);
    const qint64 tempo = relogio.elapsed();
    QVERIFY2(tempo >= minimoMs && tempo < 3500, qPrintable(QString::number(tempo)));
}

void TstNumeracaoConsumo::fichaNoServidorComoNoCliente_data() {
    QTest::addColumn<QStringList>("abertos"); // the other open tickets' ficcods
    QTest::addColumn<bool>("noServidor");     // the server decides (else it leaves it to the client's rule)
    QTest::newRow("nenhum aberto") << QStringList{} << true;
    QTest::newRow("seguidos") << QStringList{"0000000001", "0000000002", "0000000003"} << true;
    QTest::newRow("com um vão") << QStringList{"0000000001", "0000000002", "0000000004"} << true;
    QTest::newRow("começa acima de 1") << QStringList{"0000000002", "0000000003"} << true;
    QTest::newRow("repetida") << QStringList{"0000000001", "0000000001", "0000000002"} << true;
    QTest::newRow("sem zeros e com espaços") << QStringList{"1", " 2", "3 "} << true;
    QTest::newRow("com sinal") << QStringList{"0000000001", "+2"} << false;
    // The client's rule refuses it, as before.
    QTest::newRow("maior que um inteiro") << QStringList{"0000000001", "9999999999"} << false;
}

// The ficha chosen again on the server once the tickets below are committed: the same as the client's rule
// over the same rows, or left to it; the ticket and its items moved there; and the digest of the rows read
// before, with the ficha put in, the same as a new read's (the journal's check of a commit in doubt relies on
// it).
void TstNumeracaoConsumo::fichaNoServidorComoNoCliente() {
    QFETCH(QStringList, abertos);
    QFETCH(bool, noServidor);
    AmbienteTeste amb;
    QVERIFY(DMServer->ConTelvo.tentarConectar());
    int numero = 10;
    for (const QString& f : abertos)
        AmbienteTeste::executar(DMServer->ConTelvo,
                                QStringLiteral("insert into consumo (cso_numero, ficcod, funcod, cso_status) "
                                               "values (%1, %2, '000007', 'A')")
                                    .arg(Sql::inteiro(++numero), Sql::texto(f)));
    TransacaoDireta t(DMServer->ConTelvo, 1, QStringLiteral("servidor"),
                      {TransacaoDireta::Isolamento::Confirmado, false, false});
    ConsumoTelvo consumo;
    consumo.funcod = QStringLiteral("000007");
    consumo.data = QDate(2026, 12, 14);
    consumo.hora = QTime(10, 30);
    consumo.valor = Moeda::converte("12,50");
    consumo.itens = {{QStringLiteral("123"), Moeda::converte("2"), Moeda::converte("6,25")},
                     {QStringLiteral("131"), Moeda::converte("0,5"), std::nullopt}};
    // Written under a ficha every row above already has, as a terminal does before the wait.
    const int lida = abertos.isEmpty() ? 2 : abertos.first().trimmed().toInt();
    QVERIFY2(GravadorConsumo::gravar(t, 99, lida, consumo), qPrintable(t.erro()));
    GravadorConsumo::Linhas linhas;
    QCOMPARE(GravadorConsumo::lerLinhas(t, 99, &linhas), GravadorConsumo::Leitura::Achado);

    // Prepared before the wait, as the export does, and run after it.
    const int comando = NumeracaoConsumo::prepararRefazerFicha(t, 99);
    QVERIFY2(comando >= 0, qPrintable(t.erro()));
    int ficha = -1;
    QVERIFY(NumeracaoConsumo::refazerFichaPreparada(t, comando, &ficha));
    if (!noServidor) {
        QCOMPARE(ficha, 0);
        return;
    }
    int esperada = 0;
    QVERIFY(NumeracaoConsumo::lerFicha(t, &esperada, 99));
    QCOMPARE(ficha, esperada);
    const QString ficcod = QStringLiteral("%1").arg(ficha, 10, 10, QLatin1Char('0'));
    QCOMPARE(::linhas(t, QStringLiteral("select ficcod from consumo where cso_numero = 99")),
             QStringList{ficcod});
    QCOMPARE(::linhas(t, QStringLiteral(
                             "select distinct csi_ficha_origem from consumo_item where cso_numero = 99")),
             QStringList{ficcod});
    QVERIFY(linhas.trocarFicha(lida, ficha));
    QString nova;
    QCOMPARE(GravadorConsumo::lerConteudo(t, 99, &nova), GravadorConsumo::Leitura::Achado);
    QCOMPARE(GravadorConsumo::resumir(linhas), nova);
}

void TstNumeracaoConsumo::aberturaComoAsLeiturasSimples_data() {
    QTest::addColumn<QStringList>("abertos"); // the open tickets' ficcods, numbered from 1
    QTest::addColumn<int>("muitos");          // and as many more open tickets after them
    QTest::newRow("nenhum aberto") << QStringList{} << 0;
    QTest::newRow("com um vão") << QStringList{"0000000001", "0000000002", "0000000004"} << 0;
    QTest::newRow("sem zeros e com espaços") << QStringList{"1", " 2", "3 ", "  "} << 0;
    QTest::newRow("repetida e com letras") << QStringList{"0000000001", "0000000001", "x7"} << 0;
    // What the list cannot carry is left to the plain read, with the same answer.
    QTest::newRow("com o separador") << QStringList{"0000000001", "2,3", "0000000004"} << 0;
    QTest::newRow("mais do que cabe") << QStringList{"0000000002"} << 800;
}

// The closing, the highest number and the open fichas in one exchange: the same number and the same fichas as
// the two plain reads in the same transaction, and the closing committed on its own (kept when the ticket's
// transaction is undone), its failure on a row another transaction holds ignored, as it always was.
void TstNumeracaoConsumo::aberturaComoAsLeiturasSimples() {
    QFETCH(QStringList, abertos);
    QFETCH(int, muitos);
    AmbienteTeste amb;
    QVERIFY(DMServer->ConTelvo.tentarConectar());
    Conexao& s = DMServer->ConTelvo;
    int numero = 0;
    for (const QString& f : abertos)
        AmbienteTeste::executar(s,
                                QStringLiteral("insert into consumo (cso_numero, ficcod, funcod, cso_status) "
                                               "values (%1, %2, '000007', 'A')")
                                    .arg(Sql::inteiro(++numero), Sql::texto(f)));
    if (muitos > 0)
        AmbienteTeste::executar(
            s, QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                              "insert into consumo (cso_numero, ficcod, funcod, cso_status) values (%2 + :i, "
                              "lpad(:i + 10, 10, '0'), '000007', 'A'); i = i + 1; end end")
                   .arg(muitos)
                   .arg(numero + 1));
    numero += muitos;
    // Two paid tabs for the closing, one of them held by the register's open transaction.
    for (int i = 1; i <= 2; ++i)
        AmbienteTeste::executar(s,
                                QStringLiteral("insert into consumo (cso_numero, ficcod, funcod, cso_status) "
                                               "values (%1, '000000009%2', '000007', 'P')")
                                    .arg(numero + i)
                                    .arg(i));
    const int maiorEsperado = numero + 2;
    Conexao caixa(QStringLiteral("tst_numeracao_caixa"));
    caixa.definir(s.servidor(), s.banco());
    QVERIFY(caixa.tentarConectar());
    std::optional<TransacaoDireta> registro;
    registro.emplace(caixa, 1);
    QVERIFY(registro->executar(QStringLiteral("update consumo set funcod = '000008' where cso_numero = ") +
                               Sql::inteiro(numero + 2)));
    const auto pagos = [&s, numero] {
        QStringList r;
        for (const auto& l : AmbienteTeste::linhas(
                 s, QStringLiteral("select cso_status from consumo where cso_numero > %1 order by cso_numero")
                        .arg(numero)))
            r << l.value(0).toString().trimmed();
        return r;
    };

    const QString servidor =
        QStringLiteral("tst_nucleo_numeracao_consumo abrir %1").arg(QTest::currentDataTag());
    for (int vez = 0; vez < 3; ++vez) {
        // Then from the highest number seen; the third time with the register's row free again.
        if (vez == 2) registro.reset();
        TransacaoDireta t(s, 1, QStringLiteral("servidor"),
                          {TransacaoDireta::Isolamento::Confirmado, false, false});
        QString fechar;
        QVERIFY(GravadorConsumo::sqlFecharConsumos(t, servidor, &fechar));
        int maior = -1;
        QStringList ficcods;
        QVERIFY2(NumeracaoConsumo::abrir(t, servidor, vez == 1 ? QString() : fechar, &maior, &ficcods),
                 qPrintable(t.erro()));
        QStringList simples;
        QVERIFY(t.consultarUma(QStringLiteral("select max(cso_numero) from consumo"), &simples));
        QStringList ficcodsSimples;
        QVERIFY(NumeracaoConsumo::lerFichasAbertas(t, &ficcodsSimples));
        QCOMPARE(maior, maiorEsperado);
        QCOMPARE(simples.value(0).toInt(), maiorEsperado);
        QCOMPARE(ficcods.size(), abertos.size() + muitos);
        QCOMPARE(ficcods, ficcodsSimples);
        // A row held fails the whole closing, as when it waited for it, and nothing else; with none held it
        // is committed though the ticket's transaction is undone.
        if (vez == 0) QCOMPARE(pagos(), (QStringList{QStringLiteral("P"), QStringLiteral("P")}));
    }
    QCOMPARE(pagos(), (QStringList{QStringLiteral("F"), QStringLiteral("F")}));
}

QTEST_GUILESS_MAIN(TstNumeracaoConsumo)
#include "tst_nucleo_numeracao_consumo.moc"
