#include "data/uConexao.h"
#include "data/uIni.h"
#include "data/uPlataforma.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

// Config.ini as Windows editors save it (with or without a UTF-8 byte-order mark, CRLF or LF, quoted values),
// read alike by the programs (Ini) and by the set-up (scripts/comum.sh); the set-up's other helpers; and
// which password each connection takes.
class TstNucleoIni : public QObject {
    Q_OBJECT
  private slots:
    void leituraComMarca_data();
    void leituraComMarca();
    void gravacaoMantemMarca();
    void programaEPreparacaoLeemIgual_data();
    void programaEPreparacaoLeemIgual();
    void preparacaoDefineSoAChave();
    void senhaGerada();
    void arquivoDoSysdba_data();
    void arquivoDoSysdba();
    void senhaDeCadaServidor_data();
    void senhaDeCadaServidor();
    void semPreparacaoDizOQueRodar();
};

namespace {

QString escrever(const QTemporaryDir& dir, const QByteArray& conteudo) {
    const QString arquivo = dir.filePath(QStringLiteral("Config.ini"));
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size()) return {};
    return arquivo;
}

QByteArray ler(const QString& arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<não lido>");
}

struct Saida {
    int codigo = -1;
    QByteArray texto;
};

// Runs one of the set-up's functions (scripts/comum.sh) in bash, with the arguments given.
Saida funcaoDaPreparacao(const QString& funcao, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QStringLiteral("bash"),
            QStringList{QStringLiteral("-c"),
                        QStringLiteral("set -euo pipefail; . \"$0\"; %1 \"$@\"").arg(funcao),
                        QStringLiteral(PREVENDA_FONTE "/scripts/comum.sh")} +
                args);
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit) return {};
    return {p.exitCode(), p.readAllStandardOutput()};
}

int modo(const QString& arquivo) {
    struct stat st {};
    return ::stat(QFile::encodeName(arquivo).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

void TstNucleoIni::leituraComMarca_data() {
    QTest::addColumn<QByteArray>("conteudo");
    QTest::newRow("com marca, CRLF") << QByteArray(
        "\xEF\xBB\xBF[BASECAD]\r\nServer=loja/3050\r\nDatabase=C:\\Telvo\\cad.fdb\r\n");
    QTest::newRow("com marca, LF") << QByteArray(
        "\xEF\xBB\xBF[BASECAD]\nServer=loja/3050\nDatabase=C:\\Telvo\\cad.fdb\n");
    QTest::newRow("sem marca") << QByteArray(
        "[BASECAD]\r\nServer=loja/3050\r\nDatabase=C:\\Telvo\\cad.fdb\r\n");
}

// A mark before the first section hid it: the catalogue read as "not configured" and nothing could be sold.
void TstNucleoIni::leituraComMarca() {
    QFETCH(QByteArray, conteudo);
    QTemporaryDir dir;
    const QString arquivo = escrever(dir, conteudo);
    QVERIFY(!arquivo.isEmpty());
    QString servidor;
    QString banco;
    QVERIFY(Ini::ler(arquivo, QStringLiteral("BASECAD"), QStringLiteral("Server"), &servidor));
    QVERIFY(Ini::ler(arquivo, QStringLiteral("basecad"), QStringLiteral("DATABASE"), &banco));
    QCOMPARE(servidor, QStringLiteral("loja/3050"));
    QCOMPARE(banco, QStringLiteral("C:\\Telvo\\cad.fdb"));
}

void TstNucleoIni::gravacaoMantemMarca() {
    QTemporaryDir dir;
    const QString arquivo = escrever(dir, QByteArray("\xEF\xBB\xBF[CONFIG]\r\nULTIMAVENDA=3\r\n"));
    QVERIFY(
        Ini::gravar(arquivo, QStringLiteral("CONFIG"), QStringLiteral("ULTIMAVENDA"), QStringLiteral("4")));
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("\xEF\xBB\xBF[CONFIG]\r\nULTIMAVENDA=4\r\n"));
}

void TstNucleoIni::programaEPreparacaoLeemIgual_data() {
    QTest::addColumn<QByteArray>("conteudo");
    QTest::addColumn<bool>("existe");
    QTest::addColumn<QString>("valor");
    QTest::newRow("aspas duplas") << QByteArray("[FIREBIRD]\nSenha=\"a b;c\"\n") << true << "a b;c";
    QTest::newRow("aspas simples") << QByteArray("[FIREBIRD]\nSenha='xyz'\n") << true << "xyz";
    QTest::newRow("aspas por dentro") << QByteArray("[FIREBIRD]\nSenha=a\"b\"\n") << true << "a\"b\"";
    QTest::newRow("aspa sem par") << QByteArray("[FIREBIRD]\nSenha=\"abc\n") << true << "\"abc";
    QTest::newRow("aspas diferentes") << QByteArray("[FIREBIRD]\nSenha=\"abc'\n") << true << "\"abc'";
    QTest::newRow("brancos e tabulações")
        << QByteArray("[FIREBIRD]\n \t Senha \t=  a b \t\n") << true << "a b";
    QTest::newRow("marca e CRLF") << QByteArray("\xEF\xBB\xBF[FIREBIRD]\r\nSenha=\"x1\"\r\n") << true << "x1";
    QTest::newRow("maiúsculas e minúsculas") << QByteArray("[ firebird ]\nSENHA=k\n") << true << "k";
    QTest::newRow("comentários") << QByteArray("[FIREBIRD]\n;Senha=nao\n#Senha=nao\nSenha=sim\n") << true
                                 << "sim";
    QTest::newRow("outra seção antes")
        << QByteArray("[X]\nSenha=nao\n[FIREBIRD]\nSenha=sim\n") << true << "sim";
    QTest::newRow("igual no valor") << QByteArray("[FIREBIRD]\nSenha=a=b==\n") << true << "a=b==";
    QTest::newRow("acentos") << QByteArray("[FIREBIRD]\nSenha=ção\n") << true << "ção";
    QTest::newRow("primeira vence") << QByteArray("[FIREBIRD]\nSenha=1\nSenha=2\n") << true << "1";
    QTest::newRow("vazia") << QByteArray("[FIREBIRD]\nSenha=\n") << true << "";
    QTest::newRow("ausente") << QByteArray("[FIREBIRD]\nSenhaLocal=x\n[OUTRA]\nSenha=y\n") << false << "";
    QTest::newRow("sem seção") << QByteArray("Senha=y\n") << false << "";
}

// The set-up took Senha="…" without the quotes and the program with them: the password the set-up gave the
// server was refused to the terminal.
void TstNucleoIni::programaEPreparacaoLeemIgual() {
    QFETCH(QByteArray, conteudo);
    QFETCH(bool, existe);
    QFETCH(QString, valor);
    QTemporaryDir dir;
    const QString arquivo = escrever(dir, conteudo);
    QVERIFY(!arquivo.isEmpty());

    QString programa;
    QCOMPARE(Ini::ler(arquivo, QStringLiteral("FIREBIRD"), QStringLiteral("Senha"), &programa), existe);
    const Saida preparacao = funcaoDaPreparacao(
        QStringLiteral("ini_ler"), {arquivo, QStringLiteral("FIREBIRD"), QStringLiteral("Senha")});
    QCOMPARE(preparacao.codigo, existe ? 0 : 1);
    if (!existe) return;
    QCOMPARE(programa, valor);
    QCOMPARE(QString::fromUtf8(preparacao.texto).chopped(1), valor);
}

// The set-up writes its keys into a file someone edited on Windows: only that key's line changes, the owner's
// mode stays, and the program reads back what was written.
void TstNucleoIni::preparacaoDefineSoAChave() {
    QTemporaryDir dir;
    const QByteArray original(
        "\xEF\xBB\xBF; loja 3\r\n[firebird]\r\nSenha=\"velha\"\r\n\r\n[BASECAD]\r\nServer=loja\r\n");
    const QString arquivo = escrever(dir, original);
    QVERIFY(QFile::setPermissions(arquivo,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    const QString novo = QStringLiteral("n0va'\"$x");

    // Present: garantir leaves it, definir replaces it where it is.
    QCOMPARE(funcaoDaPreparacao(QStringLiteral("ini_garantir"),
                                {arquivo, QStringLiteral("FIREBIRD"), QStringLiteral("Senha"), novo})
                 .codigo,
             1);
    QCOMPARE(ler(arquivo), original);
    QCOMPARE(funcaoDaPreparacao(QStringLiteral("ini_definir"),
                                {arquivo, QStringLiteral("FIREBIRD"), QStringLiteral("Senha"), novo})
                 .codigo,
             0);
    // Absent: added at the end of its section, before the blank line that closes it.
    QCOMPARE(funcaoDaPreparacao(
                 QStringLiteral("ini_garantir"),
                 {arquivo, QStringLiteral("FIREBIRD"), QStringLiteral("SenhaLocal"), QStringLiteral("L")})
                 .codigo,
             0);
    QCOMPARE(ler(arquivo),
             QByteArray("\xEF\xBB\xBF; loja 3\r\n[firebird]\r\nSenha=n0va'\"$x\r\nSenhaLocal=L\r\n\r\n"
                        "[BASECAD]\r\nServer=loja\r\n"));
    QCOMPARE(modo(arquivo), 0640);
    QString lido;
    QVERIFY(Ini::ler(arquivo, QStringLiteral("FIREBIRD"), QStringLiteral("Senha"), &lido));
    QCOMPARE(lido, novo);
}

// A new install's password: long, of letters and digits only (safe in any quoting), and new every time.
void TstNucleoIni::senhaGerada() {
    const Saida a = funcaoDaPreparacao(QStringLiteral("senha_gerar"), {});
    const Saida b = funcaoDaPreparacao(QStringLiteral("senha_gerar"), {});
    QCOMPARE(a.codigo, 0);
    QCOMPARE(a.texto.size(), 32);
    QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{32}$"))
                 .match(QString::fromLatin1(a.texto))
                 .hasMatch(),
             "a senha gerada tem outros caracteres");
    QVERIFY(a.texto != b.texto);
}

void TstNucleoIni::arquivoDoSysdba_data() {
    QTest::addColumn<QString>("senha");
    QTest::newRow("gerada") << "Zq81mBv0c7XkPp2LrT5yW9aJd3HfN6sE";
    QTest::newRow("brancos") << "duas palavras";
    QTest::newRow("aspas e cifrão") << "a'b\"c$d`e\\f";
    QTest::newRow("acentos") << "senhação";
}

// Debian's firebird3.0-server keeps the sysdba password in SYSDBA.password and reads it by sourcing the file
// with sh: what the set-up writes there must read back as the same password, the rest of the file and its
// mode kept.
void TstNucleoIni::arquivoDoSysdba() {
    QFETCH(QString, senha);
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("SYSDBA.password"));
    const QByteArray debian(
        "# Password for firebird SYSDBA user\n#\n# If you change the password manually with "
        "isql-fb or gsec, please update it\n\nISC_USER=sysdba\nISC_PASSWORD=\"Ab12cd34\"\n");
    {
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(debian);
    }
    QVERIFY(QFile::setPermissions(arquivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(funcaoDaPreparacao(QStringLiteral("sysdba_ler"), {arquivo}).texto, QByteArray("Ab12cd34"));

    QCOMPARE(funcaoDaPreparacao(QStringLiteral("sysdba_gravar"), {arquivo, senha}).codigo, 0);
    QCOMPARE(QString::fromUtf8(funcaoDaPreparacao(QStringLiteral("sysdba_ler"), {arquivo}).texto), senha);
    const QByteArray depois = ler(arquivo);
    QVERIFY(depois.startsWith(debian.left(debian.indexOf("ISC_PASSWORD="))));
    QCOMPARE(depois.count("ISC_PASSWORD="), 1);
    QCOMPARE(modo(arquivo), 0600);

    // Missing (the server's package never set a password): made, for root alone.
    const QString novo = dir.filePath(QStringLiteral("novo.password"));
    QCOMPARE(funcaoDaPreparacao(QStringLiteral("sysdba_gravar"), {novo, senha}).codigo, 0);
    QCOMPARE(QString::fromUtf8(funcaoDaPreparacao(QStringLiteral("sysdba_ler"), {novo}).texto), senha);
    QCOMPARE(modo(novo), 0600);
}

void TstNucleoIni::senhaDeCadaServidor_data() {
    QTest::addColumn<QByteArray>("conteudo");
    QTest::addColumn<QString>("servidor");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("senha");
    const QByteArray duas("[FIREBIRD]\nSenha=telvo\nSenhaLocal=\"local\"\n");
    const QByteArray uma("[FIREBIRD]\nSenha=telvo\n");
    QTest::newRow("local, com SenhaLocal") << duas << "localhost"
                                           << "SenhaLocal"
                                           << "local";
    QTest::newRow("local com porta") << duas << "LocalHost/3051"
                                     << "SenhaLocal"
                                     << "local";
    QTest::newRow("IPv4 local") << duas << "127.0.0.1/3050"
                                << "SenhaLocal"
                                << "local";
    QTest::newRow("IPv6 local") << duas << "::1"
                                << "SenhaLocal"
                                << "local";
    QTest::newRow("outro servidor") << duas << "loja/3050"
                                    << "Senha"
                                    << "telvo";
    QTest::newRow("parecido com local") << duas << "localhost.loja"
                                        << "Senha"
                                        << "telvo";
    QTest::newRow("local, sem SenhaLocal") << uma << "localhost"
                                           << "Senha"
                                           << "telvo";
    QTest::newRow("SenhaLocal vazia") << QByteArray("[FIREBIRD]\nSenha=telvo\nSenhaLocal=\n") << "localhost"
                                      << "Senha"
                                      << "telvo";
}

// The local server has a password of its own when the set-up gave it one; Telvo's servers keep Senha. An
// install from before SenhaLocal uses Senha for both.
void TstNucleoIni::senhaDeCadaServidor() {
    QFETCH(QByteArray, conteudo);
    QFETCH(QString, servidor);
    QFETCH(QString, chave);
    QFETCH(QString, senha);
    QTemporaryDir dir;
    QVERIFY(!escrever(dir, conteudo).isEmpty());
    qputenv("PREVENDA_WINDIR", QFile::encodeName(dir.path()));
    QString lida;
    QCOMPARE(Plataforma::senhaDoServidor(servidor, &lida), senha);
    QCOMPARE(lida, chave);
}

// Started before the set-up ran, the terminal said "Servidor ou banco de dados não configurado" and nothing
// more.
void TstNucleoIni::semPreparacaoDizOQueRodar() {
    QTemporaryDir dir;
    qputenv("PREVENDA_WINDIR", QFile::encodeName(dir.path()));
    Conexao catalogo(QStringLiteral("catalogo-sem-preparacao"));
    catalogo.definir(QString(), QString());
    QString erro;
    QVERIFY(!catalogo.tentarConectar(&erro));
    QVERIFY2(erro.contains(QStringLiteral("rode sudo prevenda-setup")), qPrintable(erro));
    QVERIFY2(erro.contains(dir.filePath(QStringLiteral("Config.ini"))), qPrintable(erro));

    Conexao local(QStringLiteral("local-sem-preparacao"));
    local.definir(QStringLiteral("localhost"), Plataforma::bancoLocal());
    QVERIFY(!local.tentarConectar(&erro));
    QVERIFY2(erro.contains(QStringLiteral("rode sudo prevenda-setup")), qPrintable(erro));
}

QTEST_GUILESS_MAIN(TstNucleoIni)
#include "tst_nucleo_ini.moc"
