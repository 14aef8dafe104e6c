/*
 * Turns a ResultadoTodas into text for the user: a one-line notice of where exporting stopped, and
 * a longer summary that lists up to a limit of exported sales with their fichas, counts the rest,
 * and names the failing sale with the warnings as its reason.
 */
#include "export/uResumoExportacao.h"

#include <QStringList>

QString paradaExportarTodas(const ExportaConsumo::ResultadoTodas& t) {
    if (t.idVendaFalha == 0) return {};
    return QStringLiteral("%1 de %2 exportadas; parou na venda %3.")
        .arg(t.exportadas)
        .arg(t.pendentes)
        .arg(t.idVendaFalha);
}

// Example: 12 fichas, maximo 10, no failure: the joined warnings, ten "Venda x: ficha y" lines,
// then "e mais 2 vendas exportadas.". With no fichas and no failure, only the warnings, one per
// line.
QString resumoExportarTodas(const ExportaConsumo::ResultadoTodas& t, int maximo) {
    const QString motivo = t.avisos.join(QLatin1Char(' '));
    if (t.fichas.isEmpty() && t.idVendaFalha == 0) return t.avisos.join(QLatin1Char('\n'));
    QStringList linhas;
    linhas << (t.idVendaFalha != 0 ? paradaExportarTodas(t) : motivo);
    const int mostradas = std::min(int(t.fichas.size()), maximo);
    for (int i = 0; i < mostradas; ++i)
        linhas << QStringLiteral("Venda %1: ficha %2").arg(t.fichas[i].idVenda).arg(t.fichas[i].ficha);
    if (t.fichas.size() > mostradas) {
        const int resto = int(t.fichas.size()) - mostradas;
        linhas << (resto == 1 ? QStringLiteral("e mais 1 venda exportada.")
                              : QStringLiteral("e mais %1 vendas exportadas.").arg(resto));
    }
    if (t.idVendaFalha != 0)
        linhas << QStringLiteral("Venda %1 não exportada: %2").arg(t.idVendaFalha).arg(motivo);
    return linhas.join(QLatin1Char('\n'));
}
