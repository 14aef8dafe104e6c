#pragma once

#include "data/uMoeda.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVector>
#include <optional>

class TransacaoDireta;

// One consumption ticket as it goes to Telvo: the row of consumo and one row of consumo_item per line.
struct ConsumoTelvo {
    struct Item {
        QString produto; // PRODID, trailing blanks removed
        std::optional<Moeda> quantidade;
        std::optional<Moeda> preco;
    };
    QString funcod; // 6 digits
    QDate data;
    QTime hora;
    std::optional<Moeda> valor;
    QVector<Item> itens;
};

// Writes a ticket in a transaction on Telvo's server and reads it back, leaving the commit to the caller.
namespace GravadorConsumo {

// The statements as Telvo receives them.
QString sqlConsumo(int numero, const QString& ficcod, const QString& funcod, const QDate& data,
                   const QTime& hora, const std::optional<Moeda>& valor);
// How a Telvo database's cso_status compares, which decides how the closing is written.
enum class Status {
    UmCaractereEmBytes, // one character, compared byte by byte: nothing lies between 'F' and 'G'
    Outro,
};
// The column's type, charset and collation as the database declares them; false when they could not be read.
bool lerStatus(TransacaoDireta& transacao, Status* status);
// Closes every ticket that is neither open nor already closed.
QString sqlFecharConsumos(Status status);
// The same, written for the database under `transacao`, whose status column is read once per servidor.
bool sqlFecharConsumos(TransacaoDireta& transacao, const QString& servidor, QString* sql);
bool fecharConsumos(TransacaoDireta& transacao, const QString& servidor);

// The ticket and its items under that number and ficha. False on failure (transacao.falha() says which: a
// number taken fails as the ticket's insert alone would); a line without a quantity is a failure too.
bool gravar(TransacaoDireta& transacao, int numero, int ficha, const ConsumoTelvo& consumo);

// Moves a ticket written by this transaction, and its items, to another ficha.
bool trocarFicha(TransacaoDireta& transacao, int numero, int ficha);

enum class Leitura { Achado, Ausente, Falha };
// A digest of ticket `numero` and its items exactly as Telvo stores them, the same whoever wrote them and
// whenever they are read.
Leitura lerConteudo(TransacaoDireta& transacao, int numero, QString* conteudo);

// The same in two steps: the rows as stored, and their digest, so that a ficha known only later can be put
// in the rows read before (the digest equals a new read's).
struct Linhas {
    QStringList ticket;
    QVector<QStringList> itens;
    // The ficha columns' text; false (the rows unchanged) when the rows do not hold `antiga` there.
    bool trocarFicha(int antiga, int nova);
};
Leitura lerLinhas(TransacaoDireta& transacao, int numero, Linhas* linhas);
QString resumir(const Linhas& linhas);

} // namespace GravadorConsumo
