/*
 * Tests the PIX payment window and the PIX tab of the settings window. Payloads from
 * Pix::montarPayload are drawn by TfrmPagamentoPix and read back from a grab of the window by the
 * external zbarimg reader. Payments are keyed on the main window's payment page through Balcao,
 * where NaJanela runs a callback on the PIX window when the keys open it, and VistoNaJanela keeps
 * what it showed before it closes. TfrmConfig's tab is driven through AbaPix. Tests read
 * Mensagem::textos for the boxes shown and preset answers with Mensagem::responder; cleanup fails
 * any test that leaves a top-level window visible.
 */
#include "data/uDM.h"
#include "data/uDmServer.h"
#include "data/uMoeda.h"
#include "data/uSql.h"
#include "pix/uPix.h"
#include "tests/support/AmbienteJanela.h"
#include "tests/support/ImpressoraTeste.h"
#include "tests/support/Janelas.h"
#include "tests/support/Modal.h"
#include "tests/support/Recorte.h"
#include "tests/support/Tela.h"
#include "tests/support/UiPrincipal.h"
#include "tests/support/Valores.h"
#include "ui/uMensagem.h"
#include "windows/uConfig.h"
#include "windows/uDesenhoQr.h"
#include "windows/uPagamentoPix.h"
#include "windows/uPrincipal.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

// The PIX window: its QR code read back by a real reader, the payment it lets the payment page record, and
// the settings tab that keeps a bad key from ever reaching a code.
class TstPix : public QObject {
    Q_OBJECT
  private slots:
    void cleanup();

    void qrLidoPeloLeitor_data();
    void qrLidoPeloLeitor();
    void imprimirSoComImpressao();
    void nadaCortado();

    void pagoGravaUmPagamento_data();
    void pagoGravaUmPagamento();
    void escNaoGrava();
    void imprimeNaImpressoraSemAbrirGaveta();
    void txidDoSegundoPagamento();
    void vendaPagaNoPixExporta();
    void semJanelaForaDoPix_data();
    void semJanelaForaDoPix();
    void acimaDoQueFaltaRecusado();
    void chaveRuimNaoChegaAoQr_data();
    void chaveRuimNaoChegaAoQr();

    void abaRecusaChaveRuim_data();
    void abaRecusaChaveRuim();
    void abaGravaComoOCodigoLeva();
    void abaFinalizadoraPedeRecebedor();
    void abaAlteradaPerguntaAoSair();
};

namespace {

// A key that passes the CPF check, used as the valid key throughout; the bad-key rows change only
// its last digit.
const char* const cpf = "52998224725";

// Reads one column of the single config row as trimmed text. The column name is pasted into the
// SQL, so only fixed names are passed.
QString pixConfig(const char* coluna) {
    return AmbienteTeste::valorLocal(QStringLiteral("select %1 from config").arg(QLatin1String(coluna)))
        .toString()
        .trimmed();
}

// Sets the key, receiver name, city and tender in one update; tender "4" is the PIX tender the
// payment tests type.
void configurarPix(const QString& chave, const QString& finalizadora = QStringLiteral("4")) {
    AmbienteTeste::executarLocal(QStringLiteral("update config set PIX_CHAVE = ") + Sql::texto(chave) +
                                 QStringLiteral(", PIX_NOME = 'MERCADO EXEMPLO', PIX_CIDADE = 'SAO PAULO', "
                                                "PIX_FINALIZADORA = ") +
                                 Sql::texto(finalizadora));
}

// What zbarimg reads in the picture; the reader's complaint when it reads nothing.
QString lerQr(const QString& arquivo) {
    // Looked up on PATH. When it is absent, the returned text can never equal a payload, so the
    // comparison fails and shows the cause.
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbarimg.isEmpty()) return QStringLiteral("<zbarimg não instalado (pacote zbar-tools)>");
    QProcess p;
    p.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), arquivo});
    // A 30 s cap, so a reader that hangs yields a marker text instead of blocking the test.
    if (!p.waitForFinished(30000)) return QStringLiteral("<zbarimg não terminou>");
    QString lido = QString::fromUtf8(p.readAllStandardOutput());
    // --raw output ends with one newline, and only that newline is removed so the payload compares
    // exactly.
    if (lido.endsWith(QLatin1Char('\n'))) lido.chop(1);
    // A nonzero exit means nothing was decoded; stderr is then returned in angle brackets.
    return p.exitCode() == 0
               ? lido
               : QStringLiteral("<zbarimg: %1>").arg(QString::fromUtf8(p.readAllStandardError()));
}

// An open register with an open sale of 40,80 whose lines are stored, on the sale page of a shown main
// window.
class Balcao {
  public:
    // The rows are written first and then verificaStatusCaixa is called so the window sees the
    // open register; the two lines sum to 27,90 + 12,90 = 40,80.
    Balcao() {
        const int idCaixa = AmbienteTeste::abrirCaixa();
        AmbienteTeste::executarLocal(
            QStringLiteral("insert into vendas (DATA, HORA, VDD, IDCAIXA, STATUSVENDA) values (current_date, "
                           "current_time, 12, %1, 'A')")
                .arg(Sql::inteiro(idCaixa)));
        venda = AmbienteTeste::valorLocal(QStringLiteral("select max(VENDAID) from vendas")).toInt();
        AmbienteTeste::executarLocal(
            QStringLiteral(
                "insert into vendaitem (VENDA_ITEM_ID, VENDAID, PRODID, PRODNOME, QTDADE, VALORUN, "
                "VALORTOTALPROD) values (1, %1, '150', 'Arroz Tipo 1 5kg', 1, 27.90, 27.90)")
                .arg(Sql::inteiro(venda)));
        AmbienteTeste::executarLocal(
            QStringLiteral(
                "insert into vendaitem (VENDA_ITEM_ID, VENDAID, PRODID, PRODNOME, QTDADE, VALORUN, "
                "VALORTOTALPROD) values (2, %1, '123', 'Café Torrado e Moído 500g', 1, 12.90, 12.90)")
                .arg(Sql::inteiro(venda)));
        w.verificaStatusCaixa();
        // Page 0 of both tab widgets is the sale page that pagar starts from.
        uiDe(w)->TabFundo->setCurrentIndex(0);
        uiDe(w)->TabControl1->setCurrentIndex(0);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Clears any box shown while opening, so each test sees only its own.
        Mensagem::limpar();
    }

    // F2, the tender, and the amount typed over the proposal (empty: the proposal).
    void pagar(const QString& forma, const QString& valor) {
        w.executaSubTotal();
        // The tender code, then Enter, moves to the amount field.
        QTest::keyClicks(uiDe(w)->edtCodFormaPagament, forma);
        QTest::keyClick(uiDe(w)->edtCodFormaPagament, Qt::Key_Return);
        // Typing nothing keeps the proposal, which the Enter below accepts.
        QTest::keyClicks(uiDe(w)->edtValorPag, valor);
        QTest::keyClick(uiDe(w)->edtValorPag, Qt::Key_Return);
    }
    // "COD|VALOR_PAG|VALOR_LIQ" of each payment of the sale.
    QStringList pagamentos() const {
        QStringList r;
        // decimalGravado renders stored numbers with a dot, as in "4|10.00|10.00".
        for (const QSqlRecord& l : AmbienteTeste::local(
                 QStringLiteral("select COD_PAG, VALOR_PAG, VALOR_LIQ from formapag where VENDAID = ") +
                 Sql::inteiro(venda)))
            r << QStringList{l.value(0).toString(), decimalGravado(l.value(1)), decimalGravado(l.value(2))}
                     .join('|');
        return r;
    }
    QString status() const {
        return AmbienteTeste::valorLocal(QStringLiteral("select STATUSVENDA from vendas where VENDAID = ") +
                                         Sql::inteiro(venda))
            .toString()
            .trimmed();
    }

    AmbienteJanela amb; // first: the databases outlive the window
    TfrmPrincipal w;
    int venda = 0;
};

// What the PIX window showed, read while it was open.
struct VistoNaJanela {
    QString payload, valor, recebedor, copiaCola;
    bool imprimirVisivel = false;
    bool inteira = false; // whole on the screen
};

// Read while the window is up, since the payment closes it. inteira is true only when the whole
// frame lies inside the screen's geometry.
VistoNaJanela ver(TfrmPagamentoPix* d) {
    return {d->payload(),
            componente<QLabel>(*d, "lbValor")->text(),
            componente<QLabel>(*d, "lbRecebedor")->text(),
            componente<QPlainTextEdit>(*d, "edtCopiaCola")->toPlainText(),
            componente<QPushButton>(*d, "btnImprimir")->isVisible(),
            d->screen()->geometry().contains(d->frameGeometry())};
}

} // namespace

namespace {

struct AbaPix {
    // Finds the tab's widgets by object name and switches to the tab titled PIX, so its fields are
    // shown for the layout and key checks.
    explicit AbaPix(TfrmConfig& f)
        : abas(componente<QTabWidget>(f, "TabControl1")), chave(componente<QLineEdit>(f, "edtChavePix")),
          nome(componente<QLineEdit>(f, "edtNomePix")), cidade(componente<QLineEdit>(f, "edtCidadePix")),
          finalizadora(componente<QLineEdit>(f, "edtFinalizadoraPix")),
          tipo(componente<QLabel>(f, "lbTipoChave")), gravar(componente<QPushButton>(f, "btnGravarPix")) {
        for (int i = 0; i < abas->count(); ++i)
            if (abas->tabText(i) == QStringLiteral("PIX")) abas->setCurrentIndex(i);
    }
    QTabWidget* abas;
    QLineEdit *chave, *nome, *cidade, *finalizadora;
    QLabel* tipo;
    QPushButton* gravar;
};

} // namespace

// Runs after each test; each top-level widget still visible fails the test, named by its
// objectName.
void TstPix::cleanup() {
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
}

void TstPix::qrLidoPeloLeitor_data() {
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("valor");
    // One centavo, the smallest amount.
    QTest::newRow("CPF, um centavo") << cpf << "0,01";
    QTest::newRow("CNPJ") << "11222333000181"
                          << "12,90";
    QTest::newRow("telefone") << "+5511987654321"
                              << "150,00";
    // 9999999,99, the largest amount the window is tested with.
    QTest::newRow("aleatória") << "123e4567-e89b-42d3-a456-426614174000"
                               << "9999999,99";
    // The longest key: the densest code the window draws.
    QTest::newRow("e-mail de 77") << QString(QString(59, 'a') + "@exemplo.com.br.xy") << "9999999,99";
}

// The picture the customer scans gives back the payload exactly, with whole-pixel modules and a blank quiet
// zone of four modules on every side.
void TstPix::qrLidoPeloLeitor() {
    QFETCH(QString, chave);
    QFETCH(QString, valor);
    const Moeda m = Moeda::converte(valor);
    // Receiver name and city are passed with their accents, and montarTxid gets the largest
    // arguments used in these tests.
    const Pix::ResultadoPayload r =
        Pix::montarPayload({chave, QStringLiteral("Padaria São João"), QStringLiteral("Florianópolis"),
                            Pix::montarTxid("01", 2147483647, 99), m});
    QVERIFY2(r.ok(), qPrintable(r.erro));
    TfrmPagamentoPix d(r.payload, m, QStringLiteral("PADARIA SAO JOAO"));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    TDesenhoQr* qr = d.desenhoQr();
    const int px = qr->pixelsPorModulo();
    // A phone across the counter needs modules it can tell apart.
    QVERIFY2(px >= 4, qPrintable(QString::number(px)));
    // grab renders the widget itself, so the image has exactly the widget's pixels and size.
    const QImage imagem = qr->grab().toImage();
    QCOMPARE(imagem.size(), qr->size());

    const std::optional<Pix::MatrizQr> matriz = Pix::gerarQr(r.payload);
    QVERIFY(matriz);
    // The code's side in pixels is modules per side times pixels per module, e.g. 33 modules at 5
    // px gives 165 px.
    const int lado = matriz->lado * px;
    // Centred: the offset is half the leftover on each axis, e.g. width 300 and side 165 start at
    // x = (300 − 165) / 2 = 67.
    const QRect codigo((imagem.width() - lado) / 2, (imagem.height() - lado) / 2, lado, lado);
    // Grows the square by four modules on each side for the quiet zone, which must lie inside the
    // image.
    const QRect comZona = codigo.adjusted(-4 * px, -4 * px, 4 * px, 4 * px);
    QVERIFY(imagem.rect().contains(comZona));
    // Every pixel of the quiet ring, inside comZona and outside codigo, must be pure white.
    int escurosFora = 0;
    for (int y = comZona.top(); y <= comZona.bottom(); ++y)
        for (int x = comZona.left(); x <= comZona.right(); ++x)
            if (!codigo.contains(x, y) && imagem.pixel(x, y) != qRgb(255, 255, 255)) ++escurosFora;
    QCOMPARE(escurosFora, 0);
    // Each module is one flat colour: its corners match its centre.
    for (int my = 0; my < matriz->lado; my += 3)
        for (int mx = 0; mx < matriz->lado; mx += 3) {
            const QPoint o = codigo.topLeft() + QPoint(mx * px, my * px);
            const QRgb esperado = matriz->escuro(mx, my) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            for (const QPoint& p :
                 {o, o + QPoint(px - 1, 0), o + QPoint(0, px - 1), o + QPoint(px - 1, px - 1)})
                QCOMPARE(imagem.pixel(p), esperado);
        }

    // The image goes to a temporary PNG because zbarimg reads a file.
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString arquivo = pasta.filePath(QStringLiteral("pix.png"));
    QVERIFY(imagem.save(arquivo));
    QCOMPARE(lerQr(arquivo), r.payload);
    // The window shows the same text for "copia e cola".
    QCOMPARE(componente<QPlainTextEdit>(d, "edtCopiaCola")->toPlainText(), r.payload);
    d.close();
}

// The print button shows only when the window is given a print callback; clicking it hands that
// callback the payload and the amount.
void TstPix::imprimirSoComImpressao() {
    const Moeda valor = Moeda::converte(QStringLiteral("12,90"));
    const QString payload = Pix::montarPayload({cpf, QStringLiteral("LOJA"), QStringLiteral("RECIFE"),
                                                QStringLiteral("T1"), valor})
                                .payload;
    {
        // Without a callback, the button stays hidden.
        TfrmPagamentoPix d(payload, valor, QStringLiteral("LOJA"));
        d.show();
        QVERIFY(!componente<QPushButton>(d, "btnImprimir")->isVisible());
        d.close();
    }
    QStringList impressos;
    TfrmPagamentoPix d(payload, valor, QStringLiteral("LOJA"),
                       [&](const QString& p, Moeda v) { impressos << p + QLatin1Char('|') + v.formata2(); });
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QPushButton* imprimir = componente<QPushButton>(d, "btnImprimir");
    QVERIFY(imprimir->isVisible());
    imprimir->click();
    // The callback received the payload with the amount formatted as 12,90.
    QCOMPARE(impressos, QStringList{payload + QStringLiteral("|12,90")});
    // Printing leaves the window open: the customer may still scan the screen.
    QVERIFY(d.isVisible());
    d.close();
}

// The window and the settings tab at their values' limits: nothing cut, the window whole on the smallest
// screen the terminal runs on.
void TstPix::nadaCortado() {
    // An e-mail key of 77 characters, 59 before the @ and 18 from it on, as in the longest row of
    // qrLidoPeloLeitor.
    const QString chave = QString(59, 'w') + QStringLiteral("@exemplo.com.br.xy");
    const QString nome(Pix::limiteNome, QLatin1Char('W'));
    const Moeda valor = Moeda::converte(QStringLiteral("9999999,99"));
    const Pix::ResultadoPayload r =
        Pix::montarPayload({chave, nome, QString(Pix::limiteCidade, QLatin1Char('W')),
                            Pix::montarTxid("01", 2147483647, 999), valor});
    QVERIFY2(r.ok(), qPrintable(r.erro));
    TfrmPagamentoPix d(r.payload, valor, nome, [](const QString&, Moeda) {});
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // The window fits the 1024×768 screen.
    QVERIFY(d.width() <= 1024 && d.height() <= 768);
    // Every entry recortes returns fails the test and is printed.
    QStringList achados = recortes(d);
    QVERIFY2(achados.isEmpty(), qPrintable(achados.join(QLatin1Char('\n'))));
    // The whole "copia e cola" text shows without scrolling.
    auto* copiaCola = componente<QPlainTextEdit>(d, "edtCopiaCola");
    QVERIFY(!copiaCola->verticalScrollBar()->isVisible());
    d.close();

    AmbienteJanela amb;
    TfrmConfig f(DM->DbvConnection);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    AbaPix aba(f);
    aba.chave->setText(chave);
    // Wide W characters, 60 in the name and 40 in the city, and a three-digit tender stress the
    // tab's layout.
    aba.nome->setText(QString(60, QLatin1Char('W')));
    aba.cidade->setText(QString(40, QLatin1Char('W')));
    aba.finalizadora->setText(QStringLiteral("999"));
    // Lets the layout settle before it is measured.
    QCoreApplication::processEvents();
    achados.clear();
    for (const QString& a : recortes(f))
        // A single-line field scrolls what it cannot show; the tab's own labels must not be cut.
        if (!a.startsWith(QLatin1String("edt"))) achados << a;
    QVERIFY2(achados.isEmpty(), qPrintable(achados.join(QLatin1Char('\n'))));
    // The fields were edited, so closing asks before leaving without saving; the answer yes is set
    // beforehand.
    Mensagem::responder(true);
    f.close();
}

void TstPix::pagoGravaUmPagamento_data() {
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("falta");
    // An empty typed value takes the proposal, the whole 40,80, which finishes the sale ('F').
    QTest::newRow("o que falta") << ""
                                 << "40.80"
                                 << "F"
                                 << "0,00";
    // Typing 12,35 leaves 40,80 − 12,35 = 28,45 due and the sale open ('A').
    QTest::newRow("parte") << "12,35"
                           << "12.35"
                           << "A"
                           << "28,45";
}

// Enter in the PIX window records one payment of exactly the amount, as any tender's.
void TstPix::pagoGravaUmPagamento() {
    QFETCH(QString, digitado);
    QFETCH(QString, valor);
    QFETCH(QString, status);
    QFETCH(QString, falta);
    Balcao b;
    configurarPix(QStringLiteral("529.982.247-25"));
    VistoNaJanela visto;
    // The callback runs when the PIX window opens inside pagar, and it records what the window
    // shows before Enter closes it.
    NaJanela<TfrmPagamentoPix> passos([&](TfrmPagamentoPix* d) {
        visto = ver(d);
        QTest::keyClick(d, Qt::Key_Return);
    });
    b.pagar(QStringLiteral("4"), digitado);
    QVERIFY(passos.abriu());
    QVERIFY(!passos.ficouAberta());
    QCOMPARE(Mensagem::textos(), QStringList());
    // The amount paid and the net amount both equal the amount: no change and no deduction.
    QCOMPARE(b.pagamentos(), QStringList{QStringLiteral("4|%1|%1").arg(valor)});
    QCOMPARE(b.status(), status);
    // The amount still due is checked only while the sale stays open.
    if (status == QLatin1String("A")) QCOMPARE(uiDe(b.w)->edtFaltaPagar->text(), falta);

    QCOMPARE(visto.valor, QStringLiteral("R$ ") + Moeda::converte(valor).formata2());
    QCOMPARE(visto.recebedor, QStringLiteral("Recebedor: MERCADO EXEMPLO"));
    // The copy-and-paste text is the payload itself.
    QCOMPARE(visto.copiaCola, visto.payload);
    QVERIFY(!visto.imprimirVisivel);
    QVERIFY(visto.inteira);
    // The key was stored with dots and a dash, but the payload equals one built from the bare
    // digits, with txid CX01V<sale>P1 for the first payment.
    const Pix::ResultadoPayload esperado =
        Pix::montarPayload({cpf, QStringLiteral("MERCADO EXEMPLO"), QStringLiteral("SAO PAULO"),
                            QStringLiteral("CX01V%1P1").arg(b.venda), Moeda::converte(valor)});
    QCOMPARE(visto.payload, esperado.payload);
}

// With a slip printer set, "I" prints the very code on screen with its amount; a PIX payment, which gives no
// change, leaves the drawer shut even with the drawer on.
void TstPix::imprimeNaImpressoraSemAbrirGaveta() {
    ImpressoraRede impressora;
    Balcao b;
    configurarPix(QStringLiteral("fulano@loja.com.br"));
    // IMPRESSORA points at the test printer and GAVETA turns the drawer on.
    AmbienteTeste::executarLocal(QStringLiteral("update config set IMPRESSORA = ") +
                                 Sql::texto(impressora.destino()) + QStringLiteral(", GAVETA = 'S'"));
    VistoNaJanela visto;
    NaJanela<TfrmPagamentoPix> passos([&](TfrmPagamentoPix* d) {
        visto = ver(d);
        QTest::keyClick(d, Qt::Key_I);
        QVERIFY(d->isVisible());
        QTest::keyClick(d, Qt::Key_Return);
    });
    b.pagar(QStringLiteral("4"), QStringLiteral("10"));
    QVERIFY(passos.abriu());
    QVERIFY(visto.imprimirVisivel);
    QCOMPARE(b.pagamentos(), QStringList{QStringLiteral("4|10.00|10.00")});
    // Waits for the one print job.
    QVERIFY(impressora.esperarTrabalhos(1));
    // Nothing else comes: no drawer job after the payment.
    QTest::qWait(300);
    const QVector<QByteArray> trabalhos = impressora.trabalhos();
    QCOMPARE(trabalhos.size(), 1);
    // lerEscPos parses the job. Its only QR must be the payload on screen, with no drawer command
    // and no unknown command.
    const Impresso papel = lerEscPos(trabalhos.first());
    QCOMPARE(papel.qrs, QVector<QByteArray>{visto.payload.toUtf8()});
    QVERIFY2(papel.grandes.contains(QStringLiteral("R$ 10,00")), qPrintable(papel.texto()));
    QCOMPARE(papel.gavetas, 0);
    QCOMPARE(papel.desconhecidos, QStringList());
}

// Esc records nothing and leaves the amount chosen for another try; a second try is the same payment.
void TstPix::escNaoGrava() {
    Balcao b;
    configurarPix(QStringLiteral("fulano@loja.com.br"));
    bool abriu = false;
    {
        NaJanela<TfrmPagamentoPix> passos([&](TfrmPagamentoPix* d) {
            abriu = true;
            QTest::keyClick(d, Qt::Key_Escape);
        });
        b.pagar(QStringLiteral("4"), QStringLiteral("10"));
        // Esc closes the window without recording anything.
        QVERIFY(!passos.ficouAberta());
    }
    QVERIFY(abriu);
    QCOMPARE(b.pagamentos(), QStringList());
    QCOMPARE(Mensagem::textos(), QStringList());
    // Back on the payments page with focus on the amount field and nothing paid, so 40,80 is still
    // due.
    QCOMPARE(uiDe(b.w)->TabControl1->currentIndex(), int(TfrmPrincipal::PaginaVenda::Pagamentos));
    QCOMPARE(b.w.focusWidget(), static_cast<QWidget*>(uiDe(b.w)->edtValorPag));
    QCOMPARE(uiDe(b.w)->edtFaltaPagar->text(), QStringLiteral("40,80"));

    NaJanela<TfrmPagamentoPix> passos(
        [](TfrmPagamentoPix* d) { QTest::keyClick(d, Qt::Key_Enter, Qt::KeypadModifier); });
    // Return in the amount field opens the window again for the same 10.
    QTest::keyClick(uiDe(b.w)->edtValorPag, Qt::Key_Return);
    QVERIFY(passos.abriu());
    QCOMPARE(b.pagamentos(), QStringList{"4|10.00|10.00"});
}

// After a cash payment, the PIX code names the sale's second payment and asks for what is left.
void TstPix::txidDoSegundoPagamento() {
    Balcao b;
    configurarPix(QString::fromLatin1(cpf));
    // 10,80 in cash first, leaving 30,00.
    b.pagar(QStringLiteral("1"), QStringLiteral("10,80"));
    QString payload;
    NaJanela<TfrmPagamentoPix> passos([&](TfrmPagamentoPix* d) {
        payload = d->payload();
        QTest::keyClick(d, Qt::Key_Return);
    });
    // Empty value: the proposal, which is all of the 30,00 left.
    b.pagar(QStringLiteral("4"), QString());
    QVERIFY(passos.abriu());
    const QString txid = QStringLiteral("CX01V%1P2").arg(b.venda);
    // Checks field 54 with length 05 and value 30.00, and field 62 holding subfield 05 with the
    // txid. Each field is a two-digit ID, a two-digit length and a value, so field 62's length is
    // the txid's plus 4. For example, txid CX01V7P2 (8 characters) gives 6212 and then
    // 0508CX01V7P2.
    QVERIFY2(payload.contains(QStringLiteral("540530.00")) &&
                 payload.contains(QStringLiteral("62%1").arg(txid.size() + 4, 2, 10, QLatin1Char('0')) +
                                  QStringLiteral("05%1").arg(txid.size(), 2, 10, QLatin1Char('0')) + txid),
             qPrintable(payload));
    QStringList pagos = b.pagamentos();
    // Sorted so the check does not depend on the order of the rows.
    pagos.sort();
    QCOMPARE(pagos, (QStringList{"1|10.80|10.80", "4|30.00|30.00"}));
    QCOMPARE(b.status(), QStringLiteral("F"));
}

// A sale paid by PIX finishes and goes to Telvo as any other.
void TstPix::vendaPagaNoPixExporta() {
    Balcao b;
    configurarPix(QStringLiteral("+5511987654321"));
    NaJanela<TfrmPagamentoPix> passos([](TfrmPagamentoPix* d) { QTest::keyClick(d, Qt::Key_Return); });
    b.pagar(QStringLiteral("4"), QString());
    QVERIFY(passos.abriu());
    QCOMPARE(b.status(), QStringLiteral("F"));
    Mensagem::limpar();
    // Exports the last finished sale to Telvo, which moves its status from 'F' to 'E'.
    b.w.gerarUltimoConsumoServer();
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Exportado Consumo com Sucesso!")});
    QCOMPARE(b.status(), QStringLiteral("E"));
}

void TstPix::semJanelaForaDoPix_data() {
    QTest::addColumn<QString>("finalizadora");
    QTest::addColumn<QString>("forma");
    // PIX is set on tender 4, but cash (1) is chosen.
    QTest::newRow("dinheiro com PIX configurado") << "4"
                                                  << "1";
    // Tender 4 with the PIX tender empty or 0: 4 is then a plain tender, recorded without the
    // window.
    QTest::newRow("finalizadora vazia") << ""
                                        << "4";
    QTest::newRow("finalizadora zero") << "0"
                                       << "4";
}

void TstPix::semJanelaForaDoPix() {
    QFETCH(QString, finalizadora);
    QFETCH(QString, forma);
    Balcao b;
    configurarPix(QString::fromLatin1(cpf), finalizadora);
    // A no-op callback; only whether the window opened matters.
    NaJanela<TfrmPagamentoPix> passos([](TfrmPagamentoPix*) {});
    b.pagar(forma, QStringLiteral("10"));
    QVERIFY(!passos.abriu());
    QCOMPARE(b.pagamentos(), QStringList{forma + QStringLiteral("|10.00|10.00")});
}

// The code carries the amount to the customer's bank: no change can come back through it.
void TstPix::acimaDoQueFaltaRecusado() {
    Balcao b;
    configurarPix(QString::fromLatin1(cpf));
    NaJanela<TfrmPagamentoPix> passos([](TfrmPagamentoPix*) {});
    // 50 is more than the 40,80 due, so it is refused before the window opens.
    b.pagar(QStringLiteral("4"), QStringLiteral("50"));
    QVERIFY(!passos.abriu());
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("O PIX paga no máximo o que falta: R$ 40,80.")});
    QCOMPARE(b.pagamentos(), QStringList());
    // Focus goes back to the amount field for correction.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(uiDe(b.w)->edtValorPag));
}

void TstPix::chaveRuimNaoChegaAoQr_data() {
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("motivo");
    // The valid CPF with its last digit changed.
    QTest::newRow("CPF errado") << "52998224726"
                                << "CPF inválido";
    QTest::newRow("vazia") << ""
                           << "Informe a chave PIX.";
    // Eleven digits without +55 are read as a CPF, which then fails its check.
    QTest::newRow("telefone sem +55") << "11987654321"
                                      << "CPF inválido";
}

// A key written into the row around the settings window is checked again and never drawn.
void TstPix::chaveRuimNaoChegaAoQr() {
    QFETCH(QString, chave);
    QFETCH(QString, motivo);
    Balcao b;
    // Written straight into config, around the settings tab's checks.
    configurarPix(chave);
    NaJanela<TfrmPagamentoPix> passos([](TfrmPagamentoPix*) {});
    b.pagar(QStringLiteral("4"), QString());
    QVERIFY(!passos.abriu());
    QCOMPARE(Mensagem::textos().size(), 1);
    const QString texto = Mensagem::textos().first();
    QVERIFY2(texto.startsWith(QStringLiteral("Sem QR code do PIX: ") + motivo) &&
                 texto.endsWith(QStringLiteral("Corrija em Configurações, aba PIX.")),
             qPrintable(texto));
    QCOMPARE(b.pagamentos(), QStringList());
    // The sale stays open.
    QCOMPARE(b.status(), QStringLiteral("A"));
}

void TstPix::abaRecusaChaveRuim_data() {
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("motivo");
    // Each bad key is given in the form its type is recognised by, and the box must start with the
    // reason shown.
    QTest::newRow("CPF") << "529.982.247-26"
                         << "CPF inválido";
    QTest::newRow("CNPJ") << "11.222.333/0001-80"
                          << "CNPJ inválido";
    QTest::newRow("e-mail") << "caixa@loja"
                            << "E-mail inválido";
    QTest::newRow("telefone") << "+55 11 8765-432"
                              << "Telefone inválido";
    QTest::newRow("aleatória") << "123e4567-e89b-42d3-a456-4266141740zz"
                               << "Chave aleatória inválida";
}

// Enter on the tab saves it; a bad key is said, keeps the focus and nothing of the tab is written.
void TstPix::abaRecusaChaveRuim() {
    QFETCH(QString, chave);
    QFETCH(QString, motivo);
    AmbienteJanela amb;
    configurarPix(QString::fromLatin1(cpf));
    TfrmConfig f(DM->DbvConnection);
    f.show();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    AbaPix aba(f);
    QCOMPARE(aba.abas->tabText(aba.abas->currentIndex()), QStringLiteral("PIX"));
    // The type label follows the key; it reads CPF for the stored key.
    QCOMPARE(aba.tipo->text(), QStringLiteral("CPF"));
    aba.chave->setFocus();
    // Typing over the selection replaces the whole key.
    aba.chave->selectAll();
    QTest::keyClicks(aba.chave, chave);
    QCOMPARE(aba.tipo->text(), QStringLiteral("Chave inválida"));
    // A second change, to show that none of the tab is written when the key fails.
    aba.nome->setText(QStringLiteral("Outro Nome"));
    Mensagem::limpar();
    // Enter in the key field saves the tab.
    QTest::keyClick(aba.chave, Qt::Key_Return);
    QCOMPARE(Mensagem::textos().size(), 1);
    QVERIFY2(Mensagem::textos().first().startsWith(motivo) &&
                 Mensagem::textos().first().endsWith(QStringLiteral("Nada foi gravado.")),
             qPrintable(Mensagem::textos().first()));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(aba.chave));
    // The key and the name both keep their stored values.
    QCOMPARE(pixConfig("PIX_CHAVE"), QString::fromLatin1(cpf));
    QCOMPARE(pixConfig("PIX_NOME"), QStringLiteral("MERCADO EXEMPLO"));
    // The tab is left changed, so closing asks; the answer yes is set beforehand.
    Mensagem::responder(true);
    f.close();
}

// What is saved is what the code will carry, and the fields then show it.
void TstPix::abaGravaComoOCodigoLeva() {
    AmbienteJanela amb;
    TfrmConfig f(DM->DbvConnection);
    f.show();
    AbaPix aba(f);
    QCOMPARE(aba.chave->text(), QString());
    // Key typed with punctuation; it is stored and shown as digits only.
    aba.chave->setText(QStringLiteral("11.222.333/0001-81"));
    QCOMPARE(aba.tipo->text(), QStringLiteral("CNPJ"));
    aba.nome->setText(QStringLiteral("Supermercado Irmãos Araújo & Filhos"));
    aba.cidade->setText(QStringLiteral("São José dos Campos"));
    aba.finalizadora->setText(QStringLiteral("4"));
    QVERIFY(f.alterado());
    aba.gravar->click();
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Gravação com sucesso!")});
    QCOMPARE(pixConfig("PIX_CHAVE"), QStringLiteral("11222333000181"));
    // Name and city are stored upper-case, without accents or the &, and cut to 25 and 15
    // characters ("SUPERMERCADO IRMAOS ARAUJ" has 25).
    QCOMPARE(pixConfig("PIX_NOME"), QStringLiteral("SUPERMERCADO IRMAOS ARAUJ"));
    QCOMPARE(pixConfig("PIX_CIDADE"), QStringLiteral("SAO JOSE DOS CA"));
    QCOMPARE(pixConfig("PIX_FINALIZADORA"), QStringLiteral("4"));
    // The fields reload the stored forms, so the window counts as unchanged again.
    QCOMPARE(aba.chave->text(), QStringLiteral("11222333000181"));
    QCOMPARE(aba.nome->text(), QStringLiteral("SUPERMERCADO IRMAOS ARAUJ"));
    QVERIFY(!f.alterado());
    // The other settings stay as they were.
    QCOMPARE(pixConfig("NUMEROCAIXA"), QStringLiteral("01"));
    f.close();
}

// A PIX tender requires a key and a city the code can carry; with tender 0 the tab saves even when
// they are incomplete.
void TstPix::abaFinalizadoraPedeRecebedor() {
    AmbienteJanela amb;
    TfrmConfig f(DM->DbvConnection);
    f.show();
    AbaPix aba(f);
    // Tender 4 with no key is refused first for the key.
    aba.finalizadora->setText(QStringLiteral("4"));
    aba.gravar->click();
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral(
                                     "Com a finalizadora do PIX, informe a chave PIX. Nada foi gravado.")});
    aba.chave->setText(QString::fromLatin1(cpf));
    aba.nome->setText(QStringLiteral("Loja"));
    // Nothing the code can carry.
    aba.cidade->setText(QStringLiteral("—"));
    Mensagem::limpar();
    aba.gravar->click();
    QCOMPARE(Mensagem::textos(),
             QStringList{QStringLiteral(
                 "Com a finalizadora do PIX, informe a cidade do recebedor. Nada foi gravado.")});
    // Still nothing saved.
    QCOMPARE(pixConfig("PIX_FINALIZADORA"), QString());
    // Without a PIX tender the receiver may stay incomplete.
    aba.finalizadora->setText(QStringLiteral("0"));
    Mensagem::limpar();
    aba.gravar->click();
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Gravação com sucesso!")});
    QCOMPARE(pixConfig("PIX_FINALIZADORA"), QStringLiteral("0"));
    f.close();
}

// The window's one dirty check covers the tab: Esc asks before a changed key is dropped.
void TstPix::abaAlteradaPerguntaAoSair() {
    AmbienteJanela amb;
    TfrmConfig f(DM->DbvConnection);
    f.show();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    AbaPix aba(f);
    QVERIFY(!f.alterado());
    aba.chave->setFocus();
    QTest::keyClicks(aba.chave, QStringLiteral("fulano@loja.com.br"));
    // Answering no to the prompt keeps the window open.
    Mensagem::responder(false);
    QTest::keyClick(aba.chave, Qt::Key_Escape);
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Sair sem gravar as alterações?")});
    QVERIFY(f.isVisible());
    Mensagem::limpar();
    Mensagem::responder(true);
    // The tab's exit button gives the same prompt, and yes closes without saving.
    componente<QPushButton>(f, "btnSairPix")->click();
    QCOMPARE(Mensagem::textos(), QStringList{QStringLiteral("Sair sem gravar as alterações?")});
    QVERIFY(!f.isVisible());
    // The typed key never reached config.
    QCOMPARE(pixConfig("PIX_CHAVE"), QString());
}

QTEST_MAIN_TELA(TstPix, 1024, 768)
#include "tst_pix.moc"
