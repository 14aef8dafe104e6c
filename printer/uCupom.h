#pragma once

#include "data/uMoeda.h"
#include "printer/uEscPos.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// One sale as its slip shows it, read once from the local database.
struct DadosCupom {
    struct Item {
        QString codigo;
        QString descricao;
        Moeda quantidade;
        Moeda unitario;
        Moeda total;
    };
    struct Pagamento {
        QString nome;
        Moeda valor;
    };
    QStringList cabecalho; // the shop's name and address, one line each
    QString terminal;      // config NUMEROCAIXA
    int turno = 0;         // the register shift (caixa.ID)
    QString operador;      // "12 - MARIA"
    QDateTime quando;
    QVector<Item> itens;
    Moeda subtotal;
    QVector<Pagamento> pagamentos;
    Moeda troco;
    int venda = 0;
    std::optional<int> ficha; // empty: the sale has not reached Telvo yet
};

// A slip as a list of what the printer does, so that the same layout makes the job's bytes and the picture.
struct ElementoCupom {
    enum class Tipo { Linha, Grande, CodigoBarras, Corte };
    Tipo tipo = Tipo::Linha;
    QString texto; // Linha/Grande: already fitted to the paper; CodigoBarras: the data
    EscPos::Alinhamento alinhamento = EscPos::Alinhamento::Esquerda;
    bool negrito = false;
};

namespace Cupom {

// 48 (80 mm) or 32 (58 mm); anything else is 48.
int colunasValidas(int colunas);

// The ficha as Telvo stores it (ficcod): ten digits, zeros on the left.
QString textoFicha(int ficha);

// The text cut into lines of at most `largura` characters, at blanks where it can; a word longer than a line
// is cut.
QStringList quebrar(const QString& texto, int largura);

// The slip: header, terminal and shift, operator, date, lines, subtotal, payments, change, the ficha in large
// type and as a barcode (or a note that the sale has not been exported), the sale number, a cut. No line is
// wider than `colunas`; numbers are never cut.
QVector<ElementoCupom> montar(const DadosCupom& dados, int colunas);

// A text already laid out in lines (the closing report) as a slip ending in a cut.
QVector<ElementoCupom> montarTexto(const QString& texto, int colunas);

// A short slip saying the printer works, with the settings it was printed with.
QVector<ElementoCupom> montarTeste(const QStringList& cabecalho, int colunas, int codepage);

// The job's bytes.
QByteArray codificar(const QVector<ElementoCupom>& elementos, EscPos::PaginaCodigo pagina);

// The drawer pulse alone.
QByteArray trabalhoGaveta();

} // namespace Cupom
