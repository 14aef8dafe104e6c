/*
 * Builds the Debian package with CPack in initTestCase and records each entry's mode and owner
 * from dpkg-deb -c, the names and version conditions of Depends, and an unpacked copy in a
 * temporary folder; every later slot works from those members. The slots check the file list
 * against arquivosPrevistos, the menu entry, the dependencies against what is installed and what
 * the programs link, version strings, manual pages, icons, validator and lintian output and
 * hardening. Finally they run the unpacked programs offscreen against an AmbienteTeste world.
 * External tools run through rodar, which merges their output and limits each run to three
 * minutes, and a missing optional tool skips its slot.
 */
#include "data/uSql.h"
#include "tests/support/AmbienteTeste.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

// The Debian package made from this build folder, as a shop would get it: what it holds, what it asks the
// system for, and its programs run from the unpacked files against a test world.
class TstPacote : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void conteudo_data();
    void conteudo();
    void nadaAlemDoPrevisto();
    void entradaDoMenu();
    void dependencias_data();
    void dependencias();
    void dependenciasExistem();
    void bibliotecasVemDasDependencias();
    void essenciaisSoComVersao();
    void semTela_data();
    void semTela();
    void versaoEmTodaParte_data();
    void versaoEmTodaParte();
    void paginasDeManual_data();
    void paginasDeManual();
    void icones_data();
    void icones();
    void validadores_data();
    void validadores();
    void lintian();
    void protecoesDosProgramas();
    void capturasDoProgramaDesempacotado();
    void relatorioDesempacotado();
    void preparacaoInstalada();

  private:
    // Holds the built package and the unpacked tree for the whole run; QTemporaryDir removes it
    // when the test object goes.
    QTemporaryDir m_temp;
    QString m_pacote;
    QString m_raiz;                   // the unpacked package
    // Directories are kept too, with a mode starting with 'd', which nadaAlemDoPrevisto leaves
    // out.
    QMap<QString, QString> m_modos;   // path in the package -> mode and owner, as dpkg-deb -c lists them
    QStringList m_dependencias;       // names in Depends, without versions
    QMap<QString, QString> m_versoes; // name in Depends -> its version condition, "" when it has none
};

namespace {

// Exit code and merged output of one run; the code is -1 when the program did not start, was
// killed for taking too long, or did not exit normally.
struct Saida {
    int codigo = -1;
    QString texto;
};

Saida rodar(const QString& programa, const QStringList& args,
            const QProcessEnvironment& ambiente = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(ambiente);
    // Error and standard output come through one channel, so failure texts show both in the order
    // they were printed.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, args);
    if (!p.waitForStarted()) return {-1, programa + QStringLiteral(" não iniciou: ") + p.errorString()};
    // Three minutes, 180000 ms, per run; on timeout the process is killed and waited for, and
    // whatever it printed is kept in the failure text.
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        return {-1,
                programa + QStringLiteral(" não terminou em 3 minutos:\n") + QString::fromUtf8(p.readAll())};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

QProcessEnvironment ambienteSemTela(const QString& windir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets windows be drawn without a display, and PREVENDA_WINDIR is set
    // to the given folder.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PREVENDA_WINDIR"), windir);
    // A suite started through sudo must not hand the test world's Config.ini to the caller.
    env.remove(QStringLiteral("SUDO_USER"));
    return env;
}

// The pictures a --capturas run reports as written; a failure text when the run went wrong.
QStringList capturar(const QString& programa, const QString& windir, const QString& pasta, QString* falha) {
    const Saida s = rodar(programa, {QStringLiteral("--capturas"), pasta}, ambienteSemTela(windir));
    QStringList gravadas;
    for (const QString& linha : s.texto.split('\n')) {
        // mid(8) drops the "gravado " prefix, leaving the path of the picture.
        if (linha.startsWith(QLatin1String("gravado "))) gravadas << linha.mid(8).trimmed();
        // A message box during the pictures means the program met a fault in a healthy world.
        if (linha.startsWith(QLatin1String("mensagem: ")) || linha.startsWith(QLatin1String("falhou ")))
            *falha += linha + '\n';
    }
    // A non-zero exit adds the whole output, so a crash without any marked line still fails.
    if (s.codigo != 0) *falha += QStringLiteral("saída %1:\n%2").arg(s.codigo).arg(s.texto);
    return gravadas;
}

// Icon sizes in pixels; the expected file list and icones_data both take them from here.
const int tamanhosIcone[] = {16, 32, 48, 64, 128, 256};

// A program run as on a machine without a display: a window there would abort the program.
QProcessEnvironment ambienteSemDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(v));
    return env;
}

// The text of a gzip file; empty when it cannot be read.
QString lerGzip(const QString& arquivo) {
    const Saida s = rodar(QStringLiteral("gzip"), {QStringLiteral("-dc"), arquivo});
    // A gzip failure gives an empty text, which then fails whatever pattern is searched in it.
    return s.codigo == 0 ? s.texto : QString();
}

// Each file the package must hold, and whether it is a program.
QMap<QString, bool> arquivosPrevistos() {
    // true marks a file that must be installed as an executable, -rwxr-xr-x, and false a plain
    // -rw-r--r-- one.
    QMap<QString, bool> arquivos{
        {QStringLiteral("usr/bin/prevenda"), true},
#ifdef PREVENDA_COM_RELATORIO
        {QStringLiteral("usr/bin/relatorio"), true},
        {QStringLiteral("usr/share/man/man1/relatorio.1.gz"), false},
#endif
        {QStringLiteral("usr/sbin/prevenda-setup"), true},
        {QStringLiteral("usr/share/man/man1/prevenda.1.gz"), false},
        {QStringLiteral("usr/share/man/man8/prevenda-setup.8.gz"), false},
        {QStringLiteral("usr/share/doc/prevenda/copyright"), false},
        {QStringLiteral("usr/share/doc/prevenda/changelog.gz"), false},
        {QStringLiteral("usr/share/applications/prevenda.desktop"), false},
        {QStringLiteral("usr/share/metainfo/" PREVENDA_APPSTREAM_ID ".metainfo.xml"), false},
        {QStringLiteral("usr/share/icons/hicolor/scalable/apps/prevenda.svg"), false},
    };
    for (const int n : tamanhosIcone)
        arquivos.insert(QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/prevenda.png").arg(n), false);
    // Every SQL file and set-up script of the source, so that a new one cannot be left out of the package;
    // the scripts that build or test from a checkout stay out.
    const QDir db(QStringLiteral(PREVENDA_FONTE "/db"));
    for (const QString& sql : db.entryList({QStringLiteral("*.sql")}, QDir::Files))
        arquivos.insert(QStringLiteral("usr/share/prevenda/db/") + sql, false);
    const QDir scripts(QStringLiteral(PREVENDA_FONTE "/scripts"));
    for (const QString& sh : scripts.entryList({QStringLiteral("*.sh")}, QDir::Files))
        if (!QStringList{QStringLiteral("run.sh"), QStringLiteral("test.sh"),
                         QStringLiteral("testar_instalacao.sh"), QStringLiteral("varredura_morte.sh")}
                 .contains(sh))
            arquivos.insert(QStringLiteral("usr/share/prevenda/scripts/") + sh, true);
    return arquivos;
}

// Key=value lines of the [Desktop Entry] group.
QMap<QString, QString> lerEntradaDoMenu(const QString& arquivo) {
    QMap<QString, QString> chaves;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return chaves;
    bool dentro = false;
    for (const QString& linha : QString::fromUtf8(f.readAll()).split('\n')) {
        // A group header switches dentro on only for [Desktop Entry], so keys of later groups are
        // ignored; the value is everything after the first '=', so values that hold '=' stay
        // whole.
        if (linha.startsWith('['))
            dentro = linha.trimmed() == QLatin1String("[Desktop Entry]");
        else if (dentro && linha.contains('='))
            chaves.insert(linha.section('=', 0, 0).trimmed(), linha.section('=', 1).trimmed());
    }
    return chaves;
}

// Checks the pictures of one --capturas run: the two main pages must be among them and every
// reported file must load as an image.
void conferirCapturas(const QStringList& gravadas, const QString& pasta) {
    for (const char* esperada : {"captura-consulta.png", "captura-venda.png"})
        QVERIFY2(gravadas.contains(QDir(pasta).filePath(QString::fromLatin1(esperada))), esperada);
    // The pages are the whole window; the dialogs open over it and fit a 1024 x 768 screen.
    for (const QString& arquivo : gravadas) {
        const QImage imagem(arquivo);
        QVERIFY2(!imagem.isNull(), qPrintable(arquivo));
        const QStringList paginas = {
            "captura-consulta.png",  "captura-venda.png",           "captura-menu.png",
            "captura-pagamento.png", "captura-consulta-codigo.png", "captura-pesquisa.png"};
        // Full pages must be exactly 1024 × 700; any other picture only has to fit within 1024 ×
        // 768.
        if (paginas.contains(QFileInfo(arquivo).fileName()))
            QCOMPARE(imagem.size(), QSize(1024, 700));
        else
            QVERIFY2(imagem.width() <= 1024 && imagem.height() <= 768, qPrintable(arquivo));
    }
}

} // namespace

void TstPacote::initTestCase() {
    const QString dpkgDeb = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
    // Skipping in initTestCase skips every slot, since this is where the package is built and
    // unpacked.
    if (dpkgDeb.isEmpty()) QSKIP("sem dpkg-deb, não há como montar nem abrir o pacote Debian");
    QVERIFY(m_temp.isValid());

    const QString saida = m_temp.filePath(QStringLiteral("pacote"));
    const Saida cpack =
        rodar(QStringLiteral(PREVENDA_CPACK),
              {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
               QStringLiteral(PREVENDA_COMPILACAO "/CPackConfig.cmake"), QStringLiteral("-B"), saida});
    QVERIFY2(cpack.codigo == 0, qPrintable(cpack.texto));
    const QStringList debs = QDir(saida).entryList({QStringLiteral("*.deb")}, QDir::Files);
    // The output folder is new, so exactly one .deb is expected there.
    QCOMPARE(debs.size(), 1);
    m_pacote = QDir(saida).filePath(debs.first());

    const Saida lista = rodar(dpkgDeb, {QStringLiteral("-c"), m_pacote});
    QVERIFY2(lista.codigo == 0, qPrintable(lista.texto));
    // -rwxr-xr-x root/root   660704 2024-01-01 11:40 ./usr/bin/prevenda
    static const QRegularExpression linha(
        QStringLiteral("^(\\S+)\\s+(\\S+)\\s+\\d+\\s+\\S+\\s+\\S+\\s+\\./(.*)$"));
    for (const QString& l : lista.texto.split('\n', Qt::SkipEmptyParts)) {
        const auto m = linha.match(l);
        // A line that does not match fails here, so a listing in another format cannot go unseen.
        QVERIFY2(m.hasMatch(), qPrintable(l));
        m_modos.insert(m.captured(3), m.captured(1) + ' ' + m.captured(2));
    }

    const Saida depende = rodar(dpkgDeb, {QStringLiteral("-f"), m_pacote, QStringLiteral("Depends")});
    QVERIFY2(depende.codigo == 0, qPrintable(depende.texto));
    // Each item "name (condition)" gives the name before '(' and the condition between the
    // parentheses, reduced to single spaces; an item without parentheses gets an empty condition.
    for (const QString& item : depende.texto.split(',', Qt::SkipEmptyParts)) {
        const QString d = item.section('(', 0, 0).trimmed();
        // An alternative "a | b" would be kept as one name and mislead every later check, so it is
        // rejected.
        QVERIFY2(!d.contains('|'), "alternativas não são esperadas");
        m_dependencias << d;
        m_versoes.insert(d, item.contains('(') ? item.section('(', 1).section(')', 0, 0).simplified()
                                               : QString());
    }

    m_raiz = m_temp.filePath(QStringLiteral("raiz"));
    const Saida extrai = rodar(dpkgDeb, {QStringLiteral("-x"), m_pacote, m_raiz});
    QVERIFY2(extrai.codigo == 0, qPrintable(extrai.texto));
}

void TstPacote::conteudo_data() {
    QTest::addColumn<QString>("caminho");
    QTest::addColumn<bool>("executavel");
    const QMap<QString, bool> previstos = arquivosPrevistos();
    // One row per expected file, named by its path.
    for (auto it = previstos.cbegin(); it != previstos.cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key() << it.value();
}

void TstPacote::conteudo() {
    QFETCH(QString, caminho);
    QFETCH(bool, executavel);
    QVERIFY2(m_modos.contains(caminho), qPrintable(QStringLiteral("falta no pacote: ") + caminho));
    const QString modo = m_modos.value(caminho);
    QCOMPARE(modo, QString::fromLatin1(executavel ? "-rwxr-xr-x root/root" : "-rw-r--r-- root/root"));
    // The file must also hold something in the unpacked tree.
    QVERIFY(QFileInfo(m_raiz + '/' + caminho).size() > 0);
}

void TstPacote::nadaAlemDoPrevisto() {
    // Tests, benchmarks, libraries or headers that slip into the install rules show up here.
    QStringList sobrando;
    for (auto it = m_modos.cbegin(); it != m_modos.cend(); ++it)
        if (!it.value().startsWith('d') && !arquivosPrevistos().contains(it.key())) sobrando << it.key();
    QVERIFY2(sobrando.isEmpty(), qPrintable(sobrando.join(", ")));
}

void TstPacote::entradaDoMenu() {
    const auto entrada =
        lerEntradaDoMenu(m_raiz + QStringLiteral("/usr/share/applications/prevenda.desktop"));
    QCOMPARE(entrada.value(QStringLiteral("Type")), QStringLiteral("Application"));
    QVERIFY(!entrada.value(QStringLiteral("Name")).isEmpty());
    QVERIFY(!entrada.value(QStringLiteral("Categories")).isEmpty());
    // The command and the icon are names the system looks up in its own folders: they must be the installed
    // ones.
    const QString comando = entrada.value(QStringLiteral("Exec")).section(' ', 0, 0);
    QVERIFY2(!comando.isEmpty() && QFileInfo(m_raiz + QStringLiteral("/usr/bin/") + comando).isExecutable(),
             qPrintable(comando));
    const QString icone = entrada.value(QStringLiteral("Icon"));
    // Only the scalable SVG is looked up for the icon name; loading it through QImage needs Qt's
    // SVG image plug-in.
    const QImage imagem(m_raiz + QStringLiteral("/usr/share/icons/hicolor/scalable/apps/") + icone +
                        QStringLiteral(".svg"));
    QVERIFY2(!imagem.isNull(), qPrintable(icone));
}

void TstPacote::dependencias_data() {
    QTest::addColumn<QString>("pacote");
    QTest::addColumn<QString>("versao"); // the condition Depends must carry; empty: any or none
    // QT_VERSION_STR is the Qt this test was built with, so the plug-in packages must ask for at
    // least that version.
    const QString qt = QStringLiteral(">= " QT_VERSION_STR);
    // Loaded by Qt, never linked: a plug-in of an older Qt is refused at run time.
    QTest::newRow("driver Firebird do Qt") << "libqt6sql6-ibase" << qt;
    QTest::newRow("imagens SVG") << "libqt6svg6" << qt;
    QTest::newRow("janelas no X11") << "qt6-qpa-plugins" << qt;
    // Linked: the version comes from the symbols the programs use.
    QTest::newRow("impressão") << "libqt6printsupport6"
                               << ">=";
    QTest::newRow("núcleo do Qt") << "libqt6core6"
                                  << ">=";
    // For linked libraries only the ">=" operator is required; the number is whatever the package
    // build put there.
    QTest::newRow("cliente Firebird") << "libfbclient2"
                                      << ">=";
    QTest::newRow("servidor Firebird") << "firebird3.0-server"
                                       << ">= 3.0";
    QTest::newRow("isql e gfix") << "firebird3.0-utils"
                                 << ">= 3.0";
    // An empty condition only requires the name in Depends, with or without a version.
    QTest::newRow("grupo do terminal") << "passwd"
                                       << "";
    QTest::newRow("fonte da janela") << "fonts-roboto"
                                     << "";
    QTest::newRow("fonte da pesquisa") << "fonts-comic-neue"
                                       << "";
}

void TstPacote::dependencias() {
    QFETCH(QString, pacote);
    QFETCH(QString, versao);
    QVERIFY2(m_dependencias.contains(pacote), qPrintable(m_dependencias.join(", ")));
    // startsWith lets ">=" accept any number after it, while ">= 3.0" must appear exactly at the
    // start of the condition.
    QVERIFY2(versao.isEmpty() || m_versoes.value(pacote).startsWith(versao),
             qPrintable(pacote + ' ' + m_versoes.value(pacote)));
}

void TstPacote::dependenciasExistem() {
    // The set-up installed everything the package needs, so a name not installed here is a misspelt one.
    QStringList args{QStringLiteral("-W"), QStringLiteral("-f=${Package} ${Status}\\n")};
    const Saida s = rodar(QStringLiteral("dpkg-query"), args + m_dependencias);
    for (const QString& d : m_dependencias)
        QVERIFY2(
            s.texto.contains(QRegularExpression(QStringLiteral("(^|\\n)") + QRegularExpression::escape(d) +
                                                QStringLiteral(" install ok installed"))),
            qPrintable(QStringLiteral("não instalado ou inexistente: ") + d));
}

void TstPacote::bibliotecasVemDasDependencias() {
    if (QStandardPaths::findExecutable(QStringLiteral("readelf")).isEmpty()) QSKIP("sem readelf");
    // The compiled programs, not the scripts beside them.
    const QByteArray marcaElf("\177ELF");
    QStringList programas;
    for (const QString& p : QDir(m_raiz + QStringLiteral("/usr/bin")).entryList(QDir::Files)) {
        QFile f(m_raiz + QStringLiteral("/usr/bin/") + p);
        // Only files starting with the ELF magic bytes are compiled programs; the scripts in the
        // same folder are left out.
        if (f.open(QIODevice::ReadOnly) && f.read(4) == marcaElf) programas << f.fileName();
    }
    QVERIFY(!programas.isEmpty());
    const Saida elf = rodar(QStringLiteral("readelf"), QStringList{QStringLiteral("-d")} + programas);
    QCOMPARE(elf.codigo, 0);
    // Each NEEDED entry of readelf -d has the library's soname in brackets.
    static const QRegularExpression necessaria(QStringLiteral("\\(NEEDED\\).*\\[(.+)\\]"));
    QSet<QString> bibliotecas;
    for (auto it = necessaria.globalMatch(elf.texto); it.hasNext();)
        bibliotecas.insert(it.next().captured(1));
    // Qt Core must be among the sonames, which shows the parsing found something.
    QVERIFY(bibliotecas.contains(QStringLiteral("libQt6Core.so.6")));
    // One look-up for all: libc6:amd64: /lib/x86_64-linux-gnu/libc.so.6
    QStringList padroes;
    for (const QString& b : std::as_const(bibliotecas))
        padroes << QStringLiteral("*/") + b;
    const Saida donos = rodar(QStringLiteral("dpkg"), QStringList{QStringLiteral("-S")} + padroes);
    for (const QString& b : std::as_const(bibliotecas)) {
        QStringList pacotes;
        // A line belongs to a library when its path ends in "/soname"; the packages before ": "
        // are split on ", " and stripped of their architecture.
        for (const QString& l : donos.texto.split('\n', Qt::SkipEmptyParts))
            if (l.endsWith('/' + b))
                for (const QString& p : l.section(QStringLiteral(": "), 0, 0).split(QStringLiteral(", ")))
                    pacotes << p.section(':', 0, 0).trimmed();
        bool coberta = false;
        for (const QString& p : std::as_const(pacotes))
            coberta |= m_dependencias.contains(p);
        QVERIFY2(coberta,
                 qPrintable(b + QStringLiteral(" vem de um pacote fora de Depends: ") + pacotes.join(", ")));
    }
}

void TstPacote::essenciaisSoComVersao() {
    // An essential package is always there: naming it without a version says nothing, and Debian refuses it.
    const Saida s = rodar(QStringLiteral("dpkg-query"),
                          QStringList{QStringLiteral("-W"), QStringLiteral("-f=${Package} ${Essential}\\n")} +
                              m_dependencias);
    // Lines ending in " yes" are essential packages among the dependencies, and each of them must
    // carry a version condition.
    for (const QString& l : s.texto.split('\n', Qt::SkipEmptyParts))
        if (l.endsWith(QLatin1String(" yes"))) {
            const QString nome = l.section(' ', 0, 0);
            QVERIFY2(!m_versoes.value(nome).isEmpty(),
                     qPrintable(QStringLiteral("essencial sem versão: ") + nome));
        }
}

void TstPacote::semTela_data() {
    QTest::addColumn<QString>("programa");
    QTest::addColumn<QString>("opcao");
    QTest::addColumn<QString>("esperado");
    // Each row gives a program in the unpacked tree, one option and the expected output.
    QTest::newRow("prevenda --version") << "usr/bin/prevenda"
                                        << "--version"
                                        << "prevenda " PREVENDA_VERSAO "\n";
    // The help lists what the program really takes.
    QTest::newRow("prevenda --help") << "usr/bin/prevenda"
                                     << "--help"
                                     << "--capturas PASTA";
    QTest::newRow("prevenda -h") << "usr/bin/prevenda"
                                 << "-h"
                                 << "--version";
#ifdef PREVENDA_COM_RELATORIO
    QTest::newRow("relatorio --version") << "usr/bin/relatorio"
                                         << "--version"
                                         << "relatorio " PREVENDA_VERSAO "\n";
    QTest::newRow("relatorio --help") << "usr/bin/relatorio"
                                      << "--help"
                                      << "--caixa N";
#endif
}

void TstPacote::semTela() {
    QFETCH(QString, programa);
    QFETCH(QString, opcao);
    QFETCH(QString, esperado);
    // Started with no display variables at all, so these options must work on a machine without a
    // screen.
    const Saida s = rodar(m_raiz + '/' + programa, {opcao}, ambienteSemDisplay());
    QVERIFY2(s.codigo == 0, qPrintable(QStringLiteral("saída %1:\n%2").arg(s.codigo).arg(s.texto)));
    // An expectation ending in a newline must equal the whole output; any other one only has to be
    // contained in it.
    if (esperado.endsWith('\n'))
        QCOMPARE(s.texto, esperado);
    else
        QVERIFY2(s.texto.contains(esperado), qPrintable(s.texto));
}

void TstPacote::versaoEmTodaParte_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("padrao"); // captures the version
    // Each row pairs a text taken from the package with a pattern whose first group is the
    // version, and every group must equal PREVENDA_VERSAO.
    const Saida campo =
        rodar(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_pacote, QStringLiteral("Version")});
    // dpkg-deb -f prints the field followed by a newline, hence the anchored pattern.
    QTest::newRow("pacote") << campo.texto << "^(\\S+)\\n$";
    QTest::newRow("changelog") << lerGzip(m_raiz + QStringLiteral("/usr/share/doc/prevenda/changelog.gz"))
                               << "^prevenda \\(([^)]+)\\)";
    QFile appstream(m_raiz + QStringLiteral("/usr/share/metainfo/" PREVENDA_APPSTREAM_ID ".metainfo.xml"));
    // An unreadable file gives an empty text, which then fails to match.
    QTest::newRow("AppStream") << (appstream.open(QIODevice::ReadOnly)
                                       ? QString::fromUtf8(appstream.readAll())
                                       : QString())
                               << "<release version=\"([^\"]+)\"";
    QTest::newRow("manual") << lerGzip(m_raiz + QStringLiteral("/usr/share/man/man1/prevenda.1.gz"))
                            << "^\\.TH \\S+ 1 \"[^\"]+\" \"prevenda ([^\"]+)\"";
}

void TstPacote::versaoEmTodaParte() {
    QFETCH(QString, texto);
    QFETCH(QString, padrao);
    // MultilineOption lets ^ match at the start of any line, such as the .TH line inside the
    // manual.
    const auto m = QRegularExpression(padrao, QRegularExpression::MultilineOption).match(texto);
    QVERIFY2(m.hasMatch(), qPrintable(texto.left(300)));
    QCOMPARE(m.captured(1), QStringLiteral(PREVENDA_VERSAO));
}

void TstPacote::paginasDeManual_data() {
    QTest::addColumn<QString>("pagina");
    QTest::addColumn<QString>("programa"); // whose --help lists the options the page must document
    QTest::newRow("prevenda") << "usr/share/man/man1/prevenda.1.gz"
                              << "usr/bin/prevenda";
#ifdef PREVENDA_COM_RELATORIO
    QTest::newRow("relatorio") << "usr/share/man/man1/relatorio.1.gz"
                               << "usr/bin/relatorio";
#endif
    // No program for the set-up page, so only its header and name section are checked.
    QTest::newRow("prevenda-setup") << "usr/share/man/man8/prevenda-setup.8.gz"
                                    << "";
}

void TstPacote::paginasDeManual() {
    QFETCH(QString, pagina);
    QFETCH(QString, programa);
    // gzip -9n: no name and no time in the header (the same bytes on every build), best compression.
    QFile arquivo(m_raiz + '/' + pagina);
    QVERIFY(arquivo.open(QIODevice::ReadOnly));
    const QByteArray cabecalho = arquivo.read(10);
    QCOMPARE(cabecalho.left(3), QByteArray("\x1f\x8b\x08"));
    QCOMPARE(cabecalho.at(3) & 0x08, 0); // FNAME
    // Bytes four to seven of a gzip header are the modification time; all zero means none is
    // stored, so every build gives the same bytes.
    QCOMPARE(cabecalho.mid(4, 4), QByteArray(4, '\0'));
    // Byte eight, the extra flags, is 2 for maximum compression.
    QCOMPARE(int(cabecalho.at(8)), 2);

    const QString texto = lerGzip(arquivo.fileName());
    // For "prevenda-setup.8.gz" the complete base name is "prevenda-setup.8", giving the name
    // "prevenda-setup" and the section "8".
    const QString nome = QFileInfo(pagina).completeBaseName().section('.', 0, 0);
    const QString secao = QFileInfo(pagina).completeBaseName().section('.', 1);
    QVERIFY2(
        QRegularExpression(QStringLiteral("^\\.TH \\S+ ") + secao + ' ', QRegularExpression::MultilineOption)
            .match(texto)
            .hasMatch(),
        qPrintable(texto.left(200)));
    // Hyphens in roff text are written "\-", so the name in the NOME section and each option are
    // searched in that form.
    QVERIFY2(texto.contains(QStringLiteral(".SH NOME\n") + QString(nome).replace('-', QLatin1String("\\-")) +
                            QStringLiteral(" \\- ")),
             qPrintable(texto.left(300)));
    if (programa.isEmpty()) return;
    const Saida ajuda = rodar(m_raiz + '/' + programa, {QStringLiteral("--help")}, ambienteSemDisplay());
    // An option is "--" plus lowercase letters not preceded by a word character or a hyphen, so
    // "--foo-bar" would be checked as "--foo".
    static const QRegularExpression opcao(QStringLiteral("(?<![\\w-])--[a-z]+"));
    QStringList faltando;
    for (auto it = opcao.globalMatch(ajuda.texto); it.hasNext();) {
        const QString o = it.next().captured();
        if (!texto.contains(QString(o).replace('-', QLatin1String("\\-")))) faltando << o;
    }
    QVERIFY2(faltando.isEmpty(), qPrintable(QStringLiteral("fora do manual: ") + faltando.join(' ')));
}

void TstPacote::icones_data() {
    QTest::addColumn<int>("tamanho");
    for (const int n : tamanhosIcone)
        QTest::newRow(qPrintable(QStringLiteral("%1x%1").arg(n))) << n;
}

void TstPacote::icones() {
    QFETCH(int, tamanho);
    const QImage imagem(m_raiz +
                        QStringLiteral("/usr/share/icons/hicolor/%1x%1/apps/prevenda.png").arg(tamanho));
    QCOMPARE(imagem.size(), QSize(tamanho, tamanho));
    // Drawn, not blank: the middle of the picture is opaque.
    QCOMPARE(qAlpha(imagem.pixel(tamanho / 2, tamanho / 2)), 255);
}

void TstPacote::validadores_data() {
    QTest::addColumn<QString>("programa");
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<QString>("arquivo");
    QTest::newRow("entrada do menu") << "desktop-file-validate" << QStringList()
                                     << "usr/share/applications/prevenda.desktop";
    QTest::newRow("AppStream") << "appstreamcli"
                               << QStringList{QStringLiteral("validate"), QStringLiteral("--no-net")}
                               << "usr/share/metainfo/" PREVENDA_APPSTREAM_ID ".metainfo.xml";
}

void TstPacote::validadores() {
    QFETCH(QString, programa);
    QFETCH(QStringList, argumentos);
    QFETCH(QString, arquivo);
    if (QStandardPaths::findExecutable(programa).isEmpty())
        QSKIP(qPrintable(QStringLiteral("sem ") + programa));
    // The file's path in the unpacked tree is added after the row's arguments.
    const Saida s = rodar(programa, argumentos << m_raiz + '/' + arquivo);
    QVERIFY2(s.codigo == 0, qPrintable(s.texto));
    // desktop-file-validate says nothing when all is well; appstreamcli marks warnings and errors W: and E:.
    static const QRegularExpression queixa(QStringLiteral("(^|\\n)(E|W): |: (error|warning): "));
    QVERIFY2(!s.texto.contains(queixa), qPrintable(s.texto));
}

void TstPacote::lintian() {
    if (QStandardPaths::findExecutable(QStringLiteral("lintian")).isEmpty()) QSKIP("sem lintian");
    const Saida s = rodar(QStringLiteral("lintian"),
                          {QStringLiteral("--tag-display-limit"), QStringLiteral("0"), m_pacote});
    QStringList queixas;
    // Only lines marked E: or W: fail the slot; any other line is ignored.
    for (const QString& l : s.texto.split('\n'))
        if (l.startsWith(QLatin1String("E: ")) || l.startsWith(QLatin1String("W: "))) queixas << l;
    QVERIFY2(queixas.isEmpty(), qPrintable(queixas.join('\n')));
    // The exit code is checked after the complaints, so a run with tagged lines reports those
    // lines first.
    QVERIFY2(s.codigo == 0, qPrintable(s.texto));
}

void TstPacote::protecoesDosProgramas() {
    // This file is compiled with the flags of the whole tree: checked functions wherever the optimiser runs
    // (a binary where no call can be checked shows no trace of them), stack canaries.
#if defined(__OPTIMIZE__) && (!defined(_FORTIFY_SOURCE) || _FORTIFY_SOURCE < 2)
    QFAIL("compilado com otimização e sem _FORTIFY_SOURCE=2");
#endif
#if !defined(__SSP_STRONG__) && !defined(__SSP_ALL__)
    QFAIL("compilado sem -fstack-protector-strong");
#endif
    if (QStandardPaths::findExecutable(QStringLiteral("hardening-check")).isEmpty())
        QSKIP("sem hardening-check");
    // One entry per built program; relatorio is present only when the build defines
    // PREVENDA_COM_RELATORIO.
    QStringList programas{m_raiz + QStringLiteral("/usr/bin/prevenda")};
#ifdef PREVENDA_COM_RELATORIO
    programas << m_raiz + QStringLiteral("/usr/bin/relatorio");
#endif
    // Control-flow protection is not asked of the compiler, and fortify was checked above.
    const Saida s =
        rodar(QStringLiteral("hardening-check"),
              QStringList{QStringLiteral("--nocfprotection"), QStringLiteral("--nofortify")} + programas);
    QVERIFY2(s.codigo == 0, qPrintable(s.texto));
    for (const char* protecao :
         {"Position Independent Executable", "Stack protected", "Read-only relocations", "Immediate binding"})
        QVERIFY2(s.texto.count(QLatin1String(protecao) + QLatin1String(": yes")) == programas.size(),
                 qPrintable(s.texto));
}

void TstPacote::capturasDoProgramaDesempacotado() {
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    const QString pasta = amb.pasta() + QStringLiteral("/capturas");
    QString falha;
    const QStringList gravadas =
        capturar(m_raiz + QStringLiteral("/usr/bin/prevenda"), amb.pasta(), pasta, &falha);
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    conferirCapturas(gravadas, pasta);
}

void TstPacote::relatorioDesempacotado() {
#ifndef PREVENDA_COM_RELATORIO
    QSKIP("esta compilação não tem o programa do relatório");
#else
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    // A register is opened and then closed with STATUS F and a closing time, so the report has a
    // closed register to print.
    const int caixa = AmbienteTeste::abrirCaixa();
    AmbienteTeste::executarLocal(
        QStringLiteral("update caixa set STATUS = 'F', DATAFECHAMENTO = current_timestamp where ID = ") +
        Sql::inteiro(caixa));
    const QString pdf = amb.pasta() + QStringLiteral("/fechamento.pdf");
    const Saida s = rodar(m_raiz + QStringLiteral("/usr/bin/relatorio"),
                          {QStringLiteral("--caixa"), QString::number(caixa), QStringLiteral("--pdf"), pdf},
                          ambienteSemTela(amb.pasta()));
    QVERIFY2(s.codigo == 0, qPrintable(s.texto));
    QFile arquivo(pdf);
    QVERIFY(arquivo.open(QIODevice::ReadOnly));
    // A PDF file starts with the five bytes "%PDF-".
    QVERIFY(arquivo.read(5) == "%PDF-");
#endif
}

void TstPacote::preparacaoInstalada() {
    // geteuid() is 0 only for root.
    if (geteuid() != 0) QSKIP("prevenda-setup prepara o sistema e só roda como root");
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    // A Windows folder of its own, which the server passes through to the databases the set-up makes.
    const QString windir = amb.pasta() + QStringLiteral("/instalado");
    QString erro;
    QVERIFY(QDir().mkdir(windir));
    // 0710 gives the owner full access, the group search only, and others nothing.
    QVERIFY2(AmbienteTeste::entregarAoServidor(windir, 0710, &erro), qPrintable(erro));
    // The server's password already in place, so that the set-up has nothing to change on the shared server.
    {
        QFile ini(windir + QStringLiteral("/Config.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // Owner read and write only, set before the password is written into the file.
        QVERIFY(ini.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        ini.write(QStringLiteral("[FIREBIRD]\nSenha=%1\n").arg(AmbienteTeste::senha()).toUtf8());
    }
    const QString setup = m_raiz + QStringLiteral("/usr/sbin/prevenda-setup");
    const Saida primeira = rodar(setup, {}, ambienteSemTela(windir));
    QVERIFY2(primeira.codigo == 0, qPrintable(primeira.texto));
    // The set-up must name the Config.ini entry it uses without printing the password itself.
    QVERIFY2(!primeira.texto.contains(AmbienteTeste::senha()), "a preparação mostrou a senha");
    QVERIFY2(primeira.texto.contains(QStringLiteral("[FIREBIRD] Senha")), qPrintable(primeira.texto));
    for (const char* banco : {"BD.FDB", "telvo_cad.fdb", "telvo_srv.fdb"}) {
        QVERIFY2(primeira.texto.contains(QStringLiteral("criando ") + QLatin1String(banco)),
                 qPrintable(primeira.texto));
        QVERIFY(QFileInfo::exists(windir + QStringLiteral("/DB/") + QLatin1String(banco)));
    }
    // The passwords are root's, read by the group whose accounts run the terminal and by no other account;
    // what the terminal writes is the group's and closed to others.
    const QFileInfo ini(windir + QStringLiteral("/Config.ini"));
    QCOMPARE(ini.group(), QStringLiteral("prevenda"));
    // In Qt's permission flags 0x0037 covers group write and execute and every bit for others, so
    // the group may at most read and others get nothing.
    QCOMPARE(ini.permissions() & 0x0037, QFileDevice::Permissions());
    for (const char* pasta : {"log", "Relatorios"}) {
        const QFileInfo p(windir + QLatin1Char('/') + QLatin1String(pasta));
        QVERIFY2(p.isDir() && p.group() == QLatin1String("prevenda"), pasta);
        // 0x0077 is every group and other bit: the group must have read, write and search, and
        // others none.
        QCOMPARE(p.permissions() & 0x0077,
                 QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup);
    }

    // Again: nothing made twice.
    const Saida segunda = rodar(setup, {}, ambienteSemTela(windir));
    QVERIFY2(segunda.codigo == 0, qPrintable(segunda.texto));
    QVERIFY2(!segunda.texto.contains(QStringLiteral("criando")), qPrintable(segunda.texto));

    // The unpacked terminal works on the world the installed set-up made.
    const QString pasta = amb.pasta() + QStringLiteral("/capturas-instalado");
    QString falha;
    const QStringList gravadas =
        capturar(m_raiz + QStringLiteral("/usr/bin/prevenda"), windir, pasta, &falha);
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    conferirCapturas(gravadas, pasta);
}

QTEST_MAIN(TstPacote)
#include "tst_pacote.moc"
