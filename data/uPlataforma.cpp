#include "data/uPlataforma.h"

#include "data/uIni.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString g_pastaPrograma;
}

namespace Plataforma {

QString pastaWindows() {
    const QString env = qEnvironmentVariable("PREVENDA_WINDIR");
    if (!env.isEmpty())
        return env;
#ifdef Q_OS_WIN
    return QStringLiteral("C:/Windows");
#else
    return QStringLiteral("/var/lib/prevenda");
#endif
}

QString configWindows() { return QDir(pastaWindows()).filePath(QStringLiteral("Config.ini")); }
QString bancoLocal() { return QDir(pastaWindows()).filePath(QStringLiteral("DB/BD.FDB")); }
QString programaRelatorio() { return QDir(pastaWindows()).filePath(QStringLiteral("RelatorioZendora.exe")); }

QString pastaPrograma() {
    if (!g_pastaPrograma.isEmpty())
        return g_pastaPrograma;
    return QCoreApplication::applicationDirPath();
}

void definirPastaPrograma(const QString& pasta) { g_pastaPrograma = pasta; }

QString configPrograma() { return QDir(pastaPrograma()).filePath(QStringLiteral("Config.ini")); }

QString senhaBanco() {
    QString senha;
    Ini::ler(configWindows(), QStringLiteral("FIREBIRD"), QStringLiteral("Senha"), &senha);
    return senha;
}

} // namespace Plataforma
