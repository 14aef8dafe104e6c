#pragma once

#include <QString>
#include <QStringList>

class TransacaoDireta;

// How a ticket gets its ficha and its number in Telvo, and how long a terminal keeps trying when another one
// took the number first.
namespace NumeracaoConsumo {

// First position in ficcod order where the open tickets stop numbering 1, 2, 3, …
// A ficcod that is not a whole number raises ErroSistema.
int calcularFicha(const QStringList& ficcodsAbertos);

// The ficha for a new ticket, from the open tickets as the transaction sees them; false when they could not
// be read.
bool lerFicha(TransacaoDireta& transacao, int* ficha);

// The highest ticket number in Telvo as the transaction sees it (0 for an empty table); false on failure.
// servidor names the Telvo database, so that the next read starts from the highest number seen there.
bool lerMaiorNumero(TransacaoDireta& transacao, const QString& servidor, int* maior);

// How many times a ticket number taken by another terminal is read again before giving up.
constexpr int maximoTentativas = 30;
// Longest wait on a row another terminal holds, per attempt, and for the whole writing of one ticket: a
// terminal that never commits cannot hold this one for longer.
constexpr int esperaTravaSegundos = 3;
constexpr int prazoGravacaoMs = 4000;

// The lock wait of the next attempt, in whole seconds, so that it ends within what is left of the limit.
int esperaDaTentativa(qint64 decorridoMs);
// The pause before attempt n + 1 after n numbers found taken; -1 when no attempt fits any more.
int pausaAntesDaTentativa(int tentativas, qint64 decorridoMs);

} // namespace NumeracaoConsumo
