/*
 * Exercises the export of finished sales from the local database to the Telvo server database
 * through ExportaConsumo and VendasPendentesStore. Each test builds a fresh AmbienteTeste, seeds
 * sales with venderFinalizada and tickets with inserirConsumo, runs an export, and then checks
 * both sides: the Resultado or ResultadoTodas returned, the sale status and config keys locally,
 * and the consumo rows read back by ticketDoTotal and servidor. Some tests take a database file
 * off line with desligar and bring it back with religar. Others hook definirAntesDeMarcar to act
 * between the Telvo commit and the local mark, or run OutroTerminal and Terminal threads against
 * the same files to exercise row locks.
 */
#include "data/uConexao.h"
#include "data/uDM.h"
#include "data/uDmServer.h"
#include "data/uMoeda.h"
#include "data/uSql.h"
#include "data/uTransacao.h"
#include "export/uDiarioExportacao.h"
#include "export/uExportaConsumo.h"
#include "export/uVendasPendentesStore.h"
#include "tests/support/AmbienteTeste.h"
#include "tests/support/Consultas.h"
#include "tests/support/OutroTerminal.h"
#include "tests/support/VendaPronta.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>
#include <memory>
#include <vector>

// The export of finished sales to Telvo without a window, against the real databases: the list of sales
// waiting for it, a chosen sale, all of them in order, the journal of committed tickets and the bounded wait
// on another terminal's locks.
class TstNucleoExporta : public QObject {
    Q_OBJECT
  private slots:
    void listaDePendentes();
    // Each slot ending in _data feeds rows to the slot of the same name without the suffix, and
    // QtTest runs that slot once per row, reading the columns with QFETCH.
    void exportarEscolhida_data();
    void exportarEscolhida();
    void exportarTodasEmOrdem();
    void exportarTodasParaNaFalha();
    void telvoInacessivelNaoMudaNada();
    void fecharConsumosNaoReescreveFechados_data();
    void fecharConsumosNaoReescreveFechados();
    void fechadoTravadoNaoPrendeExportacao();
    void numeroSegueOTelvo();
    void consumoGravadoNuncaDuasVezes_data();
    void consumoGravadoNuncaDuasVezes();
    void diarioDeOutraVendaDescartado();
    void ticketTravadoPorOutroTerminal_data();
    void ticketTravadoPorOutroTerminal();
    void cancelamento_data();
    void cancelamento();
    void variosTerminaisAoMesmoTempo_data();
    void variosTerminaisAoMesmoTempo();
};

namespace {

using Consulta::config;
using Consulta::servidor;
using Consulta::status;

using VendaPronta::venderFinalizada;

// Writes a ticket straight into Telvo's consumo table with operator '000007', today's date and
// value 1. The ficha is zero-padded to ten digits, so ficha 3 becomes '0000000003'. Tests use this
// to occupy numbers and fichas, and to set statuses such as A, F or X, before an export runs.
void inserirConsumo(int numero, int ficha, const QString& status) {
    AmbienteTeste::executar(
        DMServer->ConTelvo,
        QStringLiteral("insert into consumo (cso_numero, ficcod, funcod, cso_data_emissao, cso_hora_emissao, "
                       "cso_valor, cso_status) values (%1, %2, '000007', current_date, '0800', 1, %3)")
            .arg(Sql::inteiro(numero), Sql::texto(QStringLiteral("%1").arg(ficha, 10, 10, QChar('0'))),
                 Sql::texto(status)));
}

// The ticket of a sale, matched by its total: "numero|ficha|funcod|linhas".
QString ticketDoTotal(const QString& total) {
    // Each ticket comes with its count of consumo_item rows. The total goes through
    // Moeda::converte and Sql::decimal2, so that a string such as "25,80" compares against
    // cso_valor as a number.
    const auto l = AmbienteTeste::linhas(
        DMServer->ConTelvo,
        QStringLiteral("select c.cso_numero, c.ficcod, c.funcod, (select count(*) from consumo_item i where "
                       "i.cso_numero = c.cso_numero) from consumo c where c.cso_valor = ") +
            Sql::decimal2(Moeda::converte(total)));
    // Zero or several matches come back as a count instead of a ticket, so a test can expect "0
    // tickets" when a sale must not reach Telvo.
    if (l.size() != 1) return QStringLiteral("%1 tickets").arg(l.size());
    // ficcod and funcod are trimmed because they come back as padded text. For example, ticket 3
    // on ficha 3 by operator 12 with one item gives "3|0000000003|000012|1".
    return QStringList{l[0].value(0).toString(), l[0].value(1).toString().trimmed(),
                       l[0].value(2).toString().trimmed(), l[0].value(3).toString()}
        .join('|');
}

// These are the export options for every call in this file. The 7 reappears as funcod 000007 on
// tickets that F11 credits to the given operator or that belong to a sale with operator 0; the two
// flags stay false throughout.
ExportaConsumo::Entrada entrada() {
    return {7, false, false};
}

// A terminal of its own: its connections, its journal, its sales, exported one after another once started.
class Terminal : public QThread {
  public:
    // Only stores the file paths and the sale ids. Nothing connects until run executes on the new
    // thread.
    Terminal(QString local, QString telvo, QString diario, QVector<int> vendas)
        : m_local(std::move(local)), m_telvo(std::move(telvo)), m_diario(std::move(diario)),
          m_vendas(std::move(vendas)) {}
    // Written only inside run and read by the test after wait returns, so the reads come after the
    // writes.
    QStringList falhas;
    // Sum of Resultado::tentativas over this terminal's sales; the test logs the total as numbers
    // found taken.
    int tentativas = 0;

  protected:
    void run() override {
        // Connection names must differ between threads, so the object's address goes into the
        // name.
        const QString nome = QStringLiteral("terminal-%1").arg(quintptr(this));
        Conexao local(nome + QStringLiteral("-local"));
        local.definir(QStringLiteral("localhost"), m_local);
        Conexao telvo(nome + QStringLiteral("-telvo"));
        telvo.definir(QStringLiteral("localhost"), m_telvo);
        QString erro;
        // A failed connection ends the thread with the error recorded, so the test's check on
        // falhas reports it.
        if (!local.tentarConectar(&erro) || !telvo.tentarConectar(&erro)) {
            falhas << erro;
            return;
        }
        // Each terminal gets its own journal file, as separate machines would have.
        ExportaConsumo exporta({&local, &telvo, m_diario});
        for (int id : m_vendas) {
            const ExportaConsumo::Resultado r = exporta.exportarVenda(id, entrada());
            tentativas += r.tentativas;
            // Only a sale left unmarked locally counts as a failure, and its warnings are joined
            // into the message.
            if (!r.marcadoLocal) falhas << QStringLiteral("venda %1: %2").arg(id).arg(r.avisos.join("; "));
        }
    }

  private:
    QString m_local, m_telvo, m_diario;
    QVector<int> m_vendas;
};

} // namespace

// Only the two sales made without an explicit status are expected in the list. The ones made with
// status A (open), E (exported) and C (cancelled) must be left out.
void TstNucleoExporta::listaDePendentes() {
    AmbienteTeste amb;
    const int caixa = AmbienteTeste::abrirCaixa();
    const int aberta = venderFinalizada("5", {{"123", "1", "5"}}, false, 12, QStringLiteral("A"));
    const int primeira = venderFinalizada("25,80", {{"123", "2", "12,90"}}, false);
    const int exportada = venderFinalizada("3", {{"131", "1", "3"}}, false, 12, QStringLiteral("E"));
    const int cancelada = venderFinalizada("4", {{"141", "1", "4"}}, false, 12, QStringLiteral("C"));
    const int segunda = venderFinalizada("7,97", {{"131", "1,5", "2,99"}, {"141", "0,5", "6,97"}}, true, 3);
    Q_UNUSED(aberta);
    Q_UNUSED(exportada);
    Q_UNUSED(cancelada);
    // The first belongs to the open shift (operator 12's name); the second to no shift this database knows.
    AmbienteTeste::executarLocal(
        QStringLiteral("update vendas set IDCAIXA = %1 where VENDAID = %2").arg(caixa).arg(primeira));
    AmbienteTeste::executarLocal(
        QStringLiteral("update vendas set IDCAIXA = 999 where VENDAID = %1").arg(segunda));

    VendasPendentesStore store(DM->DbvConnection);
    // idsEmOrdem gives the oldest sale first, while listar gives the newest first, as the index
    // checks below show.
    QCOMPARE(store.contar(), std::optional<int>(2));
    QCOMPARE(store.idsEmOrdem(), std::optional<QVector<int>>(QVector<int>{primeira, segunda}));
    const auto lista = store.listar();
    QVERIFY(lista);
    QCOMPARE(lista->size(), 2);
    const VendaPendente& nova = lista->at(0);
    const VendaPendente& velha = lista->at(1);
    QCOMPARE(nova.idVenda, segunda);
    QCOMPARE(nova.vendedor, 3);
    // IDCAIXA 999 matches no shift, so the row still comes back but with an empty operator name.
    QCOMPARE(nova.nomeVendedor, QString());
    QCOMPARE(nova.itens, 2);
    QCOMPARE(nova.total, std::optional<Moeda>(Moeda::converte("7,97")));
    QCOMPARE(nova.data, QDate::currentDate());
    QCOMPARE(velha.idVenda, primeira);
    QCOMPARE(velha.vendedor, 12);
    // The name comes from the shift opened by abrirCaixa, to which primeira was moved above.
    QCOMPARE(velha.nomeVendedor, QStringLiteral("MARIA DA SILVA"));
    QCOMPARE(velha.itens, 1);
    QCOMPARE(velha.total, std::optional<Moeda>(Moeda::converte("25,80")));

    // A database that cannot be read is no empty list.
    DM->DbvConnection.desconectar();
    // The local connection is dropped before the file goes off line, so the store cannot read
    // through a connection that is already open.
    amb.desligar(QStringLiteral("BD.FDB"));
    // nullopt, unlike 0, lets callers tell a failed read from an empty list.
    QCOMPARE(store.contar(), std::nullopt);
    QVERIFY(!store.listar());
    amb.religar(QStringLiteral("BD.FDB"));
}

void TstNucleoExporta::exportarEscolhida_data() {
    QTest::addColumn<QString>("escolhida"); // "velha", "nova" (ULTIMAVENDA) or a status for a third sale
    QTest::addColumn<QStringList>("avisos");
    QTest::addColumn<QString>("ticketVelha");
    QTest::addColumn<QString>("ticketNova");
    // Expected GEROUULTIMAVENDA after the export. It drops to N only when the ULTIMAVENDA sale
    // itself is exported, as F11 would do, and stays S in every other row.
    QTest::addColumn<QString>("gerou");
    const QStringList sucesso{QStringLiteral("Exportado Consumo com Sucesso!")};
    // Tickets 1 and 2 are open (fichas 1 and 2): the export takes ficha 3, number 3. The operator is the
    // sale's.
    QTest::newRow("a mais antiga: config intacta") << "velha" << sucesso << "3|0000000003|000012|1"
                                                   << "0 tickets"
                                                   << "S";
    // nova has operator 5 and two items, hence funcod 000005 and an item count of 2.
    QTest::newRow("a da ULTIMAVENDA: como a F11") << "nova" << sucesso << "0 tickets"
                                                  << "3|0000000003|000005|2"
                                                  << "N";
    // The %1 in an expected warning is filled in with the chosen sale id by the test before
    // comparing.
    QTest::newRow("já exportada") << "E" << QStringList{QStringLiteral("A venda %1 já foi exportada.")}
                                  << "0 tickets"
                                  << "0 tickets"
                                  << "S";
    QTest::newRow("ainda aberta") << "A"
                                  << QStringList{QStringLiteral("A venda %1 não está aguardando exportação.")}
                                  << "0 tickets"
                                  << "0 tickets"
                                  << "S";
    QTest::newRow("cancelada") << "C"
                               << QStringList{QStringLiteral("A venda %1 não está aguardando exportação.")}
                               << "0 tickets"
                               << "0 tickets"
                               << "S";
    // "nenhuma" is neither a name nor one letter, so the test exports id 9999, which no sale has.
    QTest::newRow("inexistente") << "nenhuma" << QStringList{QStringLiteral("Nenhuma Venda Localizada")}
                                 << "0 tickets"
                                 << "0 tickets"
                                 << "S";
}

// One sale of the list, by the same path as F11: same statements, numbering and messages.
void TstNucleoExporta::exportarEscolhida() {
    QFETCH(QString, escolhida);
    QFETCH(QStringList, avisos);
    QFETCH(QString, ticketVelha);
    QFETCH(QString, ticketNova);
    QFETCH(QString, gerou);
    AmbienteTeste amb;
    inserirConsumo(1, 1, QStringLiteral("A"));
    inserirConsumo(2, 2, QStringLiteral("A"));
    const int velha = venderFinalizada("25,80", {{"123", "2", "12,90"}}, false, 12);
    int outra = 0;
    // A one-letter choice is a status: a third sale with that status is made between velha and
    // nova, so that nova stays the ULTIMAVENDA.
    if (escolhida.size() == 1) outra = venderFinalizada("1,11", {{"123", "1", "1,11"}}, false, 12, escolhida);
    const int nova = venderFinalizada("7,97", {{"131", "1,5", "2,99"}, {"141", "0,5", "6,97"}}, true, 5);
    // When outra is 0 (the "nenhuma" row), the id falls through to 9999.
    const int id = escolhida == QLatin1String("velha")  ? velha
                   : escolhida == QLatin1String("nova") ? nova
                   : outra                              ? outra
                                                        : 9999;

    ExportaConsumo exporta;
    const ExportaConsumo::Resultado r = exporta.exportarVenda(id, entrada());
    // Placeholders are filled only in warnings that contain %1; the success text has none and is
    // left as it is.
    for (QString& a : avisos)
        if (a.contains(QLatin1String("%1"))) a = a.arg(id);
    QCOMPARE(r.avisos, avisos);
    QCOMPARE(r.idVendaExportar, id);
    QCOMPARE(ticketDoTotal("25,80"), ticketVelha);
    QCOMPARE(ticketDoTotal("7,97"), ticketNova);
    // The sale is marked locally exactly when the export reports success.
    QCOMPARE(r.marcadoLocal, avisos.first().startsWith(QLatin1String("Exportado")));
    QCOMPARE(r.textoFicha, r.marcadoLocal ? QStringLiteral("Ficha numero : 3") : QString());
    // Only the exported sale turns to E; every other sale keeps F.
    QCOMPARE(status(velha), QLatin1String(escolhida == QLatin1String("velha") ? "E" : "F"));
    QCOMPARE(status(nova), QLatin1String(escolhida == QLatin1String("nova") ? "E" : "F"));
    if (outra) QCOMPARE(status(outra), escolhida);
    QCOMPARE(config("GEROUULTIMAVENDA"), gerou);
    // Exporting from the list never moves ULTIMAVENDA, even when it exports that very sale.
    QCOMPARE(config("ULTIMAVENDA"), QString::number(nova));
    // Two tickets are seeded, and one more is added only on success.
    QCOMPARE(servidor("select count(*) from consumo"), 2 + (r.marcadoLocal ? 1 : 0));

    // Never twice: not by the list, not by F11.
    if (r.marcadoLocal) {
        // Exporting the same sale from the list again must refuse it, whatever its first path was.
        const ExportaConsumo::Resultado deNovo = exporta.exportarVenda(id, entrada());
        QCOMPARE(deNovo.avisos, QStringList{QStringLiteral("A venda %1 já foi exportada.").arg(id)});
        // If the list already exported nova, F11 refuses it. Otherwise F11 exports nova now, which
        // gives 4 tickets in all.
        const ExportaConsumo::Resultado f11 = ExportaConsumo().executar(entrada());
        QCOMPARE(f11.marcadoLocal, id != nova);
        if (id == nova) QCOMPARE(f11.avisos, QStringList{QStringLiteral("Ultima Venda Já Foi Exportada")});
        QCOMPARE(servidor("select count(*) from consumo"), id == nova ? 3 : 4);
        // Tickets above number 2 are the new ones. Their distinct values count 2 when the list
        // sale and nova differ, and 1 when they are the same sale.
        QCOMPARE(servidor("select count(distinct cso_valor) from consumo where cso_numero > 2"),
                 id == nova ? 1 : 2);
    }
}

// Ticket 1 holds ficha 2 open, so the first export takes number 2 with ficha 1, and the next one
// must skip ficha 2.
void TstNucleoExporta::exportarTodasEmOrdem() {
    AmbienteTeste amb;
    inserirConsumo(1, 2, QStringLiteral("A"));
    const int a = venderFinalizada("1,10", {{"123", "1", "1,10"}}, false, 3);
    const int jaFoi = venderFinalizada("9,99", {{"123", "1", "9,99"}}, false, 3, QStringLiteral("E"));
    const int b = venderFinalizada("2,20", {{"131", "1", "1,10"}, {"141", "1", "1,10"}}, false, 4);
    // c is the ULTIMAVENDA and has operator 0, so its ticket is expected to carry 7 from entrada.
    const int c = venderFinalizada("3,30", {{"141", "3", "1,10"}}, true, 0);
    Q_UNUSED(jaFoi);

    ExportaConsumo exporta;
    const ExportaConsumo::ResultadoTodas t = exporta.exportarTodas(entrada());
    // jaFoi is already E, so only a, b and c are pending: 3 found and 3 exported.
    QCOMPARE(t.avisos, QStringList{QStringLiteral("3 vendas exportadas com sucesso!")});
    QCOMPARE(t.pendentes, 3);
    QCOMPARE(t.exportadas, 3);
    QCOMPARE(t.idVendaFalha, 0);
    // Oldest first, each its own ticket and ficha; a sale without an operator takes the one given.
    QCOMPARE(ticketDoTotal("1,10"), QStringLiteral("2|0000000001|000003|1"));
    QCOMPARE(ticketDoTotal("2,20"), QStringLiteral("3|0000000003|000004|2"));
    QCOMPARE(ticketDoTotal("3,30"), QStringLiteral("4|0000000004|000007|1"));
    // textoFicha reports the ficha of the last ticket written, here 4.
    QCOMPARE(t.textoFicha, QStringLiteral("Ficha numero : 4"));
    for (int id : {a, b, c})
        QCOMPARE(status(id), QStringLiteral("E"));
    // c was the ULTIMAVENDA, so exporting all of the sales also clears GEROUULTIMAVENDA.
    QCOMPARE(config("GEROUULTIMAVENDA"), QStringLiteral("N"));

    // A second run finds no sale left and writes no ticket; the count stays at the seeded one plus
    // three.
    const ExportaConsumo::ResultadoTodas nada = exporta.exportarTodas(entrada());
    QCOMPARE(nada.avisos, QStringList{QStringLiteral("Nenhuma venda aguardando exportação.")});
    QCOMPARE(nada.pendentes, 0);
    QCOMPARE(servidor("select count(*) from consumo"), 4);
}

void TstNucleoExporta::exportarTodasParaNaFalha() {
    AmbienteTeste amb;
    // This trigger makes Telvo refuse any item of product 131, so b fails while a and c would be
    // accepted.
    AmbienteTeste::executar(DMServer->ConTelvo,
                            QStringLiteral("create exception E_RECUSA 'Produto recusado'"));
    AmbienteTeste::executar(
        DMServer->ConTelvo,
        QStringLiteral("create trigger TR_RECUSA for consumo_item active before insert position 0 "
                       "as begin if (new.procod = '00000000000131') then exception E_RECUSA; end"));
    const int a = venderFinalizada("1,10", {{"123", "1", "1,10"}}, false);
    const int b = venderFinalizada("2,20", {{"131", "1", "2,20"}}, false);
    const int c = venderFinalizada("3,30", {{"141", "1", "3,30"}}, true);

    ExportaConsumo exporta;
    const ExportaConsumo::ResultadoTodas t = exporta.exportarTodas(entrada());
    // The run stops at b: a is exported, while b and c stay F. ResultadoTodas names b as the
    // failed sale.
    QCOMPARE(t.avisos, QStringList{QStringLiteral("Erro ao gravar consumo")});
    QCOMPARE(t.pendentes, 3);
    QCOMPARE(t.exportadas, 1);
    QCOMPARE(t.idVendaFalha, b);
    QCOMPARE(t.textoFicha, QStringLiteral("Ficha numero : 1"));
    QCOMPARE(status(a), QStringLiteral("E"));
    QCOMPARE(status(b), QStringLiteral("F"));
    QCOMPARE(status(c), QStringLiteral("F"));
    // c, the ULTIMAVENDA, was never reached, so GEROUULTIMAVENDA stays S.
    QCOMPARE(config("GEROUULTIMAVENDA"), QStringLiteral("S"));
    // b's refused item left neither a header nor an item behind, so only a's ticket and its single
    // item remain.
    QCOMPARE(servidor("select count(*) from consumo"), 1);
    QCOMPARE(servidor("select count(*) from consumo_item"), 1);

    // Once Telvo takes the product again, the rest goes in order.
    AmbienteTeste::executar(DMServer->ConTelvo, QStringLiteral("drop trigger TR_RECUSA"));
    const ExportaConsumo::ResultadoTodas resto = exporta.exportarTodas(entrada());
    QCOMPARE(resto.avisos, QStringList{QStringLiteral("2 vendas exportadas com sucesso!")});
    // Because b left no row, the resumed run reuses number 2 and ficha 2 with no gap.
    QCOMPARE(ticketDoTotal("2,20"), QStringLiteral("2|0000000002|000012|1"));
    QCOMPARE(ticketDoTotal("3,30"), QStringLiteral("3|0000000003|000012|1"));
    QCOMPARE(config("GEROUULTIMAVENDA"), QStringLiteral("N"));
}

void TstNucleoExporta::telvoInacessivelNaoMudaNada() {
    AmbienteTeste amb;
    const int a = venderFinalizada("1,10", {{"123", "1", "1,10"}}, false);
    const int b = venderFinalizada("2,20", {{"131", "1", "2,20"}}, true);
    // Both the connection and the file go away, so the export must fail to reach Telvo rather than
    // reuse an open link.
    DMServer->ConTelvo.desconectar();
    amb.desligar(QStringLiteral("telvo_srv.fdb"));

    QElapsedTimer relogio;
    relogio.start();
    ExportaConsumo exporta;
    const ExportaConsumo::Resultado r = exporta.exportarVenda(a, entrada());
    const ExportaConsumo::ResultadoTodas t = exporta.exportarTodas(entrada());
    // Both calls together must give up within 5 s instead of waiting on a long connection timeout.
    QVERIFY2(relogio.elapsed() < 5000, qPrintable(QString::number(relogio.elapsed())));
    QCOMPARE(r.avisos.size(), 1);
    QVERIFY2(
        r.avisos.first().startsWith(QStringLiteral("Servidor Telvo inacessível: a venda não foi exportada.")),
        qPrintable(r.avisos.first()));
    QCOMPARE(t.exportadas, 0);
    // exportarTodas stops at the oldest pending sale, a, and exports nothing.
    QCOMPARE(t.idVendaFalha, a);
    QCOMPARE(t.avisos.size(), 1);
    QVERIFY(t.avisos.first().startsWith(QStringLiteral("Servidor Telvo inacessível")));
    QCOMPARE(status(a), QStringLiteral("F"));
    QCOMPARE(status(b), QStringLiteral("F"));
    QCOMPARE(config("GEROUULTIMAVENDA"), QStringLiteral("S"));
    QCOMPARE(VendasPendentesStore(DM->DbvConnection).contar(), std::optional<int>(2));
    // Nothing reached Telvo, so no journal file may be created.
    QVERIFY(!QFile::exists(DiarioExportacao::arquivoPadrao()));
    amb.religar(QStringLiteral("telvo_srv.fdb"));
    // After religar, Telvo is confirmed to hold no ticket from the failed attempts.
    QCOMPARE(servidor("select count(*) from consumo"), 0);
}

void TstNucleoExporta::fecharConsumosNaoReescreveFechados_data() {
    QTest::addColumn<QString>("antes");
    QTest::addColumn<QString>("depois");
    QTest::addColumn<bool>("reescrito");
    QTest::newRow("aberto fica aberto") << "A"
                                        << "A" << false;
    QTest::newRow("fechado não é reescrito") << "F"
                                             << "F" << false;
    // Any status other than A or F is closed to F; the comparison is case-sensitive, so a
    // lowercase f is rewritten too.
    QTest::newRow("outro status fecha") << "X"
                                        << "F" << true;
    QTest::newRow("minúscula fecha") << "f"
                                     << "F" << true;
}

// The closing of old tickets touches only the rows it changes: a long history of closed tickets is read, not
// written again (the end state is the same as rewriting every one).
void TstNucleoExporta::fecharConsumosNaoReescreveFechados() {
    QFETCH(QString, antes);
    QFETCH(QString, depois);
    QFETCH(bool, reescrito);
    AmbienteTeste amb;
    // This table and trigger record every consumo row that receives an UPDATE, so the test can
    // count rewrites, including ones that leave the value unchanged.
    AmbienteTeste::executar(DMServer->ConTelvo,
                            QStringLiteral("create table tst_reescritos (numero integer)"));
    AmbienteTeste::executar(DMServer->ConTelvo,
                            QStringLiteral("create trigger tr_reescritos for consumo after update as begin "
                                           "insert into tst_reescritos values (old.cso_numero); end"));
    inserirConsumo(1, 1, antes);
    const int id = venderFinalizada("1,10", {{"123", "1", "1,10"}});
    // F11 exports the new sale and closes the old tickets on the way.
    const ExportaConsumo::Resultado r = ExportaConsumo().executar(entrada());
    QVERIFY(r.marcadoLocal);
    QCOMPARE(status(id), QStringLiteral("E"));
    QCOMPARE(AmbienteTeste::valor(DMServer->ConTelvo, "select cso_status from consumo where cso_numero = 1")
                 .toString()
                 .trimmed(),
             depois);
    // One logged update when ticket 1 had to change; none when it was already A or F.
    QCOMPARE(servidor("select count(*) from tst_reescritos"), reescrito ? 1 : 0);
}

// The back office holding a closed ticket (an uncommitted change to it) neither holds the export nor keeps
// the other tickets from being closed: that row is no longer written.
void TstNucleoExporta::fechadoTravadoNaoPrendeExportacao() {
    AmbienteTeste amb;
    inserirConsumo(1, 1, QStringLiteral("F"));
    inserirConsumo(2, 2, QStringLiteral("A"));
    inserirConsumo(3, 3, QStringLiteral("X"));
    const int id = venderFinalizada("1,10", {{"123", "1", "1,10"}});
    // A second connection acts as the back office on the same Telvo file.
    Conexao escritorio(QStringLiteral("escritorio"));
    escritorio.definir(QStringLiteral("localhost"), amb.banco(QStringLiteral("telvo_srv.fdb")));
    escritorio.conectar();
    QSqlDatabase db = escritorio.db();
    // t keeps the transaction open until the end of the test, so the row lock on ticket 1 holds
    // for the whole export.
    Transacao t(db);
    QSqlQuery q(db);
    // An uncommitted change locks closed ticket 1 against writers.
    QVERIFY(q.exec(QStringLiteral("update consumo set cso_valor = 2 where cso_numero = 1")));

    QElapsedTimer relogio;
    relogio.start();
    const ExportaConsumo::Resultado r = ExportaConsumo().executar(entrada());
    const qint64 ms = relogio.elapsed();
    qInfo("export beside a locked closed ticket: %lld ms", ms);
    // The limit of 1 s fails any run that waits for the lock on ticket 1 to clear, as a rewrite of
    // that row would.
    QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
    QCOMPARE(r.avisos, QStringList{QStringLiteral("Exportado Consumo com Sucesso!")});
    QCOMPARE(status(id), QStringLiteral("E"));
    // The number follows the highest, 3, to give 4. Ficha 1 is reused because ticket 1 is closed,
    // and it is lower than ficha 3, which is freed when ticket 3 is closed.
    QCOMPARE(ticketDoTotal("1,10"), QStringLiteral("4|0000000001|000007|1"));
    // Ticket 3 is still closed from X to F despite the lock held on ticket 1.
    QCOMPARE(AmbienteTeste::valor(DMServer->ConTelvo, "select cso_status from consumo where cso_numero = 3")
                 .toString()
                 .trimmed(),
             QStringLiteral("F"));
}

// The highest ticket number is read from the last one this terminal saw, and still follows whatever others
// did to the table meanwhile: higher numbers written, recent tickets taken away.
void TstNucleoExporta::numeroSegueOTelvo() {
    AmbienteTeste amb;
    inserirConsumo(1, 1, QStringLiteral("F"));
    inserirConsumo(2, 2, QStringLiteral("F"));
    // The same object serves all three exports, so any number remembered from a previous call is
    // put to the test.
    ExportaConsumo exporta;
    venderFinalizada("1,10", {{"123", "1", "1,10"}});
    // The highest existing number is 2, so this gives 3.
    QCOMPARE(exporta.executar(entrada()).numero, 3);
    inserirConsumo(40, 1, QStringLiteral("F"));
    venderFinalizada("2,20", {{"123", "1", "2,20"}});
    // Ticket 40, written by someone else after the previous export, must be seen: 40 + 1.
    QCOMPARE(exporta.executar(entrada()).numero, 41);
    // Items are deleted before their tickets, leaving only tickets 1 and 2.
    AmbienteTeste::executar(DMServer->ConTelvo,
                            QStringLiteral("delete from consumo_item where cso_numero >= 3"));
    AmbienteTeste::executar(DMServer->ConTelvo, QStringLiteral("delete from consumo where cso_numero >= 3"));
    venderFinalizada("3,30", {{"123", "1", "3,30"}});
    // After the deletion the highest number is 2 again, so the next is 3 and not 42; ficha 1 is
    // free because ticket 1 is closed.
    QCOMPARE(exporta.executar(entrada()).numero, 3);
    QCOMPARE(ticketDoTotal("3,30"), QStringLiteral("3|0000000001|000007|1"));
}

void TstNucleoExporta::consumoGravadoNuncaDuasVezes_data() {
    QTest::addColumn<QString>("depois"); // how the sale comes back after the restart
    QTest::newRow("pela lista") << "lista";
    QTest::newRow("pela F11") << "f11";
    QTest::newRow("ao iniciar") << "inicio";
    QTest::newRow("exportar todas") << "todas";
}

// Telvo commits, the local database goes off line before the sale is marked, the program starts again: the
// journal on disk keeps the ticket from being written a second time, whichever way the sale comes back.
void TstNucleoExporta::consumoGravadoNuncaDuasVezes() {
    QFETCH(QString, depois);
    AmbienteTeste amb;
    // A single sale, the ULTIMAVENDA, exported by F11 on its first pass.
    const int id = venderFinalizada("25,80", {{"123", "2", "12,90"}});
    {
        ExportaConsumo exporta;
        // The hook runs after the Telvo commit and before the local mark.
        exporta.definirAntesDeMarcar([&](const ExportaConsumo::Resultado& r) {
            QCOMPARE(r.numero, 1);
            // Already on disk, before anything else can fail.
            const auto c = DiarioExportacao().buscar(
                DM->DbvConnection.servidor() + QLatin1Char(':') + DM->DbvConnection.banco(), id);
            QVERIFY(c);
            QCOMPARE(c->ficha, 1);
            QCOMPARE(c->numero, 1);
            // Switching off the local file here makes the mark that follows fail.
            amb.desligar(QStringLiteral("BD.FDB"));
        });
        const ExportaConsumo::Resultado r = exporta.executar(entrada());
        // Exported but not marked: the warning has to say both that the sale was not marked and
        // that the ticket will not be written again.
        QVERIFY(r.exportado);
        QVERIFY(!r.marcadoLocal);
        QCOMPARE(r.avisos.size(), 1);
        QVERIFY2(r.avisos.first().contains(QStringLiteral("não foi marcada como exportada")),
                 qPrintable(r.avisos.first()));
        QVERIFY(r.avisos.first().contains(QStringLiteral("não será gravado outra vez")));
    }
    // Telvo keeps the one committed ticket, and the journal file stays on disk for the next start.
    QCOMPARE(servidor("select count(*) from consumo"), 1);
    QVERIFY(QFile::exists(DiarioExportacao::arquivoPadrao()));
    amb.religar(QStringLiteral("BD.FDB"));
    // Locally nothing changed: still F and still flagged for F11.
    QCOMPARE(status(id), QStringLiteral("F"));
    QCOMPARE(config("GEROUULTIMAVENDA"), QStringLiteral("S"));

    // A new export object and new connections, as after a restart of the program.
    DM->DbvConnection.desconectar();
    DMServer->ConTelvo.desconectar();
    ExportaConsumo exporta;
    QStringList avisos;
    if (depois == QLatin1String("lista")) {
        avisos = exporta.exportarVenda(id, entrada()).avisos;
    } else if (depois == QLatin1String("f11")) {
        avisos = exporta.executar(entrada()).avisos;
    } else if (depois == QLatin1String("todas")) {
        avisos = exporta.exportarTodas(entrada()).avisos;
    } else {
        // Reconciliation at start is expected to return 0 here, and F11 then finds the sale
        // already exported.
        QCOMPARE(exporta.reconciliar(), 0);
        // Then F11 finds nothing left to do.
        avisos = exporta.executar(entrada()).avisos;
    }
    // Only "inicio" reports the sale as already exported; the other three paths report success for
    // it.
    QCOMPARE(avisos,
             QStringList{depois == QLatin1String("inicio") ? QStringLiteral("Ultima Venda Já Foi Exportada")
                         : depois == QLatin1String("todas")
                             ? QStringLiteral("1 venda exportada com sucesso!")
                             : QStringLiteral("Exportado Consumo com Sucesso!")});
    // Every path ends with the same single ticket and item: the journal completes the mark without
    // writing to Telvo again.
    QCOMPARE(servidor("select count(*) from consumo"), 1);
    QCOMPARE(servidor("select count(*) from consumo_item"), 1);
    QCOMPARE(status(id), QStringLiteral("E"));
    QCOMPARE(config("GEROUULTIMAVENDA"), QStringLiteral("N"));
    // Once the sale is marked, its journal entry is removed.
    QVERIFY(!DiarioExportacao().buscar(
        DM->DbvConnection.servidor() + QLatin1Char(':') + DM->DbvConnection.banco(), id));
}

// An entry whose sale is no longer the same sale (a local database made anew gives out the same numbers) does
// not stop that new sale from going to Telvo, and is dropped.
void TstNucleoExporta::diarioDeOutraVendaDescartado() {
    AmbienteTeste amb;
    const int id = venderFinalizada("25,80", {{"123", "2", "12,90"}});
    const QString banco = DM->DbvConnection.servidor() + QLatin1Char(':') + DM->DbvConnection.banco();
    // The entry has the key of the new sale but a signature that does not match it, as one left by
    // an earlier database would.
    ConsumoGravado antigo;
    antigo.banco = banco;
    antigo.idVenda = id;
    antigo.ficha = 8;
    antigo.numero = 80;
    antigo.assinatura = QStringLiteral("2020-01-01 10:00:00.000 99.99");
    QVERIFY(DiarioExportacao().registrar(antigo));
    // Reconciliation discards the entry without marking the sale, which stays F for a real export.
    QCOMPARE(ExportaConsumo().reconciliar(), 0);
    QVERIFY(!DiarioExportacao().buscar(banco, id));
    QCOMPARE(status(id), QStringLiteral("F"));

    // Registered again so that F11 meets the stale entry directly.
    QVERIFY(DiarioExportacao().registrar(antigo));
    const ExportaConsumo::Resultado r = ExportaConsumo().executar(entrada());
    QCOMPARE(r.avisos, QStringList{QStringLiteral("Exportado Consumo com Sucesso!")});
    // The journal's ficha 8 and number 80 are ignored; the new ticket takes ficha 1 and number 1.
    QCOMPARE(r.textoFicha, QStringLiteral("Ficha numero : 1"));
    QCOMPARE(ticketDoTotal("25,80"), QStringLiteral("1|0000000001|000007|1"));
    QVERIFY(!DiarioExportacao().buscar(banco, id));
}

void TstNucleoExporta::ticketTravadoPorOutroTerminal_data() {
    QTest::addColumn<int>("ms");         // when the other terminal ends; < 0: never
    QTest::addColumn<bool>("desiste");   // it rolls back instead of committing
    QTest::addColumn<QString>("ticket"); // this export's ticket when it ends
    // Its ticket takes ficha 1: this one, first given 1 too, must move past it.
    QTest::newRow("o outro grava em 1 s: o número seguinte e uma ficha além da dele")
        << 1000 << false << "3|0000000003|000007|1";
    // After a rollback, number 2 and ficha 1 are free again, and this export ends on them.
    QTest::newRow("o outro desiste em 1 s: o número dele, sem buraco")
        << 1000 << true << "2|0000000001|000007|1";
    // An empty ticket means that none is expected; that row takes the other branch of the test.
    QTest::newRow("o outro nunca termina: desiste a tempo") << -1 << false << "";
}

// Another terminal holds an uncommitted ticket with the number this export is about to take: this one takes
// the next number at once, waits (bounded) for the other to end, and commits after it; if the other gives up,
// this one takes its number, so that no number is skipped.
void TstNucleoExporta::ticketTravadoPorOutroTerminal() {
    QFETCH(int, ms);
    QFETCH(bool, desiste);
    QFETCH(QString, ticket);
    AmbienteTeste amb;
    inserirConsumo(1, 2, QStringLiteral("A"));
    const int id = venderFinalizada("25,80", {{"123", "2", "12,90"}});
    OutroTerminal outro(amb.banco(QStringLiteral("telvo_srv.fdb")), 2, ms, desiste);
    // The other terminal has to hold its lock before the export starts; otherwise the test stops
    // with its error.
    QVERIFY2(outro.iniciar(), qPrintable(outro.falha));

    QElapsedTimer relogio;
    relogio.start();
    const ExportaConsumo::Resultado r = ExportaConsumo().executar(entrada());
    const qint64 tempo = relogio.elapsed();
    qInfo("export against a locked ticket number: %lld ms, %d retries", tempo, r.tentativas);
    // The wait is bounded: even the row that never ends must return within 5 s.
    QVERIFY2(tempo < 5000, qPrintable(QString::number(tempo)));
    // At least one retry proves the export ran into the locked number.
    QVERIFY(r.tentativas >= 1);
    if (ms >= 0) {
        QCOMPARE(bool(outro.gravou), !desiste);
        QCOMPARE(r.avisos, QStringList{QStringLiteral("Exportado Consumo com Sucesso!")});
        QCOMPARE(ticketDoTotal("25,80"), ticket);
        // Number and ficha are read back from the expected string; for example
        // "3|0000000003|000007|1" gives 3 and 3.
        QCOMPARE(r.numero, ticket.section(QLatin1Char('|'), 0, 0).toInt());
        QCOMPARE(r.ficha, ticket.section(QLatin1Char('|'), 1, 1).toInt());
        QCOMPARE(status(id), QStringLiteral("E"));
        return;
    }
    // When the lock never clears, the export gives up with the busy message and changes nothing on
    // either side.
    QCOMPARE(r.avisos,
             QStringList{QStringLiteral("Telvo ocupado por outro terminal: a venda não foi exportada.\n"
                                        "Tente de novo em instantes.")});
    QVERIFY(!r.exportado);
    QCOMPARE(r.textoFicha, QString());
    QCOMPARE(status(id), QStringLiteral("F"));
    QCOMPARE(config("GEROUULTIMAVENDA"), QStringLiteral("S"));
    QCOMPARE(ticketDoTotal("25,80"), QStringLiteral("0 tickets"));
}

void TstNucleoExporta::cancelamento_data() {
    QTest::addColumn<QString>("quando"); // "antes": before the export starts; "commit": once the first
                                         // ticket is committed, before its sale is marked
    QTest::addColumn<bool>("todas");     // all waiting sales, or the last one (F11)
    // In each pair, "antes" cancels before anything is written, and "commit" asks only after the
    // first ticket is committed.
    QTest::newRow("F11, antes de começar") << "antes" << false;
    QTest::newRow("F11, depois do commit") << "commit" << false;
    QTest::newRow("todas, antes de começar") << "antes" << true;
    QTest::newRow("todas, depois do primeiro commit") << "commit" << true;
}

// A cancel stops an export with nothing written unless its ticket is already committed: that sale then ends
// exported and marked as usual, and no further sale starts.
void TstNucleoExporta::cancelamento() {
    QFETCH(QString, quando);
    QFETCH(bool, todas);
    AmbienteTeste amb;
    // The first sale is the ULTIMAVENDA only for F11; for "todas" it is the older of two pending
    // sales.
    const int primeira = venderFinalizada("25,80", {{"123", "2", "12,90"}}, !todas);
    const int segunda = todas ? venderFinalizada("7,97", {{"131", "1", "7,97"}}, false) : 0;

    ExportaConsumo::Cancelamento cancelamento;
    ExportaConsumo exporta;
    // cancelamento is declared before exporta, so it is destroyed after it and the pointer stays
    // valid for the whole export.
    exporta.definirCancelamento(&cancelamento);
    bool desistiu = false;
    if (quando == QLatin1String("antes"))
        desistiu = cancelamento.pedir();
    else
        exporta.definirAntesDeMarcar([&](const ExportaConsumo::Resultado&) {
            // Only the first call asks. A request made after the commit is expected to return
            // false (too late), so desistiu becomes true either way.
            if (!desistiu) desistiu = !cancelamento.pedir();
        });

    QStringList avisos;
    bool exportouPrimeira = false;
    if (todas) {
        const ExportaConsumo::ResultadoTodas t = exporta.exportarTodas(entrada());
        avisos = t.avisos;
        // At most one sale can be exported before the cancel is noticed.
        exportouPrimeira = t.exportadas == 1;
        QCOMPARE(t.exportadas, quando == QLatin1String("antes") ? 0 : 1);
        // The sale named as failed is the one that never started: primeira before any commit,
        // segunda after the first.
        QCOMPARE(t.idVendaFalha, quando == QLatin1String("antes") ? primeira : segunda);
    } else {
        const ExportaConsumo::Resultado r = exporta.executar(entrada());
        avisos = r.avisos;
        exportouPrimeira = r.marcadoLocal;
    }

    if (quando == QLatin1String("antes")) {
        QVERIFY(desistiu);
        QVERIFY(!exportouPrimeira);
        QCOMPARE(avisos, QStringList{ExportaConsumo::textoCancelada()});
        QCOMPARE(status(primeira), QStringLiteral("F"));
        QCOMPARE(ticketDoTotal("25,80"), QStringLiteral("0 tickets"));
    } else {
        // Asked after the commit: told it came too late, and the sale is whole on both sides.
        QVERIFY(desistiu);
        QVERIFY(exportouPrimeira);
        QCOMPARE(status(primeira), QStringLiteral("E"));
        // A sale of the list is credited to its own operator.
        QCOMPARE(ticketDoTotal("25,80"),
                 todas ? QStringLiteral("1|0000000001|000012|1") : QStringLiteral("1|0000000001|000007|1"));
        // For "todas" the run ends with the cancel notice; for F11 the sale it already committed
        // is reported as a normal success.
        QCOMPARE(avisos.last(),
                 todas ? ExportaConsumo::textoCancelada() : QStringLiteral("Exportado Consumo com Sucesso!"));
    }
    if (todas) {
        // The second sale is never started once a cancel is pending.
        QCOMPARE(status(segunda), QStringLiteral("F"));
        QCOMPARE(ticketDoTotal("7,97"), QStringLiteral("0 tickets"));
    }
}

void TstNucleoExporta::variosTerminaisAoMesmoTempo_data() {
    QTest::addColumn<int>("terminais");
    QTest::addColumn<int>("vendas"); // each
    // 2 × 12 and 6 × 6 give 24 and 36 sales in all.
    QTest::newRow("2 terminais") << 2 << 12;
    QTest::newRow("6 terminais") << 6 << 6;
}

// Terminals exporting at once into one Telvo: every sale once, the numbers on from Telvo's highest without a
// gap, and no two open tickets under one ficha.
void TstNucleoExporta::variosTerminaisAoMesmoTempo() {
    QFETCH(int, terminais);
    QFETCH(int, vendas);
    AmbienteTeste amb;
    // Closed ticket 40 makes the numbers start at 41, while ficha 1 stays free.
    inserirConsumo(40, 1, QStringLiteral("F"));
    std::vector<std::unique_ptr<Terminal>> todos;
    QStringList totais;
    for (int t = 0; t < terminais; ++t) {
        QVector<int> ids;
        for (int v = 0; v < vendas; ++v) {
            // Totals are unique, so each ticket can be found by its value: terminal t + 1 and sale
            // v + 10, for example t = 1, v = 2 gives "2,12".
            const QString total = QStringLiteral("%1,%2").arg(t + 1).arg(v + 10);
            totais << total;
            // The second item is worth 0, so the total stays as given while every ticket should
            // carry two items.
            ids << venderFinalizada(total, {{"123", "1", qPrintable(total)}, {"131", "2", "0"}}, false);
        }
        // Each terminal has its own journal file in the test folder.
        todos.push_back(std::make_unique<Terminal>(amb.banco(QStringLiteral("BD.FDB")),
                                                   amb.banco(QStringLiteral("telvo_srv.fdb")),
                                                   amb.pasta() + QStringLiteral("/diario-%1").arg(t), ids));
    }
    // Every thread starts before any is waited on, so their exports overlap.
    for (auto& t : todos)
        t->start();
    int tentativas = 0;
    for (auto& t : todos) {
        // A thread that has not ended within 60 s fails the test.
        QVERIFY(t->wait(60000));
        QVERIFY2(t->falhas.isEmpty(), qPrintable(t->falhas.join('\n')));
        tentativas += t->tentativas;
    }
    qInfo("%d terminals, %d sales each: %d numbers found taken", terminais, vendas, tentativas);

    const int n = terminais * vendas;
    for (const QString& total : totais)
        QVERIFY2(ticketDoTotal(total).endsWith(QLatin1String("|000012|2")), qPrintable(total));
    const auto numeros = AmbienteTeste::linhas(
        DMServer->ConTelvo, QStringLiteral("select min(cso_numero), max(cso_numero), count(*), "
                                           "count(distinct ficcod), min(ficcod), max(ficcod) from consumo "
                                           "where cso_status = 'A'"));
    // Minimum 41, maximum 40 + n and a count of n together mean that the numbers run with no gap
    // and no duplicate.
    QCOMPARE(numeros.value(0).value(0).toInt(), 41);
    QCOMPARE(numeros.value(0).value(1).toInt(), 40 + n);
    QCOMPARE(numeros.value(0).value(2).toInt(), n);
    // All still open: their fichas are 1 … n, each once.
    QCOMPARE(numeros.value(0).value(3).toInt(), n);
    // ficcod is padded text, so it is converted through a string before comparing.
    QCOMPARE(numeros.value(0).value(4).toString().toInt(), 1);
    QCOMPARE(numeros.value(0).value(5).toString().toInt(), n);
    // Every sale has been marked locally, so none is left pending.
    QCOMPARE(VendasPendentesStore(DM->DbvConnection).contar(), std::optional<int>(0));
}

// Builds main around a QCoreApplication with no GUI. The moc include below is required because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstNucleoExporta)
#include "tst_nucleo_exporta.moc"
