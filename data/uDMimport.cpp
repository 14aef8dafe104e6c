#include "data/uDMimport.h"

#include "data/uFuncao.h"

TDMImp* DMImp = nullptr;

TDMImp::TDMImp(QObject* parent) : QObject(parent) {}

void TDMImp::conectaBanco() {
    QString servidor;
    QString banco;
    lerIni(QStringLiteral("BASECAD"), QStringLiteral("Server"), QString(), servidor);
    lerIni(QStringLiteral("BASECAD"), QStringLiteral("Database"), QString(), banco);
    FDConnection1.definir(servidor, banco);
}
