#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class Conexao;
class TransacaoDireta;

// How a ticket gets its ficha and its number in Telvo, and how long a terminal keeps trying when another one
// took the number first.
namespace NumeracaoConsumo {

// First position in ficcod order where the open tickets stop numbering 1, 2, 3, …
// A ficcod that is not a whole number raises ErroSistema.
int calcularFicha(const QStringList& ficcodsAbertos);

// The ficha for a new ticket, from the open tickets as the transaction sees them but ticket `excetoNumero`
// (the transaction's own, when it is being chosen again); false when they could not be read.
bool lerFicha(TransacaoDireta& transacao, int* ficha, int excetoNumero = 0);
// Those open tickets' ficcods, in ficcod order.
bool lerFichasAbertas(TransacaoDireta& transacao, QStringList* ficcods, int excetoNumero = 0);

// The ficha a ticket is likely to get once `abaixo` tickets below it, still being written, have taken theirs:
// the free fichas in order, past the first `abaixo`. Only a guess: the ficha is chosen again when they are
// committed.
int preverFicha(const QStringList& ficcodsAbertos, int abaixo);

// What starts a fresh ticket, in one exchange: the closing `fechar` when it is not empty (committed on its
// own and its outcome ignored, as when it ran alone); the highest ticket number as the transaction sees it (0
// for an empty table), servidor naming the Telvo database so that the next read starts from the highest
// number seen there; and lerFichasAbertas's answer. False on failure.
bool abrir(TransacaoDireta& transacao, const QString& servidor, const QString& fechar, int* maior,
           QStringList* ficcods);

// Chooses again, on the server, the ficha of ticket `numero` that this transaction wrote, past the open
// tickets it now sees, and moves the ticket and its items there when they were elsewhere: one exchange once
// the tickets below are committed. *ficha is 0 when some open ficcod is not plain digits (nothing changed):
// lerFicha's rule, on the client, decides those. Prepared first (-1 on failure), so that the block is
// compiled while the tickets below are still being written, and run once they are committed.
int prepararRefazerFicha(TransacaoDireta& transacao, int numero);
bool refazerFichaPreparada(TransacaoDireta& transacao, int comando, int* ficha);

// Terminals exporting at once take consecutive numbers, each while the ones below are still being written,
// and commit in number order: each waits only for the number just below its own.

// The first number from `desde` up that no ticket holds, committed or still being written by another
// transaction; false when it could not be read. Read in a transaction of its own that writes nothing.
bool sondarLivre(Conexao& servidor, int desde, int* livre);

enum class Anterior {
    Confirmado, // committed: the number above it is the next one
    Ausente,    // nobody has it (its writer gave up): the numbers above it must be chosen again
    Ocupado,    // still held when the wait ended
    Falha,
};
// Waits, at most esperaSegundos, for the transaction that holds ticket `numero` to end. With `manter`, the
// wait's transaction (read-only, holding no row) is handed over to be ended later, off the path to the commit
// that the next terminal waits for.
Anterior esperarAnterior(Conexao& servidor, int numero, int esperaSegundos,
                         std::unique_ptr<TransacaoDireta>* manter = nullptr);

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
