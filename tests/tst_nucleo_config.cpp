/*
 * Exercises ConfigStore, the free functions testarServidor, apontarServidor and
 * buscarTeclaRepetida, and the key table, against the local database reached through
 * DM->DbvConnection. Each slot first builds an AmbienteTeste and then shapes the settings row or
 * the teclas rows with plain SQL through executarLocal. It reads the result back with configTexto
 * or funcaoGravada, so every check compares the stored text and not only what ConfigStore reports.
 * Refusals are provoked two ways: by a trigger that raises an exception on one chosen update, or
 * by a connection pointed at a database file that does not exist. The expected values come from
 * the seeded data: NUMEROCAIXA '01', F3 bound to 105 and 36 key rows.
 */
#include "data/uConexao.h"
#include "data/uDM.h"
#include "data/uSql.h"
#include "settings/uConfiguracao.h"
#include "tests/support/AmbienteTeste.h"

#include <QtTest>

// Both types are used as QTest::addColumn and QFETCH column types, which needs them registered as
// metatypes; without it the data tables do not compile.
Q_DECLARE_METATYPE(QList<LigacaoTecla>)

Q_DECLARE_METATYPE(std::optional<int>)

// The settings store against the real local database, with no window: the settings row, its three writes,
// the key bindings and the server connection test.
class TstNucleoConfig : public QObject {
    Q_OBJECT
  private slots:
    void ler_data();
    void ler();
    void lerSemResultado_data();
    void lerSemResultado();

    void gravarOutras_data();
    void gravarOutras();
    void gravarBalanca_data();
    void gravarBalanca();
    void gravarServidor();
    void gravacaoRecusada_data();
    void gravacaoRecusada();

    void teclaDadaDuasVezes();
    void limparTeclas();
    void teclaPorFuncao_data();
    void teclaPorFuncao();
    void teclasSemBanco();
    void ligacaoRecusada();

    void teclaRepetida_data();
    void teclaRepetida();

    void testarServidor_data();
    void testarServidor();
    void apontarServidor_data();
    void apontarServidor();
};

namespace {

// The column name is pasted into the SQL unquoted, so callers pass a bare column name. There is no
// where clause, so the value read comes from the single config row. Trimming makes comparisons
// ignore any blanks around the stored text.
QString configTexto(const QString& coluna) {
    return AmbienteTeste::valorLocal(QStringLiteral("select ") + coluna + QStringLiteral(" from config"))
        .toString()
        .trimmed();
}

// The key name is quoted through Sql::texto, so a name with a quote still forms one string
// literal. An unknown key gives an empty result.
QString funcaoGravada(const QString& tecla) {
    return AmbienteTeste::valorLocal(QStringLiteral("select FUNCAOTECLA from teclas where NOME = ") +
                                     Sql::texto(tecla))
        .toString()
        .trimmed();
}

// A database error raised by a trigger, so one chosen statement fails while the others run.
void recusarQuando(const QString& tabela, const QString& condicao) {
    // The exception and the trigger have fixed names, so a second call in the same environment
    // would hit objects that already exist. ligacaoRecusada drops the trigger before it makes a
    // new one and reuses the exception.
    AmbienteTeste::executarLocal(QStringLiteral("create exception tst_recusa 'recusado pelo teste'"));
    // The condition is spliced into the trigger body and tested on new values before each update
    // only. Inserts and deletes are not refused. Example: the condition "new.NUMEROCAIXA = '13'"
    // fails just the update that would write 13.
    AmbienteTeste::executarLocal(QStringLiteral("create trigger tst_gatilho_recusa for ") + tabela +
                                 QStringLiteral(" before update as begin if (") + condicao +
                                 QStringLiteral(") then exception tst_recusa; end"));
}

// A connection to a database file that does not exist: every statement on it fails.
struct BancoAusente {
    // The file name is resolved by amb.banco like the real databases, so only the missing file
    // makes it different.
    explicit BancoAusente(const AmbienteTeste& amb) {
        conexao.definir(QStringLiteral("localhost"), amb.banco(QStringLiteral("nao-existe.fdb")));
    }
    // The member is initialised before the constructor body runs, so definir acts on a Conexao
    // that is already built.
    Conexao conexao{QStringLiteral("ausente")};
};

} // namespace

// valores is the SET clause applied to the config row; each other column holds what the matching
// Configuracao field must read.
void TstNucleoConfig::ler_data() {
    QTest::addColumn<QString>("valores");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<bool>("menu");
    QTest::addColumn<bool>("obriga");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("caminho");
    QTest::addColumn<QString>("etiqueta");
    QTest::addColumn<QString>("tamanho");
    QTest::addColumn<bool>("gerou");
    QTest::addColumn<QString>("ultima");
    QTest::addColumn<QString>("status");
    // This row is the baseline: 'S' reads as true, 'N' as false, and a null ULTIMAVENDA reads as
    // an empty string.
    QTest::newRow("padrão")
        << "NUMEROCAIXA = '01', MENUVISIVEL = 'S', OBRIGATORIO_PRE_VENDA_CARTAO = 'N', "
           "IPTELVOSERVER = '192.168.0.10', PATHTELVOSERVER = 'C:\\Telvo\\telvo_srv.fdb', "
           "ETIQPRECOOUPESO = 'N', TAMCODBAL = '5', GEROUULTIMAVENDA = 'N', "
           "ULTIMAVENDA = null, STATUSSYS = null"
        << "01" << true << false << "192.168.0.10"
        << "C:\\Telvo\\telvo_srv.fdb"
        << "N"
        << "5" << false << ""
        << "";
    // Flags and modes are compared upper-cased; the address and the path are used as typed.
    QTest::newRow("minúsculas")
        << "NUMEROCAIXA = 'x7', MENUVISIVEL = 's', OBRIGATORIO_PRE_VENDA_CARTAO = 's', "
           "IPTELVOSERVER = 'Servidor-Loja', PATHTELVOSERVER = '/dados/Telvo_Srv.FDB', "
           "ETIQPRECOOUPESO = 'k', TAMCODBAL = ' 6 ', GEROUULTIMAVENDA = 's', "
           "ULTIMAVENDA = 42, STATUSSYS = 'bloq'"
        << "X7" << true << true << "Servidor-Loja"
        << "/dados/Telvo_Srv.FDB"
        << "K"
        << "6" << true << "42"
        << "BLOQ";
    // Every null column reads as an empty string or false, and ler still returns a value rather
    // than nothing.
    QTest::newRow("nulos")
        << "NUMEROCAIXA = null, MENUVISIVEL = null, OBRIGATORIO_PRE_VENDA_CARTAO = null, "
           "IPTELVOSERVER = null, PATHTELVOSERVER = null, ETIQPRECOOUPESO = null, "
           "TAMCODBAL = null, GEROUULTIMAVENDA = null, ULTIMAVENDA = null, STATUSSYS = null"
        << "" << false << false << ""
        << ""
        << ""
        << "" << false << ""
        << "";
    // Only 'S' is a yes; a bad scale size reaches the label rule as stored.
    QTest::newRow("outros valores")
        << "NUMEROCAIXA = '7', MENUVISIVEL = 'N', OBRIGATORIO_PRE_VENDA_CARTAO = 'X', "
           "IPTELVOSERVER = 'localhost/3051', PATHTELVOSERVER = '', "
           "ETIQPRECOOUPESO = 'X', TAMCODBAL = '5.5', GEROUULTIMAVENDA = 'X', "
           "ULTIMAVENDA = 0, STATUSSYS = ''"
        << "7" << false << false << "localhost/3051"
        << ""
        << "X"
        << "5.5" << false << "0"
        << "";
}

// The row is updated first and then read through a fresh ConfigStore, and each field is checked
// against its column with QTEST.
void TstNucleoConfig::ler() {
    QFETCH(QString, valores);
    AmbienteTeste amb;
    amb.executarLocal(QStringLiteral("update config set ") + valores);
    // An empty optional would mean the read failed; lerSemResultado covers those cases.
    const std::optional<Configuracao> c = ConfigStore(DM->DbvConnection).ler();
    QVERIFY(c);
    QTEST(c->numeroCaixa, "numero");
    QTEST(c->menuVisivel, "menu");
    QTEST(c->obrigaPreVendaCartao, "obriga");
    QTEST(c->ipTelvoServer, "ip");
    QTEST(c->pathTelvoServer, "caminho");
    QTEST(c->etiqPrecoOuPeso, "etiqueta");
    QTEST(c->tamCodBal, "tamanho");
    QTEST(c->gerouUltimaVenda, "gerou");
    QTEST(c->ultimaVenda, "ultima");
    QTEST(c->statusSys, "status");
}

// preparo is run before the read; an empty preparo together with bancoAusente tests a database
// that cannot be reached.
void TstNucleoConfig::lerSemResultado_data() {
    QTest::addColumn<QString>("preparo");
    QTest::addColumn<bool>("bancoAusente");
    QTest::newRow("linha ausente") << "delete from config" << false;
    // Dropping one column the read selects must also end in no result, not in a row with that
    // field left empty.
    QTest::newRow("coluna ausente") << "alter table config drop STATUSSYS" << false;
    QTest::newRow("banco inacessível") << "" << true;
}

void TstNucleoConfig::lerSemResultado() {
    QFETCH(QString, preparo);
    QFETCH(bool, bancoAusente);
    AmbienteTeste amb;
    if (!preparo.isEmpty()) amb.executarLocal(preparo);
    // The missing-database connection is built in every row but is used only when bancoAusente is
    // set.
    BancoAusente ausente(amb);
    ConfigStore store(bancoAusente ? ausente.conexao : DM->DbvConnection);
    QVERIFY(!store.ler().has_value());
}

// The numero, menu and obriga columns are the inputs; the three Gravado columns are the texts
// expected in the row afterwards.
void TstNucleoConfig::gravarOutras_data() {
    QTest::addColumn<QString>("numero");
    QTest::addColumn<bool>("menu");
    QTest::addColumn<bool>("obriga");
    QTest::addColumn<QString>("numeroGravado");
    QTest::addColumn<QString>("menuGravado");
    QTest::addColumn<QString>("obrigaGravado");
    // An empty cash-register number is stored as "01", and the two flags are written as 'S' or
    // 'N'.
    QTest::newRow("vazio vira 01") << "" << true << false << "01"
                                   << "S"
                                   << "N";
    QTest::newRow("7, cartão obrigatório") << "7" << false << true << "7"
                                           << "N"
                                           << "S";
    // The number is stored as text, so "007" keeps its zeros.
    QTest::newRow("zeros à esquerda ficam") << "007" << true << true << "007"
                                            << "S"
                                            << "S";
    // The quote must reach the column as a character, so it is escaped in the SQL and not taken as
    // the end of the literal.
    QTest::newRow("aspa gravada como texto") << "1'2" << false << false << "1'2"
                                             << "N"
                                             << "N";
}

// The server and scale columns are set to known values first, so the last two checks can see that
// gravarOutras left them alone.
void TstNucleoConfig::gravarOutras() {
    QFETCH(QString, numero);
    QFETCH(bool, menu);
    QFETCH(bool, obriga);
    AmbienteTeste amb;
    amb.executarLocal(QStringLiteral("update config set IPTELVOSERVER = 'Servidor', TAMCODBAL = '6'"));
    QVERIFY(ConfigStore(DM->DbvConnection).gravarOutras(numero, menu, obriga));
    QTEST(configTexto(QStringLiteral("NUMEROCAIXA")), "numeroGravado");
    QTEST(configTexto(QStringLiteral("MENUVISIVEL")), "menuGravado");
    QTEST(configTexto(QStringLiteral("OBRIGATORIO_PRE_VENDA_CARTAO")), "obrigaGravado");
    // The other groups are left as they were.
    QCOMPARE(configTexto(QStringLiteral("IPTELVOSERVER")), QStringLiteral("Servidor"));
    QCOMPARE(configTexto(QStringLiteral("TAMCODBAL")), QStringLiteral("6"));
}

// An empty optional size or an empty mode means "not chosen"; the expected "x" and "X" are the
// values gravarBalanca finds when the test starts.
void TstNucleoConfig::gravarBalanca_data() {
    QTest::addColumn<std::optional<int>>("tamanho");
    QTest::addColumn<QString>("modo");
    QTest::addColumn<QString>("tamanhoGravado");
    QTest::addColumn<QString>("modoGravado");
    QTest::newRow("4, N") << std::optional<int>(4) << "N"
                          << "4"
                          << "N";
    QTest::newRow("6, K") << std::optional<int>(6) << "K"
                          << "6"
                          << "K";
    // With no mode chosen, ETIQPRECOOUPESO keeps its "X", while the size 5 is still written.
    QTest::newRow("só o tamanho") << std::optional<int>(5) << ""
                                  << "5"
                                  << "X";
    // With no size chosen, TAMCODBAL keeps its lower-case "x" and only the mode becomes "P".
    QTest::newRow("só o modo") << std::optional<int>() << "P"
                               << "x"
                               << "P";
    QTest::newRow("nada escolhido") << std::optional<int>() << ""
                                    << "x"
                                    << "X";
}

void TstNucleoConfig::gravarBalanca() {
    QFETCH(std::optional<int>, tamanho);
    QFETCH(QString, modo);
    AmbienteTeste amb;
    // These placeholder values exist in no row's inputs, so any column the call leaves alone shows
    // up unchanged.
    amb.executarLocal(QStringLiteral("update config set TAMCODBAL = 'x', ETIQPRECOOUPESO = 'X'"));
    QVERIFY(ConfigStore(DM->DbvConnection).gravarBalanca(tamanho, modo));
    QTEST(configTexto(QStringLiteral("TAMCODBAL")), "tamanhoGravado");
    QTEST(configTexto(QStringLiteral("ETIQPRECOOUPESO")), "modoGravado");
    // The cash-register number belongs to another group and must still hold its seeded "01".
    QCOMPARE(configTexto(QStringLiteral("NUMEROCAIXA")), QStringLiteral("01"));
}

// The address and the path are written as typed, quotes included, and read back with their case.
void TstNucleoConfig::gravarServidor() {
    AmbienteTeste amb;
    ConfigStore store(DM->DbvConnection);
    // The apostrophe in the address checks that the value is quoted when it is written; the mixed
    // case checks that it is kept.
    QVERIFY(store.gravarServidor(QStringLiteral("Loja-d'Ouro/3051"), QStringLiteral("/Dados/Telvo_Srv.FDB")));
    QCOMPARE(configTexto(QStringLiteral("IPTELVOSERVER")), QStringLiteral("Loja-d'Ouro/3051"));
    QCOMPARE(configTexto(QStringLiteral("PATHTELVOSERVER")), QStringLiteral("/Dados/Telvo_Srv.FDB"));
    // Reading back through ler confirms the stored text is what ler reports, with no upper-casing
    // of the address or path.
    const auto c = store.ler();
    QVERIFY(c);
    QCOMPARE(c->ipTelvoServer, QStringLiteral("Loja-d'Ouro/3051"));
    QCOMPARE(c->pathTelvoServer, QStringLiteral("/Dados/Telvo_Srv.FDB"));
    QCOMPARE(c->numeroCaixa, QStringLiteral("01"));
}

// condicao becomes the trigger test; grupo picks which ConfigStore write runs; coluna is the
// column checked afterwards.
void TstNucleoConfig::gravacaoRecusada_data() {
    QTest::addColumn<QString>("condicao");
    QTest::addColumn<QString>("grupo");
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QString>("depois"); // empty: the column keeps what it had
    QTest::newRow("outras") << "new.NUMEROCAIXA = '13'"
                            << "outras"
                            << "NUMEROCAIXA"
                            << "";
    QTest::newRow("servidor") << "new.IPTELVOSERVER = 'recusado'"
                              << "servidor"
                              << "IPTELVOSERVER"
                              << "";
    // The size is refused; the label mode after it is still written, and the answer is a failure.
    QTest::newRow("tamanho da balança") << "new.TAMCODBAL = '6'"
                                        << "balanca"
                                        << "ETIQPRECOOUPESO"
                                        << "K";
    // Here the mode is refused while the size, written before it, already holds '6'. Together with
    // the row above, this shows the scale group is two separate writes, not one that is all or
    // nothing.
    QTest::newRow("modo da balança") << "new.ETIQPRECOOUPESO = 'K'"
                                     << "balanca"
                                     << "TAMCODBAL"
                                     << "6";
    // marcarStatusSys is refused as a whole, and STATUSSYS keeps its earlier text.
    QTest::newRow("situação do sistema") << "new.STATUSSYS = 'BLOQ'"
                                         << "status"
                                         << "STATUSSYS"
                                         << "";
}

// The column is read before the trigger exists, so antes is the value the row held before any
// write was tried.
void TstNucleoConfig::gravacaoRecusada() {
    QFETCH(QString, condicao);
    QFETCH(QString, grupo);
    QFETCH(QString, coluna);
    QFETCH(QString, depois);
    AmbienteTeste amb;
    const QString antes = configTexto(coluna);
    recusarQuando(QStringLiteral("config"), condicao);
    ConfigStore store(DM->DbvConnection);
    bool ok = true;
    // ok starts true so that a group name this chain does not know ends in QFAIL rather than in a
    // passing check.
    if (grupo == QLatin1String("outras"))
        ok = store.gravarOutras(QStringLiteral("13"), false, true);
    else if (grupo == QLatin1String("servidor"))
        ok = store.gravarServidor(QStringLiteral("recusado"), QStringLiteral("/dados/x.fdb"));
    else if (grupo == QLatin1String("balanca"))
        ok = store.gravarBalanca(6, QStringLiteral("K"));
    else if (grupo == QLatin1String("status"))
        ok = store.marcarStatusSys(QStringLiteral("BLOQ"));
    else
        QFAIL(qPrintable(grupo));
    QVERIFY(!ok);
    // For an empty depois the column must equal what it was before. Otherwise it must hold the
    // value written by the part of the group that was not refused.
    QCOMPARE(configTexto(coluna), depois.isEmpty() ? antes : depois);
}

// One key chosen for two functions ends with the code written last.
void TstNucleoConfig::teclaDadaDuasVezes() {
    // Q is bound to 111 and then to 300; both the stored row and the two lookups must show only
    // 300.
    AmbienteTeste amb;
    ConfigStore store(DM->DbvConnection);
    QVERIFY(store.gravarTecla(QStringLiteral("Q"), QStringLiteral("111")));
    QVERIFY(store.gravarTecla(QStringLiteral("Q"), QStringLiteral("300")));
    QCOMPARE(funcaoGravada(QStringLiteral("Q")), QStringLiteral("300"));
    QCOMPARE(store.funcaoDaTecla(QStringLiteral("Q")), QStringLiteral("300"));
    QVERIFY(!store.teclasDaFuncao(QStringLiteral("111")).contains(QStringLiteral("Q")));
    QVERIFY(store.teclasDaFuncao(QStringLiteral("300")).contains(QStringLiteral("Q")));
    // The seeded bindings of other keys are untouched.
    QCOMPARE(store.funcaoDaTecla(QStringLiteral("F3")), QStringLiteral("105"));
}

// The first count proves there are bindings to clear, so a clearing that did nothing could not
// pass.
void TstNucleoConfig::limparTeclas() {
    AmbienteTeste amb;
    QVERIFY(amb.valorLocal(QStringLiteral("select count(*) from teclas where FUNCAOTECLA <> ''")).toInt() >
            0);
    ConfigStore store(DM->DbvConnection);
    QVERIFY(store.limparTeclas());
    QCOMPARE(amb.valorLocal(QStringLiteral("select count(*) from teclas where FUNCAOTECLA <> ''")).toInt(),
             0);
    // Clearing empties FUNCAOTECLA and keeps every key row; all 36 seeded rows remain.
    QCOMPARE(amb.valorLocal(QStringLiteral("select count(*) from teclas")).toInt(), 36);
    QCOMPARE(store.funcaoDaTecla(QStringLiteral("F3")), QString());
    QVERIFY(store.teclasDaFuncao(QStringLiteral("105")).isEmpty());
    // An empty map that is still present means the read worked; it is not the same as the no-value
    // a failed read gives.
    const auto porFuncao = store.lerTeclasPorFuncao();
    QVERIFY(porFuncao && porFuncao->isEmpty());
}

// Each row's comandos change the seeded bindings, and the expected key is the one
// lerTeclasPorFuncao must give for funcao. These rows expect a function key over a letter (A and
// F9 give F9, Z and F3 give F3), Y over B, and F10 over F3.
void TstNucleoConfig::teclaPorFuncao_data() {
    QTest::addColumn<QStringList>("comandos");
    QTest::addColumn<QString>("funcao");
    QTest::addColumn<QString>("tecla");
    // Letters come before the function keys, whatever the order of the rows.
    QTest::newRow("A e F9 com 111") << QStringList{"update teclas set FUNCAOTECLA = '111' where NOME = 'A'"}
                                    << "111"
                                    << "F9";
    QTest::newRow("Z e F3 com 105") << QStringList{"update teclas set FUNCAOTECLA = '105' where NOME = 'Z'"}
                                    << "105"
                                    << "F3";
    QTest::newRow("F10 e F3 com 105")
        << QStringList{"update teclas set FUNCAOTECLA = '105' where NOME = 'F10'"} << "105"
        << "F10";
    QTest::newRow("B e Y com 880, F11 livre")
        << QStringList{"update teclas set FUNCAOTECLA = '' where NOME = 'F11'",
                       "update teclas set FUNCAOTECLA = '880' where NOME in ('B', 'Y')"}
        << "880"
        << "Y";
    // Once no key carries 135, the code must be missing from the map, not mapped to an empty key.
    QTest::newRow("código sem tecla")
        << QStringList{"update teclas set FUNCAOTECLA = '' where FUNCAOTECLA = '135'"} << "135"
        << "";
    // A code that appears in no seeded binding is still returned for the key that carries it.
    QTest::newRow("código desconhecido")
        << QStringList{"update teclas set FUNCAOTECLA = '999' where NOME = 'W'"} << "999"
        << "W";
}

// The commands run in order on the local database before the map is read through a new
// ConfigStore.
void TstNucleoConfig::teclaPorFuncao() {
    QFETCH(QStringList, comandos);
    QFETCH(QString, funcao);
    QFETCH(QString, tecla);
    AmbienteTeste amb;
    for (const QString& sql : comandos)
        amb.executarLocal(sql);
    const auto porFuncao = ConfigStore(DM->DbvConnection).lerTeclasPorFuncao();
    QVERIFY(porFuncao);
    // value gives an empty string for a missing code, so the next line also checks presence, to
    // tell "no key" apart from "missing".
    QCOMPARE(porFuncao->value(funcao), tecla);
    QCOMPARE(porFuncao->contains(funcao), !tecla.isEmpty());
    // The seeded bindings of the other functions still read.
    QCOMPARE(porFuncao->value(QStringLiteral("333")), QStringLiteral("C"));
    QCOMPARE(porFuncao->value(QStringLiteral("300")), QStringLiteral("F4"));
}

// On a database that cannot be opened, the lookups give empty results, the map read gives no
// value, and both writes answer false.
void TstNucleoConfig::teclasSemBanco() {
    AmbienteTeste amb;
    BancoAusente ausente(amb);
    ConfigStore store(ausente.conexao);
    QCOMPARE(store.funcaoDaTecla(QStringLiteral("F3")), QString());
    QVERIFY(store.teclasDaFuncao(QStringLiteral("105")).isEmpty());
    QVERIFY(!store.lerTeclasPorFuncao().has_value());
    QVERIFY(!store.limparTeclas());
    QVERIFY(!store.gravarTecla(QStringLiteral("Q"), QStringLiteral("111")));
}

// A refused binding answers false and leaves the key as it was; the clearing is refused as a whole.
void TstNucleoConfig::ligacaoRecusada() {
    // The trigger refuses only F7 with 111, so the same key with 300 must still be accepted
    // afterwards.
    AmbienteTeste amb;
    recusarQuando(QStringLiteral("teclas"), QStringLiteral("new.NOME = 'F7' and new.FUNCAOTECLA = '111'"));
    ConfigStore store(DM->DbvConnection);
    const QString antes = funcaoGravada(QStringLiteral("F7"));
    QVERIFY(!store.gravarTecla(QStringLiteral("F7"), QStringLiteral("111")));
    QCOMPARE(funcaoGravada(QStringLiteral("F7")), antes);
    QVERIFY(store.gravarTecla(QStringLiteral("F7"), QStringLiteral("300")));
    QCOMPARE(funcaoGravada(QStringLiteral("F7")), QStringLiteral("300"));

    // The old trigger goes first because the new one takes the same name; the exception made by
    // recusarQuando stays and is reused.
    amb.executarLocal(QStringLiteral("drop trigger tst_gatilho_recusa"));
    amb.executarLocal(QStringLiteral("create trigger tst_gatilho_recusa for teclas before update as begin "
                                     "if (old.FUNCAOTECLA = '105' and new.FUNCAOTECLA = '') then "
                                     "exception tst_recusa; end"));
    // Only emptying F3's 105 is refused, yet F7 also keeps its 300 afterwards.
    QVERIFY(!store.limparTeclas());
    QCOMPARE(funcaoGravada(QStringLiteral("F3")), QStringLiteral("105"));
    QCOMPARE(funcaoGravada(QStringLiteral("F7")), QStringLiteral("300"));
}

// ip and arquivo are handed to testarServidor; conecta is the expected outcome. "localhost/abc"
// puts a non-numeric port after the slash.
void TstNucleoConfig::testarServidor_data() {
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("arquivo");
    QTest::addColumn<bool>("conecta");
    QTest::newRow("servidor e banco certos") << "localhost"
                                             << "telvo_srv.fdb" << true;
    QTest::newRow("banco inexistente") << "localhost"
                                       << "nao-existe.fdb" << false;
    QTest::newRow("porta inválida") << "localhost/abc"
                                    << "telvo_srv.fdb" << false;
}

// A test tries the server on a connection of its own: nothing it finds can change where the terminal works.
void TstNucleoConfig::testarServidor() {
    QFETCH(QString, ip);
    QFETCH(QString, arquivo);
    QFETCH(bool, conecta);
    AmbienteTeste amb;
    // The leading :: reaches the free function, which the slot of the same name would otherwise
    // hide inside this member.
    const ResultadoTesteServidor r = ::testarServidor(ip, amb.banco(arquivo));
    QCOMPARE(r.conectou, conecta);
    // A reason is given only on failure, and it never carries the database password.
    QCOMPARE(r.motivo.isEmpty(), conecta);
    QVERIFY(!r.motivo.contains(AmbienteTeste::senha()));
}

// mudou is whether apontarServidor must report a change for the given address and file.
void TstNucleoConfig::apontarServidor_data() {
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("arquivo");
    QTest::addColumn<bool>("mudou");
    QTest::newRow("o mesmo servidor") << "localhost"
                                      << "telvo_srv.fdb" << false;
    // Surrounding blanks are not a different server: the address is trimmed before it is compared
    // and stored.
    QTest::newRow("o mesmo, com espaços") << "  localhost "
                                          << "telvo_srv.fdb" << false;
    QTest::newRow("outro banco") << "localhost"
                                 << "outro.fdb" << true;
    QTest::newRow("outro endereço") << "127.0.0.1/3050"
                                    << "telvo_srv.fdb" << true;
}

// A save points the live connection at the saved server; a session already there is not dropped for nothing.
void TstNucleoConfig::apontarServidor() {
    QFETCH(QString, ip);
    QFETCH(QString, arquivo);
    QFETCH(bool, mudou);
    AmbienteTeste amb;
    Conexao servidor(QStringLiteral("teste"));
    servidor.definir(QStringLiteral("localhost"), amb.banco(QStringLiteral("telvo_srv.fdb")));
    // The outcome of conectar is not checked here; the last compare expects the session to still
    // be open when nothing changed.
    servidor.conectar();
    // When the address or the file differ, the call answers true and leaves the connection closed.
    // When they match, the open session stays.
    QCOMPARE(::apontarServidor(servidor, ip, amb.banco(arquivo)), mudou);
    QCOMPARE(servidor.servidor(), ip.trimmed());
    QCOMPARE(servidor.banco(), amb.banco(arquivo));
    QCOMPARE(servidor.conectado(), !mudou);
}

namespace {

// Builds the binding list from literal pairs; QLatin1String suits the ASCII key names and codes
// used here.
QList<LigacaoTecla> ligacoes(std::initializer_list<std::pair<const char*, const char*>> pares) {
    QList<LigacaoTecla> r;
    for (const auto& [tecla, funcao] : pares)
        r.append({QLatin1String(tecla), QLatin1String(funcao)});
    return r;
}

} // namespace

// lista is what buscarTeclaRepetida receives; primeira and segunda are the function codes of the
// first two bindings that share the reported key.
void TstNucleoConfig::teclaRepetida_data() {
    QTest::addColumn<QList<LigacaoTecla>>("lista");
    QTest::addColumn<QString>("tecla"); // empty: none bound twice
    QTest::addColumn<QString>("primeira");
    QTest::addColumn<QString>("segunda");
    QTest::newRow("nenhuma ligação") << QList<LigacaoTecla>{} << ""
                                     << ""
                                     << "";
    QTest::newRow("todas diferentes")
        << ligacoes({{"F9", "111"}, {"F10", "135"}, {"C", "333"}, {"M", "100"}}) << ""
        << ""
        << "";
    // Bindings with an empty key are skipped, so two functions with no key are not a repetition.
    QTest::newRow("caixas sem tecla não contam") << ligacoes({{"", "111"}, {"", "135"}, {"F4", "300"}}) << ""
                                                 << ""
                                                 << "";
    QTest::newRow("F4 em duas") << ligacoes({{"F4", "111"}, {"F10", "135"}, {"F4", "300"}}) << "F4"
                                << "111"
                                << "300";
    // Keys are compared trimmed and without regard to case, so "q" and " Q " clash and are
    // reported as "Q".
    QTest::newRow("maiúsculas e espaços") << ligacoes({{"q", "111"}, {" Q ", "300"}}) << "Q"
                                          << "111"
                                          << "300";
    // The same key with the same function twice is not a conflict; only different functions on one
    // key count.
    QTest::newRow("a mesma função duas vezes") << ligacoes({{"F4", "300"}, {"F4", "300"}}) << ""
                                               << ""
                                               << "";
    // With three bindings on A, the report names the first two, 105 and 115.
    QTest::newRow("três na mesma tecla") << ligacoes({{"A", "105"}, {"A", "115"}, {"A", "125"}}) << "A"
                                         << "105"
                                         << "115";
    // The key whose second binding comes first is named.
    QTest::newRow("duas teclas repetidas")
        << ligacoes({{"A", "105"}, {"B", "115"}, {"B", "125"}, {"A", "195"}}) << "B"
        << "115"
        << "125";
}

// A result is expected exactly when tecla is not empty; with no result, the remaining fields are
// not checked.
void TstNucleoConfig::teclaRepetida() {
    QFETCH(QList<LigacaoTecla>, lista);
    QFETCH(QString, tecla);
    const std::optional<TeclaRepetida> r = buscarTeclaRepetida(lista);
    QCOMPARE(r.has_value(), !tecla.isEmpty());
    if (!r) return;
    QCOMPARE(r->tecla, tecla);
    QTEST(r->primeira, "primeira");
    QTEST(r->segunda, "segunda");
}

// Runs the slots under a QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(TstNucleoConfig)
#include "tst_nucleo_config.moc"
