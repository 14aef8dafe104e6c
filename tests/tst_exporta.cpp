/*
 * Tests exporting a finished local sale to the Telvo server as a consumption ticket, using real
 * local and server databases. The helpers seed sales, lines and pending flags on a local
 * connection, and seed tickets directly on the server. Each case then runs the export either
 * through the main window (gerarUltimoConsumoServer, the F11 key or finishing a sale) or through
 * ExportaConsumo directly. It checks what comes out in four places: the messages Mensagem
 * collected, the window's lbmsgVenda band, the local sale status with the config flag, and the
 * rows in consumo and consumo_item. Other cases use two threads exporting at once, a port that
 * never answers, and a terminal holding the ticket number, to cover contention, timeouts and the
 * window staying responsive.
 */
#include "data/uConexao.h"
#include "data/uDM.h"
#include "data/uDataset.h"
#include "data/uDmServer.h"
#include "data/uErro.h"
#include "data/uMoeda.h"
#include "data/uSql.h"
#include "export/uExportaConsumo.h"
#include "tests/support/AmbienteJanela.h"
#include "tests/support/OutroTerminal.h"
#include "tests/support/UiPrincipal.h"
#include "ui/uMensagem.h"
#include "windows/uPrincipal.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// One sale line as text. quantidade and preco use the comma-decimal form that Moeda::converte
// reads ("0,5", "12,90"), and codigo is stored unpadded as PRODID.
struct Item {
    QString codigo;
    QString quantidade;
    QString preco;
};

// A finished sale waiting for export, as finishing a sale leaves it: vendas 'F' with its total, its
// lines, and config GEROUULTIMAVENDA 'S' / ULTIMAVENDA.
int venderFinalizada(Conexao& local, const QString& total, const QVector<Item>& itens, bool pendente = true) {
    // VENDAID is left out of the insert and read back as the largest VENDAID on that connection,
    // so this assumes the new row holds the highest id there.
    AmbienteTeste::executar(
        local, QStringLiteral("insert into vendas (DATA, HORA, VDD, IDCAIXA, STATUSVENDA, TOTALVENDA, "
                              "TROCO) values (current_date, current_time, 12, 1, 'F', %1, 0)")
                   .arg(Sql::decimal2(Moeda::converte(total))));
    const int id = AmbienteTeste::valor(local, QStringLiteral("select max(VENDAID) from vendas")).toInt();
    // Line ids restart at 1 for each sale.
    int n = 0;
    for (const Item& it : itens) {
        const Moeda q = Moeda::converte(it.quantidade), p = Moeda::converte(it.preco);
        // The stored line total is q × p at two decimals. For example, "2,000" × "12,90" gives
        // 25,80, while quantity and unit price keep their short decimal form.
        AmbienteTeste::executar(
            local, QStringLiteral("insert into vendaitem (VENDA_ITEM_ID, VENDAID, PRODID, PRODNOME, "
                                  "QTDADE, VALORUN, VALORTOTALPROD, \"DESC\", ACRESC) values "
                                  "(%1, %2, %3, 'PRODUTO', %4, %5, %6, 0, 0)")
                       .arg(Sql::inteiro(++n), Sql::inteiro(id), Sql::texto(it.codigo), Sql::decimalCurto(q),
                            Sql::decimalCurto(p), Sql::decimal2(q * p)));
    }
    // Pass false when the caller sets the flags itself. The finishing test lets the window do it,
    // and the threaded terminals write them before each export.
    if (pendente)
        AmbienteTeste::executar(local,
                                QStringLiteral("update config set GEROUULTIMAVENDA = 'S', ULTIMAVENDA = ") +
                                    Sql::inteiro(id));
    return id;
}

// Sales for the window under test: they go to the terminal's own local database, always marked as
// the pending last sale.
int venderFinalizada(const QString& total, const QVector<Item>& itens) {
    return venderFinalizada(DM->DbvConnection, total, itens);
}

// Ficha is written as 10 zero-padded digits, so ficha 3 becomes '0000000003'. Operator '000007',
// hour '0800' and value 1 are fixed because the export only reads status, ficha and number.
void inserirConsumo(int numero, int ficha, const QString& status) {
    AmbienteTeste::executar(
        DMServer->ConTelvo,
        QStringLiteral("insert into consumo (cso_numero, ficcod, funcod, cso_data_emissao, "
                       "cso_hora_emissao, cso_valor, cso_status) values (%1, %2, '000007', "
                       "current_date, '0800', 1, %3)")
            .arg(Sql::inteiro(numero), Sql::texto(QStringLiteral("%1").arg(ficha, 10, 10, QChar('0'))),
                 Sql::texto(status)));
}

// For single-value queries such as count and max; a null result turns into 0 through toInt.
int contarServidor(const QString& sql) {
    return AmbienteTeste::valor(DMServer->ConTelvo, sql).toInt();
}

// Trimmed, so comparisons with 'E' or 'F' ignore any trailing blanks the column returns.
QString statusVenda(int id) {
    return AmbienteTeste::valorLocal(QStringLiteral("select STATUSVENDA from vendas where VENDAID = ") +
                                     Sql::inteiro(id))
        .toString()
        .trimmed();
}

// 'S' while the last sale waits for export, 'N' once it has gone; the cases below check it
// alongside the sale's status.
QString flagExportar() {
    return AmbienteTeste::valorLocal(QStringLiteral("select GEROUULTIMAVENDA from config"))
        .toString()
        .trimmed();
}

// An absent or unreadable value becomes -999, so a comparison fails visibly instead of passing as
// zero.
Moeda moeda(const QVariant& v) {
    return Moeda::deVariant(v).value_or(Moeda::deInteiro(-999));
}

// The terminal as the export finds it after a sale: the shift of operator 12 open, no card sale.
void prepararJanela(TfrmPrincipal& w) {
    // The open shift's operator 12 is what the ticket's FUNCOD '000012' is checked against. "..."
    // is the band's idle text, which every failure case expects to find unchanged.
    AmbienteTeste::abrirCaixa();
    w.verificaStatusCaixa();
    QCOMPARE(w.caixa().vendedor(), 12);
    QCOMPARE(uiDe(w)->lbmsgVenda->text(), QStringLiteral("..."));
}

} // namespace

// Exporting the last finished sale as a Telvo consumption ticket, against the real databases.
class TstExporta : public QObject {
    Q_OBJECT
  private slots:
    // Each case must close every window it shows; a visible top-level widget fails the case and is
    // named by its objectName.
    void cleanup();

    void exemploDoDesenho();
    void fichaENumero_data();
    void fichaENumero();
    void exportarDuasVezes();
    void semItensESemVenda();
    void valoresNaoNumericos();
    void avisoDeSucesso_data();
    void avisoDeSucesso();

    void aoFinalizarEPelaTecla_data();
    void aoFinalizarEPelaTecla();

    void falhaNoMeioDosItens();
    void falhaAoMarcarVendaLocal();
    void servidorInacessivel_data();
    void servidorInacessivel();
    void duasEstacoesAoMesmoTempo_data();
    void duasEstacoesAoMesmoTempo();

    void esperaSemTravarAJanela_data();
    void esperaSemTravarAJanela();
    void programaParaDuranteAExportacao();
};

// Runs after each case, so a window left open by a failed check is reported against the case that
// left it.
void TstExporta::cleanup() {
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
}

// Open tickets hold fichas 1, 2 and 4, and ticket 3 is closed. The lowest ficha no open ticket
// holds is 3, and the new number is the largest existing number plus one, 4 + 1 = 5.
void TstExporta::exemploDoDesenho() {
    AmbienteJanela amb;
    inserirConsumo(1, 1, QStringLiteral("A"));
    inserirConsumo(2, 2, QStringLiteral("A"));
    inserirConsumo(3, 3, QStringLiteral("F"));
    inserirConsumo(4, 4, QStringLiteral("A"));
    const int id = venderFinalizada(QStringLiteral("25,80"), {{QStringLiteral("123"), "2,000", "12,90"}});

    TfrmPrincipal w;
    prepararJanela(w);
    // The hour is stored without seconds. A minute may turn during the call, so both the minute
    // before and the minute after are accepted.
    const QTime antes = QTime::currentTime();
    w.gerarUltimoConsumoServer();
    const QTime depois = QTime::currentTime();
    const QStringList horas = {Sql::textoHoraCurta(antes), Sql::textoHoraCurta(depois)};

    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Exportado Consumo com Sucesso!")});
    QCOMPARE(uiDe(w)->lbmsgVenda->text(), QStringLiteral("Ficha numero : 3"));
    QCOMPARE(w.idVendaExportar(), id);

    // Only the new ticket, number 5, is read; tickets 1–4 were seeded above.
    const auto tickets = AmbienteTeste::linhas(DMServer->ConTelvo,
                                               QStringLiteral("select * from consumo where cso_numero = 5"));
    QCOMPARE(tickets.size(), 1);
    const QSqlRecord& t = tickets.first();
    QCOMPARE(t.value("FICCOD").toString().trimmed(), QStringLiteral("0000000003"));
    QCOMPARE(t.value("FUNCOD").toString().trimmed(), QStringLiteral("000012"));
    // The emission date is stored as a date-time at midnight of today.
    QCOMPARE(t.value("CSO_DATA_EMISSAO").toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    const QString hora = t.value("CSO_HORA_EMISSAO").toString().trimmed();
    QVERIFY2(horas.contains(hora), qPrintable(hora));
    // The ticket's value is the sale total, 25,80, not a sum recomputed from the lines.
    QCOMPARE(moeda(t.value("CSO_VALOR")), Moeda::converte("25,8"));
    QCOMPARE(t.value("CSO_STATUS").toString().trimmed(), QStringLiteral("A"));

    const auto itens =
        AmbienteTeste::linhas(DMServer->ConTelvo, QStringLiteral("select * from consumo_item"));
    QCOMPARE(itens.size(), 1);
    const QSqlRecord& i = itens.first();
    QCOMPARE(i.value("CSO_NUMERO").toInt(), 5);
    QCOMPARE(i.value("PROCOD").toString().trimmed(), QStringLiteral("00000000000123"));
    QCOMPARE(i.value("FUNCOD").toString().trimmed(), QStringLiteral("000012"));
    // Quantity 2 at 12,90, matching the single seeded line of "2,000" × "12,90".
    QCOMPARE(moeda(i.value("CSI_QTD_VENDA")), Moeda::deInteiro(2));
    QCOMPARE(moeda(i.value("CSI_PRECO_VENDA")), Moeda::converte("12,9"));
    QCOMPARE(i.value("CSI_TIPO_PRECO").toString().trimmed(), QStringLiteral("1"));
    QCOMPARE(i.value("CSI_STATUS").toString().trimmed(), QStringLiteral("1"));
    QCOMPARE(i.value("CSI_FICHA_ORIGEM").toString().trimmed(), QStringLiteral("0000000003"));
    QCOMPARE(i.value("CSIHORLANC").toString().trimmed(), hora);
    // CSO_ORIGEM on each line repeats the number of the ticket it belongs to; the two-terminal
    // case checks the same rule for every ticket.
    QCOMPARE(i.value("CSO_ORIGEM").toInt(), 5);

    // After a successful export, the local sale is marked 'E' and the pending flag is cleared.
    QCOMPARE(statusVenda(id), QStringLiteral("E"));
    QCOMPARE(flagExportar(), QStringLiteral("N"));
    // Step 6 ran: the closed ticket 3 stays 'F', the open ones 'A'.
    QCOMPARE(contarServidor("select count(*) from consumo where cso_status = 'A'"), 4);
}

// Each row gives the fichas of open tickets, the fichas of tickets in other states, and the ficha
// and number the export must pick. The ficha is the lowest one no open ticket holds; the number is
// the highest existing one plus one.
void TstExporta::fichaENumero_data() {
    QTest::addColumn<QList<int>>("abertas");
    QTest::addColumn<QList<int>>("fechadas");
    QTest::addColumn<int>("ficha");
    QTest::addColumn<int>("numero");
    QTest::newRow("abertas 1,2,4 -> 3") << QList<int>{1, 2, 4} << QList<int>{} << 3 << 4;
    // Ficha 1 is free because its ticket is not open. Three tickets already exist, so the new
    // number is 4.
    QTest::newRow("abertas 2,3 -> 1") << QList<int>{2, 3} << QList<int>{1} << 1 << 4;
    QTest::newRow("nenhuma aberta -> 1") << QList<int>{} << QList<int>{1, 2} << 1 << 3;
    QTest::newRow("abertas 1,2,3 -> 4") << QList<int>{1, 2, 3} << QList<int>{} << 4 << 4;
    // Open tickets are written in the order 5, 1, 3, 2 as numbers 1–4, and a closed ficha 4 is
    // number 5. Ficha 4 still comes out as the lowest free one, and the number is 6.
    QTest::newRow("fora de ordem de gravacao") << QList<int>{5, 1, 3, 2} << QList<int>{4} << 4 << 6;
    // With no tickets at all, both the ficha and the number start at 1.
    QTest::newRow("consumo vazio -> consumo 1") << QList<int>{} << QList<int>{} << 1 << 1;
}

// Tickets are numbered 1.. across both lists in turn. Closed ones are seeded as 'X' so the check
// at 527 proves the export turned each of them to 'F'.
void TstExporta::fichaENumero() {
    QFETCH(QList<int>, abertas);
    QFETCH(QList<int>, fechadas);
    QFETCH(int, ficha);
    QFETCH(int, numero);
    AmbienteJanela amb;
    int n = 0;
    for (int f : abertas)
        inserirConsumo(++n, f, QStringLiteral("A"));
    // Any status but 'A' is turned 'F' by the export.
    for (int f : fechadas)
        inserirConsumo(++n, f, QStringLiteral("X"));
    venderFinalizada(QStringLiteral("9,98"), {{QStringLiteral("1"), "1", "9,98"}});

    TfrmPrincipal w;
    prepararJanela(w);
    w.gerarUltimoConsumoServer();

    QCOMPARE(uiDe(w)->lbmsgVenda->text(), QStringLiteral("Ficha numero : %1").arg(ficha));
    // The largest number on the server is the new ticket's own.
    QCOMPARE(contarServidor("select max(cso_numero) from consumo"), numero);
    QCOMPARE(AmbienteTeste::valor(DMServer->ConTelvo,
                                  QStringLiteral("select ficcod from consumo where cso_numero = ") +
                                      Sql::inteiro(numero))
                 .toString()
                 .trimmed(),
             QStringLiteral("%1").arg(ficha, 10, 10, QChar('0')));
    // The new ticket itself is 'A', so the 'F' count equals the seeded closed ones; in the first
    // row that count is 0.
    QCOMPARE(contarServidor("select count(*) from consumo where cso_status = 'F'"), int(fechadas.size()));
    QCOMPARE(contarServidor("select count(*) from consumo where cso_status = 'X'"), 0);
}

// Product 131 appears twice, with quantities 2 and 0,5. The check at 543 expects their sum, 2,5,
// over two separate lines.
void TstExporta::exportarDuasVezes() {
    AmbienteJanela amb;
    const int id = venderFinalizada(QStringLiteral("15,89"), {{QStringLiteral("131"), "2", "2,99"},
                                                              {QStringLiteral("141"), "1", "9,99"},
                                                              {QStringLiteral("131"), "0,5", "2,99"}});
    TfrmPrincipal w;
    prepararJanela(w);
    w.gerarUltimoConsumoServer();
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Exportado Consumo com Sucesso!")});
    QCOMPARE(uiDe(w)->lbmsgVenda->text(), QStringLiteral("Ficha numero : 1"));
    // Repeated products stay separate lines; a fractional quantity keeps its decimals.
    QCOMPARE(contarServidor("select count(*) from consumo_item where cso_numero = 1"), 3);
    QCOMPARE(moeda(AmbienteTeste::valor(
                 DMServer->ConTelvo,
                 "select sum(csi_qtd_venda) from consumo_item where procod = '00000000000131'")),
             Moeda::converte("2,5"));

    // Cleared so the second call's message is compared on its own.
    Mensagem::limpar();
    // The flag is now 'N', so the export refuses and no second ticket is written.
    w.gerarUltimoConsumoServer();
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Ultima Venda Já Foi Exportada")});
    // Nothing new was exported: the band still names the ficha Telvo holds.
    QCOMPARE(uiDe(w)->lbmsgVenda->text(), QStringLiteral("Ficha numero : 1"));
    QCOMPARE(contarServidor("select count(*) from consumo"), 1);
    QCOMPARE(statusVenda(id), QStringLiteral("E"));
    QCOMPARE(flagExportar(), QStringLiteral("N"));
}

// Ticket 2 is seeded 'B' so that its turn to 'F' can be seen, even though the sale itself has
// nothing to send.
void TstExporta::semItensESemVenda() {
    AmbienteJanela amb;
    inserirConsumo(1, 1, QStringLiteral("A"));
    inserirConsumo(2, 2, QStringLiteral("B"));
    TfrmPrincipal w;
    prepararJanela(w);

    // A sale without lines: the closed tickets are still turned 'F', nothing is written.
    const int id = venderFinalizada(QStringLiteral("0"), {});
    // With no lines, the sale stays 'F' and the flag stays 'S', so a later export can still send
    // it.
    w.gerarUltimoConsumoServer();
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Nenhum item para exportar para Venda")});
    QCOMPARE(AmbienteTeste::valor(DMServer->ConTelvo, "select cso_status from consumo where cso_numero = 2")
                 .toString()
                 .trimmed(),
             QStringLiteral("F"));
    QCOMPARE(contarServidor("select count(*) from consumo"), 2);
    QCOMPARE(statusVenda(id), QStringLiteral("F"));
    QCOMPARE(flagExportar(), QStringLiteral("S"));
    QCOMPARE(uiDe(w)->lbmsgVenda->text(), QStringLiteral("..."));

    // ULTIMAVENDA naming a sale that is not there.
    Mensagem::limpar();
    // The flag is still 'S' from the case above, so the export looks the sale up and finds no row
    // with id 9999.
    AmbienteTeste::executarLocal(QStringLiteral("update config set ULTIMAVENDA = 9999"));
    w.gerarUltimoConsumoServer();
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Nenhuma Venda Localizada")});
    // The window still records the id it tried, even when that sale is not found.
    QCOMPARE(w.idVendaExportar(), 9999);
    QCOMPARE(contarServidor("select count(*) from consumo"), 2);
    QCOMPARE(flagExportar(), QStringLiteral("S"));
}

// Two bad values, each making gerarUltimoConsumoServer throw ErroSistema instead of showing a
// message: ULTIMAVENDA set to null, then an open ticket whose ficha is 'MESA 4'.
void TstExporta::valoresNaoNumericos() {
    AmbienteJanela amb;
    const int id = venderFinalizada(QStringLiteral("9,98"), {{QStringLiteral("1"), "1", "9,98"}});
    // A null last-sale id while the flag says 'S'.
    AmbienteTeste::executarLocal(QStringLiteral("update config set ULTIMAVENDA = null"));
    TfrmPrincipal w;
    prepararJanela(w);
    // The conversion error is left to the application's error handler, as for any untrapped error.
    QVERIFY_THROWS_EXCEPTION(ErroSistema, w.gerarUltimoConsumoServer());
    QVERIFY(Mensagem::textos().isEmpty());
    QCOMPARE(contarServidor("select count(*) from consumo"), 0);
    QCOMPARE(flagExportar(), QStringLiteral("S"));

    // An open ticket whose ficha is not a number: same error, and nothing of this sale reaches Telvo.
    AmbienteTeste::executarLocal(QStringLiteral("update config set ULTIMAVENDA = ") + Sql::inteiro(id));
    // The only ticket on the server, open, with a ficha that is not a number; the ficha choice has
    // to read it.
    AmbienteTeste::executar(
        DMServer->ConTelvo,
        QStringLiteral("insert into consumo (cso_numero, ficcod, cso_status) values (1, 'MESA 4', "
                       "'A')"));
    QVERIFY_THROWS_EXCEPTION(ErroSistema, w.gerarUltimoConsumoServer());
    // Only the seeded ticket exists, and no line was written, so the failure came before anything
    // of this sale reached the server.
    QCOMPARE(contarServidor("select count(*) from consumo"), 1);
    QCOMPARE(contarServidor("select count(*) from consumo_item"), 0);
    QCOMPARE(statusVenda(id), QStringLiteral("F"));
    QCOMPARE(flagExportar(), QStringLiteral("S"));
}

// obriga is the card rule and cartao whether the sale was paid by card. Only when both are on does
// a successful export stay silent.
void TstExporta::avisoDeSucesso_data() {
    QTest::addColumn<QString>("obriga");
    QTest::addColumn<QString>("cartao");
    QTest::addColumn<bool>("avisa");
    QTest::newRow("venda cartao com regra: silencio") << "S"
                                                      << "S" << false;
    QTest::newRow("regra sem cartao") << "S"
                                      << "N" << true;
    QTest::newRow("cartao sem regra") << "N"
                                      << "S" << true;
    QTest::newRow("nenhum") << "N"
                            << "N" << true;
}

// The export runs without a window, so its own result carries the messages and the band text that
// the window would show.
void TstExporta::avisoDeSucesso() {
    QFETCH(QString, obriga);
    QFETCH(QString, cartao);
    QFETCH(bool, avisa);
    AmbienteJanela amb;
    const int id = venderFinalizada(QStringLiteral("12,90"), {{QStringLiteral("123"), "1", "12,90"}});
    // The rule is the export's own: what the window shows is tested with the finishing below.
    ExportaConsumo exporta;
    const ExportaConsumo::Resultado r =
        exporta.executar({12, obriga == QLatin1String("S"), cartao == QLatin1String("S")});
    QCOMPARE(r.avisos, avisa ? QStringList{QStringLiteral("Exportado Consumo com Sucesso!")} : QStringList{});
    QCOMPARE(r.textoFicha, QStringLiteral("Ficha numero : 1"));
    QCOMPARE(statusVenda(id), QStringLiteral("E"));
}

// sozinha says whether finishing the sale exports it by itself. Only the card rule together with a
// card payment does.
void TstExporta::aoFinalizarEPelaTecla_data() {
    QTest::addColumn<QString>("regra");
    QTest::addColumn<QString>("cartao");
    QTest::addColumn<bool>("sozinha");
    QTest::newRow("regra ligada e venda em cartao") << "S"
                                                    << "S" << true;
    QTest::newRow("regra ligada sem cartao") << "S"
                                             << "N" << false;
    QTest::newRow("regra desligada com cartao") << "N"
                                                << "S" << false;
}

// The two ways in: by itself when a card sale is finished under the card rule, otherwise by the key bound
// to 880 (F11 in the seed bindings).
void TstExporta::aoFinalizarEPelaTecla() {
    // OBRIGATORIO_PRE_VENDA_CARTAO holds the rule, taken from the row's regra.
    QFETCH(QString, regra);
    QFETCH(QString, cartao);
    QFETCH(bool, sozinha);
    AmbienteJanela amb;
    AmbienteTeste::executarLocal(QStringLiteral("update config set OBRIGATORIO_PRE_VENDA_CARTAO = ") +
                                 Sql::texto(regra));
    // The sale is seeded without the pending flags and then reopened as 'A', so the window takes
    // it up as the sale in progress, and the export flag is left to whatever finishing it does.
    const int id = venderFinalizada(DM->DbvConnection, QStringLiteral("0"),
                                    {{QStringLiteral("123"), "1", "12,90"}}, false);
    AmbienteTeste::executarLocal(QStringLiteral("update vendas set STATUSVENDA = 'A' where VENDAID = ") +
                                 Sql::inteiro(id));

    // The open sale is taken up by the window and paid in full, by card (tender 2) or in cash (tender 1).
    TfrmPrincipal w;
    prepararJanela(w);
    // The window took up the seeded sale as its current one.
    QCOMPARE(w.venda().idVenda(), id);
    uiDe(w)->TabFundo->setCurrentIndex(0);
    uiDe(w)->TabControl1->setCurrentIndex(0);
    // The subtotal comes from the line, 1 × 12,90, not from the stored total of 0.
    QCOMPARE(uiDe(w)->edtSubTotal->text(), QStringLiteral("12,90"));
    w.executaSubTotal();
    // Tender code 2 pays by card and 1 in cash. Return on the value field then accepts the amount
    // offered, so the sale is paid in full.
    QTest::keyClicks(uiDe(w)->edtCodFormaPagament, cartao == QLatin1String("S") ? "2" : "1");
    QTest::keyClick(uiDe(w)->edtCodFormaPagament, Qt::Key_Return);
    QTest::keyClick(uiDe(w)->edtValorPag, Qt::Key_Return);

    // On the automatic path nothing is shown, yet the band names the ficha and the ticket has the
    // sale's one line.
    if (sozinha) {
        QCOMPARE(Mensagem::textos(), QStringList{});
        QCOMPARE(uiDe(w)->lbmsgVenda->text(), QStringLiteral("Ficha numero : 1"));
        QCOMPARE(w.idVendaExportar(), id);
        QCOMPARE(statusVenda(id), QStringLiteral("E"));
        QCOMPARE(contarServidor("select count(*) from consumo_item where cso_numero = 1"), 1);
        return;
    }
    // Without the automatic export, finishing leaves the sale 'F', pending, and nothing on the
    // server.
    QCOMPARE(Mensagem::textos(), QStringList{});
    QCOMPARE(uiDe(w)->lbmsgVenda->text(), QStringLiteral("..."));
    QCOMPARE(statusVenda(id), QStringLiteral("F"));
    QCOMPARE(flagExportar(), QStringLiteral("S"));
    QCOMPARE(contarServidor("select count(*) from consumo"), 0);

    // The manual key shows the success message that the automatic path leaves out.
    QTest::keyClick(uiDe(w)->edtValor, Qt::Key_F11);
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Exportado Consumo com Sucesso!")});
    QCOMPARE(uiDe(w)->lbmsgVenda->text(), QStringLiteral("Ficha numero : 1"));
    QCOMPARE(statusVenda(id), QStringLiteral("E"));
    QCOMPARE(flagExportar(), QStringLiteral("N"));
    QCOMPARE(contarServidor("select count(*) from consumo_item where cso_numero = 1"), 1);
}

// A server trigger rejects product 131, the second of three lines, after the ticket and the first
// line would have been written.
void TstExporta::falhaNoMeioDosItens() {
    AmbienteJanela amb;
    inserirConsumo(1, 1, QStringLiteral("A"));
    AmbienteTeste::executar(DMServer->ConTelvo,
                            QStringLiteral("create exception E_PRODUTO_RECUSADO 'Produto recusado'"));
    AmbienteTeste::executar(
        DMServer->ConTelvo,
        QStringLiteral("create trigger TR_RECUSA_PRODUTO for consumo_item active before insert "
                       "position 0 as begin if (new.procod = '00000000000131') then exception "
                       "E_PRODUTO_RECUSADO; end"));
    const int id = venderFinalizada(QStringLiteral("25,88"), {{QStringLiteral("123"), "1", "12,90"},
                                                              {QStringLiteral("131"), "1", "2,99"},
                                                              {QStringLiteral("141"), "1", "9,99"}});
    TfrmPrincipal w;
    prepararJanela(w);
    w.gerarUltimoConsumoServer();
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Erro ao gravar consumo")});
    QCOMPARE(uiDe(w)->lbmsgVenda->text(), QStringLiteral("..."));
    // Only the seeded ticket 1 remains and no line was kept, so the new ticket and its first line
    // were undone with the failing one.
    QCOMPARE(contarServidor("select count(*) from consumo"), 1);
    QCOMPARE(contarServidor("select count(*) from consumo_item"), 0);
    QCOMPARE(statusVenda(id), QStringLiteral("F"));
    QCOMPARE(flagExportar(), QStringLiteral("S"));

    // Once Telvo takes the product again, the same sale goes over whole.
    AmbienteTeste::executar(DMServer->ConTelvo, QStringLiteral("drop trigger TR_RECUSA_PRODUTO"));
    // The same pending sale is exported again. Ticket 1 is still open with ficha 1, so the new
    // ticket gets ficha 2 and number 2, with all three lines.
    Mensagem::limpar();
    w.gerarUltimoConsumoServer();
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Exportado Consumo com Sucesso!")});
    QCOMPARE(uiDe(w)->lbmsgVenda->text(), QStringLiteral("Ficha numero : 2"));
    QCOMPARE(contarServidor("select count(*) from consumo_item where cso_numero = 2"), 3);
    QCOMPARE(statusVenda(id), QStringLiteral("E"));
    QCOMPARE(flagExportar(), QStringLiteral("N"));
}

// A local trigger refuses the update to 'E', so the ticket reaches the server but the sale cannot
// be marked there.
void TstExporta::falhaAoMarcarVendaLocal() {
    AmbienteJanela amb;
    AmbienteTeste::executarLocal(QStringLiteral("create exception E_VENDA_TRAVADA 'Venda travada'"));
    AmbienteTeste::executarLocal(
        QStringLiteral("create trigger TR_TRAVA_VENDA for vendas active before update "
                       "position 0 as begin if (new.STATUSVENDA = 'E') then exception "
                       "E_VENDA_TRAVADA; end"));
    const int id = venderFinalizada(QStringLiteral("12,90"), {{QStringLiteral("123"), "1", "12,90"}});
    TfrmPrincipal w;
    prepararJanela(w);
    w.gerarUltimoConsumoServer();

    // The ticket is in Telvo; the operator is told the sale is not marked, and both flags stay together.
    QCOMPARE(Mensagem::textos().size(), 1);
    QVERIFY2(Mensagem::textos().first().contains(QStringLiteral("não foi marcada como exportada")),
             qPrintable(Mensagem::textos().first()));
    // The band names the ficha anyway, because the ticket does exist on the server.
    QCOMPARE(uiDe(w)->lbmsgVenda->text(), QStringLiteral("Ficha numero : 1"));
    QCOMPARE(contarServidor("select count(*) from consumo"), 1);
    QCOMPARE(statusVenda(id), QStringLiteral("F"));
    QCOMPARE(flagExportar(), QStringLiteral("S"));

    // Exporting again while the marking still fails does not write a second ticket.
    Mensagem::limpar();
    // The sale is still 'F' and pending, yet the server ticket count stays at 1, so the export
    // does not send the same sale twice.
    w.gerarUltimoConsumoServer();
    QCOMPARE(Mensagem::textos().size(), 1);
    QVERIFY(Mensagem::textos().first().contains(QStringLiteral("não foi marcada como exportada")));
    QCOMPARE(contarServidor("select count(*) from consumo"), 1);

    // Once the local database takes the update, the export completes the marking only.
    AmbienteTeste::executarLocal(QStringLiteral("drop trigger TR_TRAVA_VENDA"));
    Mensagem::limpar();
    // The band is reset so that 770 proves the completing call sets it again.
    uiDe(w)->lbmsgVenda->setText(QStringLiteral("..."));
    w.gerarUltimoConsumoServer();
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Exportado Consumo com Sucesso!")});
    QCOMPARE(uiDe(w)->lbmsgVenda->text(), QStringLiteral("Ficha numero : 1"));
    QCOMPARE(contarServidor("select count(*) from consumo"), 1);
    // Still one ticket with one line: the third call only marked the sale locally.
    QCOMPARE(contarServidor("select count(*) from consumo_item"), 1);
    QCOMPARE(statusVenda(id), QStringLiteral("E"));
    QCOMPARE(flagExportar(), QStringLiteral("N"));
}

// Two ways to be unreachable: nothing listening on the configured port, or the server's database
// shut down.
void TstExporta::servidorInacessivel_data() {
    QTest::addColumn<bool>("portaFechada");
    QTest::newRow("porta sem servidor") << true;
    QTest::newRow("banco fora do ar") << false;
}

// Ticket 1 is seeded 'X'. It still reads 'X' afterwards, so not even the turning of closed tickets
// to 'F' reached the server.
void TstExporta::servidorInacessivel() {
    QFETCH(bool, portaFechada);
    AmbienteJanela amb;
    inserirConsumo(1, 1, QStringLiteral("X"));
    const int id = venderFinalizada(QStringLiteral("12,90"), {{QStringLiteral("123"), "1", "12,90"}});
    // A check connection of its own: the terminal's may be pointed elsewhere.
    Conexao conferencia(QStringLiteral("conferencia"));
    conferencia.definir(QStringLiteral("localhost"), amb.banco(QStringLiteral("telvo_srv.fdb")));
    if (portaFechada) {
        // Host and port are given in one value, 'localhost/3999'; conectarBanco reads the config
        // again.
        AmbienteTeste::executarLocal(QStringLiteral("update config set IPTELVOSERVER = 'localhost/3999'"));
        DMServer->conectarBanco();
    } else {
        // The terminal's connection is closed before the database is shut down.
        DMServer->ConTelvo.desconectar();
        amb.desligar(QStringLiteral("telvo_srv.fdb"));
    }

    TfrmPrincipal w;
    prepararJanela(w);
    QElapsedTimer relogio;
    relogio.start();
    w.gerarUltimoConsumoServer();
    const qint64 ms = relogio.elapsed();
    qInfo("unreachable server answered in %lld ms", ms);
    // An unreachable server must be reported within 5 s; the measured time is also printed for
    // tuning.
    QVERIFY2(ms < 5000, qPrintable(QString::number(ms)));

    QCOMPARE(Mensagem::textos().size(), 1);
    QVERIFY2(Mensagem::textos().first().startsWith(QStringLiteral("Servidor Telvo inacessível")),
             qPrintable(Mensagem::textos().first()));
    QCOMPARE(uiDe(w)->lbmsgVenda->text(), QStringLiteral("..."));
    QCOMPARE(statusVenda(id), QStringLiteral("F"));
    QCOMPARE(flagExportar(), QStringLiteral("S"));
    // The database is brought back before the check connection reads it.
    if (!portaFechada) amb.religar(QStringLiteral("telvo_srv.fdb"));
    QCOMPARE(AmbienteTeste::valor(conferencia, "select cso_status from consumo").toString().trimmed(),
             QStringLiteral("X"));
    QCOMPARE(AmbienteTeste::valor(conferencia, "select count(*) from consumo").toInt(), 1);
}

namespace {

// Another terminal: its own local database and its own connection to the same Telvo server.
// pelaLista: each sale is exported as chosen in the list of pending sales, not as the last sale by F11.
class Terminal : public QThread {
  public:
    // numero keeps connection names apart between threads. pelaLista picks exportarVenda by id
    // instead of executar on the last sale.
    Terminal(int numero, QString bancoLocal, QString bancoServidor, QVector<int> vendas,
             bool pelaLista = false)
        : m_numero(numero), m_bancoLocal(std::move(bancoLocal)), m_bancoServidor(std::move(bancoServidor)),
          m_vendas(std::move(vendas)), m_pelaLista(pelaLista) {}

    // exportadas counts only sales the result marks as done locally, and tentativas adds up the
    // ticket-number retries. maiorSequencia is the most retries for any one sale, avisos collects
    // every message the export sends, and falha holds the text of any exception, which ends the
    // loop early.
    int exportadas = 0;
    int tentativas = 0;
    int maiorSequencia = 0;
    QStringList avisos;
    QString falha;

  protected:
    // Both connections are made inside the thread, each under a name that includes the terminal
    // number, so the two threads share no connection.
    void run() override {
        try {
            Conexao local(QStringLiteral("terminal-local-%1").arg(m_numero));
            local.definir(QStringLiteral("localhost"), m_bancoLocal);
            Conexao servidor(QStringLiteral("terminal-servidor-%1").arg(m_numero));
            servidor.definir(QStringLiteral("localhost"), m_bancoServidor);
            // Messages go to avisos through the callback; no window is involved.
            ExportaConsumo exporta({&local, &servidor, {}}, [this](const QString& t) { avisos << t; });
            for (int id : m_vendas) {
                // In the F11 mode the config is set the way finishing a sale would set it, before
                // each executar, because executar always takes the sale the config names. A failed
                // update is turned into ErroSistema and caught at 857.
                if (!m_pelaLista &&
                    !local.executar(
                        QStringLiteral("update config set GEROUULTIMAVENDA = 'S', ULTIMAVENDA = ") +
                        Sql::inteiro(id)))
                    throw ErroSistema(local.ultimoErro().text());
                const auto r = m_pelaLista ? exporta.exportarVenda(id, {7, false, false})
                                           : exporta.executar({7, false, false});
                // Retries happen when the ticket number is taken by the other terminal between
                // reading it and writing it.
                tentativas += r.tentativas;
                maiorSequencia = std::max(maiorSequencia, r.tentativas);
                if (r.marcadoLocal) ++exportadas;
            }
        } catch (const std::exception& e) {
            falha = QString::fromUtf8(e.what());
        }
    }

  private:
    int m_numero;
    QString m_bancoLocal;
    QString m_bancoServidor;
    QVector<int> m_vendas;
    bool m_pelaLista;
};

} // namespace

// Each terminal uses the F11 way (executar on the last sale) or the list way (exportarVenda by
// id); the rows cover both, one and neither.
void TstExporta::duasEstacoesAoMesmoTempo_data() {
    QTest::addColumn<bool>("listaNoPrimeiro");
    QTest::addColumn<bool>("listaNoSegundo");
    QTest::newRow("F11 nos dois") << false << false;
    QTest::newRow("lista num, F11 no outro") << true << false;
    QTest::newRow("lista nos dois") << true << true;
}

void TstExporta::duasEstacoesAoMesmoTempo() {
    QFETCH(bool, listaNoPrimeiro);
    QFETCH(bool, listaNoSegundo);
    AmbienteJanela amb;
    // The second terminal's local database: a copy of the fresh one, taken while nobody is attached.
    DM->DbvConnection.desconectar();
    const QString outroLocal = amb.banco(QStringLiteral("BD2.FDB"));
    QVERIFY(QFile::copy(amb.banco(QStringLiteral("BD.FDB")), outroLocal));
    // 0x6666 gives read and write to owner, user, group and others, so the database server can
    // open the copy.
    QFile::setPermissions(outroLocal, QFileDevice::Permissions(0x6666));
    DM->DbvConnection.conectar();
    Conexao local2(QStringLiteral("preparo-local-2"));
    local2.definir(QStringLiteral("localhost"), outroLocal);

    // Each sale has a total of its own, so every ticket can be matched to its lines.
    constexpr int vendasPorTerminal = 50;
    // Keyed by the total as Moeda::textoCurto writes it, so 948 can look each ticket up; the
    // totals are labels, not sums of the lines.
    QHash<QString, int> linhasPorTotal;
    QVector<int> vendas[2];
    for (int t = 0; t < 2; ++t) {
        for (int v = 0; v < vendasPorTerminal; ++v) {
            QVector<Item> itens;
            // Sales cycle through 1, 2 and 3 lines. Totals are 1000–1049 for the first terminal
            // and 2000–2049 for the second, so each one is unique.
            const int linhas = v % 3 + 1;
            for (int l = 0; l < linhas; ++l)
                itens.append({QStringLiteral("%1").arg(100 + l), "1", "1"});
            const QString total = QStringLiteral("%1").arg((t + 1) * 1000 + v);
            linhasPorTotal.insert(total, linhas);
            // Not marked pending: each Terminal writes the flags itself.
            vendas[t].append(venderFinalizada(t == 0 ? DM->DbvConnection : local2, total, itens, false));
        }
    }
    // Closed so that only the second thread has this database open while it runs.
    local2.desconectar();

    const QString servidor = amb.banco(QStringLiteral("telvo_srv.fdb"));
    Terminal a(1, amb.banco(QStringLiteral("BD.FDB")), servidor, vendas[0], listaNoPrimeiro);
    Terminal b(2, outroLocal, servidor, vendas[1], listaNoSegundo);
    QElapsedTimer relogio;
    relogio.start();
    a.start();
    b.start();
    // Each thread gets up to 60 s; a timeout fails the case before the counts are read.
    QVERIFY(a.wait(60000));
    QVERIFY(b.wait(60000));
    const qint64 ms = relogio.elapsed();
    QVERIFY2(a.falha.isEmpty(), qPrintable(a.falha));
    QVERIFY2(b.falha.isEmpty(), qPrintable(b.falha));
    qInfo("100 exports from two terminals in %lld ms; ticket numbers retried %d + %d times, at most %d in a "
          "row for one sale",
          ms, a.tentativas, b.tentativas, std::max(a.maiorSequencia, b.maiorSequencia));

    // Other messages are printed rather than failed, so a failing run shows them before the exact
    // counts below.
    for (const Terminal* t : {&a, &b})
        for (const QString& aviso : t->avisos)
            if (aviso != QLatin1String("Exportado Consumo com Sucesso!"))
                qWarning("unexpected message: %s", qPrintable(aviso));
    QCOMPARE(a.exportadas, vendasPorTerminal);
    QCOMPARE(b.exportadas, vendasPorTerminal);
    QCOMPARE(a.avisos.count(QStringLiteral("Exportado Consumo com Sucesso!")), vendasPorTerminal);
    QCOMPARE(b.avisos.count(QStringLiteral("Exportado Consumo com Sucesso!")), vendasPorTerminal);
    // 100 tickets with 100 distinct numbers, the largest of them 100.
    QCOMPARE(contarServidor("select count(*) from consumo"), 2 * vendasPorTerminal);
    QCOMPARE(contarServidor("select count(distinct cso_numero) from consumo"), 2 * vendasPorTerminal);
    QCOMPARE(contarServidor("select max(cso_numero) from consumo"), 2 * vendasPorTerminal);
    // Ficha and number are read in the same snapshot, so a terminal that missed the other's new ticket
    // also collides on its number and reads both again: no ficha is handed out twice.
    QCOMPARE(contarServidor("select count(*) - count(distinct ficcod) from consumo"), 0);
    // A left join, so a ticket written without lines still appears, with a count of 0.
    const auto porTicket = AmbienteTeste::linhas(
        DMServer->ConTelvo,
        QStringLiteral("select c.cso_valor, count(i.cso_numero), min(i.cso_origem), max(i.cso_origem), "
                       "c.cso_numero from consumo c left join consumo_item i on i.cso_numero = "
                       "c.cso_numero group by c.cso_numero, c.cso_valor"));
    QCOMPARE(porTicket.size(), 2 * vendasPorTerminal);
    QSet<QString> vistos;
    for (const QSqlRecord& r : porTicket) {
        const QString total = moeda(r.value(0)).textoCurto();
        // Each ticket's value must be one of the seeded totals and appear only once, so no sale
        // went over twice.
        QVERIFY2(linhasPorTotal.contains(total) && !vistos.contains(total), qPrintable(total));
        vistos.insert(total);
        // The line count proves each ticket got exactly the lines of its own sale.
        QCOMPARE(r.value(1).toInt(), linhasPorTotal.value(total));
        // Every line's CSO_ORIGEM, both smallest and largest, equals its ticket's number.
        QCOMPARE(r.value(2).toInt(), r.value(4).toInt());
        QCOMPARE(r.value(3).toInt(), r.value(4).toInt());
    }
    // This reads the first terminal's database only; its 50 sales are all marked 'E'.
    QCOMPARE(AmbienteTeste::valorLocal("select count(*) from vendas where STATUSVENDA = 'E'").toInt(),
             vendasPorTerminal);
}

namespace {

// The longest time the UI thread went without running its event loop while `trabalho` ran, as a 10 ms
// timer sees it.
qint64 maiorPausa(const std::function<void()>& trabalho) {
    // The gap is measured only while trabalho lets events run; a call that blocks shows up as one
    // gap as long as itself. For example, ticks at 10, 20 and then 250 ms give 230.
    QElapsedTimer relogio;
    relogio.start();
    qint64 ultimo = 0, maior = 0;
    QTimer tique;
    tique.setInterval(10);
    QObject::connect(&tique, &QTimer::timeout, [&] {
        const qint64 agora = relogio.elapsed();
        maior = std::max(maior, agora - ultimo);
        ultimo = agora;
    });
    tique.start();
    trabalho();
    // Also counts the time from the last tick to the end, in case trabalho never lets the timer
    // fire again.
    maior = std::max(maior, relogio.elapsed() - ultimo);
    return maior;
}

} // namespace

// Each failure is tried with and without Esc; the message is the beginning the operator's text
// must start with.
void TstExporta::esperaSemTravarAJanela_data() {
    QTest::addColumn<QString>("falha"); // "muda": Telvo accepts the connection and never answers;
                                        // "travado": another terminal holds the ticket number
    QTest::addColumn<bool>("esc");      // Esc pressed while the export waits
    QTest::addColumn<QString>("aviso"); // what the operator is told when the export ends
    const QString ocupado = QStringLiteral("Telvo ocupado por outro terminal: a venda não foi exportada.\n"
                                           "Tente de novo em instantes.");
    QTest::newRow("servidor mudo: desiste sozinha")
        << "muda" << false << "Servidor Telvo inacessível: a venda não foi exportada.";
    QTest::newRow("servidor mudo: Esc") << "muda" << true << ExportaConsumo::textoCancelada();
    QTest::newRow("numero preso: desiste sozinha") << "travado" << false << ocupado;
    QTest::newRow("numero preso: Esc") << "travado" << true << ExportaConsumo::textoCancelada();
}

// F11 against a Telvo that holds the export: the window keeps painting, says what it is doing, holds the keys
// typed meanwhile for the code field, and gives up within 5 s, or at once on Esc, with nothing written. The
// same sale then goes over whole once Telvo is back.
void TstExporta::esperaSemTravarAJanela() {
    QFETCH(QString, falha);
    QFETCH(bool, esc);
    QFETCH(QString, aviso);
    AmbienteJanela amb;
    // Open ticket 1 holds ficha 2, so the later successful export gets ficha 1 and number 2, the
    // number checked at 1064.
    inserirConsumo(1, 2, QStringLiteral("A"));
    const int id = venderFinalizada(QStringLiteral("25,80"), {{QStringLiteral("123"), "2", "12,90"}});
    // Saved so the real server can be put back after the silent-port rows.
    const QString servidorReal = DMServer->ConTelvo.servidor();

    PortaSilenciosa muda;
    std::unique_ptr<OutroTerminal> outro;
    if (falha == QLatin1String("muda")) {
        AmbienteTeste::executarLocal(QStringLiteral("update config set IPTELVOSERVER = ") +
                                     Sql::texto(QStringLiteral("127.0.0.1/%1").arg(muda.porta())));
        DMServer->conectarBanco();
    } else {
        // The other terminal must be ready, with no failure of its own, before the window tries to
        // export.
        outro = std::make_unique<OutroTerminal>(amb.banco(QStringLiteral("telvo_srv.fdb")), 2, -1);
        outro->start();
        QTRY_VERIFY(outro->pronto);
        QVERIFY2(outro->falha.isEmpty(), qPrintable(outro->falha));
    }

    TfrmPrincipal w;
    prepararJanela(w);
    // Shown and focused, so the typed keys and the band are real window events.
    w.show();
    uiDe(w)->TabFundo->setCurrentIndex(0);
    uiDe(w)->TabControl1->setCurrentIndex(0);
    uiDe(w)->edtValor->setFocus();
    QString faixaDuranteAEspera;
    // This fires 300 ms into the wait, while the export still runs. It reads the band, types 789
    // and, for the Esc rows, cancels.
    QTimer::singleShot(300, &w, [&] {
        faixaDuranteAEspera = uiDe(w)->lbmsgVenda->text();
        QTest::keyClicks(uiDe(w)->edtValor, QStringLiteral("789"));
        if (esc) QTest::keyClick(uiDe(w)->edtValor, Qt::Key_Escape);
    });
    QElapsedTimer relogio;
    relogio.start();
    // The whole export runs inside this one F11 press, so maiorPausa sees every event-loop gap
    // during the wait.
    const qint64 pausa = maiorPausa([&] { QTest::keyClick(uiDe(w)->edtValor, Qt::Key_F11); });
    const qint64 tempo = relogio.elapsed();
    qInfo("%s: export ended after %lld ms, longest event-loop gap %lld ms", QTest::currentDataTag(), tempo,
          pausa);

    // No gap over 200 ms: the window kept painting and took the keys while it waited.
    QVERIFY2(pausa <= 200, qPrintable(QString::number(pausa)));
    // Esc must end the wait within 1.5 s; otherwise the export gives up on its own within 5 s.
    QVERIFY2(tempo < (esc ? 1500 : 5000), qPrintable(QString::number(tempo)));
    QCOMPARE(faixaDuranteAEspera, QStringLiteral("Exportando venda… (Esc cancela)"));
    QCOMPARE(Mensagem::textos().size(), 1);
    QVERIFY2(Mensagem::textos().first().startsWith(aviso), qPrintable(Mensagem::textos().first()));
    QCOMPARE(uiDe(w)->lbmsgVenda->text(), QStringLiteral("..."));
    QCOMPARE(statusVenda(id), QStringLiteral("F"));
    QCOMPARE(flagExportar(), QStringLiteral("S"));
    // The keys typed while it waited reach the code field, after the outcome was shown.
    QTRY_COMPARE(uiDe(w)->edtValor->text(), QStringLiteral("789"));

    // Telvo free again: the same sale goes over once, with the number the other terminal let go.
    outro.reset();
    if (falha == QLatin1String("muda")) {
        AmbienteTeste::executarLocal(QStringLiteral("update config set IPTELVOSERVER = ") +
                                     Sql::texto(servidorReal));
        DMServer->conectarBanco();
    }
    // Clears the 789 so the field is empty for the retry.
    uiDe(w)->edtValor->clear();
    Mensagem::limpar();
    QTest::keyClick(uiDe(w)->edtValor, Qt::Key_F11);
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Exportado Consumo com Sucesso!")});
    QCOMPARE(statusVenda(id), QStringLiteral("E"));
    QCOMPARE(contarServidor("select count(*) from consumo where cso_valor = 25.80"), 1);
    // The retry wrote its one line under number 2, so the number the other terminal held was
    // reused.
    QCOMPARE(contarServidor("select count(*) from consumo_item where cso_numero = 2"), 1);
    w.close();
}

// The program told to stop (as a signal does, by leaving every event loop) while an export waits on a silent
// Telvo: the wait ends at once and nothing is told or written; the window then goes once the connection
// attempt has given up, within its bound (a stop by a signal does not wait for that: the process ends first).
void TstExporta::programaParaDuranteAExportacao() {
    AmbienteJanela amb;
    const int id = venderFinalizada(QStringLiteral("25,80"), {{QStringLiteral("123"), "2", "12,90"}});
    PortaSilenciosa muda;
    AmbienteTeste::executarLocal(QStringLiteral("update config set IPTELVOSERVER = ") +
                                 Sql::texto(QStringLiteral("127.0.0.1/%1").arg(muda.porta())));
    // The terminal now points at a port that accepts the connection and never answers.
    DMServer->conectarBanco();

    auto w = std::make_unique<TfrmPrincipal>();
    prepararJanela(*w);
    // Leaving every event loop at 300 ms is how this case stands in for a stop signal; the
    // export's wait has to return at once when it happens.
    QTimer::singleShot(300, [] { QCoreApplication::exit(0); });
    QElapsedTimer relogio;
    relogio.start();
    w->gerarUltimoConsumoServer();
    const qint64 espera = relogio.elapsed();
    // Lets event loops run again in the cases that follow.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    // Destroying the window waits for the stalled connection attempt to give up, and the check at
    // 1093 bounds that wait to 5 s.
    w.reset();
    const qint64 total = relogio.elapsed();
    qInfo("stop during an export: wait ended after %lld ms, window gone after %lld ms", espera, total);
    QVERIFY2(espera < 1000, qPrintable(QString::number(espera)));
    QVERIFY2(total < 5000, qPrintable(QString::number(total)));
    QCOMPARE(Mensagem::textos(), QStringList{});
    // The stop left the sale unexported and showed no message.
    QCOMPARE(statusVenda(id), QStringLiteral("F"));
}

QTEST_MAIN(TstExporta)
#include "tst_exporta.moc"
