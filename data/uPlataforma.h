#pragma once

#include <QString>

// Where the fixed paths of the design live on this machine.
namespace Plataforma {

// C:\Windows on Windows, /var/lib/prevenda elsewhere; PREVENDA_WINDIR overrides.
QString pastaWindows();
QString configWindows();      // <windir>/Config.ini, read only
QString bancoLocal();         // <windir>/DB/BD.FDB
QString programaRelatorio();  // <windir>/RelatorioZendora.exe
// Folder of the executable; tests may point it elsewhere.
QString pastaPrograma();
void definirPastaPrograma(const QString& pasta);
QString configPrograma();     // Config.ini beside the program, written only if it exists
// [FIREBIRD] Senha of <windir>/Config.ini: the sysdba password of every database. Never logged or shown.
QString senhaBanco();

} // namespace Plataforma
