#pragma once

#include <QChar>
#include <QString>

// Helper routines through which the screens reach the three databases and the Config.ini files.
// Database routines never raise for a failed statement: they answer with a flag, a code or an empty text.

// The function code bound to a key name ("A".."Z", "F3".."F12"); empty when none.
QString buscaFuncaoTecla(const QString& tecla);
// 1 found (the product is the current row of DMImp->qryTelvo), 2 not found, 0 error.
int buscaProduto(const QString& codigo);
// The named field of the first row, upper-cased; empty on any failure.
QString buscaValor(const QString& sql, const QString& campo);
// On DM->qryaux; the caller reads the rows there.
bool abreSQL(const QString& sql);
bool executaSQL(const QString& sql);
// On DMServer->qryAuxServ. A connection that cannot be made is raised (ErroSistema), not answered.
bool executaSQLServer(const QString& sql);
bool abreSQLServer(const QString& sql);
// On DMImp->qryTelvo.
bool abreSQLCad(const QString& sql);

// The local database answers now; a connection lost since the last command is opened again first, so that
// the commands work once the server is back. False when it cannot be reached.
bool bancoLocalDisponivel();
// What the operator is told when a command needs the local database and it does not answer.
QString textoBancoLocalIndisponivel();

bool teclaNoConjunto(QChar ch, const QString& texto);
QString zeroEsquerda(const QString& texto, int n);

// Writes into the Config.ini beside the program, only if that file exists.
void gravaIni(const QString& secao, const QString& chave, const QString& valor);
// Reads the Windows folder's Config.ini; a missing file leaves the result unchanged.
void lerIni(const QString& secao, const QString& chave, const QString& padrao, QString& resultado);
