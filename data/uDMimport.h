#pragma once

#include "data/uConexao.h"
#include "data/uDataset.h"

#include <QObject>

// The catalogue data module: Telvo's products, auxiliary codes, employees and tenders.
class TDMImp : public QObject {
    Q_OBJECT
public:
    explicit TDMImp(QObject* parent = nullptr);
    void DataModuleCreate() { conectaBanco(); }
    // Takes server and database from [BASECAD] of the Windows folder's Config.ini; never fails.
    void conectaBanco();

    Conexao FDConnection1{QStringLiteral("catalogo")};
    TDataset qryTelvo{&FDConnection1};
};

extern TDMImp* DMImp;
