#pragma once

#include "data/uConexao.h"
#include "data/uDataset.h"

#include <QObject>
#include <optional>

// The local data module: the terminal's own database and the datasets the screens read.
class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject* parent = nullptr);
    // Connects at once; a failure is raised (ErroSistema) for the start-up to report.
    void DataModuleCreate();

    Conexao DbvConnection{QStringLiteral("local")};

    TDataset qryaux{&DbvConnection};
    TDataset qryTeclas{&DbvConnection, QStringLiteral("select * from Teclas")};
    TDataset qryVenda{&DbvConnection, QStringLiteral("select * from vendas WHERE STATUSVENDA = 'A'")};
    TDataset qryItemVenda{&DbvConnection,
                          QStringLiteral("select * from vendaitem where vendaid = ? order by VENDA_ITEM_ID")};
    TDataset qryPagamento{&DbvConnection, QStringLiteral("select * from formapag where vendaid = ?")};

    // sum(VALORTOTALPROD) over qryItemVenda; empty when the sale has no item.
    std::optional<Moeda> qryItemVendasomatotal() const;
};

extern TDM* DM;
