#include "data/uConexao.h"
#include "data/uDM.h"
#include "data/uDMimport.h"
#include "data/uPlataforma.h"
#include "data/uSql.h"
#include "export/uExportacaoAssincrona.h"
#include "register/uCaixa.h"
#include "report/uRelatorioCaixa.h"
#include "sale/uCatalogo.h"
#include "sale/uVendaAtual.h"
#include "tests/support/AmbienteJanela.h"
#include "tests/support/Janelas.h"
#include "tests/support/OutroTerminal.h"
#include "tests/support/Recorte.h"
#include "tests/support/Tela.h"
#include "ui/uMensagem.h"
#include "windows/uAberturaCaixa.h"
#include "windows/uCancelaItem.h"
#include "windows/uMSGErro.h"
#include "windows/uRelatorio.h"
#include "windows/uSuprimento.h"
#include "windows/uVendasPendentes.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTextBrowser>
#include <QtTest>
#include <functional>
#include <memory>

// The dialogs holding the largest values they may be given, on the shop's smallest screen (1024 × 768): no
// text cut, and the whole window on the screen.
class TstDialogos : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanup();

    void valoresNoLimite_data();
    void valoresNoLimite();
    void relatorioCabeNaTela();
};

namespace {

// funcionario.FUNDES holds 30 characters, vendaitem.PRODNOME 100; W is the widest letter.
const QString nomeLongo = QString(30, QLatin1Char('W'));

// A description at its column's length, in words as descriptions are written.
QString descricaoLonga() {
    QStringList palavras;
    for (int i = 0; i < 10; ++i)
        palavras << QString(9, QLatin1Char('W'));
    return palavras.join(QLatin1Char(' ')) + QLatin1Char('W');
}

QString texto(const QRect& r) {
    return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Empty when the whole window, frame included, lies on the screen's free area.
QString foraDaTela(const QWidget& janela) {
    const QRect livre = janela.screen()->availableGeometry();
    return livre.contains(janela.frameGeometry())
               ? QString()
               : QStringLiteral("%1 em %2, fora de %3")
                     .arg(janela.objectName(), texto(janela.frameGeometry()), texto(livre));
}

bool mostrar(QWidget& janela) {
    janela.show();
    return QTest::qWaitForWindowExposed(&janela);
}

// A shift with the largest totals and the longest names the report may be given.
RelatorioCaixa relatorioNoLimite() {
    const Moeda maior = Moeda::converte(QStringLiteral("9999999,99"));
    RelatorioCaixa r;
    r.caixa.id = 999999;
    r.caixa.nomeCaixa = QString(100, QLatin1Char('W'));
    r.caixa.vendedor = 999999;
    r.caixa.nomeVendedor = nomeLongo;
    r.caixa.abertura = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59));
    r.caixa.fechamento = r.caixa.abertura;
    r.caixa.status = QStringLiteral("F");
    r.caixa.troco = maior;
    r.caixa.sangria = maior;
    r.exportadas = r.naoExportadas = r.canceladas = r.abertas = 99999;
    r.totalExportadas = r.totalNaoExportadas = r.itensCancelados = maior;
    r.itensVendidos = 999999;
    for (int codigo : {1, 2, 999})
        r.finalizadoras.append({codigo, QString(40, QLatin1Char('W')), 99999, maior, maior});
    r.contagem = ContagemCaixa{maior, r.caixa.abertura};
    return r;
}

// An open sale of 20 lines, enough to bring the list's scroll bar, each at the largest quantity, price or
// total a line may show.
void venderNoLimite() {
    AmbienteTeste::executarLocal(QStringLiteral("insert into vendas (VENDAID, DATA, HORA, VDD, IDCAIXA, "
                                                "STATUSVENDA) values (9999999, current_date, current_time, "
                                                "12, 1, 'A')"));
    for (int i = 1; i <= 20; ++i) {
        const bool quantidade = i % 2 == 0;
        AmbienteTeste::executarLocal(
            QStringLiteral(
                "insert into vendaitem (VENDA_ITEM_ID, VENDAID, PRODID, PRODNOME, QTDADE, VALORUN, "
                "VALORTOTALPROD) values (%1, 9999999, '99999999999999', %2, %3)")
                .arg(Sql::inteiro(i), Sql::texto(descricaoLonga()),
                     quantidade ? QStringLiteral("9999.999, 1000, 9999999")
                                : QStringLiteral("1, 9999999.99, 9999999.99")));
    }
}

// Thirty sales waiting for export, with the largest numbers, total and operator the list may show.
void pendentesNoLimite() {
    const int caixa = AmbienteTeste::abrirCaixa();
    AmbienteTeste::executarLocal(QStringLiteral("update caixa set NOMEVDD = ") + Sql::texto(nomeLongo));
    for (int i = 0; i < 30; ++i) {
        const int id = 9999999 - i;
        AmbienteTeste::executarLocal(
            QStringLiteral(
                "insert into vendas (VENDAID, DATA, HORA, VDD, IDCAIXA, STATUSVENDA, TOTALVENDA, TROCO) "
                "values (%1, '12/31/2026', '23:59:59', 999999, %2, 'F', 9999999.99, 0)")
                .arg(Sql::inteiro(id), Sql::inteiro(caixa)));
        AmbienteTeste::executarLocal(
            QStringLiteral(
                "insert into vendaitem (VENDA_ITEM_ID, VENDAID, PRODID, PRODNOME, QTDADE, VALORUN, "
                "VALORTOTALPROD) values (1, %1, '00000000000123', 'PRODUTO', 1, 9999999.99, "
                "9999999.99)")
                .arg(Sql::inteiro(id)));
    }
}

} // namespace

void TstDialogos::initTestCase() {
    const QScreen* tela = QGuiApplication::primaryScreen();
    QCOMPARE(tela->availableGeometry(), QRect(0, 0, 1024, 768));
}

void TstDialogos::cleanup() {
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->metaObject()->className()));
}

void TstDialogos::valoresNoLimite_data() {
    QTest::addColumn<QString>("dialogo");
    for (const char* d : {"abertura", "fundo de caixa", "sangria", "cancelar item", "descrição inteira",
                          "vendas pendentes", "espera da exportação", "relatório", "alerta de erro"})
        QTest::newRow(d) << QString::fromUtf8(d);
}

// Each dialog filled with the largest values it may show: nothing cut, the window whole on the screen.
void TstDialogos::valoresNoLimite() {
    QFETCH(QString, dialogo);
    AmbienteJanela amb;
    QStringList achados;
    QString fora;
    const auto conferir = [&](QWidget& janela) {
        achados << recortes(janela);
        if (const QString f = foraDaTela(janela); !f.isEmpty()) fora = f;
    };

    if (dialogo == "abertura") {
        AmbienteTeste::executar(DMImp->FDConnection1,
                                "insert into funcionario (funcod, fundes, funinativo) values ('999999', " +
                                    Sql::texto(nomeLongo) + ", 'N')");
        Catalogo catalogo(DMImp->FDConnection1);
        Caixa caixa(DM->DbvConnection);
        TfrmAberturaCaixa d(catalogo, caixa);
        QVERIFY(mostrar(d));
        QTest::keyClicks(componente<QLineEdit>(d, "edtUsuario"), "999999");
        QTest::keyClick(componente<QLineEdit>(d, "edtUsuario"), Qt::Key_Return);
        QCOMPARE(componente<QLabel>(d, "lbUsuario")->text(), nomeLongo);
        auto* troco = componente<QDoubleSpinBox>(d, "edtTroco");
        QTest::keyClicks(troco, "9999999,99");
        QCOMPARE(troco->cleanText(), QStringLiteral("9999999,99"));
        conferir(d);
        QTest::keyClick(troco, Qt::Key_Escape);
    } else if (dialogo == "fundo de caixa" || dialogo == "sangria") {
        TfrmSuprimento d(dialogo == "sangria" ? TipoSuprimento::Sangria : TipoSuprimento::Fundo,
                         AmbienteTeste::abrirCaixa());
        QVERIFY(mostrar(d));
        auto* valor = componente<QDoubleSpinBox>(d, "edtValor");
        QTest::keyClicks(valor, "9999999,99");
        QCOMPARE(valor->cleanText(), QStringLiteral("9999999,99"));
        conferir(d);
        QTest::keyClick(valor, Qt::Key_Escape);
    } else if (dialogo == "cancelar item" || dialogo == "descrição inteira") {
        venderNoLimite();
        VendaAtual venda;
        QVERIFY(venda.retomar());
        TfrmCancelaItem d(venda);
        QVERIFY(mostrar(d));
        auto* grade = componente<QTableView>(d, "GridVendaItem");
        QCOMPARE(grade->model()->rowCount(), 20);
        // The fault shows only with the scroll bar there, taking its width from the columns.
        QVERIFY(grade->verticalScrollBar()->isVisible());
        QCOMPARE(grade->model()->index(0, 5).data().toString(), QStringLiteral("9999999,99"));
        QCOMPARE(grade->model()->index(1, 3).data().toString(), QStringLiteral("9999,999"));
        // The list never scrolls sideways: the description gives way, the numbers never do.
        QVERIFY(!grade->horizontalScrollBar()->isVisible());
        QVERIFY(grade->model()->index(0, 2).data().toString().endsWith(QChar(0x2026)));
        auto* item = componente<QLineEdit>(d, "edtConsultaProduto");
        if (dialogo == "descrição inteira") {
            // Chosen for deletion, the item's whole description shows above the list.
            Mensagem::responder(false);
            QTest::keyClicks(item, "20");
            QTest::keyClick(item, Qt::Key_Return);
            QCOMPARE(componente<QLabel>(d, "lbProdDescConsulta")->text(), descricaoLonga());
            QVERIFY(d.isVisible());
        }
        conferir(d);
        QTest::keyClick(item, Qt::Key_Escape);
    } else if (dialogo == "vendas pendentes" || dialogo == "espera da exportação") {
        pendentesNoLimite();
        ExportacaoAssincrona exportacao;
        TfrmVendasPendentes d(999999, exportacao);
        QVERIFY(mostrar(d));
        auto* grade = componente<QTableView>(d, "GridPendentes");
        QCOMPARE(grade->model()->rowCount(), 30);
        QVERIFY(grade->verticalScrollBar()->isVisible());
        QCOMPARE(grade->model()->index(0, 3).data().toString(), "999999 - " + nomeLongo);
        if (dialogo == "espera da exportação") {
            // Another terminal holds the first ticket's number: the export waits, and says so in the band.
            OutroTerminal outro(amb.banco(QStringLiteral("telvo_srv.fdb")), 1, -1);
            outro.start();
            QTRY_VERIFY(outro.pronto);
            QString faixa;
            QTimer::singleShot(300, &d, [&] {
                faixa = componente<QLabel>(d, "lbMensagem")->text();
                conferir(d);
                QTest::keyClick(grade, Qt::Key_Escape);
            });
            QTest::keyClick(grade, Qt::Key_T);
            QCOMPARE(faixa, QStringLiteral("Exportando vendas… (Esc cancela)"));
        } else {
            conferir(d);
        }
        QTest::keyClick(grade, Qt::Key_Escape);
    } else if (dialogo == "relatório") {
        Conexao local(QStringLiteral("relatorio"));
        local.definir(QStringLiteral("localhost"), Plataforma::bancoLocal());
        RelatorioStore store(local);
        TfrmRelatorio d(store, relatorioNoLimite(), ConfiguracaoRelatorio());
        QVERIFY(mostrar(d));
        auto* contado = componente<QLineEdit>(d, "edtContado");
        contado->clear();
        QTest::keyClicks(contado, "9999999,99");
        conferir(d);
        // The report's tables within its width: no part of them hides past the right edge.
        const auto* texto = componente<QTextBrowser>(d, "txtRelatorio");
        QVERIFY2(texto->document()->size().width() <= texto->viewport()->width(),
                 qPrintable(QString::number(texto->document()->size().width())));
        QTest::keyClick(contado, Qt::Key_Escape);
    } else {
        TfrmMSGErro d;
        QVERIFY(mostrar(d));
        conferir(d);
        QTest::keyClick(&d, Qt::Key_Escape);
    }
    QVERIFY2(achados.isEmpty(), qPrintable(achados.join('\n')));
    QVERIFY2(fora.isEmpty(), qPrintable(fora));
}

// The report designed taller than the screen opens whole on it, its key help in sight, the report scrolling
// inside.
void TstDialogos::relatorioCabeNaTela() {
    AmbienteJanela amb;
    Conexao local(QStringLiteral("relatorio"));
    local.definir(QStringLiteral("localhost"), Plataforma::bancoLocal());
    RelatorioStore store(local);
    TfrmRelatorio d(store, relatorioNoLimite(), ConfiguracaoRelatorio());
    QVERIFY(mostrar(d));
    QVERIFY2(foraDaTela(d).isEmpty(), qPrintable(foraDaTela(d)));
    const auto* teclas = componente<QLabel>(d, "lbTeclas");
    QVERIFY(teclas->isVisible());
    const QRect ajuda(teclas->mapToGlobal(QPoint(0, 0)), teclas->size());
    QVERIFY2(d.screen()->availableGeometry().contains(ajuda), qPrintable(texto(ajuda)));
    QVERIFY2(d.rect().contains(QRect(teclas->mapTo(&d, QPoint(0, 0)), teclas->size())),
             qPrintable(texto(ajuda)));
    QVERIFY(teclas->text().startsWith(QStringLiteral("Enter: gravar a contagem e imprimir")));
    // What does not fit scrolls, and PgDn reaches it.
    auto* barra = componente<QTextBrowser>(d, "txtRelatorio")->verticalScrollBar();
    QVERIFY(barra->maximum() > 0);
    QTest::keyClick(componente<QLineEdit>(d, "edtContado"), Qt::Key_PageDown);
    QVERIFY(barra->value() > 0);
    QTest::keyClick(componente<QLineEdit>(d, "edtContado"), Qt::Key_Escape);
    QVERIFY(!d.isVisible());
}

QTEST_MAIN_TELA(TstDialogos, 1024, 768)
#include "tst_dialogos.moc"
