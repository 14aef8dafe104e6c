#pragma once

#include "data/uMoeda.h"

#include <QString>
#include <optional>

// Pure rules of product entry and item registration, kept apart from the window so they can be checked
// case by case.
namespace CalculoVenda {

// What a code typed in the code field turns into once scale labels are considered.
struct Etiqueta {
    bool ehEtiqueta = false;           // the code was read as a scale label
    QString codigo;                    // code to look up (the typed code, or the one cut out of the label)
    QString valorBalanca = "0";        // price of a price label, shortest text with a comma; "0" otherwise
    std::optional<QString> quantidade; // weight of a weight label, shortest text with a comma
};

// modo is ETIQPRECOOUPESO ('N', 'P' or 'K', upper-cased) and tamanho TAMCODBAL as stored. Only a code of
// exactly 13 digits beginning with "2" is a label, and only with 'P' or 'K'. A label under a TAMCODBAL
// that is not a whole number from 4 to 6 raises ErroSistema with a text for the operator: the settings
// screen offers only those, and any other value would cut the label in the wrong place.
Etiqueta decodificaEtiqueta(const QString& codigoDigitado, const QString& modo, const QString& tamanho);

// True when the code would be read as a label under this mode (so the settings must be read).
bool pareceEtiqueta(const QString& codigoDigitado);

// The largest quantity of one line: the quantity box and QTDADE hold three decimals, and a barcode typed before
// "*" must not become a quantity.
inline constexpr Moeda quantidadeMaxima = Moeda::deBruto(99999990); // 9999,999

// A quantity as a line stores it: three decimals, halves away from zero as the screen shows it.
Moeda arredondaQuantidade(Moeda quantidade);
// A quantity a line may hold: not negative and at most quantidadeMaxima once rounded (a zero-weight label still
// sells as designed).
bool quantidadeValida(Moeda quantidade);

// What a catalogue price allows. A line is made only of a price that is there and not negative; a zero price
// sells (a free item), except through a price label, which needs a price to divide by.
enum class SituacaoPreco { Valido, Ausente, Negativo };
SituacaoPreco situacaoPreco(const std::optional<Moeda>& preco);

struct Linha {
    Moeda quantidade;
    Moeda preco;
    Moeda total;
    bool porPreco = false; // the total came from a price label
};

// Unit price, quantity and line total of one item. A price label (valorBalanca not "0" and modo not 'K')
// gives total = label price and quantity = total / price; otherwise total = price x quantity. The quantity
// has three decimals, so the line that Telvo receives adds up. A price label for a product without price has
// no quantity, and a negative price makes no line at all: empty result.
std::optional<Linha> calculaLinha(Moeda preco, const QString& valorBalanca, const QString& modo,
                                  const QString& quantidadeCampo);

} // namespace CalculoVenda
