#include "export/uNumeracaoConsumo.h"

#include "data/uErro.h"
#include "data/uSql.h"
#include "data/uTransacaoDireta.h"

#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QVector>
#include <algorithm>

namespace {

// The highest ticket number each Telvo database showed this process last.
QMutex g_travaNumeros;
QHash<QString, int> g_maiorNumero;

int maiorNumeroVisto(const QString& servidor) {
    QMutexLocker trava(&g_travaNumeros);
    return g_maiorNumero.value(servidor);
}

void guardarMaiorNumero(const QString& servidor, int numero) {
    QMutexLocker trava(&g_travaNumeros);
    g_maiorNumero.insert(servidor, numero);
}

} // namespace

int NumeracaoConsumo::calcularFicha(const QStringList& ficcodsAbertos) {
    int k = 1;
    for (const QString& ficcod : ficcodsAbertos) {
        bool ok = false;
        const int n = ficcod.trimmed().toInt(&ok);
        if (!ok)
            throw ErroSistema(QStringLiteral("'%1' não é um valor inteiro válido").arg(ficcod.trimmed()));
        if (n != k) return k;
        ++k;
    }
    return k;
}

bool NumeracaoConsumo::lerFicha(TransacaoDireta& transacao, int* ficha) {
    QVector<QStringList> linhas;
    if (!transacao.consultar(
            QStringLiteral("select ficcod from consumo where cso_status = 'A' order by ficcod"), &linhas))
        return false;
    QStringList ficcods;
    for (const QStringList& l : linhas)
        ficcods << l.value(0);
    *ficha = calcularFicha(ficcods);
    return true;
}

// Same value as the last row of "select * from consumo order by cso_numero", read through the key's index
// from the highest number last seen on this server, so that a long history is not read on every export: while
// that ticket is there no lower number can be the highest; when none is found at or above it the whole table
// is read.
bool NumeracaoConsumo::lerMaiorNumero(TransacaoDireta& transacao, const QString& servidor, int* maior) {
    const int visto = maiorNumeroVisto(servidor);
    QStringList maximo;
    bool lido = false;
    if (visto > 0) {
        if (!transacao.consultarUma(
                QStringLiteral("select max(cso_numero) from consumo where cso_numero >= ") +
                    Sql::inteiro(visto),
                &maximo) ||
            maximo.isEmpty())
            return false;
        lido = !maximo.first().isNull();
    }
    if (!lido && (!transacao.consultarUma(QStringLiteral("select max(cso_numero) from consumo"), &maximo) ||
                  maximo.isEmpty()))
        return false;
    *maior = maximo.first().toInt();
    guardarMaiorNumero(servidor, *maior);
    return true;
}

int NumeracaoConsumo::esperaDaTentativa(qint64 decorridoMs) {
    return std::clamp(int((prazoGravacaoMs - decorridoMs) / 1000), 1, esperaTravaSegundos);
}

int NumeracaoConsumo::pausaAntesDaTentativa(int tentativas, qint64 decorridoMs) {
    // A terminal that keeps losing waits longer each time, so a busy neighbour cannot starve it.
    const int teto = 40 * std::min(tentativas, 8);
    const int pausa = QRandomGenerator::global()->bounded(5, teto);
    // Another attempt may wait a whole second on a lock: it must still end within the limit.
    if (tentativas > maximoTentativas || decorridoMs + pausa + 1000 > prazoGravacaoMs) return -1;
    return pausa;
}
