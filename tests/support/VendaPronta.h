#pragma once

#include "data/uMoeda.h"
#include "data/uSql.h"
#include "tests/support/AmbienteTeste.h"

#include <QVector>

// Finished sales as the payment page leaves them, for the export's tests.
namespace VendaPronta {

struct Linha {
    const char* codigo;
    const char* quantidade;
    const char* preco;
};

// vendas with its total and lines; ultima: config then points at it (GEROUULTIMAVENDA 'S'), as for the last
// sale finished.
inline int venderFinalizada(const QString& total, const QVector<Linha>& linhas, bool ultima = true,
                            int vendedor = 12, const QString& status = QStringLiteral("F")) {
    AmbienteTeste::executarLocal(
        QStringLiteral("insert into vendas (DATA, HORA, VDD, IDCAIXA, STATUSVENDA, TOTALVENDA, TROCO) values "
                       "(current_date, current_time, %1, 1, %2, %3, 0)")
            .arg(Sql::inteiro(vendedor), Sql::texto(status), Sql::decimal2(Moeda::converte(total))));
    const int id = AmbienteTeste::valorLocal(QStringLiteral("select max(VENDAID) from vendas")).toInt();
    int n = 0;
    for (const Linha& l : linhas) {
        const Moeda q = Moeda::converte(QString::fromLatin1(l.quantidade));
        const Moeda p = Moeda::converte(QString::fromLatin1(l.preco));
        AmbienteTeste::executarLocal(
            QStringLiteral(
                "insert into vendaitem (VENDA_ITEM_ID, VENDAID, PRODID, PRODNOME, QTDADE, VALORUN, "
                "VALORTOTALPROD) values (%1, %2, %3, 'PRODUTO', %4, %5, %6)")
                .arg(Sql::inteiro(++n), Sql::inteiro(id), Sql::texto(QString::fromLatin1(l.codigo)),
                     Sql::decimalCurto(q), Sql::decimalCurto(p), Sql::decimal2(q * p)));
    }
    if (ultima)
        AmbienteTeste::executarLocal(
            QStringLiteral("update config set GEROUULTIMAVENDA = 'S', ULTIMAVENDA = ") + Sql::inteiro(id));
    return id;
}

} // namespace VendaPronta
