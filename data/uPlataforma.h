#pragma once

#include <QString>

// Where the fixed paths of the design live on this machine.
namespace Plataforma {

// C:\Windows on Windows, /var/lib/prevenda elsewhere; PREVENDA_WINDIR overrides.
QString pastaWindows();
QString configWindows();     // <windir>/Config.ini, read only
QString bancoLocal();        // <windir>/DB/BD.FDB
QString programaRelatorio(); // <windir>/RelatorioZendora.exe
// Folder of the executable; tests may point it elsewhere.
QString pastaPrograma();
void definirPastaPrograma(const QString& pasta);
QString configPrograma(); // Config.ini beside the program, written only if it exists
// [FIREBIRD] Senha of <windir>/Config.ini: the sysdba password of Telvo's databases, and of the local server
// when there is no SenhaLocal. Never logged or shown.
QString senhaBanco();
// [FIREBIRD] SenhaLocal: the sysdba password of the server on this machine, when it has one of its own; empty
// otherwise.
QString senhaLocal();
// The server ("host" or "host/port") is this machine's: localhost, 127.x.x.x or ::1.
bool servidorLocal(const QString& servidor);
// The password for a connection to the server, and the key of Config.ini it comes from: SenhaLocal for this
// machine's server when that key is set, Senha otherwise.
QString senhaDoServidor(const QString& servidor, QString* chave = nullptr);
// What keeps the programs from reading <windir>/Config.ini (missing, or not readable by this account) and
// what to run; empty when it can be read.
QString faltaPreparacao();

} // namespace Plataforma
