#pragma once

#include "bench/contador_idas.h"
#include "export/uExportaConsumo.h"

#include <QElapsedTimer>
#include <QVector>
#include <benchmark/benchmark.h>

// One export of the last finished sale (F11) by operator 12, timed, with the round trips it took. False, and
// the benchmark stopped with the export's messages, when it did not go through.
inline bool exportarMedindo(benchmark::State& state, QVector<double>* ms, QVector<double>* idas) {
    const qint64 antes = ContadorIdas::total();
    QElapsedTimer t;
    t.start();
    const ExportaConsumo::Resultado r = ExportaConsumo().executar({12, false, false});
    const double tempo = t.nsecsElapsed() / 1e6;
    *idas << double(ContadorIdas::total() - antes);
    if (!r.exportado || !r.marcadoLocal) {
        state.SkipWithError(
            qPrintable(QStringLiteral("exportação falhou: ") + r.avisos.join(QStringLiteral("; "))));
        return false;
    }
    *ms << tempo;
    state.SetIterationTime(tempo / 1000);
    return true;
}
