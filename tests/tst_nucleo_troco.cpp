#include "data/uConexao.h"
#include "data/uDM.h"
#include "data/uDMimport.h"
#include "data/uMoeda.h"
#include "data/uSql.h"
#include "sale/uCatalogo.h"
#include "sale/uVendaAtual.h"
#include "tests/support/AmbienteTeste.h"
#include "tests/support/Valores.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/types.h>
#include <thread>

// Money out equals money in: what each payment applies to the sale, the change, and the covering payment and
// the finishing as one step, against the real local database and the demo catalogue (tenders 2 and 3 are
// cards, 1 and 4 give change).
class TstNucleoTroco : public QObject {
    Q_OBJECT
  private slots:
    void rateio_data();
    void rateio();
    void pagamentoECancelamento_data();
    void pagamentoECancelamento();
    void formaDesconhecidaContaComoCartao();
    void cobertoAntesDeUmaQueda();
    void finalizacaoRecusadaNaoGravaOPagamento();
    void respostaPerdidaNaoGravaDuasVezes();
    void conexaoCaiDuranteOPagamento();
    // On demand (scripts/varredura_morte.sh), skipped otherwise.
    void morteDuranteOPagamento();
    void filhoDaVarredura();
};

namespace {

Moeda m(const QString& texto) {
    return Moeda::converte(texto);
}

Produto produto(const QString& preco) {
    Produto p;
    p.procod = QStringLiteral("123");
    p.prodes = QStringLiteral("Item");
    p.preco = m(preco);
    return p;
}

int venderLinhas(VendaAtual& v, const QStringList& totais) {
    for (const QString& t : totais)
        if (v.registrarItem(produto(t), "0", QString(), QStringLiteral("1"), 12, 1,
                            QDateTime::currentDateTime())
                .resultado != VendaAtual::ResultadoItem::Gravado)
            return -1;
    return v.idVenda();
}

FormaPagamento forma(int codigo) {
    FormaPagamento f;
    if (Catalogo(*VendaAtual::ligacoesPadrao().catalogo).buscarFormaPagamento(codigo, &f) !=
        ResultadoBusca::Encontrado)
        qWarning("forma %d fora do catálogo", codigo);
    return f;
}

// formapag rows "COD|VALOR_PAG|VALOR_LIQ", sorted.
QStringList gravados(int venda) {
    QStringList r;
    for (const QSqlRecord& l : AmbienteTeste::local(
             QStringLiteral("select COD_PAG, VALOR_PAG, VALOR_LIQ from formapag where VENDAID = ") +
             Sql::inteiro(venda)))
        r << QStringList{l.value(0).toString(), decimalGravado(l.value(1)), decimalGravado(l.value(2))}.join(
            '|');
    r.sort();
    return r;
}

// "STATUS|TOTALVENDA|TROCO".
QString situacao(int venda) {
    const auto l =
        AmbienteTeste::local(QStringLiteral("select STATUSVENDA, TOTALVENDA, TROCO from vendas where "
                                            "VENDAID = ") +
                             Sql::inteiro(venda));
    return QStringList{l.value(0).value(0).toString().trimmed(), decimalGravado(l.value(0).value(1)),
                       decimalGravado(l.value(0).value(2))}
        .join('|');
}

// What must hold for every finished sale: its payments apply exactly its total, the change is what was handed
// over beyond it, and a card gives none.
void conferirFinalizada(int venda) {
    const auto v = AmbienteTeste::local(
        QStringLiteral("select TOTALVENDA, TROCO from vendas where VENDAID = ") + Sql::inteiro(venda));
    const auto p = AmbienteTeste::local(
        QStringLiteral(
            "select coalesce(sum(VALOR_LIQ), 0), coalesce(sum(VALOR_PAG), 0), coalesce(sum(case when "
            "COD_PAG in (2, 3) then VALOR_PAG - VALOR_LIQ else 0 end), 0) from formapag where "
            "VENDAID = ") +
        Sql::inteiro(venda));
    const Moeda total = Moeda::deVariant(v[0].value(0)).value_or(Moeda());
    QCOMPARE(decimalGravado(p[0].value(0)), decimalGravado(v[0].value(0)));
    QCOMPARE(Moeda::deVariant(p[0].value(1)).value_or(Moeda()) - total,
             Moeda::deVariant(v[0].value(1)).value_or(Moeda()));
    QCOMPARE(decimalGravado(p[0].value(2)), QStringLiteral("0.00"));
}

VendaAtual::PagamentoGravado pagamento(const QString& texto) {
    // "pago" for cash, "pago:liquido", a final "c" for a card
    VendaAtual::PagamentoGravado p;
    QString t = texto;
    p.cartao = t.endsWith('c');
    if (p.cartao) t.chop(1);
    p.pago = m(t.section(':', 0, 0));
    p.liquido = t.contains(':') ? m(t.section(':', 1)) : p.pago;
    return p;
}

} // namespace

// clang-format off
void TstNucleoTroco::rateio_data() {
    QTest::addColumn<QStringList>("pagamentos");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QStringList>("liquidos");
    QTest::addColumn<QString>("fim"); // "cobre|troco|cartao acima"
    QTest::newRow("dinheiro exato") << QStringList{"12.90"} << "12.90" << QStringList{"12.90"} << "S|0.00|N";
    QTest::newRow("dinheiro com troco") << QStringList{"20"} << "12.90" << QStringList{"12.90"} << "S|7.10|N";
    QTest::newRow("parcial") << QStringList{"5", "3c"} << "12.90" << QStringList{"5.00", "3.00"} << "N|0.00|N";
    QTest::newRow("cartao e troco do dinheiro") << QStringList{"30c", "20"} << "40.80"
        << QStringList{"30.00", "10.80"} << "S|9.20|N";
    QTest::newRow("dinheiro depois do cartao paga o troco") << QStringList{"20", "10c"} << "12.90"
        << QStringList{"2.90", "10.00"} << "S|17.10|N";
    QTest::newRow("troco maior que o ultimo dinheiro") << QStringList{"10", "4", "5c"} << "6"
        << QStringList{"1.00", "0.00", "5.00"} << "S|13.00|N";
    QTest::newRow("cartao acima do total") << QStringList{"30c"} << "12.90" << QStringList{"30.00"} << "S|17.10|S";
    QTest::newRow("cartao exato") << QStringList{"12.90c"} << "12.90" << QStringList{"12.90"} << "S|0.00|N";
    QTest::newRow("cobertura gravada antes de uma queda") << QStringList{"20:12.90"} << "12.90"
        << QStringList{"12.90"} << "S|7.10|N";
    QTest::newRow("cobertura gravada e mais itens depois") << QStringList{"20:12.90"} << "25"
        << QStringList{"20.00"} << "N|0.00|N";
}
// clang-format on

// Every tender counts in full; the change is what exceeds the total, taken off the last tenders that give
// change, never off a card.
void TstNucleoTroco::rateio() {
    QFETCH(QStringList, pagamentos);
    QFETCH(QString, total);
    QFETCH(QStringList, liquidos);
    QFETCH(QString, fim);
    QVector<VendaAtual::PagamentoGravado> p;
    for (const QString& t : pagamentos)
        p << pagamento(t);
    const VendaAtual::Rateio r = VendaAtual::ratear(p, m(total));
    QStringList vistos;
    for (const Moeda l : r.liquidos)
        vistos << l.sql2();
    QCOMPARE(vistos, liquidos);
    QCOMPARE(QStringList({r.cobre ? "S" : "N", r.troco.sql2(), r.cartaoAcima ? "S" : "N"}).join('|'), fim);
    if (r.cobre && !r.cartaoAcima) QCOMPARE(r.pago, m(total));
}

// clang-format off
// A sale of 27,90 + 12,90 = 40,80. Steps: "p<tender>:<amount>" a payment, "x" taking off the line of 27,90
// ("x!" refused), "f" the finishing of a sale its payments already cover.
void TstNucleoTroco::pagamentoECancelamento_data() {
    QTest::addColumn<QStringList>("passos");
    QTest::addColumn<QString>("venda");        // STATUS|TOTALVENDA|TROCO at the end
    QTest::addColumn<QStringList>("pagos");    // COD|VALOR_PAG|VALOR_LIQ

    QTest::newRow("cartao parcial acima do que restaria: recusado") << QStringList{"p2:30", "x!", "p1:20"}
        << "F|40.80|9.20" << QStringList{"1|20.00|10.80", "2|30.00|30.00"};
    QTest::newRow("cartao parcial abaixo do que restaria") << QStringList{"p3:10", "x", "p1:5"}
        << "F|12.90|2.10" << QStringList{"1|5.00|2.90", "3|10.00|10.00"};
    QTest::newRow("cartao parcial igual ao que restaria") << QStringList{"p2:12.90", "x", "f"}
        << "F|12.90|0.00" << QStringList{"2|12.90|12.90"};
    QTest::newRow("dinheiro parcial acima do que restaria") << QStringList{"p1:30", "x", "f"}
        << "F|12.90|17.10" << QStringList{"1|30.00|12.90"};
    QTest::newRow("dinheiro e cartao, troco do dinheiro") << QStringList{"p2:10", "p4:20", "x", "f"}
        << "F|12.90|17.10" << QStringList{"2|10.00|10.00", "4|20.00|2.90"};
    QTest::newRow("dois cartoes somados acima: recusado") << QStringList{"p2:10", "p3:5", "x!", "p3:25.80"}
        << "F|40.80|0.00" << QStringList{"2|10.00|10.00", "3|25.80|25.80", "3|5.00|5.00"};
    QTest::newRow("cartao cobre") << QStringList{"p1:20", "p2:20.80"}
        << "F|40.80|0.00" << QStringList{"1|20.00|20.00", "2|20.80|20.80"};
    QTest::newRow("dinheiro cobre com troco") << QStringList{"p1:50"}
        << "F|40.80|9.20" << QStringList{"1|50.00|40.80"};
    QTest::newRow("sem pagamento o item sai") << QStringList{"x", "p1:20"}
        << "F|12.90|7.10" << QStringList{"1|20.00|12.90"};
}
// clang-format on

void TstNucleoTroco::pagamentoECancelamento() {
    QFETCH(QStringList, passos);
    QFETCH(QString, venda);
    QFETCH(QStringList, pagos);
    AmbienteTeste amb;
    VendaAtual v;
    const int id = venderLinhas(v, {"27.90", "12.90"});
    QVERIFY(id > 0);
    QVERIFY(v.iniciarPagamento());
    for (const QString& passo : passos) {
        if (passo.startsWith('p')) {
            v.escolherForma(forma(passo.mid(1).section(':', 0, 0).toInt()));
            const auto r = v.registrarPagamento(m(passo.section(':', 1)));
            QVERIFY2(r == VendaAtual::ResultadoPagamento::Parcial ||
                         r == VendaAtual::ResultadoPagamento::Cobriu,
                     qPrintable(passo));
        } else if (passo.startsWith('x')) {
            const QStringList antes = gravados(id);
            const VendaAtual::Exclusao e = v.excluirItem(id, 1);
            if (passo == QLatin1String("x!")) {
                QCOMPARE(int(e.resultado), int(VendaAtual::ResultadoExclusao::CartaoAcimaDoDevido));
                QCOMPARE(e.totalSemOItem, m("12.90"));
                QVERIFY(e.pagoEmCartao > e.totalSemOItem);
                QVERIFY(!e.formaIncerta);
                // Nothing changed: the line and the payments are as they were.
                QCOMPARE(AmbienteTeste::valorLocal("select count(*) from vendaitem").toInt(), 2);
                QCOMPARE(gravados(id), antes);
            } else {
                QCOMPARE(int(e.resultado), int(VendaAtual::ResultadoExclusao::Excluido));
            }
            v.recarregar();
            QVERIFY(v.iniciarPagamento());
        } else {
            QVERIFY(v.pagamentoCoberto());
            QVERIFY(v.finalizar().finalizada);
        }
    }
    QCOMPARE(situacao(id), venda);
    QCOMPARE(gravados(id), pagos);
    conferirFinalizada(id);
    QCOMPARE(v.troco(), m(venda.section('|', 2)));
}

// With the catalogue out of reach a stored tender cannot be told: it counts as a card, so a line that would
// leave it above the total stays, and the operator is told why.
void TstNucleoTroco::formaDesconhecidaContaComoCartao() {
    AmbienteTeste amb;
    int id;
    {
        VendaAtual antes;
        id = venderLinhas(antes, {"27.90", "12.90"});
        QVERIFY(antes.iniciarPagamento());
        antes.escolherForma(forma(1));
        QCOMPARE(antes.registrarPagamento(m("30")), VendaAtual::ResultadoPagamento::Parcial);
    }
    VendaAtual::Ligacoes semCatalogo = VendaAtual::ligacoesPadrao();
    semCatalogo.catalogo = nullptr;
    VendaAtual v(semCatalogo);
    QVERIFY(v.retomar());
    const VendaAtual::Exclusao e = v.excluirItem(id, 1);
    QCOMPARE(int(e.resultado), int(VendaAtual::ResultadoExclusao::CartaoAcimaDoDevido));
    QVERIFY(e.formaIncerta);
    QCOMPARE(e.pagoEmCartao, m("30"));
    // Known again, it is cash: the line goes and the change comes from it.
    VendaAtual comCatalogo;
    QVERIFY(comCatalogo.retomar());
    QCOMPARE(int(comCatalogo.excluirItem(id, 1).resultado), int(VendaAtual::ResultadoExclusao::Excluido));
}

// A covering payment stored before the finishing, as an earlier version left it when the terminal died in
// between: the sale resumes covered, with the change of what was handed over, and finishes with it.
void TstNucleoTroco::cobertoAntesDeUmaQueda() {
    AmbienteTeste amb;
    int id;
    {
        VendaAtual antes;
        id = venderLinhas(antes, {"12.90"});
    }
    AmbienteTeste::executarLocal(
        QStringLiteral(
            "insert into formapag (COD_PAG, NOME_PAG, VENDAID, VALOR_PAG, TROCO, VALOR_LIQ) values "
            "(1, 'Dinheiro', %1, 20, 7.10, 12.90)")
            .arg(id));
    VendaAtual v;
    QVERIFY(v.retomar());
    QVERIFY(v.iniciarPagamento());
    QVERIFY(v.pagamentoCoberto());
    QCOMPARE(v.valorPago(), m("12.90"));
    QCOMPARE(v.troco(), m("7.10"));
    QCOMPARE(v.faltaPagar(), Moeda());
    QVERIFY(v.finalizar().finalizada);
    QCOMPARE(situacao(id), QStringLiteral("F|12.90|7.10"));
    QCOMPARE(gravados(id), QStringList{"1|20.00|12.90"});
    conferirFinalizada(id);
    QCOMPARE(AmbienteTeste::valorLocal("select ULTIMAVENDA from config").toInt(), id);
}

// The covering payment and the finishing are one step: the finishing refused leaves no payment behind, and
// the same payment once more finishes the sale with it stored once.
void TstNucleoTroco::finalizacaoRecusadaNaoGravaOPagamento() {
    AmbienteTeste amb;
    VendaAtual v;
    const int id = venderLinhas(v, {"27.90", "12.90"});
    QVERIFY(v.iniciarPagamento());
    v.escolherForma(forma(2));
    QCOMPARE(v.registrarPagamento(m("30")), VendaAtual::ResultadoPagamento::Parcial);
    AmbienteTeste::executarLocal(
        QStringLiteral("alter table config add constraint CK_TESTE check (ULTIMAVENDA < 0)"));
    v.escolherForma(forma(1));
    QCOMPARE(v.registrarPagamento(m("20")), VendaAtual::ResultadoPagamento::NaoFinalizada);
    QCOMPARE(gravados(id), QStringList{"2|30.00|30.00"});
    QCOMPARE(situacao(id), QStringLiteral("A|null|null"));
    QCOMPARE(AmbienteTeste::valorLocal("select GEROUULTIMAVENDA from config").toString().trimmed(),
             QStringLiteral("N"));
    QCOMPARE(v.faltaPagar(), m("10.80"));
    QVERIFY(!v.pagamentoCoberto());

    AmbienteTeste::executarLocal(QStringLiteral("alter table config drop constraint CK_TESTE"));
    QCOMPARE(v.registrarPagamento(m("20")), VendaAtual::ResultadoPagamento::Cobriu);
    QCOMPARE(situacao(id), QStringLiteral("F|40.80|9.20"));
    QCOMPARE(gravados(id), (QStringList{"1|20.00|10.80", "2|30.00|30.00"}));
    conferirFinalizada(id);
}

// The commit of the covering payment went through but its answer never came: the Enter after it finds the
// sale finished and writes nothing again.
void TstNucleoTroco::respostaPerdidaNaoGravaDuasVezes() {
    AmbienteTeste amb;
    VendaAtual v;
    const int id = venderLinhas(v, {"12.90"});
    QVERIFY(v.iniciarPagamento());
    v.escolherForma(forma(1));
    // What that commit stored.
    AmbienteTeste::executarLocal(
        QStringLiteral(
            "insert into formapag (COD_PAG, NOME_PAG, VENDAID, VALOR_PAG, TROCO, VALOR_LIQ) values "
            "(1, 'Dinheiro', %1, 20, 7.10, 12.90)")
            .arg(id));
    AmbienteTeste::executarLocal(
        QStringLiteral(
            "update vendas set TOTALVENDA = 12.90, TROCO = 7.10, STATUSVENDA = 'F' where VENDAID = %1")
            .arg(id));
    QCOMPARE(v.registrarPagamento(m("20")), VendaAtual::ResultadoPagamento::Cobriu);
    QVERIFY(v.finalizacao().finalizada);
    QCOMPARE(v.troco(), m("7.10"));
    QCOMPARE(gravados(id), QStringList{"1|20.00|12.90"});
    QCOMPARE(situacao(id), QStringLiteral("F|12.90|7.10"));
}

// The local connection cut at moments spread over the paying Enter (a relay in front of the server drops it):
// each Enter either finishes the sale or leaves it as it was, the next Enter finishes it, and the change and
// the payments always match what was handed over.
void TstNucleoTroco::conexaoCaiDuranteOPagamento() {
    AmbienteTeste amb;
    Intermediario rele;
    Conexao& local = DM->DbvConnection;
    local.definir(rele.servidor(), amb.banco(QStringLiteral("BD.FDB")));
    QVERIFY(local.tentarConectar());
    int finalizadasNaPrimeira = 0;
    int refeitas = 0;
    int durante = 0; // cuts that came while the Enter was still running
    for (int passo = 0; passo < 24; ++passo) {
        VendaAtual v;
        const int id = venderLinhas(v, {"27.90", "12.90"});
        QVERIFY(id > 0);
        QVERIFY(v.iniciarPagamento());
        v.escolherForma(forma(3));
        QCOMPARE(v.registrarPagamento(m("10")), VendaAtual::ResultadoPagamento::Parcial);
        v.escolherForma(forma(1));
        const auto atraso = std::chrono::microseconds(passo * 500);
        std::thread derruba([&rele, atraso] {
            std::this_thread::sleep_for(atraso);
            rele.derrubar();
        });
        QElapsedTimer relogio;
        relogio.start();
        const VendaAtual::ResultadoPagamento r = v.registrarPagamento(m("50"));
        if (relogio.nsecsElapsed() / 1000 > atraso.count()) ++durante;
        derruba.join();
        if (r == VendaAtual::ResultadoPagamento::Cobriu) {
            ++finalizadasNaPrimeira;
        } else {
            // All of it or nothing of it is stored; the same Enter again finishes the sale once.
            const bool nada =
                situacao(id) == QLatin1String("A|null|null") && gravados(id) == QStringList{"3|10.00|10.00"};
            QVERIFY2(nada || situacao(id) == QLatin1String("F|40.80|19.20"), qPrintable(situacao(id)));
            ++refeitas;
            QCOMPARE(v.registrarPagamento(m("50")), VendaAtual::ResultadoPagamento::Cobriu);
        }
        QCOMPARE(v.troco(), m("19.20"));
        QCOMPARE(situacao(id), QStringLiteral("F|40.80|19.20"));
        QCOMPARE(gravados(id), (QStringList{"1|50.00|30.80", "3|10.00|10.00"}));
        conferirFinalizada(id);
        v.reiniciar();
    }
    qInfo("quedas durante o Enter: %d, finalizadas na primeira: %d, refeitas: %d", durante,
          finalizadasNaPrimeira, refeitas);
    QVERIFY(durante > 0);
}

// The terminal killed (SIGKILL) 0, 1, 2 ... 40 ms after the paying Enter of 50,00 in cash on a sale of 40,80
// with 10,00 already paid by card: after each kill the sale is either finished with all of it or open with
// only the card, and the terminal started again finishes it with the change of 19,20.
void TstNucleoTroco::morteDuranteOPagamento() {
    if (qEnvironmentVariableIsEmpty("PREVENDA_VARREDURA_MORTE"))
        QSKIP("sob demanda: scripts/varredura_morte.sh");
    AmbienteTeste amb;
    const int ultimo = qEnvironmentVariableIsSet("PREVENDA_VARREDURA_MS")
                           ? qEnvironmentVariableIntValue("PREVENDA_VARREDURA_MS")
                           : 40;
    int antesDoCommit = 0, depoisDoCommit = 0, terminouAntes = 0, enterDeNovo = 0;
    QStringList porPasso;
    for (int ms = 0; ms <= ultimo; ++ms) {
        int id;
        {
            VendaAtual v;
            id = venderLinhas(v, {"27.90", "12.90"});
            QVERIFY(v.iniciarPagamento());
            v.escolherForma(forma(3));
            QCOMPARE(v.registrarPagamento(m("10")), VendaAtual::ResultadoPagamento::Parcial);
        }
        QProcess filho;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.remove(QStringLiteral("PREVENDA_VARREDURA_MORTE"));
        ambiente.insert(QStringLiteral("PREVENDA_FILHO_MORTE"), QStringLiteral("1"));
        filho.setProcessEnvironment(ambiente);
        filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("filhoDaVarredura")});
        QVERIFY(filho.waitForStarted());
        QByteArray saida;
        QElapsedTimer espera;
        espera.start();
        while (!saida.contains("@@enter") && espera.elapsed() < 15000 && filho.state() == QProcess::Running) {
            filho.waitForReadyRead(50);
            saida += filho.readAllStandardOutput();
        }
        QVERIFY2(saida.contains("@@enter"), saida.constData());
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        const qint64 pid = filho.processId();
        ::kill(pid_t(pid), SIGKILL);
        QVERIFY(filho.waitForFinished(5000));
        saida += filho.readAllStandardOutput();
        if (saida.contains("@@fim")) ++terminouAntes;
        // A commit the server took before the kill may still be running: what stays is known once the killed
        // session is gone from the server.
        const QString sessao =
            QStringLiteral("select count(*) from mon$attachments where mon$remote_pid = ") +
            Sql::inteiro(pid);
        for (espera.restart(); AmbienteTeste::valorLocal(sessao).toInt() > 0 && espera.elapsed() < 10000;)
            QTest::qWait(5);

        const QString depois = situacao(id);
        if (depois.startsWith('F')) {
            ++depoisDoCommit;
        } else {
            ++antesDoCommit;
            QCOMPARE(depois, QStringLiteral("A|null|null"));
            QCOMPARE(gravados(id), QStringList{"3|10.00|10.00"});
        }
        porPasso << depois.left(1);
        // Started again: the open sale resumes and the same payment finishes it.
        VendaAtual v;
        QVERIFY(v.retomar());
        if (depois.startsWith('A')) {
            QCOMPARE(v.idVenda(), id);
            QVERIFY(v.iniciarPagamento());
            QCOMPARE(v.faltaPagar(), m("30.80"));
            v.escolherForma(forma(1));
            VendaAtual::ResultadoPagamento r = v.registrarPagamento(m("50"));
            // The server may still hold the killed session's locks for a moment: the operator presses Enter
            // again.
            for (int vez = 0; vez < 50 && r != VendaAtual::ResultadoPagamento::Cobriu; ++vez) {
                ++enterDeNovo;
                QTest::qWait(100);
                r = v.registrarPagamento(m("50"));
            }
            QCOMPARE(r, VendaAtual::ResultadoPagamento::Cobriu);
            QCOMPARE(v.troco(), m("19.20"));
        } else {
            QVERIFY(!v.temVendaAberta());
        }
        QCOMPARE(situacao(id), QStringLiteral("F|40.80|19.20"));
        QCOMPARE(gravados(id), (QStringList{"1|50.00|30.80", "3|10.00|10.00"}));
        conferirFinalizada(id);
        v.reiniciar();
    }
    qInfo("mortes: %d; venda aberta só com o cartão: %d; venda finalizada inteira: %d; o Enter terminou "
          "antes da "
          "morte: %d; Enter repetido depois: %d; por ms: %s",
          ultimo + 1, antesDoCommit, depoisDoCommit, terminouAntes, enterDeNovo,
          qPrintable(porPasso.join(QString())));
}

// The terminal of the sweep: resumes the open sale and pays it in cash, saying when the Enter starts.
void TstNucleoTroco::filhoDaVarredura() {
    if (qEnvironmentVariableIsEmpty("PREVENDA_FILHO_MORTE")) QSKIP("só como processo da varredura");
    DM = new TDM;
    DMImp = new TDMImp;
    DM->DataModuleCreate();
    DMImp->DataModuleCreate();
    VendaAtual v;
    QVERIFY(v.retomar());
    QVERIFY(v.iniciarPagamento());
    v.escolherForma(forma(1));
    std::fputs("@@enter\n", stdout);
    std::fflush(stdout);
    const VendaAtual::ResultadoPagamento r = v.registrarPagamento(m("50"));
    std::fputs(r == VendaAtual::ResultadoPagamento::Cobriu ? "@@fim\n" : "@@falhou\n", stdout);
    std::fflush(stdout);
}

QTEST_GUILESS_MAIN(TstNucleoTroco)
#include "tst_nucleo_troco.moc"
