/*
 * Qt Test cases that drive the main sale window with simulated keys against the local and server
 * databases, set the slip printer through the config row, and check the ESC/POS bytes the printer
 * receives. Balcao opens the register, writes the printer settings and only then builds the
 * window; ImpressoraDoCaso points the printer at a loopback listener or at a file in the case's
 * folder. Each test reads the bytes back with lerEscPos and counts cuts, drawer pulses, barcodes
 * and line widths. Mensagem collects message texts; cleanup clears them between cases, and several
 * tests assert that no printer error reached a message box.
 */
#include "data/uDM.h"
#include "data/uDmServer.h"
#include "tests/support/AmbienteJanela.h"
#include "tests/support/Digitacao.h"
#include "tests/support/ImpressoraTeste.h"
#include "tests/support/Janelas.h"
#include "tests/support/Modal.h"
#include "tests/support/Tela.h"
#include "tests/support/UiPrincipal.h"
#include "ui/uMensagem.h"
#include "windows/uConfig.h"
#include "windows/uPrincipal.h"
#include "windows/uSuprimento.h"
#include "windows/uVendasPendentes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

// The slip printer on the main window, driven with keys against the real databases; the printer is a
// loopback listener or a file that keeps the bytes, read back by the ESC/POS reader.
class TstImpressora : public QObject {
    Q_OBJECT
  private slots:
    void cleanup();
    void cupom_data();
    void cupom();
    void gaveta_data();
    void gaveta();
    void impressoraMuda();
    void abaDasConfiguracoes_data();
    void abaDasConfiguracoes();
};

namespace {

// A printer for one case: on the network or a file.
class ImpressoraDoCaso {
  public:
    // With arquivo the destination is a file in the case's folder, otherwise a listener created
    // and owned here.
    ImpressoraDoCaso(bool arquivo, const QString& pasta) {
        if (arquivo)
            m_arquivo = pasta + QStringLiteral("/impressora.prn");
        else
            m_rede = std::make_unique<ImpressoraRede>();
    }
    // This string is what goes into the IMPRESSORA config column: the listener's own destination
    // or the file path.
    QString destino() const { return m_rede ? m_rede->destino() : m_arquivo; }
    // Network jobs are joined into one stream. A file that can't be opened yet, for instance
    // because nothing was printed, gives empty bytes, so polling through impresso sees zero cuts
    // instead of failing.
    QByteArray bytes() const {
        if (m_rede) return m_rede->trabalhos().join();
        QFile f(m_arquivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    Impresso impresso() const { return lerEscPos(bytes()); }

  private:
    // Null in the file case; destino and bytes branch on it.
    std::unique_ptr<ImpressoraRede> m_rede;
    QString m_arquivo;
};

// An open register, the main window shown and on the sale page.
struct Balcao {
    AmbienteJanela amb; // first: the databases outlive the window
    std::unique_ptr<TfrmPrincipal> w;
    void abrir(const QString& impressora, bool automatico, bool gaveta) {
        // The config row is written before TfrmPrincipal is built. The '|' in the header separates
        // the two texts that cupom later looks for separately on the slip.
        AmbienteTeste::abrirCaixa();
        AmbienteTeste::executarLocal(
            QStringLiteral("update config set IMPRESSORA = '%1', IMPRESSORA_AUTO = '%2', "
                           "GAVETA = '%3', IMPRESSORA_CABECALHO = 'Mercearia São José|Rua "
                           "Açores, 10'")
                .arg(impressora, automatico ? "S" : "N", gaveta ? "S" : "N"));
        w = std::make_unique<TfrmPrincipal>();
        w->show();
        // QVERIFY here only returns from abrir; the failure is recorded but the calling test
        // carries on.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // Clearing Mensagem after the opening keys keeps messages raised while opening out of each
        // case's checks.
        teclar(*w, QStringLiteral("9999/"));
        Mensagem::limpar();
    }
    // Café Torrado e Moído 500g (12,90), paid whole in the tender given.
    int vender(const QString& forma) {
        teclar(*w, QStringLiteral("123\r"));
        // The id is read right after the item is entered, before the tender is typed and
        // confirmed.
        const int id = w->venda().idVenda();
        QTest::keyClick(uiDe(*w)->edtValor, Qt::Key_F2);
        // Callers pass "1" for the cash cases and "2" for the card cases; the last Enter confirms
        // the payment.
        teclar(*w, forma + QStringLiteral("\r"));
        teclar(*w, QStringLiteral("\r"));
        return id;
    }
};

// Yields the single ficha in the server's consumo table, or empty when there are zero or several
// rows, so the caller's isEmpty check fails instead of one row being picked.
QString fichaNoTelvo() {
    const auto linhas =
        AmbienteTeste::linhas(DMServer->ConTelvo, QStringLiteral("select ficcod from consumo"));
    return linhas.size() == 1 ? linhas.first().value(0).toString().trimmed() : QString();
}

// The tests expect "E" once the sale has been exported and "F" otherwise.
QString statusVenda(int id) {
    return AmbienteTeste::valorLocal(
               QStringLiteral("select STATUSVENDA from vendas where VENDAID = %1").arg(id))
        .toString()
        .trimmed();
}

} // namespace

void TstImpressora::cleanup() {
    Mensagem::limpar();
}

// como chooses what triggers the slip, arquivo chooses file or network, and exportada is the
// status the sale must reach.
void TstImpressora::cupom_data() {
    QTest::addColumn<QString>("como");
    QTest::addColumn<bool>("arquivo");
    QTest::addColumn<bool>("exportada");
    QTest::newRow("F11, rede") << "F11" << false << true;
    QTest::newRow("F11, arquivo") << "F11" << true << true;
    QTest::newRow("regra do cartão") << "cartão" << false << true;
    QTest::newRow("lista de pendentes") << "lista" << true << true;
    QTest::newRow("exportar todas") << "todas" << false << true;
    QTest::newRow("tecla R depois do F11") << "R" << false << true;
    QTest::newRow("tecla R antes de exportar") << "R sem exportar" << true << false;
}

void TstImpressora::cupom() {
    QFETCH(QString, como);
    QFETCH(bool, arquivo);
    QFETCH(bool, exportada);
    Balcao b;
    ImpressoraDoCaso impressora(arquivo, b.amb.pasta());
    // The reprint's cases print only on the key.
    const bool automatico = !como.startsWith(QLatin1Char('R'));
    b.abrir(impressora.destino(), automatico, false);
    // The card rule is switched on after abrir but before the sale, which is then paid with "2".
    if (como == QStringLiteral("cartão"))
        AmbienteTeste::executarLocal(QStringLiteral("update config set OBRIGATORIO_PRE_VENDA_CARTAO = 'S'"));
    const int venda = b.vender(como == QStringLiteral("cartão") ? QStringLiteral("2") : QStringLiteral("1"));
    // Only the "F11" and "R" rows press F11. "R sem exportar" never does, so its sale stays "F";
    // the other rows that expect "E" depend on the card rule or the pending list.
    if (como == QLatin1String("F11") || como == QLatin1String("R"))
        QTest::keyClick(uiDe(*b.w)->edtValor, Qt::Key_F11);
    if (como == QLatin1String("lista") || como == QLatin1String("todas")) {
        // The zero-delay timer is queued before "P" opens the modal, so it fires inside the
        // dialog's own loop. Return is used for "lista" and T for "todas", and Esc closes the
        // dialog; a QVERIFY failure here only leaves the lambda.
        QTimer::singleShot(0, b.w.get(), [&] {
            auto* d = qobject_cast<TfrmVendasPendentes*>(QApplication::activeModalWidget());
            QVERIFY(d);
            auto* grade = componente<QTableView>(*d, QStringLiteral("GridPendentes"));
            QTest::keyClick(grade, como == QLatin1String("lista") ? Qt::Key_Return : Qt::Key_T);
            QTest::keyClick(grade, Qt::Key_Escape);
        });
        teclar(*b.w, QStringLiteral("P"));
    }
    // Checked before waiting for the slip, so in the reprint rows the ficha already exists when R
    // is pressed.
    QCOMPARE(statusVenda(venda), exportada ? QStringLiteral("E") : QStringLiteral("F"));
    // The reprint's cases print only on the key, pressed at once after the export: one slip, with the ficha
    // the export has just recorded.
    if (!automatico) teclar(*b.w, QStringLiteral("R"));
    // Polls for up to 5 s until the first cut appears.
    QTRY_COMPARE_WITH_TIMEOUT(impressora.impresso().cortes, 1, 5000);
    // One slip, and no second one on its way.
    QTest::qWait(300);
    const Impresso p = impressora.impresso();
    QCOMPARE(p.cortes, 1);
    // Any unrecognised command fails the case, and the failure message lists them.
    QVERIFY2(p.desconhecidos.isEmpty(), qPrintable(p.desconhecidos.join(' ')));
    QCOMPARE(p.gavetas, 0);
    const QString texto = p.texto();
    for (const QString& trecho :
         {QStringLiteral("Mercearia São José"), QStringLiteral("Rua Açores, 10"),
          QStringLiteral("Café Torrado e Moído 500g"), QStringLiteral("1,000 x 12,90 = 12,90"),
          QStringLiteral("Venda nº %1").arg(venda)})
        QVERIFY2(texto.contains(trecho), qPrintable(trecho + QStringLiteral(" em:\n") + texto));
    // Lines found in grandes may be at most 24 characters, all others 48.
    for (const QString& l : p.linhas)
        QVERIFY2(l.size() <= (p.grandes.contains(l) ? 24 : 48), qPrintable(l));
    if (exportada) {
        const QString ficcod = fichaNoTelvo();
        QVERIFY(!ficcod.isEmpty());
        QCOMPARE(p.codigosBarras, QStringList{ficcod});
        // toInt drops leading zeros, so a ficha "000123" must show up as "123" in the first large
        // line.
        QVERIFY(p.grandes.first().contains(QString::number(ficcod.toInt())));
    } else {
        QVERIFY(p.codigosBarras.isEmpty());
        QVERIFY(texto.contains(QStringLiteral("VENDA NÃO EXPORTADA")));
    }
    // Printer trouble must not surface as a message; any text mentioning "Impressora" fails the
    // case.
    for (const QString& m : Mensagem::textos())
        QVERIFY2(!m.contains(QStringLiteral("Impressora")), qPrintable(m));
}

void TstImpressora::gaveta_data() {
    QTest::addColumn<QString>("como");
    QTest::addColumn<bool>("ligada");
    QTest::addColumn<int>("pulsos");
    // pulsos is both the number of jobs the listener receives and the number of drawer pulses in
    // them.
    QTest::newRow("dinheiro") << "dinheiro" << true << 1;
    QTest::newRow("cartão") << "cartão" << true << 0;
    QTest::newRow("dinheiro, gaveta desligada") << "dinheiro" << false << 0;
    QTest::newRow("fundo de caixa") << "fundo" << true << 1;
    QTest::newRow("sangria") << "sangria" << true << 1;
}

void TstImpressora::gaveta() {
    QFETCH(QString, como);
    QFETCH(bool, ligada);
    QFETCH(int, pulsos);
    Balcao b;
    ImpressoraRede impressora;
    // Automatic printing is off, so only drawer pulses may arrive; cortes must stay 0.
    b.abrir(impressora.destino(), false, ligada);
    if (como == QLatin1String("dinheiro") || como == QStringLiteral("cartão")) {
        b.vender(como == QLatin1String("dinheiro") ? QStringLiteral("1") : QStringLiteral("2"));

    } else {
        // A preset yes answers any question the supply window raises.
        Mensagem::responder(true);
        // NaJanela runs these steps once TfrmSuprimento opens: 10 is typed and confirmed with
        // Return.
        NaJanela<TfrmSuprimento> passos([](TfrmSuprimento* d) {
            auto* valor = filho<QDoubleSpinBox>(d, "edtValor");
            QTest::keyClicks(valor, QStringLiteral("10"));
            QTest::keyClick(valor, Qt::Key_Return);
        });
        // F9 opens the window for the "fundo" row and F10 for "sangria".
        QTest::keyClick(uiDe(*b.w)->edtValor, como == QLatin1String("fundo") ? Qt::Key_F9 : Qt::Key_F10);
        QVERIFY(passos.abriu());
    }
    // After the expected jobs, or straight away when none are expected, a 300 ms wait lets any
    // extra job arrive before the exact count.
    if (pulsos > 0) QVERIFY(impressora.esperarTrabalhos(pulsos));
    QTest::qWait(300);
    QCOMPARE(impressora.trabalhos().size(), pulsos);
    const Impresso p = lerEscPos(impressora.trabalhos().join());
    QCOMPARE(p.gavetas, pulsos);
    QCOMPARE(p.cortes, 0);
}

// A printer that accepts the connection and never answers: the band says so within 3 s, the window keeps
// turning, and the sale is exported and marked once.
void TstImpressora::impressoraMuda() {
    Balcao b;
    // Both automatic printing and the drawer are on, so a pulse and a slip are queued to a printer
    // that never answers.
    ImpressoraRede muda(ImpressoraRede::Modo::Muda);
    b.abrir(muda.destino(), true, true);
    QElapsedTimer desdeUltimo;
    qint64 maiorIntervalo = 0;
    // Ticks every 5 ms; the largest gap between ticks measures how long the event loop was
    // blocked, and it must stay under 100 ms.
    QTimer tique;
    tique.setInterval(5);
    connect(&tique, &QTimer::timeout, this,
            [&] { maiorIntervalo = qMax(maiorIntervalo, desdeUltimo.restart()); });
    const int venda = b.vender(QStringLiteral("1"));
    // From the export key on: the typing before it is the test's own, with no event loop between the keys.
    desdeUltimo.start();
    tique.start();
    QTest::keyClick(uiDe(*b.w)->edtValor, Qt::Key_F11);
    QElapsedTimer relogio;
    relogio.start();
    // Checked at once after F11, so the export must complete without waiting on the printer.
    QCOMPARE(statusVenda(venda), QStringLiteral("E"));
    QTRY_VERIFY_WITH_TIMEOUT(
        uiDe(*b.w)->lbmsgVenda->text().startsWith(QStringLiteral("Impressora não respondeu: ")), 3000);
    // The measured time is printed in the failure message.
    QVERIFY2(relogio.elapsed() <= 3000, qPrintable(QString::number(relogio.elapsed())));
    // The slip queued after the drawer's pulse gets its own deadline; the window keeps turning meanwhile.
    QTest::qWait(3000);
    tique.stop();
    qInfo("maior intervalo do laço de eventos: %lld ms", maiorIntervalo);
    QVERIFY2(maiorIntervalo < 100, qPrintable(QString::number(maiorIntervalo)));
    // Exactly one consumo row shows the export ran only once despite the stalled printer.
    QCOMPARE(AmbienteTeste::valor(DMServer->ConTelvo, QStringLiteral("select count(*) from consumo")).toInt(),
             1);
    QCOMPARE(statusVenda(venda), QStringLiteral("E"));
    // Told in the band only: no box waits for a key.
    for (const QString& m : Mensagem::textos())
        QVERIFY2(!m.contains(QStringLiteral("Impressora")), qPrintable(m));
}

void TstImpressora::abaDasConfiguracoes_data() {
    // resposta is the preset answer to the question, textos the messages expected, gravado whether
    // the config row holds the new values, fecha whether the window closes.
    QTest::addColumn<QString>("acao"); // Enter saves; Esc asks before leaving unsaved changes
    QTest::addColumn<bool>("resposta");
    QTest::addColumn<QStringList>("textos");
    QTest::addColumn<bool>("gravado");
    QTest::addColumn<bool>("fecha");
    QTest::newRow("Enter grava") << "Enter" << true << QStringList{QStringLiteral("Gravação com sucesso!")}
                                 << true << false;
    QTest::newRow("Esc com mudança, Não")
        << "Esc" << false << QStringList{QStringLiteral("Sair sem gravar as alterações?")} << false << false;
    QTest::newRow("Esc com mudança, Sim")
        << "Esc" << true << QStringList{QStringLiteral("Sair sem gravar as alterações?")} << false << true;
}

// The tab "Impressora": its fields reach the config row through its own "Gravar", Enter and Esc act as on the
// other tabs, and "Testar impressora" prints a test slip with what is on screen.
void TstImpressora::abaDasConfiguracoes() {
    QFETCH(QString, acao);
    QFETCH(bool, resposta);
    QFETCH(QStringList, textos);
    QFETCH(bool, gravado);
    QFETCH(bool, fecha);
    AmbienteJanela amb;
    const QString bobina = amb.pasta() + QStringLiteral("/teste.prn");
    // The settings window is opened on the local connection DM->DbvConnection.
    TfrmConfig f(DM->DbvConnection);
    f.show();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    auto* abas = componente<QTabWidget>(f, QStringLiteral("TabControl1"));
    // Asserting the tab title makes the test fail here if the tab index no longer points at the
    // printer tab.
    abas->setCurrentIndex(2);
    QCOMPARE(abas->tabText(2), QStringLiteral("Impressora"));
    auto* destino = componente<QLineEdit>(f, QStringLiteral("edtImpressora"));
    destino->setText(bobina);
    // Index 1 on both boxes must save as 32 columns and codepage 850; the row keeps 48 and 860
    // when nothing is saved.
    componente<QComboBox>(f, QStringLiteral("cbColunas"))->setCurrentIndex(1);
    componente<QComboBox>(f, QStringLiteral("cbCodepage"))->setCurrentIndex(1);
    componente<QLineEdit>(f, QStringLiteral("edtCabecalho"))
        ->setText(QStringLiteral("Empório Ação|Av. Paulista, 1"));
    componente<QCheckBox>(f, QStringLiteral("ckImpressoraAuto"))->setChecked(true);
    componente<QCheckBox>(f, QStringLiteral("ckGaveta"))->setChecked(true);

    // The test slip, unsaved settings and all.
    Mensagem::limpar();
    // Pressed before saving, so codepage 850, the 32-column limit and the new header on the file
    // slip all come from the screen.
    componente<QPushButton>(f, QStringLiteral("btnTestarImpressora"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(Mensagem::textos(), QStringList{QStringLiteral("Teste enviado à impressora.")},
                              3000);
    QFile arquivo(bobina);
    QVERIFY(arquivo.open(QIODevice::ReadOnly));
    const Impresso p = lerEscPos(arquivo.readAll());
    QCOMPARE(p.paginaCodigo, 850);
    QCOMPARE(p.cortes, 1);
    QVERIFY(p.texto().contains(QStringLiteral("Empório Ação")));
    for (const QString& l : p.linhas)
        QVERIFY2(l.size() <= 32, qPrintable(l));

    Mensagem::limpar();
    // The preset answer is what the Esc question receives; Enter raises only the success message.
    Mensagem::responder(resposta);
    destino->setFocus();
    QTest::keyClick(destino, acao == QLatin1String("Enter") ? Qt::Key_Return : Qt::Key_Escape);
    QCOMPARE(Mensagem::textos(), textos);
    // The window must be hidden exactly when fecha is set.
    QCOMPARE(!f.isVisible(), fecha);
    // The helper trims the column, so padded values compare to plain strings.
    const auto coluna = [](const char* nome) {
        return AmbienteTeste::valorLocal(
                   QStringLiteral("select trim(%1) from config").arg(QLatin1String(nome)))
            .toString();
    };
    // Without saving, every column keeps its earlier value: empty printer and header, 48, 860 and
    // "N".
    QCOMPARE(coluna("IMPRESSORA"), gravado ? bobina : QString());
    QCOMPARE(coluna("IMPRESSORA_COLUNAS"), gravado ? QStringLiteral("32") : QStringLiteral("48"));
    QCOMPARE(coluna("IMPRESSORA_CODEPAGE"), gravado ? QStringLiteral("850") : QStringLiteral("860"));
    QCOMPARE(coluna("IMPRESSORA_CABECALHO"),
             gravado ? QStringLiteral("Empório Ação|Av. Paulista, 1") : QString());
    QCOMPARE(coluna("IMPRESSORA_AUTO"), gravado ? QStringLiteral("S") : QStringLiteral("N"));
    QCOMPARE(coluna("GAVETA"), gravado ? QStringLiteral("S") : QStringLiteral("N"));
    // Saved: nothing left to ask about.
    if (gravado) {
        Mensagem::limpar();
        // After a save the second Esc must close the window without asking anything.
        QTest::keyClick(destino, Qt::Key_Escape);
        QCOMPARE(Mensagem::textos(), QStringList());
        QVERIFY(!f.isVisible());
    }
    // Rows where the window is still open close it here before the next case.
    if (f.isVisible()) f.close();
}

QTEST_MAIN_TELA(TstImpressora, 1024, 768)
#include "tst_impressora.moc"
