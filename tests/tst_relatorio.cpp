/*
 * Checks the cash closing report in three ways: in the report window, on paper through a PDF file
 * that stands for the printer, and from the separate relatorio program run without a display.
 * montarTurno writes one closed shift straight into the local database, and totaisDoTurno lists
 * the label and value lines that every layout must show for it. faltando matches those pairs
 * against text taken from a PDF by pdftotext, from the program's standard output, or from the
 * ESC/POS bytes written to the receipt printer file. Each test first builds its own
 * AmbienteJanela, so montarTurno, the stores and the saved files all act on that environment's
 * database and folder.
 */
#include "data/uConexao.h"
#include "data/uDM.h"
#include "data/uMoeda.h"
#include "data/uPlataforma.h"
#include "data/uSql.h"
#include "register/uCaixa.h"
#include "report/uRelatorioCaixa.h"
#include "report/uTextoRelatorio.h"
#include "tests/support/AmbienteJanela.h"
#include "tests/support/ImpressoraTeste.h"
#include "ui/uMensagem.h"
#include "windows/uRelatorio.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QtTest>
#include <memory>

namespace {

// Reads amounts written in the comma form used by every fixture, such as "2,57", through
// Moeda::converte, so sums and SQL decimals come from the same parser the program uses.
Moeda m(const char* texto) {
    return Moeda::converte(QString::fromLatin1(texto));
}

void lancar(const QString& sql) {
    AmbienteTeste::executarLocal(sql);
}

// Inserts one sale plus one vendaitem row per price and returns its VENDAID. TOTALVENDA is the sum
// of the prices only for status F or E and stays null otherwise; for example {"30,00", "15,90",
// "4,10"} gives 50,00. Every item is product 123 with quantity 1, so a sale's item count equals
// its number of prices.
int venda(int caixa, const char* status, std::initializer_list<const char*> itens) {
    Moeda total;
    for (const char* i : itens)
        total += m(i);
    const bool finalizada = qstrcmp(status, "F") == 0 || qstrcmp(status, "E") == 0;
    lancar(QStringLiteral("insert into vendas (DATA, HORA, VDD, IDCAIXA, STATUSVENDA, TOTALVENDA) values (") +
           Sql::data(QDate::currentDate()) + ", " + Sql::hora(QTime::currentTime()) + ", 12, " +
           Sql::inteiro(caixa) + ", " + Sql::texto(QString::fromLatin1(status)) + ", " +
           (finalizada ? Sql::decimal2(total) : QStringLiteral("null")) + ")");
    // The new sale is taken to be the one with the largest VENDAID, which holds because sales are
    // inserted one at a time into this test's own database.
    const int id = AmbienteTeste::valorLocal("select max(VENDAID) from vendas").toInt();
    int n = 0;
    // Item ids restart at 1 for each sale, matching the VENDA_ITEM_ID numbering checked elsewhere.
    for (const char* i : itens)
        lancar(QStringLiteral(
                   "insert into vendaitem (VENDA_ITEM_ID, VENDAID, PRODID, PRODNOME, QTDADE, VALORUN, "
                   "VALORTOTALPROD) values (") +
               Sql::inteiro(++n) + ", " + Sql::inteiro(id) + ", '00000000000123', 'PRODUTO', 1, " +
               Sql::decimal2(m(i)) + ", " + Sql::decimal2(m(i)) + ")");
    return id;
}

// Adds one formapag row. The arguments come in the order received, net, change column, while the
// SQL writes the change column before the net value.
void pagar(int idVenda, int codigo, const char* nome, const char* recebido, const char* liquido,
           const char* colunaTroco) {
    lancar(QStringLiteral(
               "insert into formapag (COD_PAG, NOME_PAG, VENDAID, VALOR_PAG, TROCO, VALOR_LIQ) values (") +
           Sql::inteiro(codigo) + ", " + Sql::texto(QString::fromLatin1(nome)) + ", " +
           Sql::inteiro(idVenda) + ", " + Sql::decimal2(m(recebido)) + ", " + Sql::decimal2(m(colunaTroco)) +
           ", " + Sql::decimal2(m(liquido)) + ")");
}

// The shift of the core's table test, with the same hand-worked totals: TROCO 175,50 (100,00 and supplies of
// 50,00 and 25,50), SANGRIA 60,00, finished 4 sales for 167,56 (2 exported for 149,99), cash 3 payments of
// 75,00 received and 47,57 net, 27,43 of change, 163,07 expected in the drawer.
int montarTurno() {
    // Opens the shift with a fund of 100,00. The two updates below add supplies of 50,00 and
    // 25,50, giving TROCO 175,50. SANGRIA may start as null, hence the coalesce.
    const int caixa = AmbienteTeste::abrirCaixa(0, 100.0);
    lancar("update caixa set TROCO = TROCO + 50.00 where ID = " + Sql::inteiro(caixa));
    lancar("update caixa set TROCO = TROCO + 25.50 where ID = " + Sql::inteiro(caixa));
    lancar("update caixa set SANGRIA = coalesce(SANGRIA, 0) + 60.00 where ID = " + Sql::inteiro(caixa));
    // Finished cash sale of 12,57: 20,00 received, 12,57 net and 7,43 in the change column.
    pagar(venda(caixa, "F", {"10,00", "2,57"}), 1, "DINHEIRO", "20,00", "12,57", "7,43");
    // Exported sale of 50,00 paid with card and cash. Its cash row adds 50,00 received, 30,00 net
    // and 20,00 change, so the cash change totals 7,43 + 20,00 = 27,43.
    const int dividida = venda(caixa, "E", {"30,00", "15,90", "4,10"});
    pagar(dividida, 2, "CARTAO CREDITO", "20,00", "20,00", "30,00");
    pagar(dividida, 1, "DINHEIRO", "50,00", "30,00", "20,00");
    pagar(venda(caixa, "E", {"99,99"}), 5, "PIX", "99,99", "99,99", "0");
    // With this sale, the three cash payments of the finished sales come to 20,00 + 50,00 + 5,00 =
    // 75,00 received and 12,57 + 30,00 + 5,00 = 47,57 net. The drawer then expects 175,50 − 60,00
    // + 47,57 = 163,07.
    pagar(venda(caixa, "F", {"5,00"}), 1, "DINHEIRO", "5,00", "5,00", "0");
    // Two cancelled sales: this one with 8,00 + 1,20 = 9,20 of items and an empty one. The
    // expected cash line counts three payments, so this sale's cash row is not among them.
    pagar(venda(caixa, "C", {"8,00", "1,20"}), 1, "DINHEIRO", "5,00", "5,00", "4,20");
    venda(caixa, "C", {});
    CaixaStore store(DM->DbvConnection);
    // Closes at a fixed moment, so the saved file name carries 2024-03-25 whatever day the test
    // runs. A failed close aborts the whole run.
    if (!store.fechar(caixa, QDateTime(QDate(2024, 3, 25), QTime(18, 30)))) qFatal("cannot close the shift");
    return caixa;
}

// What every layout shows of that shift: a line that begins with the label and ends with the value.
const QList<QPair<QString, QString>> totaisDoTurno{
    {"Finalizadas", "4 R$ 167,56"},
    {"Exportadas ao Telvo", "2 R$ 149,99"},
    {"Não exportadas", "2 R$ 17,57"},
    {"Canceladas (valor dos itens)", "2 R$ 9,20"},
    {"Itens vendidos", "7"},
    {"001 DINHEIRO 3 R$ 75,00", "R$ 47,57"},
    {"002 CARTAO CREDITO 1 R$ 20,00", "R$ 20,00"},
    {"005 PIX 1 R$ 99,99", "R$ 99,99"},
    {"Troco dado", "R$ 27,43"},
    {"Fundo de troco e suprimentos", "R$ 175,50"},
    {"Sangrias", "R$ 60,00"},
    {"Dinheiro líquido recebido", "R$ 47,57"},
    {"Esperado na gaveta", "R$ 163,07"},
};

QString textoPdf(const QString& arquivo) {
    // A missing pdftotext aborts the run. A timeout or a nonzero exit instead returns an empty
    // string, which then fails the checks for the title and the totals.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        qFatal("pdftotext not found: install poppler-utils (scripts/setup.sh)");
    QProcess p;
    // -layout keeps each report line on one text line, so a label and its value stay together. "-"
    // sends the text to standard output.
    p.start("pdftotext", {"-layout", arquivo, "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The lines of the expected totals that the text lacks.
QStringList faltando(const QString& texto, const QList<QPair<QString, QString>>& esperado) {
    QStringList linhas;
    for (const QString& l : texto.split('\n'))
        linhas << l.simplified();
    QStringList falta;
    for (const auto& [comeco, fim] : esperado) {
        bool achou = false;
        for (const QString& l : linhas)
            achou = achou || (l.startsWith(comeco) && l.endsWith(fim));
        if (!achou) falta << comeco + " ... " + fim;
    }
    return falta;
}

QString programa() {
    // The report program is looked for next to this test's own executable.
    return QDir(QCoreApplication::applicationDirPath()).filePath("relatorio");
}

// codigo stays -1 when the program timed out, and rodar sets it to -2 when the program did not
// exit normally.
struct Saida {
    int codigo = -1;
    QString saida;
    QString erros;
};

// The report program as a script runs it: no display and no platform chosen.
Saida rodar(const QString& windir, const QStringList& args) {
    if (!QFile::exists(programa())) qFatal("%s missing: build the relatorio target", qPrintable(programa()));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // PREVENDA_WINDIR points the program at this test's folder, where the saved reports are then
    // looked for.
    env.insert("PREVENDA_WINDIR", windir);
    // Without these variables the program has no display or chosen platform, so it must work
    // headless.
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(v));
    p.setProcessEnvironment(env);
    p.start(programa(), args);
    Saida s;
    // After 60 s the process is killed and an empty Saida with codigo -1 is returned.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return s;
    }
    s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    s.saida = QString::fromUtf8(p.readAllStandardOutput());
    s.erros = QString::fromUtf8(p.readAllStandardError());
    return s;
}

// Finds a child widget by object name and aborts if it is missing, so a renamed widget stops the
// run with its name shown.
template <typename T> T* componente(QWidget& janela, const char* nome) {
    T* w = janela.findChild<T*>(QString::fromLatin1(nome));
    if (!w) qFatal("TfrmRelatorio has no %s", nome);
    return w;
}

} // namespace

// The closing report on screen, on paper (a PDF file stands for the printer) and from the command line.
class TstRelatorio : public QObject {
    Q_OBJECT
  private slots:
    void cleanup();

    void janelaImprime_data();
    void janelaImprime();
    void valorInvalidoNaoImprime();
    void escFechaSemImprimir();
    void reimpressaoMostraContagem();

    void linhaDeComando_data();
    void linhaDeComando();
};

// After every test no modal dialog and no visible top-level window may remain, so each test must
// close its window, here with Esc.
void TstRelatorio::cleanup() {
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->metaObject()->className()));
}

// Each row gives the typed count, the difference label and the count line expected in the PDFs.
// Typing 160,00 against the expected 163,07 gives "Falta R$ 3,07" and 165 gives "Sobra R$ 1,93".
// An empty field shows only the expected value. "R$ 165" and "163.07" check that a currency prefix
// and a dot decimal are accepted.
void TstRelatorio::janelaImprime_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("diferenca"); // as the window shows it
    QTest::addColumn<QString>("linhaContagem");
    QTest::newRow("A4, falta") << int(LayoutRelatorio::A4) << "160,00"
                               << "Falta R$ 3,07"
                               << "Falta R$ 3,07";
    QTest::newRow("A4, sem contagem") << int(LayoutRelatorio::A4) << ""
                                      << "Esperado: R$ 163,07"
                                      << "Contado na gaveta não informado";
    QTest::newRow("80 mm, sobra") << int(LayoutRelatorio::Bobina80) << "R$ 165"
                                  << "Sobra R$ 1,93"
                                  << "Sobra R$ 1,93";
    QTest::newRow("80 mm, conferido") << int(LayoutRelatorio::Bobina80) << "163.07"
                                      << "Sem diferença"
                                      << "Sem diferença R$ 0,00";
}

void TstRelatorio::janelaImprime() {
    QFETCH(int, layout);
    QFETCH(QString, digitado);
    QFETCH(QString, diferenca);
    QFETCH(QString, linhaContagem);
    AmbienteJanela amb;
    const int caixa = montarTurno();
    Conexao local("relatorio");
    local.definir("localhost", Plataforma::bancoLocal());
    RelatorioStore store(local);
    // Generated without a shift number, while the other tests pass the shift built by montarTurno.
    const auto r = store.gerar(std::nullopt, 1).relatorio;
    QVERIFY(r);
    ConfiguracaoRelatorio config;
    config.layout = LayoutRelatorio(layout);
    TfrmRelatorio w(store, *r, config);
    const QString impresso = QDir(amb.pasta()).filePath("impressora.pdf");
    // Printing goes to this PDF file, which is later read back like a printed page.
    w.definirImpressoraPdf(impresso);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));

    auto* contado = componente<QLineEdit>(w, "edtContado");
    // The window opens with the focus on the count field, so the operator can type at once.
    QCOMPARE(QApplication::focusWidget(), contado);
    // Saved as soon as it is shown, named after the shift and its closing day.
    const QString salvo =
        QDir(amb.pasta()).filePath(QString("Relatorios/caixa-%1-2024-03-25.pdf").arg(caixa));
    QCOMPARE(w.arquivoSalvo(), salvo);
    QVERIFY(QFile::exists(salvo));

    QTest::keyClicks(contado, digitado);
    QCOMPARE(componente<QLabel>(w, "lbDiferenca")->text(), diferenca);
    QTest::keyClick(contado, Qt::Key_Return);
    QVERIFY2(Mensagem::textos().isEmpty(), qPrintable(Mensagem::textos().join('\n')));
    QVERIFY(w.isVisible());

    const QVariant gravado =
        AmbienteTeste::valorLocal("select VALOR from contagemcaixa where IDCAIXA = " + Sql::inteiro(caixa));
    // The stored count must equal the typed text as TextoRelatorio::lerValorContado reads it, with
    // both formatted by formata2. An empty entry expects a null value.
    QCOMPARE(gravado.isNull() ? QString() : Moeda::deVariant(gravado)->formata2(),
             digitado.isEmpty() ? QString() : TextoRelatorio::lerValorContado(digitado)->formata2());

    // The printed page and the saved copy hold the hand-worked totals and the count.
    auto esperado = totaisDoTurno;
    // Splits at the last " R$". For "Falta R$ 3,07" the index is 5, giving the label "Falta" and
    // the value "R$ 3,07". "Contado na gaveta não informado" has no " R$", so it becomes a label
    // with an empty value that any ending matches.
    const int espaco = linhaContagem.lastIndexOf(" R$");
    esperado.append(espaco > 0 ? qMakePair(linhaContagem.left(espaco), linhaContagem.mid(espaco + 1))
                               : qMakePair(linhaContagem, QString()));
    // The printed page and the copy saved on showing must hold the same totals.
    for (const QString& arquivo : {impresso, salvo}) {
        const QString texto = textoPdf(arquivo);
        QVERIFY2(texto.contains("Relatório de Fechamento de Caixa"), qPrintable(arquivo));
        QVERIFY2(faltando(texto, esperado).isEmpty(),
                 qPrintable(arquivo + ": " + faltando(texto, esperado).join("; ") + "\n" + texto));
    }
    // The status label names the file printed to, which shows that Return printed.
    QVERIFY(componente<QLabel>(w, "lbSituacao")->text().startsWith("Impresso em " + impresso));
    QTest::keyClick(contado, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

void TstRelatorio::valorInvalidoNaoImprime() {
    AmbienteJanela amb;
    const int caixa = montarTurno();
    Conexao local("relatorio");
    local.definir("localhost", Plataforma::bancoLocal());
    RelatorioStore store(local);
    // The report of the shift built just above is opened with the default configuration.
    TfrmRelatorio w(store, *store.gerar(caixa, 1).relatorio, ConfiguracaoRelatorio());
    const QString impresso = QDir(amb.pasta()).filePath("impressora.pdf");
    w.definirImpressoraPdf(impresso);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* contado = componente<QLineEdit>(w, "edtContado");
    // "12,3x" is not an amount. The label says so before Enter, and Enter then shows one message,
    // prints nothing, stores no count and keeps the focus in the field.
    QTest::keyClicks(contado, "12,3x");
    QCOMPARE(componente<QLabel>(w, "lbDiferenca")->text(), QString("Valor inválido"));
    // The keypad Enter key is handled like Return.
    QTest::keyClick(contado, Qt::Key_Enter);
    QCOMPARE(Mensagem::textos(), QStringList{TextoRelatorio::valorContadoInvalido("12,3x")});
    QVERIFY(!QFile::exists(impresso));
    QCOMPARE(AmbienteTeste::valorLocal("select count(*) from contagemcaixa").toInt(), 0);
    QVERIFY(w.isVisible());
    QCOMPARE(QApplication::focusWidget(), contado);
    QTest::keyClick(contado, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

void TstRelatorio::escFechaSemImprimir() {
    AmbienteJanela amb;
    const int caixa = montarTurno();
    Conexao local("relatorio");
    local.definir("localhost", Plataforma::bancoLocal());
    RelatorioStore store(local);
    TfrmRelatorio w(store, *store.gerar(caixa, 1).relatorio, ConfiguracaoRelatorio());
    const QString impresso = QDir(amb.pasta()).filePath("impressora.pdf");
    w.definirImpressoraPdf(impresso);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* contado = componente<QLineEdit>(w, "edtContado");
    QTest::keyClicks(contado, "150");
    // Esc after typing a count rejects the dialog without printing or storing that count.
    QTest::keyClick(contado, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QVERIFY(!QFile::exists(impresso));
    QCOMPARE(AmbienteTeste::valorLocal("select count(*) from contagemcaixa").toInt(), 0);
    // Shown is saved, even when nothing was printed.
    QVERIFY(QFile::exists(w.arquivoSalvo()));
}

void TstRelatorio::reimpressaoMostraContagem() {
    AmbienteJanela amb;
    const int caixa = montarTurno();
    Conexao local("relatorio");
    local.definir("localhost", Plataforma::bancoLocal());
    RelatorioStore store(local);
    // A count stored beforehand, with its own time of 18:41, stands for one taken at an earlier
    // showing.
    QVERIFY(store.gravarContagem(caixa, m("160,00"), QDateTime(QDate(2024, 3, 25), QTime(18, 41))));
    TfrmRelatorio w(store, *store.gerar(caixa, 1).relatorio, ConfiguracaoRelatorio());
    const QString impresso = QDir(amb.pasta()).filePath("impressora.pdf");
    w.definirImpressoraPdf(impresso);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* contado = componente<QLineEdit>(w, "edtContado");
    // On opening, the window fills in the stored count and its difference from 163,07.
    QCOMPARE(contado->text(), QString("160,00"));
    QCOMPARE(componente<QLabel>(w, "lbDiferenca")->text(), QString("Falta R$ 3,07"));
    QVERIFY(componente<QTextBrowser>(w, "txtRelatorio")
                ->toPlainText()
                .contains("Contado na gaveta (25/03/2024 18:41)"));
    // The same count again keeps the time it was taken.
    QTest::keyClick(contado, Qt::Key_Return);
    // Return with the same value prints the line with the original time of 18:41, not the time of
    // the reprint.
    QVERIFY(faltando(textoPdf(impresso), {{"Contado na gaveta (25/03/2024 18:41)", "R$ 160,00"}}).isEmpty());
    QTest::keyClick(contado, Qt::Key_Escape);
}

// caso chooses the setup: turno builds the shift, impressora also sets a receipt printer file,
// vazio has no closed shift, and desligado stops BD.FDB during the run. The exit code is 0 on
// success, 1 when the data or connection is missing, and 2 for a bad argument.
void TstRelatorio::linhaDeComando_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("mensagem"); // the start of stderr's first line, when it fails
    QTest::newRow("texto do ultimo caixa") << "turno" << QStringList{"--texto"} << 0 << "";
    QTest::newRow("pdf com contagem, 80 mm")
        << "turno" << QStringList{"--pdf", "saida.pdf", "--contado", "165", "--layout", "80mm"} << 0 << "";
    QTest::newRow("pdf do caixa pelo numero, A4")
        << "turno" << QStringList{"--caixa", "CAIXA", "--pdf", "saida.pdf"} << 0 << "";
    QTest::newRow("nenhum caixa fechado") << "vazio" << QStringList{"--pdf", "saida.pdf"} << 1
                                          << "relatorio: Nenhum caixa fechado foi encontrado no banco local.";
    QTest::newRow("caixa inexistente") << "turno" << QStringList{"--caixa", "999", "--pdf", "saida.pdf"} << 1
                                       << "relatorio: Caixa número 999 não encontrado no banco local.";
    QTest::newRow("banco fora do ar")
        << "desligado" << QStringList{"--texto"} << 1 << "relatorio: Não foi possível conectar ao banco";
    QTest::newRow("contagem que nao e dinheiro")
        << "turno" << QStringList{"--contado", "cem reais", "--pdf", "saida.pdf"} << 2
        << "relatorio: Valor contado inválido: \"cem reais\".";
    QTest::newRow("numero de caixa que nao e numero") << "turno" << QStringList{"--caixa", "um", "--texto"}
                                                      << 2 << "relatorio: Número de caixa inválido: \"um\".";
    QTest::newRow("impressora de cupom") << "impressora" << QStringList{"--impressora"} << 0 << "";
    QTest::newRow("sem impressora de cupom")
        << "turno" << QStringList{"--impressora"} << 1
        << "relatorio: Nenhuma impressora de cupom configurada (Configurações, aba Impressora).";
    QTest::newRow("opcao desconhecida")
        << "turno" << QStringList{"--imprimir"} << 2 << "relatorio: Opção desconhecida: --imprimir.";
}

void TstRelatorio::linhaDeComando() {
    QFETCH(QString, caso);
    QFETCH(QStringList, args);
    QFETCH(int, codigo);
    QFETCH(QString, mensagem);
    AmbienteJanela amb;
    // Without a shift, caixa is 0, and that is also what the CAIXA placeholder becomes.
    const int caixa = caso == "turno" || caso == "impressora" ? montarTurno() : 0;
    const QString bobina = QDir(amb.pasta()).filePath("bobina.prn");
    if (caso == "impressora")
        AmbienteTeste::executarLocal(
            QStringLiteral("update config set IMPRESSORA = %1").arg(Sql::texto(bobina)));
    const QString pdf = QDir(amb.pasta()).filePath("saida.pdf");
    // The data rows use placeholders, which are replaced with this environment's PDF path and the
    // shift's number.
    args.replaceInStrings("saida.pdf", pdf);
    args.replaceInStrings("CAIXA", QString::number(caixa));
    // The database is down only while the program runs. It is brought back before any check
    // queries the local database.
    if (caso == "desligado") amb.desligar("BD.FDB");
    const Saida s = rodar(amb.pasta(), args);
    if (caso == "desligado") amb.religar("BD.FDB");
    QCOMPARE(s.codigo, codigo);
    if (codigo != 0) {
        // The first stderr line that contains "relatorio:", or an empty string if none does.
        const QString primeira = s.erros.split('\n').filter("relatorio:").value(0);
        QVERIFY2(primeira.startsWith(mensagem), qPrintable(s.erros));
        // A failed run leaves no PDF and stores no count.
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(AmbienteTeste::valorLocal("select count(*) from contagemcaixa").toInt(), 0);
        return;
    }
    const bool contou = args.contains("--contado");
    auto esperado = totaisDoTurno;
    // With --contado 165 the report must show "Sobra R$ 1,93" (165,00 − 163,07). Otherwise the
    // count line must end with "não informado".
    esperado.append(contou ? qMakePair(QString("Sobra"), QString("R$ 1,93"))
                           : qMakePair(QString("Contado na gaveta"), QString("não informado")));
    // --texto prints to standard output, and the other rows read the PDF. The impressora row
    // replaces this text with the printed one below.
    QString texto = args.contains("--texto") ? s.saida : textoPdf(pdf);
    if (caso == "impressora") {
        QFile f(bobina);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The bytes sent to the printer file must hold only known commands, exactly one paper cut
        // and lines of at most 48 characters.
        const Impresso p = lerEscPos(f.readAll());
        QVERIFY2(p.desconhecidos.isEmpty(), qPrintable(p.desconhecidos.join(' ')));
        QCOMPARE(p.cortes, 1);
        for (const QString& l : p.linhas)
            QVERIFY2(l.size() <= 48, qPrintable(l));
        texto = p.texto();
    }
    QVERIFY2(faltando(texto, esperado).isEmpty(),
             qPrintable(faltando(texto, esperado).join("; ") + "\n" + texto));
    // A count row is stored only when --contado was given.
    QCOMPARE(AmbienteTeste::valorLocal("select count(*) from contagemcaixa").toInt(), contou ? 1 : 0);
    // Every report is also saved under the Windows folder.
    QVERIFY(
        QFile::exists(QDir(amb.pasta()).filePath(QString("Relatorios/caixa-%1-2024-03-25.pdf").arg(caixa))));
}

QTEST_MAIN(TstRelatorio)
#include "tst_relatorio.moc"
