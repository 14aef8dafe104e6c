#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtTest>

// The offscreen platform's screen is 800 × 800 unless told otherwise: a test of what fits the shop's monitor
// gives it that monitor's size before the application starts. Another platform asked for on purpose (a
// display, to watch the test) is left alone. Returns the file the platform reads at start, to remove once
// read.
inline QString usarTela(int largura, int altura) {
    const QByteArray plataforma = qgetenv("QT_QPA_PLATFORM");
    if (!plataforma.isEmpty() && plataforma != "offscreen") return {};
    const QString arquivo = QDir(QDir::tempPath())
                                .filePath(QStringLiteral("tela-%1x%2-%3.json")
                                              .arg(largura)
                                              .arg(altura)
                                              .arg(QCoreApplication::applicationPid()));
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(arquivo));
    f.write(QStringLiteral(R"({"screens":[{"name":"Tela","x":0,"y":0,"width":%1,"height":%2,)"
                           R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})")
                .arg(largura)
                .arg(altura)
                .toUtf8());
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(arquivo));
    return arquivo;
}

// QTEST_MAIN on a screen of the given size.
#define QTEST_MAIN_TELA(Classe, largura, altura)                                                             \
    int main(int argc, char** argv) {                                                                        \
        const QString tela = usarTela(largura, altura);                                                      \
        QApplication app(argc, argv);                                                                        \
        if (!tela.isEmpty()) QFile::remove(tela);                                                            \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        Classe tc;                                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
