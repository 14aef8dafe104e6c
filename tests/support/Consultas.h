#pragma once

#include "data/uDmServer.h"
#include "data/uSql.h"
#include "tests/support/AmbienteTeste.h"

// Read-backs the export tests check their outcome with.
namespace Consulta {

// STATUSVENDA of a local sale, trimmed.
inline QString status(int id) {
    return AmbienteTeste::valorLocal(QStringLiteral("select STATUSVENDA from vendas where VENDAID = ") +
                                     Sql::inteiro(id))
        .toString()
        .trimmed();
}

// One column of the local config row, trimmed.
inline QString config(const char* coluna) {
    return AmbienteTeste::valorLocal(QStringLiteral("select %1 from config").arg(QLatin1String(coluna)))
        .toString()
        .trimmed();
}

// A count (or any whole number) read from Telvo's server database.
inline int servidor(const QString& sql) {
    return AmbienteTeste::valor(DMServer->ConTelvo, sql).toInt();
}

} // namespace Consulta
