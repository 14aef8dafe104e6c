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
// The item insert, prepared once per ticket, and the values of one item for its parameters.
QString sqlItem();
QStringList valoresItem(int numero, const QString& procod, const QString& funcod, Moeda quantidade,
                        const std::optional<Moeda>& preco, const QString& ficcod, const QTime& hora);
// Closes every ticket that is neither open nor already closed.
QString sqlFecharConsumos();

// The ticket and its items under that number and ficha. False on failure (transacao.falha() says which); a
// line without a quantity is a failure too.
bool gravar(TransacaoDireta& transacao, int numero, int ficha, const ConsumoTelvo& consumo);

enum class Leitura { Achado, Ausente, Falha };
// A digest of ticket `numero` and its items exactly as Telvo stores them, the same whoever wrote them and
// whenever they are read.
Leitura lerConteudo(TransacaoDireta& transacao, int numero, QString* conteudo);

} // namespace GravadorConsumo
