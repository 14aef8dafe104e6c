#include "data/uConexao.h"
#include "data/uDM.h"
#include "data/uDmServer.h"
#include "data/uSql.h"
#include "export/uDiarioExportacao.h"
#include "export/uExportaConsumo.h"
#include "tests/support/AmbienteTeste.h"
#include "tests/support/Consultas.h"
#include "tests/support/OutroTerminal.h"
#include "tests/support/VendaPronta.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QtTest>
#include <csignal>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

// The export's promise under faults it cannot prevent: the program killed at each step, Telvo's reply to the
// commit lost, the journal's disk full or its file unreadable. After recovery every exported sale has exactly
// one ticket in Telvo, every sale still waiting has none.
class TstExportaFalhas : public QObject {
    Q_OBJECT
  private slots:
    void morteEmCadaPasso_data();
    void morteEmCadaPasso();
    void confirmacaoSemResposta_data();
    void confirmacaoSemResposta();
    void faltasNaFila_data();
    void faltasNaFila();
    void servidorQueParouOuVoltou_data();
    void servidorQueParouOuVoltou();
    void diarioSemEspaco_data();
    void diarioSemEspaco();
    void diarioIlegivel();
    void varreduraDeMortes();
};

namespace {

using Consulta::servidor;
using Consulta::status;
using Ponto = ExportaConsumo::Ponto;
using VendaPronta::venderFinalizada;

// The sales each case exports: distinct totals, so that a ticket is found by its total.
struct Vendas {
    int primeira = 0;
    int segunda = 0; // only for "todas"
};

Vendas venderParaExportar(const QString& origem) {
    Vendas v;
    const bool todas = origem == QLatin1String("todas");
    v.primeira = venderFinalizada("25,80", {{"123", "2", "12,90"}}, !todas);
    if (todas) v.segunda = venderFinalizada("7,97", {{"131", "1", "7,97"}, {"141", "1", "0"}}, false);
    return v;
}

ExportaConsumo::Entrada entradaDe(const QString& origem) {
    return {7, origem == QLatin1String("cartao"), origem == QLatin1String("cartao")};
}

// Runs the export the way the origin names; returns what the operator was told.
QStringList exportar(ExportaConsumo& e, const QString& origem, int idVenda) {
    if (origem == QLatin1String("lista")) return e.exportarVenda(idVenda, entradaDe(origem)).avisos;
    if (origem == QLatin1String("todas")) return e.exportarTodas(entradaDe(origem)).avisos;
    return e.executar(entradaDe(origem)).avisos;
}

int ticketsDoTotal(const char* total) {
    return servidor(QStringLiteral("select count(*) from consumo where cso_valor = ") +
                    Sql::decimal2(Moeda::converte(QString::fromLatin1(total))));
}

// Exactly one ticket, with all its lines, for each exported sale; none for a sale still waiting; none that no
// sale explains but the `outros` other terminals wrote.
void verificarUmaVez(const Vendas& v, int outros = 0) {
    const QVector<std::pair<int, const char*>> vendas = {{v.primeira, "25,80"}, {v.segunda, "7,97"}};
    int exportadas = 0;
    for (const auto& [id, total] : vendas) {
        if (!id) continue;
        const QString s = status(id);
        QVERIFY2(s == QLatin1String("E") || s == QLatin1String("F"), qPrintable(s));
        const int tickets = ticketsDoTotal(total);
        QVERIFY2(tickets == (s == QLatin1String("E") ? 1 : 0),
                 qPrintable(QStringLiteral("venda %1 (%2): %3 consumos").arg(id).arg(s).arg(tickets)));
        if (s == QLatin1String("E")) ++exportadas;
    }
    QCOMPARE(servidor(QStringLiteral("select count(*) from consumo")), exportadas + outros);
    QCOMPARE(servidor(QStringLiteral(
                 "select count(*) from consumo_item i where not exists (select 1 from consumo c "
                 "where c.cso_numero = i.cso_numero)")),
             0);
}

// After a fault, as the operator would: the start's reconciliation, then the same export until Telvo settles
// what it may still hold (a killed session's work is undone by the server a moment later).
void recuperar(const QString& origem, const Vendas& v) {
    DM->DbvConnection.desconectar();
    DMServer->ConTelvo.desconectar();
    ExportaConsumo e;
    e.reconciliar(true);
    for (int vez = 0; vez < 20; ++vez) {
        ExportaConsumo de;
        const QStringList avisos = exportar(de, origem, v.primeira);
        const bool emDuvida = !avisos.isEmpty() && avisos.first().contains(QStringLiteral("pode já estar"));
        if (!emDuvida) break;
        QThread::msleep(250);
    }
    // Every sale gets its turn, whatever the origin.
    for (int id : {v.primeira, v.segunda})
        if (id && status(id) == QLatin1String("F")) ExportaConsumo().exportarVenda(id, entradaDe(origem));
}

// The child: the same export on connections of its own, killed at a named point or after some milliseconds.
int filho(const QStringList& a) {
    // a: modo (ponto|ms) valor origem idVenda localServidor localBanco servidor banco
    if (a.size() < 8) return 2;
    Conexao local(QStringLiteral("local")), telvo(QStringLiteral("servidor"));
    local.definir(a[4], a[5]);
    telvo.definir(a[6], a[7]);
    if (!local.tentarConectar()) return 3;
    ExportaConsumo e({&local, &telvo, {}});
    const int valor = a[1].toInt();
    if (a[0] == QLatin1String("ponto")) {
        e.definirPontoDeFalha([valor](Ponto p, const ExportaConsumo::Resultado&) {
            if (int(p) == valor) ::kill(::getpid(), SIGKILL);
        });
    } else {
        // Counted from the key: the export itself, not the child's start.
        std::thread([valor] {
            std::this_thread::sleep_for(std::chrono::milliseconds(valor));
            ::kill(::getpid(), SIGKILL);
        }).detach();
    }
    exportar(e, a[2], a[3].toInt());
    return 0;
}

// Starts the child on this case's databases and waits for it; true when it died by the signal.
bool rodarFilho(const QString& modo, int valor, const QString& origem, int idVenda,
                const AmbienteTeste& amb) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--filho"), modo, QString::number(valor), origem, QString::number(idVenda),
             DM->DbvConnection.servidor(), DM->DbvConnection.banco(), DMServer->ConTelvo.servidor(),
             amb.banco(QStringLiteral("telvo_srv.fdb"))});
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::CrashExit;
}

} // namespace

void TstExportaFalhas::morteEmCadaPasso_data() {
    QTest::addColumn<int>("ponto");
    QTest::addColumn<QString>("origem"); // f11, cartao (the card rule's export), lista, todas
    QTest::addColumn<int>("noTelvo");    // tickets in Telvo right after the kill
    const QList<std::pair<Ponto, const char*>> pontos = {{Ponto::DepoisDaAbertura, "depois da abertura"},
                                                         {Ponto::AntesDaIntencao, "antes da intenção"},
                                                         {Ponto::DepoisDaIntencao, "depois da intenção"},
                                                         {Ponto::DepoisDaConfirmacao, "depois do commit"},
                                                         {Ponto::DepoisDaMarcacao, "depois da marcação"}};
    for (const auto& [ponto, nome] : pontos)
        for (const char* origem : {"f11", "cartao", "lista", "todas"})
            QTest::addRow("%s, %s", nome, origem)
                << int(ponto) << QString::fromLatin1(origem) << (ponto >= Ponto::DepoisDaConfirmacao ? 1 : 0);
}

// kill -9 at each step of the export, then a start and the same export again.
void TstExportaFalhas::morteEmCadaPasso() {
    QFETCH(int, ponto);
    QFETCH(QString, origem);
    QFETCH(int, noTelvo);
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    const Vendas v = venderParaExportar(origem);
    QVERIFY(rodarFilho(QStringLiteral("ponto"), ponto, origem, v.primeira, amb));
    QCOMPARE(servidor(QStringLiteral("select count(*) from consumo")), noTelvo);
    QCOMPARE(status(v.primeira),
             ponto == int(Ponto::DepoisDaMarcacao) ? QStringLiteral("E") : QStringLiteral("F"));

    recuperar(origem, v);
    QCOMPARE(status(v.primeira), QStringLiteral("E"));
    if (v.segunda) QCOMPARE(status(v.segunda), QStringLiteral("E"));
    verificarUmaVez(v);
    // Nothing left in doubt.
    QVERIFY(DiarioExportacao()
                .doBanco(DM->DbvConnection.servidor() + QLatin1Char(':') + DM->DbvConnection.banco())
                .isEmpty());
}

void TstExportaFalhas::confirmacaoSemResposta_data() {
    QTest::addColumn<QString>("perdido"); // "resposta": Telvo committed; "pedido": the commit never arrived
    QTest::addColumn<QString>("origem");
    for (const char* perdido : {"resposta", "pedido"})
        for (const char* origem : {"f11", "lista", "todas"})
            QTest::addRow("%s perdido, %s", perdido, origem)
                << QString::fromLatin1(perdido) << QString::fromLatin1(origem);
}

// Telvo's commit sent and its reply never received: the sale is in doubt, told so, and never written twice.
// When the commit never arrived, the session that still holds it keeps the number: the sale waits until the
// server lets it go, then goes under that same number.
void TstExportaFalhas::confirmacaoSemResposta() {
    QFETCH(QString, perdido);
    QFETCH(QString, origem);
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    Conexao::definirLimiteComandoMs(1500);
    const auto restaurar = qScopeGuard([] { Conexao::definirLimiteComandoMs(4000); });
    Intermediario rele;
    DMServer->ConTelvo.desconectar();
    DMServer->ConTelvo.definir(rele.servidor(), amb.banco(QStringLiteral("telvo_srv.fdb")));
    const Vendas v = venderParaExportar(origem);

    {
        ExportaConsumo e;
        e.definirPontoDeFalha([&](Ponto p, const ExportaConsumo::Resultado&) {
            if (p != Ponto::DepoisDaIntencao) return;
            rele.descartar(perdido == QLatin1String("resposta"), perdido == QLatin1String("pedido"));
            rele.reterServidor(true);
        });
        const QStringList avisos = exportar(e, origem, v.primeira);
        QVERIFY(!avisos.isEmpty());
        QVERIFY2(avisos.first().contains(QStringLiteral("nunca gravada duas vezes")),
                 qPrintable(avisos.join('|')));
    }
    rele.descartar(false, false);
    QCOMPARE(status(v.primeira), QStringLiteral("F"));
    if (perdido == QLatin1String("resposta")) rele.derrubar();

    Conexao direta(QStringLiteral("conferencia"));
    direta.definir(QStringLiteral("localhost"), amb.banco(QStringLiteral("telvo_srv.fdb")));
    const auto tickets = [&] {
        return AmbienteTeste::valor(direta, QStringLiteral("select count(*) from consumo")).toInt();
    };
    if (perdido == QLatin1String("pedido")) {
        // The first session still holds the uncommitted ticket: asked again, the sale waits.
        QCOMPARE(tickets(), 0);
        const QStringList avisos = ExportaConsumo().exportarVenda(v.primeira, entradaDe(origem)).avisos;
        QVERIFY2(!avisos.isEmpty() && avisos.first().contains(QStringLiteral("pode já estar")),
                 qPrintable(avisos.join('|')));
        QCOMPARE(tickets(), 0);
        QCOMPARE(status(v.primeira), QStringLiteral("F"));
        // The relay's sessions end; the server undoes that work.
        rele.derrubar();
    } else {
        QCOMPARE(tickets(), 1);
    }

    recuperar(origem, v);
    QCOMPARE(status(v.primeira), QStringLiteral("E"));
    QCOMPARE(tickets(), v.segunda ? 2 : 1);
    verificarUmaVez(v);
}

void TstExportaFalhas::faltasNaFila_data() {
    QTest::addColumn<QString>("falta"); // "morte": kill -9 at the point; "resposta": the commit's reply lost
    QTest::addColumn<int>("ponto");
    QTest::addColumn<int>("noTelvo"); // this sale's tickets right after the fault
    // Recovered while the other terminal still holds the ticket below, rather than after it committed.
    QTest::addColumn<bool>("antesDoOutro");
    // The other's ficha: 1 is the one this export foresees it takes; with 2, this one's foreseen ficha is
    // taken, and the ficha it commits under, and its intent, are written again after the wait.
    QTest::addColumn<int>("fichaDoOutro");
    QTest::newRow("morte com o número tomado") << "morte" << int(Ponto::DepoisDaReserva) << 0 << false << 1;
    QTest::newRow("morte na fila, com a intenção no disco")
        << "morte" << int(Ponto::NaFila) << 0 << false << 1;
    QTest::newRow("morte na fila, recuperada antes do outro")
        << "morte" << int(Ponto::NaFila) << 0 << true << 1;
    QTest::newRow("morte com a ficha escolhida de novo")
        << "morte" << int(Ponto::DepoisDaFicha) << 0 << false << 1;
    QTest::newRow("morte depois da intenção") << "morte" << int(Ponto::DepoisDaIntencao) << 0 << false << 1;
    QTest::newRow("morte depois da intenção, com a ficha prevista tomada")
        << "morte" << int(Ponto::DepoisDaIntencao) << 0 << false << 2;
    QTest::newRow("morte depois do commit") << "morte" << int(Ponto::DepoisDaConfirmacao) << 1 << false << 1;
    QTest::newRow("resposta do commit perdida")
        << "resposta" << int(Ponto::DepoisDaIntencao) << 1 << false << 1;
    QTest::newRow("resposta do commit perdida, com a ficha prevista tomada")
        << "resposta" << int(Ponto::DepoisDaIntencao) << 1 << false << 2;
}

// The same faults while another terminal is still writing the ticket just below: this export has taken the
// next number and waits for it. After recovery the sale has one ticket, under the number after the other's,
// with a ficha of its own, and no number is skipped; also when the export that recovers it starts while the
// ticket below is still being written, so that its earlier attempt's number is free but not yet its turn.
void TstExportaFalhas::faltasNaFila() {
    QFETCH(QString, falta);
    QFETCH(int, ponto);
    QFETCH(int, noTelvo);
    QFETCH(bool, antesDoOutro);
    QFETCH(int, fichaDoOutro);
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    const Vendas v = venderParaExportar(QStringLiteral("f11"));
    // Ticket 1, committed 1.5 s from now (3 s when this export is recovered before it).
    OutroTerminal outro(amb.banco(QStringLiteral("telvo_srv.fdb")), 1, antesDoOutro ? 3000 : 1500, false,
                        fichaDoOutro);
    QVERIFY2(outro.iniciar(), qPrintable(outro.falha));

    if (falta == QLatin1String("morte")) {
        QVERIFY(rodarFilho(QStringLiteral("ponto"), ponto, QStringLiteral("f11"), v.primeira, amb));
    } else {
        Conexao::definirLimiteComandoMs(1500);
        const auto restaurar = qScopeGuard([] { Conexao::definirLimiteComandoMs(4000); });
        Intermediario rele;
        DMServer->ConTelvo.desconectar();
        DMServer->ConTelvo.definir(rele.servidor(), amb.banco(QStringLiteral("telvo_srv.fdb")));
        ExportaConsumo e;
        e.definirPontoDeFalha([&](Ponto p, const ExportaConsumo::Resultado&) {
            if (int(p) != ponto) return;
            rele.descartar(true, false);
            rele.reterServidor(true);
        });
        const QStringList avisos = e.executar(entradaDe(QStringLiteral("f11"))).avisos;
        QVERIFY2(!avisos.isEmpty() && avisos.first().contains(QStringLiteral("nunca gravada duas vezes")),
                 qPrintable(avisos.join('|')));
        rele.descartar(false, false);
        rele.derrubar();
        DMServer->ConTelvo.desconectar();
        DMServer->ConTelvo.definir(QStringLiteral("localhost"), amb.banco(QStringLiteral("telvo_srv.fdb")));
    }
    QCOMPARE(ticketsDoTotal("25,80"), noTelvo);
    QCOMPARE(status(v.primeira), QStringLiteral("F"));
    if (antesDoOutro) {
        QVERIFY(!outro.gravou);
        recuperar(QStringLiteral("f11"), v);
    }
    QTRY_VERIFY_WITH_TIMEOUT(outro.gravou, 5000);
    if (!antesDoOutro) recuperar(QStringLiteral("f11"), v);
    QCOMPARE(status(v.primeira), QStringLiteral("E"));
    verificarUmaVez(v, 1);
    QCOMPARE(servidor(QStringLiteral("select max(cso_numero) - min(cso_numero) + 1 from consumo")), 2);
    QCOMPARE(servidor(QStringLiteral("select count(distinct ficcod) from consumo")), 2);
    QCOMPARE(servidor(QStringLiteral("select cso_numero from consumo where cso_valor = ") +
                      Sql::decimal2(Moeda::converte(QStringLiteral("25,80")))),
             2);
    QVERIFY(DiarioExportacao()
                .doBanco(DM->DbvConnection.servidor() + QLatin1Char(':') + DM->DbvConnection.banco())
                .isEmpty());
}

void TstExportaFalhas::servidorQueParouOuVoltou_data() {
    QTest::addColumn<QString>("falha");
    QTest::newRow("sessão viva que se cala") << "silencio";
    QTest::newRow("servidor reiniciado desde o último comando") << "reinicio";
}

// A session to Telvo that was fine at the last export: if the server now never answers, the export gives up
// within the bound with a message and nothing written; if it restarted meanwhile, the first export goes.
void TstExportaFalhas::servidorQueParouOuVoltou() {
    QFETCH(QString, falha);
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    Intermediario rele;
    DMServer->ConTelvo.desconectar();
    DMServer->ConTelvo.definir(rele.servidor(), amb.banco(QStringLiteral("telvo_srv.fdb")));
    const int anterior = venderFinalizada("3,00", {{"131", "1", "3"}});
    QCOMPARE(ExportaConsumo().executar(entradaDe(QStringLiteral("f11"))).avisos,
             QStringList{QStringLiteral("Exportado Consumo com Sucesso!")});
    QCOMPARE(status(anterior), QStringLiteral("E"));
    const int id = venderFinalizada("25,80", {{"123", "2", "12,90"}});

    if (falha == QLatin1String("silencio"))
        rele.congelar(true);
    else
        rele.derrubar();
    QElapsedTimer relogio;
    relogio.start();
    const ExportaConsumo::Resultado r = ExportaConsumo().executar(entradaDe(QStringLiteral("f11")));
    const qint64 ms = relogio.elapsed();
    qInfo("%s: export ended after %lld ms", qPrintable(falha), ms);
    rele.congelar(false);
    QVERIFY2(ms < 5000, qPrintable(QString::number(ms)));
    if (falha == QLatin1String("silencio")) {
        QVERIFY(!r.exportado);
        QVERIFY2(r.avisos.size() == 1 && r.avisos.first().contains(QStringLiteral("não respondeu")),
                 qPrintable(r.avisos.join(QLatin1Char(0x7c))));
        QCOMPARE(status(id), QStringLiteral("F"));
        QCOMPARE(ticketsDoTotal("25,80"), 0);
        // Once the server answers again, the sale goes.
        rele.derrubar();
        QCOMPARE(ExportaConsumo().executar(entradaDe(QStringLiteral("f11"))).avisos,
                 QStringList{QStringLiteral("Exportado Consumo com Sucesso!")});
    } else {
        QCOMPARE(r.avisos, QStringList{QStringLiteral("Exportado Consumo com Sucesso!")});
    }
    QCOMPARE(status(id), QStringLiteral("E"));
    QCOMPARE(ticketsDoTotal("25,80"), 1);
}

void TstExportaFalhas::diarioSemEspaco_data() {
    QTest::addColumn<bool>("naFila"); // another terminal is still writing the ticket below
    QTest::newRow("sozinho") << false;
    QTest::newRow("na fila") << true;
}

// The journal's file system is full: the intent cannot be kept, so nothing is committed; with room again the
// sale goes once.
void TstExportaFalhas::diarioSemEspaco() {
    QFETCH(bool, naFila);
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    const QString pasta = QDir(amb.pasta()).filePath(QStringLiteral("pequeno"));
    QVERIFY(QDir().mkpath(pasta));
    if (::geteuid() != 0 ||
        ::mount("tmpfs", QFile::encodeName(pasta).constData(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        QSKIP("um sistema de arquivos pequeno precisa de root (mount tmpfs)");
    const auto desmontar = qScopeGuard([&] { ::umount2(QFile::encodeName(pasta).constData(), MNT_DETACH); });
    const QString arquivo = QDir(pasta).filePath(QStringLiteral("consumos_gravados.json"));
    {
        // Written straight to the file system, so that the last short write shows it is full.
        QFile cheio(QDir(pasta).filePath(QStringLiteral("enchimento")));
        QVERIFY(cheio.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray bloco(512, 'x');
        while (cheio.write(bloco) == bloco.size()) {
        }
    }
    const int id = venderFinalizada("25,80", {{"123", "2", "12,90"}});
    // Ticket 1, committed 1 s from now: this export is behind it in the queue.
    OutroTerminal outro(amb.banco(QStringLiteral("telvo_srv.fdb")), 1, naFila ? 1000 : 0);
    if (naFila) QVERIFY2(outro.iniciar(), qPrintable(outro.falha));
    ExportaConsumo::Ligacoes lig = ExportaConsumo::ligacoesPadrao();
    lig.diario = arquivo;
    {
        const ExportaConsumo::Resultado r = ExportaConsumo(lig).executar(entradaDe(QStringLiteral("f11")));
        QVERIFY2(!r.exportado,
                 qPrintable(r.avisos.join(QLatin1Char(0x7c)) + QString::number(QFileInfo(arquivo).size())));
        QVERIFY2(r.avisos.size() == 1 && r.avisos.first().contains(QStringLiteral("diário de exportação")),
                 qPrintable(r.avisos.join('|')));
    }
    if (naFila) QTRY_VERIFY_WITH_TIMEOUT(outro.gravou, 5000);
    QCOMPARE(servidor(QStringLiteral("select count(*) from consumo")), naFila ? 1 : 0);
    QCOMPARE(status(id), QStringLiteral("F"));

    QVERIFY(QFile::remove(QDir(pasta).filePath(QStringLiteral("enchimento"))));
    const ExportaConsumo::Resultado r = ExportaConsumo(lig).executar(entradaDe(QStringLiteral("f11")));
    QCOMPARE(r.avisos, QStringList{QStringLiteral("Exportado Consumo com Sucesso!")});
    verificarUmaVez({id, 0}, naFila ? 1 : 0);
    QCOMPARE(r.numero, naFila ? 2 : 1);
    QCOMPARE(status(id), QStringLiteral("E"));
}

// A journal that cannot be read (left empty by a full disk, damaged) still never turns into a second ticket:
// each sale older than its loss is looked for in Telvo by what it holds; a newer sale goes as usual.
void TstExportaFalhas::diarioIlegivel() {
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    const int id = venderFinalizada("25,80", {{"123", "2", "12,90"}, {"131", "1", "0"}});
    {
        ExportaConsumo e;
        e.definirAntesDeMarcar(
            [&](const ExportaConsumo::Resultado&) { amb.desligar(QStringLiteral("BD.FDB")); });
        QVERIFY(e.executar(entradaDe(QStringLiteral("f11"))).exportado);
    }
    amb.religar(QStringLiteral("BD.FDB"));
    QCOMPARE(status(id), QStringLiteral("F"));
    QFile f(DiarioExportacao::arquivoPadrao());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.close();

    DM->DbvConnection.desconectar();
    const ExportaConsumo::Resultado r = ExportaConsumo().executar(entradaDe(QStringLiteral("f11")));
    QCOMPARE(r.avisos, QStringList{QStringLiteral("Exportado Consumo com Sucesso!")});
    QCOMPARE(r.textoFicha, QStringLiteral("Ficha numero : 1"));
    verificarUmaVez({id, 0});

    // The same content sold again after the loss is a sale of its own (a sale's time keeps whole seconds).
    QThread::msleep(2100);
    const int nova = venderFinalizada("25,80", {{"123", "2", "12,90"}, {"131", "1", "0"}});
    QCOMPARE(ExportaConsumo().executar(entradaDe(QStringLiteral("f11"))).avisos,
             QStringList{QStringLiteral("Exportado Consumo com Sucesso!")});
    QCOMPARE(status(nova), QStringLiteral("E"));
    QCOMPARE(ticketsDoTotal("25,80"), 2);
}

// On demand (PREVENDA_VARREDURA=1): kill -9 every millisecond from the key until the export ends, F11 and the
// pending list, and count what recovery finds wrong.
void TstExportaFalhas::varreduraDeMortes() {
    if (qEnvironmentVariableIntValue("PREVENDA_VARREDURA") != 1)
        QSKIP("varredura longa: rode com PREVENDA_VARREDURA=1");
    int duplicados = 0, perdidos = 0, mortos = 0, casos = 0;
    for (const QString& origem : {QStringLiteral("f11"), QStringLiteral("lista")}) {
        // Every millisecond from the key until an export is left to end by itself.
        for (int ms = 0; ms <= 400; ++ms) {
            AmbienteTeste amb;
            QVERIFY(amb.pronto());
            const Vendas v = venderParaExportar(origem);
            const bool morto = rodarFilho(QStringLiteral("ms"), ms, origem, v.primeira, amb);
            mortos += morto ? 1 : 0;
            recuperar(origem, v);
            ++casos;
            const int tickets = ticketsDoTotal("25,80");
            if (tickets > 1) ++duplicados;
            if (status(v.primeira) != QLatin1String("E") || tickets == 0) ++perdidos;
            if (!morto) break;
        }
    }
    qInfo("varredura: %d casos, %d mortos antes do fim, %d duplicados, %d não exportados", casos, mortos,
          duplicados, perdidos);
    QCOMPARE(duplicados, 0);
    QCOMPARE(perdidos, 0);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1 && args[1] == QLatin1String("--filho")) return filho(args.mid(2));
    TstExportaFalhas t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_nucleo_exporta_falhas.moc"
