#include "bench/apoio_bench.h"
#include "bench/contador_idas.h"
#include "bench/exportacao_medida.h"
#include "bench/piso_firebird.h"
#include "data/uSql.h"
#include "export/uExportaConsumo.h"
#include "export/uGravadorConsumo.h"
#include "tests/support/AmbienteTeste.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPair>
#include <memory>

// The export of one sale against a Telvo history of 0 to 1 000 000 closed tickets, with the indexes that
// prevenda-setup --indices-telvo creates on consumo and without them. With them its time must not grow with
// the history: at the end of each series, one export at 1 000 000 over one at 0 (target: at most 1.5). Next
// to it in the same run: its floor, the same statements on the client library on the same database (closing
// what is neither open nor closed, then in one transaction the open fichas, the highest number read from the
// last one seen, the ticket and its item), so that with the indexes it reads no more of the history than it
// must; and, up to 100 000, the closing statement as it was before ("... where cso_status <> 'A'"). Run on
// demand:
//   build/bin/bench_historico
// Times in milliseconds; idas = round trips to the server.
namespace {

struct PisoHistorico {
    Piso::Banco local;
    Piso::Banco servidor;
    qint64 maiorVisto = 0;

    explicit PisoHistorico(const AmbienteTeste& amb)
        : local(QStringLiteral("localhost"), amb.banco(QStringLiteral("BD.FDB")), AmbienteTeste::senha()),
          servidor(QStringLiteral("localhost"), amb.banco(QStringLiteral("telvo_srv.fdb")),
                   AmbienteTeste::senha()) {}

    // n closed tickets of earlier days, numbered 1..n, each with one line, written by the server itself.
    void criarHistorico(int n) {
        if (n == 0) return;
        Piso::Transacao t(servidor);
        t.iniciar();
        Piso::Comando bloco(
            servidor, t,
            QByteArray("execute block as declare i integer = 1; begin while (i <= ") +
                Sql::inteiro(n).toUtf8() +
                QByteArray(
                    ") do begin "
                    "insert into consumo (cso_numero, ficcod, funcod, cso_data_emissao, cso_hora_emissao, "
                    "cso_valor, cso_status) values (:i, lpad(mod(:i, 40) + 1, 10, '0'), '000012', "
                    "dateadd(-1 - :i / 300 day to current_date), '0930', 12.90, 'F'); "
                    "insert into consumo_item (cso_numero, procod, funcod, csi_qtd_venda, csi_preco_venda, "
                    "csi_tipo_preco, csi_status, csi_ficha_origem, csihorlanc, cso_origem) values (:i, "
                    "'00000000000123', '000012', 1, 12.90, '1', '1', lpad(mod(:i, 40) + 1, 10, '0'), '0930', "
                    ":i); i = i + 1; end end")
                    .constData());
        bloco.executar(t);
        t.confirmar();
    }

    // A finished sale of one item waiting for export, and no open ticket in Telvo, so that every export finds
    // the same ficha.
    void prepararVenda() {
        Piso::Transacao t(local);
        t.iniciar();
        Piso::Comando venda(local, t,
                            "insert into vendas (data, hora, vdd, idcaixa, statusvenda, totalvenda) values "
                            "(current_date, current_time, 12, 1, 'F', 12.90) returning vendaid");
        venda.executarUma(t);
        const qint64 id = venda.inteiroSaida(0);
        Piso::Comando linha(
            local, t,
            "insert into vendaitem (vendaid, venda_item_id, prodid, qtdade, valorun, "
            "VALORTOTALPROD, prodnome) values (?, 1, '00000000000123', 1, 12.90, 12.90, 'Café')");
        linha.inteiro(0, id);
        linha.executar(t);
        Piso::Comando config(local, t, "update config set GEROUULTIMAVENDA = 'S', ULTIMAVENDA = ?");
        config.inteiro(0, id);
        config.executar(t);
        t.confirmar();

        Piso::Transacao s(servidor);
        s.iniciar();
        Piso::Comando fechar(servidor, s, "update consumo set cso_status = 'F' where cso_status = 'A'");
        fechar.executar(s);
        s.confirmar();
    }

    // The export's statements on Telvo, prepared on the spot as a program would; milliseconds.
    double exportar() {
        QElapsedTimer relogio;
        relogio.start();
        {
            Piso::Transacao t(servidor);
            t.iniciar();
            // As the program writes it for this database's status column.
            Piso::Comando fechar(
                servidor, t,
                GravadorConsumo::sqlFecharConsumos(GravadorConsumo::Status::UmCaractereEmBytes)
                    .toUtf8()
                    .constData());
            fechar.executar(t);
            t.confirmar();
        }
        Piso::Transacao t(servidor);
        t.iniciar();
        Piso::Comando fichas(servidor, t,
                             "select ficcod from consumo where cso_status = 'A' order by ficcod");
        fichas.executarUma(t);
        // As the program does: through the key's index from the highest number seen last.
        qint64 ultimo = 0;
        if (maiorVisto > 0) {
            Piso::Comando acima(servidor, t, "select max(cso_numero) from consumo where cso_numero >= ?");
            acima.inteiro(0, maiorVisto);
            if (acima.executarUma(t) && !acima.nulo(0)) ultimo = acima.inteiroSaida(0);
        }
        if (ultimo == 0) {
            Piso::Comando maior(servidor, t, "select max(cso_numero) from consumo");
            maior.executarUma(t);
            ultimo = maior.inteiroSaida(0);
        }
        maiorVisto = ultimo;
        const qint64 numero = ultimo + 1;
        Piso::Comando consumo(
            servidor, t,
            "insert into consumo (cso_numero, ficcod, funcod, cso_data_emissao, cso_hora_emissao, "
            "cso_valor, cso_status) values (?, '0000000001', '000012', current_date, '1200', "
            "12.90, 'A')");
        consumo.inteiro(0, numero);
        consumo.executar(t);
        Piso::Comando item(
            servidor, t,
            "insert into consumo_item (cso_numero, procod, funcod, csi_qtd_venda, csi_preco_venda, "
            "csi_tipo_preco, csi_status, csi_ficha_origem, csihorlanc, cso_origem) values (?, "
            "'00000000000123', '000012', 1, 12.90, '1', '1', '0000000001', '1200', ?)");
        item.inteiro(0, numero);
        item.inteiro(1, numero);
        item.executar(t);
        t.confirmar();
        return relogio.nsecsElapsed() / 1e6;
    }

    // The closing statement as it was, alone, in its own transaction; milliseconds.
    double fecharComoAntes() {
        QElapsedTimer relogio;
        relogio.start();
        Piso::Transacao t(servidor);
        t.iniciar();
        Piso::Comando fechar(servidor, t, "update consumo set cso_status = 'F' where cso_status <> 'A'");
        fechar.executar(t);
        t.confirmar();
        return relogio.nsecsElapsed() / 1e6;
    }
};

// The medians at no history, per series (with or without the indexes), for the ratio at the largest.
QHash<bool, QPair<double, double>> g_semHistorico;
constexpr int maiorHistorico = 1000000;

void BM_ExportacaoComHistorico(benchmark::State& state) {
    const int historico = int(state.range(0));
    const bool indices = state.range(1) != 0;
    AmbienteTeste amb;
    std::unique_ptr<PisoHistorico> conexoesPiso;
    QVector<double> antes;
    try {
        conexoesPiso = std::make_unique<PisoHistorico>(amb);
        conexoesPiso->criarHistorico(historico);
    } catch (const Piso::Erro& e) {
        state.SkipWithError(e.what());
        return;
    }
    // Made after the history, as on a shop's long table.
    if (indices) AmbienteTeste::criarIndicesTelvo(*ExportaConsumo::ligacoesPadrao().servidor);
    PisoHistorico& piso = *conexoesPiso;
    QVector<double> programa, chao, idasPrograma, idasPiso;
    for (auto _ : state) {
        state.PauseTiming();
        try {
            piso.prepararVenda();
        } catch (const Piso::Erro& e) {
            state.ResumeTiming();
            state.SkipWithError(e.what());
            break;
        }
        state.ResumeTiming();

        if (!exportarMedindo(state, &programa, &idasPrograma)) break;

        const qint64 idas = ContadorIdas::total();
        try {
            chao << piso.exportar();
        } catch (const Piso::Erro& e) {
            state.SkipWithError(e.what());
            break;
        }
        idasPiso << double(ContadorIdas::total() - idas);
    }
    // Last: each run of the old statement leaves a back version of every closed ticket for the next reads.
    try {
        for (int i = 0; i < 3 && historico <= 100000; ++i)
            antes << piso.fecharComoAntes();
    } catch (const Piso::Erro& e) {
        state.SkipWithError(e.what());
    }
    informar(state, QStringLiteral("programa_ms"), programa);
    informar(state, QStringLiteral("piso_ms"), chao);
    informar(state, QStringLiteral("fechar_como_antes_ms"), antes);
    state.counters["programa_por_piso"] = mediana(programa) / mediana(chao);
    state.counters["idas_programa"] = mediana(idasPrograma);
    state.counters["idas_piso"] = mediana(idasPiso);
    std::fprintf(stderr,
                 "histórico de %7d consumos, %s índices (ms)  exportação: programa %7.2f (p95 %7.2f, %3.0f "
                 "idas)   piso %7.2f (p95 %7.2f, %3.0f idas)   |   fechamento como antes %s\n",
                 historico, indices ? "com" : "sem", mediana(programa), percentil(programa, 95),
                 mediana(idasPrograma), mediana(chao), percentil(chao, 95), mediana(idasPiso),
                 antes.isEmpty() ? "(não medido)" : qPrintable(QString::number(mediana(antes), 'f', 2)));
    if (historico == 0) g_semHistorico[indices] = {mediana(programa), mediana(chao)};
    if (historico == maiorHistorico && g_semHistorico.contains(indices)) {
        const QPair<double, double> zero = g_semHistorico.value(indices);
        state.counters["programa_1M_por_0"] = mediana(programa) / zero.first;
        state.counters["piso_1M_por_0"] = mediana(chao) / zero.second;
        std::fprintf(
            stderr,
            "%s índices: uma exportação com %d consumos antigos ÷ com nenhum (medianas): programa %.2f "
            "(%.2f ÷ %.2f ms)   piso %.2f\n",
            indices ? "com" : "sem", maiorHistorico, mediana(programa) / zero.first, mediana(programa),
            zero.first, mediana(chao) / zero.second);
    }
}
BENCHMARK(BM_ExportacaoComHistorico)
    ->ArgNames({"historico", "indices"})
    ->ArgsProduct({{0, 1000, 10000, 100000, maiorHistorico}, {1}})
    ->ArgsProduct({{0, 100000, maiorHistorico}, {0}})
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return executarBenchmarks(argc, argv);
}
