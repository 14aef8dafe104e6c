#pragma once

#include "export/uDiarioExportacao.h"
#include "export/uGravadorConsumo.h"

#include <QDate>
#include <optional>

class Conexao;

// What Telvo is asked before a sale whose ticket may already be there is written: the answer decides between
// marking the sale exported and writing its ticket, so that a commit whose reply never came, a crash or a
// lost journal never gives a sale two tickets.
namespace ConferenciaConsumo {

enum class Resposta {
    Igual,      // the ticket of the entry is in Telvo, as it was written
    Diferente,  // another ticket holds its number: the entry's was never committed
    Ausente,    // no ticket under its number, as far as committed work shows
    SemResposta // Telvo could not be asked
};
Resposta conferir(Conexao& servidor, const ConsumoGravado& consumo);

// With the journal lost: a ticket emitted on or after `desde` with the same operator, total and lines as the
// sale. False when Telvo could not be asked.
struct Achado {
    int numero = 0;
    int ficha = 0;
};
bool buscarPorConteudo(Conexao& servidor, const ConsumoTelvo& consumo, const QDate& desde,
                       std::optional<Achado>* achado);

} // namespace ConferenciaConsumo
