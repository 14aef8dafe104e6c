#pragma once

#include "data/uConexao.h"
#include "data/uDataset.h"

#include <QObject>

// The server data module: Telvo's server database, where finished sales become consumption tickets.
class TDMServer : public QObject {
    Q_OBJECT
public:
    explicit TDMServer(QObject* parent = nullptr);
    void DataModuleCreate() { conectarBanco(); }
    // Takes IPTELVOSERVER and PATHTELVOSERVER from the local config row. Does not connect.
    void conectarBanco();

    Conexao ConTelvo{QStringLiteral("servidor")};
    TDataset qryAuxServ{&ConTelvo};
};

extern TDMServer* DMServer;
