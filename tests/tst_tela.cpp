#include "data/uMoeda.h"
#include "data/uSql.h"
#include "tests/support/AmbienteJanela.h"
#include "tests/support/Recorte.h"
#include "tests/support/UiPrincipal.h"
#include "ui/uMensagem.h"
#include "windows/uPrincipal.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QMessageBox>
#include <QPaintEngine>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>
#include <functional>

// What the operator sees around the main window: the message boxes and what Enter answers in them, the
// keyboard coming back to the code field when a window closes, the dialogs' look, the code field refusing
// pastes, the not-found alert's text and the receipt mirror's code column. Real boxes and real windows,
// driven by keys typed into whatever has the keyboard, as the operator's keyboard would.

namespace {

// Types into the widget that has the keyboard (or, without one, the active window): \r Enter, \x1b Esc;
// other characters as typed. Keys that reach nothing fail the test.
void teclarNoFoco(const QString& teclas) {
    for (const QChar c : teclas) {
        QWidget* alvo =
            QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QVERIFY2(alvo, "nothing takes the keyboard");
        if (c == '\r')
            QTest::keyClick(alvo, Qt::Key_Return);
        else if (c == '\x1b')
            QTest::keyClick(alvo, Qt::Key_Escape);
        else
            QTest::keyClick(alvo, c.toLatin1());
    }
}

QString semAtalho(QString texto) {
    return texto.remove('&');
}

// Acts in the modal windows, one step per window met, as the operator would. A step waits until a window of
// its class is the active window with the keyboard inside it, looks at it if asked, then types its keys into
// whatever has the focus there (or clicks a button of it: "#Button1"). Every message box met is recorded:
// text, the button its keys pressed, and where it stood. A step that waits in vain fails the test and
// closes what is open, so that no exec() is left hanging.
class Operador : public QObject {
  public:
    struct Caixa {
        QString texto;
        QString resposta;
        QRect geometria;
    };
    using Olhar = std::function<void(QWidget*)>;

    Operador& em(const char* classe, const QString& teclas, Olhar olhar = {}) {
        m_passos.append({classe, teclas, std::move(olhar)});
        if (m_passos.size() == 1) {
            m_desde.start();
            QTimer::singleShot(10, this, [this] { vigiar(); });
        }
        return *this;
    }

    QList<Caixa> caixas;
    QString erro;
    bool terminou() const { return m_passos.isEmpty() && erro.isEmpty(); }
    // "text|answer" of each box met.
    QStringList respostas() const {
        QStringList r;
        for (const Caixa& c : caixas)
            r << c.texto + '|' + c.resposta;
        return r;
    }

  private:
    struct Passo {
        QByteArray classe;
        QString teclas;
        Olhar olhar;
    };
    QList<Passo> m_passos;
    QElapsedTimer m_desde;
    QPointer<QWidget> m_ultimaCaixa;

    void vigiar() {
        if (m_passos.isEmpty()) return;
        // The next look is due whatever happens now: typing may open a window whose exec() runs inside it.
        QTimer::singleShot(10, this, [this] { vigiar(); });
        QWidget* janela = QApplication::activeModalWidget();
        QWidget* foco = QApplication::focusWidget();
        const bool pronta = janela && janela->inherits(m_passos.first().classe.constData()) &&
                            janela != m_ultimaCaixa && QApplication::activeWindow() == janela &&
                            (!foco || foco == janela || janela->isAncestorOf(foco));
        if (!pronta) {
            if (m_desde.elapsed() < 4000) return;
            erro = QStringLiteral("esperava %1; ativa: %2, modal: %3, foco: %4")
                       .arg(QString::fromLatin1(m_passos.first().classe),
                            QApplication::activeWindow()
                                ? QApplication::activeWindow()->metaObject()->className()
                                : "nada",
                            janela ? janela->metaObject()->className() : "nada",
                            foco ? foco->objectName() : QStringLiteral("nada"));
            m_passos.clear();
            for (int i = 0; i < 10 && QApplication::activeModalWidget(); ++i)
                if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
            return;
        }
        const Passo passo = m_passos.takeFirst();
        m_desde.start();
        if (passo.olhar) passo.olhar(janela);
        auto* caixa = qobject_cast<QMessageBox*>(janela);
        if (caixa) {
            m_ultimaCaixa = caixa;
            caixas.append({caixa->text(), QString(), caixa->geometry()});
        }
        if (passo.teclas.startsWith('#')) {
            auto* botao = janela->findChild<QAbstractButton*>(passo.teclas.mid(1));
            if (botao)
                QTest::mouseClick(botao, Qt::LeftButton);
            else
                erro = QStringLiteral("sem o botão ") + passo.teclas;
            return;
        }
        // A key that answers the box closes it before the next one is typed.
        const int indice = int(caixas.size()) - 1;
        for (const QChar c : passo.teclas) {
            if (caixa && !caixa->isVisible()) break;
            teclarNoFoco(QString(c));
            if (caixa && caixa->clickedButton())
                caixas[indice].resposta = semAtalho(caixa->clickedButton()->text());
        }
    }
};

// The sale page of a shown main window, reached with the unlock code, with real message boxes. With the
// register open today (operator 12, 50,00 of change) and, if asked, an open sale of one item whose code
// fills the 14 characters of the column.
struct Balcao {
    AmbienteJanela amb; // first: the databases outlive the window
    int caixa = 0;
    std::unique_ptr<TfrmPrincipal> janela;

    explicit Balcao(bool caixaAberto = true, bool vendaAberta = false) {
        if (caixaAberto) caixa = AmbienteTeste::abrirCaixa();
        if (vendaAberta) {
            AmbienteTeste::executarLocal(
                QStringLiteral(
                    "insert into vendas (DATA, HORA, VDD, IDCAIXA, STATUSVENDA) values (current_date, "
                    "current_time, 12, %1, 'A')")
                    .arg(Sql::inteiro(caixa)));
            AmbienteTeste::executarLocal(QStringLiteral(
                "insert into vendaitem (VENDA_ITEM_ID, VENDAID, PRODID, PRODNOME, QTDADE, VALORUN, "
                "VALORTOTALPROD) select 1, max(VENDAID), '00000000012345', 'Sabonete Erva Doce', "
                "1, 2.99, 2.99 from vendas"));
        }
        janela = std::make_unique<TfrmPrincipal>();
        janela->show();
        if (!QTest::qWaitForWindowActive(janela.get())) qFatal("the main window never became active");
        teclarNoFoco(QStringLiteral("9999/"));
        if (uiDe(*janela)->TabFundo->currentIndex() != 0)
            qFatal("the unlock code did not lead to the sale page");
        Mensagem::encerrarRoteiro();
    }
    TfrmPrincipal& w() { return *janela; }
};

// Fails unless `caixa` stands centred on the main window.
void verificarCentrada(const QRect& caixa, const QWidget& principal) {
    const QPoint desvio = caixa.center() - principal.geometry().center();
    QVERIFY2(desvio.manhattanLength() <= 2,
             qPrintable(QStringLiteral("box at %1,%2 %3x%4, window centre %5,%6")
                            .arg(caixa.x())
                            .arg(caixa.y())
                            .arg(caixa.width())
                            .arg(caixa.height())
                            .arg(principal.geometry().center().x())
                            .arg(principal.geometry().center().y())));
}

// The value of a one-column query as text: decimals with two places, texts trimmed.
QString valorLocal(const QString& sql) {
    const QVariant v = AmbienteTeste::valorLocal(sql);
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray)
        return v.toString().trimmed();
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) return v.toString();
    const auto m = Moeda::deVariant(v);
    return m ? m->sql2() : v.toString();
}

// Records the texts a widget paints, as its painter receives them: after eliding, before any clipping.
class GravadorDeTexto : public QPaintEngine {
  public:
    GravadorDeTexto() : QPaintEngine(QPaintEngine::AllFeatures) {}
    QStringList textos;
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { textos << item.text(); }
    Type type() const override { return QPaintEngine::User; }
};

class FolhaGravada : public QImage {
  public:
    explicit FolhaGravada(const QSize& tamanho) : QImage(tamanho, QImage::Format_ARGB32_Premultiplied) {}
    QPaintEngine* paintEngine() const override { return &motor; }
    mutable GravadorDeTexto motor;
};

// The texts painted in one cell of a list view.
QStringList textosDaCelula(QTableView* lista, int linha, int coluna) {
    const QRect celula = lista->visualRect(lista->model()->index(linha, coluna));
    FolhaGravada folha(lista->viewport()->size());
    lista->viewport()->render(&folha, QPoint(), QRegion(celula));
    return folha.motor.textos;
}

} // namespace

class TstTela : public QObject {
    Q_OBJECT
  private slots:
    void cleanup();

    void respostaPorTecla_data();
    void respostaPorTecla();
    void roteiroGuardaOPadrao();
    void janelasPeloTeclado_data();
    void janelasPeloTeclado();
    void dialogosComOVisualDaJanela_data();
    void dialogosComOVisualDaJanela();
    void colagemRecusada_data();
    void colagemRecusada();
    void alertaMostraOTextoTodo();
    void espelhoMostraOFimDoCodigo();
    void recorteAcusado_data();
    void recorteAcusado();
};

void TstTela::cleanup() {
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), w->metaObject()->className());
}

// The box itself: the answer of each key, with either default, over the main window.
void TstTela::respostaPorTecla_data() {
    QTest::addColumn<bool>("padraoSim");
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<QString>("resposta");
    QTest::newRow("Enter, Sim por padrão") << true << "\r"
                                           << "Sim";
    QTest::newRow("Enter, Não por padrão") << false << "\r"
                                           << "Não";
    QTest::newRow("S com Não por padrão") << false << "S"
                                          << "Sim";
    QTest::newRow("s minúsculo") << false << "s"
                                 << "Sim";
    QTest::newRow("N com Sim por padrão") << true << "N"
                                          << "Não";
    QTest::newRow("Esc com Sim por padrão") << true << "\x1b"
                                            << "Não";
    QTest::newRow("outra letra não responde") << true << "x\r"
                                              << "Sim";
}

void TstTela::respostaPorTecla() {
    QFETCH(bool, padraoSim);
    QFETCH(QString, teclas);
    QFETCH(QString, resposta);
    Balcao b;
    Operador op;
    op.em("QMessageBox", teclas);
    const bool sim = Mensagem::confirma(QStringLiteral("Pergunta?"),
                                        padraoSim ? Mensagem::Padrao::Sim : Mensagem::Padrao::Nao);
    QVERIFY2(op.terminou(), qPrintable(op.erro));
    QCOMPARE(op.respostas(), QStringList{"Pergunta?|" + resposta});
    QCOMPARE(sim, resposta == "Sim");
    verificarCentrada(op.caixas.first().geometria, b.w());
}

void TstTela::roteiroGuardaOPadrao() {
    AmbienteJanela amb;
    Mensagem::responder(true);
    QVERIFY(Mensagem::confirma(QStringLiteral("Primeira?"), Mensagem::Padrao::Nao));
    QVERIFY(!Mensagem::confirma(QStringLiteral("Segunda?"), Mensagem::Padrao::Sim, Mensagem::Tipo::Aviso));
    const QList<Mensagem::Pergunta> esperadas = {{QStringLiteral("Primeira?"), Mensagem::Padrao::Nao},
                                                 {QStringLiteral("Segunda?"), Mensagem::Padrao::Sim}};
    QCOMPARE(Mensagem::perguntas(), esperadas);
    QCOMPARE(Mensagem::semResposta(), QStringList{QStringLiteral("Segunda?")});
    Mensagem::limpar();
    QVERIFY(Mensagem::perguntas().isEmpty());
}

// Each window and question of the sale page, driven by the keyboard only: what Enter (or S, N, Esc) answers,
// where every box stands, what is stored, and that the keyboard is back in the code field afterwards.
void TstTela::janelasPeloTeclado_data() {
    QTest::addColumn<bool>("caixaAberto");
    QTest::addColumn<bool>("vendaAberta");
    QTest::addColumn<QString>("comando");
    QTest::addColumn<QStringList>("passos"); // "class|keys"
    QTest::addColumn<QStringList>("caixas"); // "text|answer"
    QTest::addColumn<QString>("consulta");
    QTest::addColumn<QString>("esperado");

    const QString troco = QStringLiteral("select TROCO from caixa");
    const QString sangria = QStringLiteral("select SANGRIA from caixa");
    const QString statusVenda = QStringLiteral("select STATUSVENDA from vendas");
    const QString itens = QStringLiteral("select count(*) from vendaitem");
    QTest::newRow("fundo: Enter, Enter grava")
        << true << false << "111/"
        << QStringList{"TfrmSuprimento|25,50\r", "QMessageBox|\r", "QMessageBox|\r"}
        << QStringList{"Confirmar Fundo de Caixa?|Sim", "Adcionado Troco com Sucesso!!|OK"} << troco
        << "75.50";
    QTest::newRow("fundo: N desiste, Esc sai")
        << true << false << "111/"
        << QStringList{"TfrmSuprimento|25,50\r", "QMessageBox|N", "TfrmSuprimento|\x1b"}
        << QStringList{"Confirmar Fundo de Caixa?|Não"} << troco << "50.00";
    QTest::newRow("sangria: Enter, Enter grava")
        << true << false << "135/" << QStringList{"TfrmSuprimento|30\r", "QMessageBox|\r", "QMessageBox|\r"}
        << QStringList{"Confirmar Sangria?|Sim", "Adcionado SANGRIA com Sucesso!!|OK"} << sangria << "30.00";
    QTest::newRow("fechamento: Enter fecha")
        << true << false << "195/" << QStringList{"QMessageBox|\r"}
        << QStringList{"Executar o Fechamento do Caixa?|Sim"} << "select STATUS from caixa"
        << "F";
    QTest::newRow("cancelar venda: Enter não cancela")
        << true << true << "125/" << QStringList{"QMessageBox|\r"} << QStringList{"Cancelar Venda?|Não"}
        << statusVenda << "A";
    QTest::newRow("cancelar venda: S cancela")
        << true << true << "125/" << QStringList{"QMessageBox|S", "QMessageBox|\r"}
        << QStringList{"Cancelar Venda?|Sim", "Venda Cancelada!|OK"} << statusVenda << "C";
    QTest::newRow("deletar item: Enter não deleta")
        << true << true << "115/"
        << QStringList{"TfrmCancelaItem|1\r", "QMessageBox|\r", "TfrmCancelaItem|\x1b"}
        << QStringList{"Deletar o Item selecionedo?|Não"} << itens << "1";
    QTest::newRow("deletar item: S deleta")
        << true << true << "115/" << QStringList{"TfrmCancelaItem|1\r", "QMessageBox|S", "QMessageBox|\r"}
        << QStringList{"Deletar o Item selecionedo?|Sim", "Item Deletado!|OK"} << itens << "0";
    QTest::newRow("sair: Enter fica") << true << false << "\x1b" << QStringList{"QMessageBox|\r"}
                                      << QStringList{"deseja sair do sistema?|Não"} << QString() << QString();
    QTest::newRow("configurações: Enter grava")
        << true << false << "333/"
        << QStringList{"TfrmConfig|#Button1", "QMessageBox|\r", "QMessageBox|\r", "TfrmConfig|#Button2"}
        << QStringList{"Gravar Informações?|Sim", "Gravação efetuada com sucesso!|OK"} << QString()
        << QString();
    QTest::newRow("aviso: Enter fecha") << true << false << "105/" << QStringList{"QMessageBox|\r"}
                                        << QStringList{"Caixa já está aberto!|OK"} << QString() << QString();
    QTest::newRow("produto não encontrado: Esc fecha")
        << true << false << "999999\r" << QStringList{"TfrmMSGErro|\x1b"} << QStringList() << itens << "0";
    QTest::newRow("abertura: Esc sai") << false << false << "105/" << QStringList{"TfrmAberturaCaixa|\x1b"}
                                       << QStringList() << "select count(*) from caixa"
                                       << "0";
}

void TstTela::janelasPeloTeclado() {
    QFETCH(bool, caixaAberto);
    QFETCH(bool, vendaAberta);
    QFETCH(QString, comando);
    QFETCH(QStringList, passos);
    QFETCH(QStringList, caixas);
    QFETCH(QString, consulta);
    QFETCH(QString, esperado);
    Balcao b(caixaAberto, vendaAberta);
    Operador op;
    for (const QString& p : passos)
        op.em(p.section('|', 0, 0).toLatin1().constData(), p.section('|', 1));
    teclarNoFoco(comando);
    QTRY_VERIFY2(op.terminou(), qPrintable(op.erro));
    QCOMPARE(op.respostas(), caixas);
    for (const Operador::Caixa& c : op.caixas)
        verificarCentrada(c.geometria, b.w());
    if (!consulta.isEmpty()) QCOMPARE(valorLocal(consulta), esperado);

    // The keyboard is back where the operator types: the next key lands in the code field.
    QTRY_COMPARE(QApplication::activeWindow(), &b.w());
    QTRY_COMPARE(QApplication::focusWidget(), uiDe(b.w())->edtValor);
    teclarNoFoco(QStringLiteral("7"));
    QCOMPARE(uiDe(b.w())->edtValor->text(), QStringLiteral("7"));
    QVERIFY(b.w().isVisible());
}

// The opening, supply and cancel-item windows speak the main window's visual language: its font, its text
// colours, and a line saying which keys act.
void TstTela::dialogosComOVisualDaJanela_data() {
    QTest::addColumn<bool>("caixaAberto");
    QTest::addColumn<bool>("vendaAberta");
    QTest::addColumn<QString>("comando");
    QTest::addColumn<QByteArray>("classe");
    QTest::addColumn<QString>("campo");
    QTest::newRow("abertura") << false << false << "105/" << QByteArray("TfrmAberturaCaixa") << "edtUsuario";
    QTest::newRow("fundo de caixa") << true << false << "111/" << QByteArray("TfrmSuprimento") << "edtValor";
    QTest::newRow("sangria") << true << false << "135/" << QByteArray("TfrmSuprimento") << "edtValor";
    QTest::newRow("cancelar item") << true << true << "115/" << QByteArray("TfrmCancelaItem")
                                   << "edtConsultaProduto";
}

void TstTela::dialogosComOVisualDaJanela() {
    QFETCH(bool, caixaAberto);
    QFETCH(bool, vendaAberta);
    QFETCH(QString, comando);
    QFETCH(QByteArray, classe);
    QFETCH(QString, campo);
    Balcao b(caixaAberto, vendaAberta);
    const UiPrincipal ui = uiDe(b.w());
    const QString familia = QFontInfo(ui.edtValor->font()).family();
    const QList<QColor> coresDosCampos = {ui.edtValor->palette().color(QPalette::Text),
                                          ui.edtQtdade->palette().color(QPalette::Text)};
    QStringList fontesAlheias, dicas;
    QColor corDoCampo;
    bool viu = false;
    Operador op;
    op.em(classe.constData(), QStringLiteral("\x1b"), [&](QWidget* d) {
        viu = true;
        for (QWidget* w : d->findChildren<QWidget*>()) {
            if (!w->isVisible() ||
                !(qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) ||
                  qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractItemView*>(w)))
                continue;
            if (QFontInfo(w->font()).family() != familia)
                fontesAlheias << w->objectName() + ": " + QFontInfo(w->font()).family();
            if (auto* l = qobject_cast<QLabel*>(w); l && l->text().contains(QStringLiteral("Esc")))
                dicas << l->text();
        }
        QWidget* c = d->findChild<QWidget*>(campo);
        c->ensurePolished();
        corDoCampo = c->palette().color(QPalette::Text);
    });
    teclarNoFoco(comando);
    QTRY_VERIFY2(op.terminou(), qPrintable(op.erro));
    QVERIFY(viu);
    QVERIFY2(fontesAlheias.isEmpty(), qPrintable(fontesAlheias.join(", ")));
    QCOMPARE(dicas, QStringList{QStringLiteral("Enter confirma · Esc cancela")});
    QVERIFY2(coresDosCampos.contains(corDoCampo), qPrintable(corDoCampo.name()));
}

// The code field takes typed keys only: no paste reaches it, neither from the keyboard nor from the middle
// button (the X11 selection). The offscreen platform has no selection, so the middle button is also shown
// to leave the field untouched (a click that reached the field would move its cursor).
void TstTela::colagemRecusada_data() {
    QTest::addColumn<int>("tecla");
    QTest::addColumn<int>("modificadores");
    QTest::newRow("Ctrl+V") << int(Qt::Key_V) << int(Qt::ControlModifier);
    QTest::newRow("Shift+Insert") << int(Qt::Key_Insert) << int(Qt::ShiftModifier);
    QTest::newRow("botão do meio") << 0 << 0;
}

void TstTela::colagemRecusada() {
    QFETCH(int, tecla);
    QFETCH(int, modificadores);
    Balcao b;
    QLineEdit* campo = uiDe(b.w())->edtValor;
    // A quantity set, then a code begun: a paste would skip the reset of the quantity the next key does.
    teclarNoFoco(QStringLiteral("3*12"));
    QCOMPARE(campo->text(), QStringLiteral("12"));
    QCOMPARE(uiDe(b.w())->edtQtdade->text(), QStringLiteral("3,000"));
    QClipboard* area = QGuiApplication::clipboard();
    area->setText(QStringLiteral("4,5"));
    if (area->supportsSelection()) area->setText(QStringLiteral("4,5"), QClipboard::Selection);
    if (tecla) {
        QTest::keyClick(campo, Qt::Key(tecla), Qt::KeyboardModifiers(modificadores));
    } else {
        const QPoint ponta(2, campo->height() / 2);
        QTest::mousePress(campo, Qt::MiddleButton, {}, ponta);
        QTest::mouseRelease(campo, Qt::MiddleButton, {}, ponta);
    }
    QCOMPARE(campo->text(), QStringLiteral("12"));
    QCOMPARE(campo->cursorPosition(), 2);
    QCOMPARE(uiDe(b.w())->edtQtdade->text(), QStringLiteral("3,000"));
    QCOMPARE(QApplication::focusWidget(), campo);
}

// "Produto não encontrado!" shows whole in its alert, and so does the line under it.
void TstTela::alertaMostraOTextoTodo() {
    Balcao b;
    QStringList vistos, cortados;
    Operador op;
    op.em("TfrmMSGErro", QStringLiteral("\x1b"), [&](QWidget* alerta) {
        QCOMPARE(alerta->size(), QSize(610, 151));
        for (const char* nome : {"lbProdutoNaoEncontrado", "lbPrecioneEsc"}) {
            auto* rotulo = alerta->findChild<QLabel*>(QLatin1String(nome));
            vistos << rotulo->text();
            if (QFontMetrics(rotulo->font()).horizontalAdvance(rotulo->text()) >
                rotulo->contentsRect().width())
                cortados << rotulo->text();
        }
    });
    teclarNoFoco(QStringLiteral("999999\r"));
    QTRY_VERIFY2(op.terminou(), qPrintable(op.erro));
    QCOMPARE(vistos, (QStringList{"Produto não encontrado!", "Precione ESC para sair!"}));
    QCOMPARE(cortados, QStringList());
}

// A finished sale kept as the receipt mirror shows the end of each code, as the sale list does, while the
// payment rows keep their tender's name.
void TstTela::espelhoMostraOFimDoCodigo() {
    Balcao b(true, true);
    QFile ini(b.amb.pasta() + QStringLiteral("/Config.ini"));
    QVERIFY(ini.open(QIODevice::Append));
    ini.write("[CONFIG]\nLIMPAVENDA=N\n");
    ini.close();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    teclarNoFoco(QStringLiteral("1\r10\r"));
    QCOMPARE(valorLocal(QStringLiteral("select STATUSVENDA from vendas")), QStringLiteral("F"));
    QTableView* espelho = uiDe(b.w())->ListViewEspelho;
    QVERIFY(espelho->isVisible());
    QCOMPARE(espelho->model()->index(0, 1).data().toString().trimmed(), QStringLiteral("00000000012345"));

    const QStringList codigo = textosDaCelula(espelho, 0, 1);
    QCOMPARE(codigo.size(), 1);
    QVERIFY2(codigo.first().startsWith(QChar(0x2026)) && codigo.first().endsWith(QStringLiteral("12345")),
             qPrintable(codigo.first()));
    int linhaDinheiro = -1;
    for (int r = 0; r < espelho->model()->rowCount(); ++r)
        if (espelho->model()->index(r, 2).data().toString().startsWith(QStringLiteral("Dinheiro")))
            linhaDinheiro = r;
    QVERIFY(linhaDinheiro > 0);
    const QStringList pagamento = textosDaCelula(espelho, linhaDinheiro, 2);
    QCOMPARE(pagamento.size(), 1);
    QVERIFY2(pagamento.first().startsWith(QStringLiteral("Dinheiro")), qPrintable(pagamento.first()));
}

// The clipping check itself: it must see a cut text in each kind of widget it looks at, and pass one that
// fits.
void TstTela::recorteAcusado_data() {
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<int>("largura");
    QTest::addColumn<bool>("cortado");
    for (const char* tipo : {"rotulo", "campo", "botao", "lista"}) {
        QTest::addRow("%s estreito", tipo) << tipo << 40 << true;
        QTest::addRow("%s largo", tipo) << tipo << 400 << false;
    }
}

void TstTela::recorteAcusado() {
    QFETCH(QString, tipo);
    QFETCH(int, largura);
    QFETCH(bool, cortado);
    const QString texto = QStringLiteral("9999999,99 Café");
    QWidget janela;
    janela.resize(600, 300);
    QWidget* w = nullptr;
    QStandardItemModel modelo(20, 1);
    if (tipo == QLatin1String("rotulo")) {
        w = new QLabel(texto, &janela);
    } else if (tipo == QLatin1String("campo")) {
        w = new QLineEdit(texto, &janela);
    } else if (tipo == QLatin1String("botao")) {
        w = new QPushButton(texto, &janela);
    } else {
        for (int i = 0; i < 20; ++i)
            modelo.setItem(i, 0, new QStandardItem(texto));
        auto* v = new QTableView(&janela);
        v->setModel(&modelo);
        // Twenty rows in a short view: the scroll bar takes its width from the last column.
        v->horizontalHeader()->setStretchLastSection(true);
        w = v;
    }
    w->setGeometry(0, 0, largura, tipo == QLatin1String("lista") ? 120 : 30);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    const QStringList achados = recortes(janela);
    QVERIFY2(achados.isEmpty() != cortado, qPrintable(achados.join('\n')));
    if (cortado) QVERIFY2(achados.first().contains(texto), qPrintable(achados.first()));
}

QTEST_MAIN(TstTela)
#include "tst_tela.moc"
