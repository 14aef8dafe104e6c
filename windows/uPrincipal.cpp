#include "windows/uPrincipal.h"

#include "data/uDM.h"
#include "data/uDMimport.h"
#include "data/uErro.h"
#include "data/uFuncao.h"
#include "data/uPlataforma.h"
#include "export/uExportaConsumo.h"
#include "export/uExportacaoAssincrona.h"
#include "settings/uConfiguracao.h"
#include "ui/uDelegadoAjustado.h"
#include "ui/uFoco.h"
#include "ui/uMensagem.h"
#include "ui/uTeclado.h"
#include "ui_uPrincipal.h"
#include "windows/uAutorizacao.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QHeaderView>
#include <QInputMethod>
#include <QKeyEvent>
#include <QPixmap>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QTimer>

TfrmPrincipal* frmPrincipal = nullptr;

namespace {

// One look for the whole window. Sizes are in pixels. Every rule is scoped to the window's own pages, so
// the dialogs it parents (whose widgets share some names) keep their own look.
const char* const estilo = R"(
#TabFundo #TabVendas { background-image: url(:/imagens/fundo_venda.svg); background-repeat: no-repeat; }
#TabFundo #TabPagamentos { background-image: url(:/imagens/fundo.svg); background-repeat: no-repeat; }
#TabFundo #TabConsulta, #TabFundo #TabConsulta2 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFFFFF, stop:1 #A9D381); }
#TabFundo #TabPesqDesc { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2DDE2D, stop:1 #E5E7E2); }

#TabFundo #lbNumeroCaixa { color: #FFFFFF; font-size: 16px; font-weight: bold; padding-right: 10px; }
#TabFundo #btnMenu, #TabFundo #Button1, #TabFundo #Button2 { background: transparent; color: #FFFFFF; border: none; border-radius: 4px;
  font-size: 18px; font-weight: bold; }
#TabFundo #btnMenu:hover, #TabFundo #Button2:hover { background: #37474F; }
#TabFundo #Button1:hover { background: #C62828; }
#TabFundo #lbUsuarioAtual { color: #1F2A33; font-size: 17px; font-weight: bold; }
#TabFundo #RectMensagem { background: #3A4046; border-radius: 14px; }
#TabFundo #lbmsgVenda { color: #FFFFFF; font-size: 28px; font-weight: bold; }

#TabFundo #Rectangle3, #TabFundo #Rectangle14, #TabFundo #RectPrecoUnitario, #TabFundo #RectPrecoTotal { background: #FFFFFF; border: 1px solid #B0BEC5;
  border-radius: 10px; }
#TabFundo #Rectangle3 { border: 3px solid #0E8A5F; }
#TabFundo #lbCapCodigo, #TabFundo #lbCapQuantidade, #TabFundo #lbCapPrecoUnitario, #TabFundo #lbCapPrecoTotal { color: #546E7A; font-size: 15px;
  font-weight: bold; border: none; background: transparent; }
#TabFundo #edtValor, #TabFundo #edtQtdade, #TabFundo #edtValorUN, #TabFundo #edtValorTotal { font-size: 26px; font-weight: bold; color: #1F2A33;
  border: none; background: #FFFFFF; }
#TabFundo #edtValor { color: #0B5D3F; }

#TabFundo #RectGridVendasItens1, #TabFundo #RectGridEspelho1 { background: #FFFFFF; border: 1px solid #B0BEC5; }
#TabFundo #RectGridEspelho { background: #FFFFFF; border: none; border-bottom: 2px solid #37474F; }
#TabFundo #RectGridEspelho QLabel { color: #1F2A33; }
#TabFundo #ListViewEspelho, #TabFundo #GridPagamentosEfetuados { background: #FFFFFF; alternate-background-color: #EAF1F5;
  border: none; font-size: 13px; color: #1F2A33; }
#TabFundo #GridVendaItem QScrollBar:vertical { background: #EAF1F5; width: 14px; margin: 0px; border: none; }
#TabFundo #GridVendaItem QScrollBar::handle:vertical { background: #90A4AE; min-height: 24px; margin: 2px 3px; }
#TabFundo #GridVendaItem QScrollBar::add-line:vertical, #TabFundo #GridVendaItem QScrollBar::sub-line:vertical { height: 0px; border: none;
  background: none; }
#TabFundo #GridVendaItem QScrollBar::add-page:vertical, #TabFundo #GridVendaItem QScrollBar::sub-page:vertical { background: none; }
#TabFundo #RectCabItens { background: #37474F; border: none; }
#TabFundo #RectCabItens QLabel, #TabFundo #RectGridEspelho QLabel { font-size: 12px; font-weight: bold; }
#TabFundo #RectCabItens QLabel { color: #FFFFFF; }

#TabFundo #RectStatus, #TabFundo #RectSubTotal { background: #3A4046; border-radius: 12px; }
#TabFundo #lbCapMensagens { color: #B0BEC5; font-size: 13px; }
#TabFundo #lbStatusCaixa { color: #FFFFFF; font-size: 22px; font-weight: bold; }
#TabFundo #lbPendentes { color: #FFC107; font-size: 14px; font-weight: bold; }
#TabFundo #lbSubTotal { color: #CFD8DC; font-size: 24px; font-weight: bold; }
#TabFundo #edtSubTotal { color: #FFFFFF; font-size: 44px; font-weight: bold; background: #3A4046; border: none; }
#TabFundo #lbversao { color: #455A64; font-size: 12px; }

#TabFundo #MultiView1 { background: #263238; border: none; border-right: 3px solid #0E8A5F; }
#TabFundo #LayMenu QPushButton { background: #37474F; color: #FFFFFF; font-size: 16px; font-weight: bold; text-align: left;
  padding-left: 14px; border: none; border-radius: 8px; }
#TabFundo #LayMenu QPushButton:hover { background: #0E8A5F; }

#TabFundo #lbTituloPagamento { color: #1F2A33; font-size: 30px; font-weight: bold; }
#TabFundo #RectFormaPagamento { background: #FFFFFF; border: 1px solid #B0BEC5; border-radius: 12px; }
#TabFundo #lbCapCodFormaPagament, #TabFundo #lbCapValorPag { color: #546E7A; font-size: 16px; font-weight: bold; border: none; }
#TabFundo #edtCodFormaPagament { font-size: 18px; font-weight: bold; border: 2px solid #0E8A5F; border-radius: 6px;
  padding: 2px 8px; }
#TabFundo #lbNomeFormaPagament { font-size: 30px; color: #01577D; font-weight: bold; border: none; }
#TabFundo #edtValorPag { font-size: 25px; font-weight: bold; border: 2px solid #0E8A5F; border-radius: 6px; padding: 2px 8px;
  background: #FFFFFF; }
#TabFundo #RectCabPagamentos { background: #37474F; border-top-left-radius: 10px; border-top-right-radius: 10px; }
#TabFundo #RectCabPagamentos QLabel { color: #FFFFFF; font-size: 14px; font-weight: bold; }
#TabFundo #RectFaltaPagar, #TabFundo #RectValorPago, #TabFundo #RectTroco { background: #546E7A; border-radius: 12px; }
#TabFundo #lbCapFaltaPagar, #TabFundo #lbCapValorPago, #TabFundo #lbCapTroco { color: #ECEFF1; font-size: 18px; font-weight: bold; }
#TabFundo #edtFaltaPagar, #TabFundo #edtValorPago, #TabFundo #edtTroco { color: #FFFFFF; font-size: 38px; font-weight: bold; background: transparent;
  border: none; }
#TabFundo #RectTroco { background: #0E8A5F; }
#TabFundo #lbAjudaPagamento { color: #455A64; font-size: 16px; }

#TabFundo #RectTituloConsulta, #TabFundo #RectTituloConsulta2 { background: rgba(255, 255, 255, 150); border: none;
  border-bottom: 3px solid #099B4B; }
#TabFundo #lbTituloConsulta, #TabFundo #lbTituloConsulta2 { font-size: 70px; color: #01577D; font-weight: bold; }
#TabFundo #RectConsulta, #TabFundo #RectConsulta2 { background: #B3DBD4; border: 6px solid #099B4B; border-radius: 15px; }
#TabFundo #edtConsultaProduto, #TabFundo #edtConsulta2 { font-size: 60px; font-weight: bold; color: #01577D; border: none;
  background: transparent; }
#TabFundo #lbProdDescConsulta, #TabFundo #lbProdDescConsulta2 { font-size: 40px; color: #01577D; font-weight: bold; }
#TabFundo #lbPrecoConsulta, #TabFundo #lbPrecoConsulta2 { font-size: 70px; color: #1F2A33; }
#TabFundo #lbProdPrecoConsulta, #TabFundo #lbProdPrecoConsulta2 { font-size: 70px; color: #015722; font-weight: bold; }

#TabFundo #lbAjudaConsulta2 { color: #01577D; font-size: 18px; }
#TabFundo #lbTituloPesqDesc { color: #0E1D64; }
#TabFundo #lbDicaPesq { color: #0E1D64; font-size: 16px; font-weight: bold; }
#TabFundo #edtPesqDesc { font-size: 20px; color: #0E1D64; background: #FFFFFF; border: 2px solid #0E1D64; border-radius: 4px;
  padding: 0px 8px; }
#TabFundo #ListViewPesqDesc { font-size: 20px; color: #1F2A33; background: #FFFFFF; alternate-background-color: #EEF5EC;
  border: 2px solid #0E1D64; selection-background-color: #0E1D64; selection-color: #FFFFFF; }
#TabFundo #ListViewPesqDesc QHeaderView::section { background: #0E1D64; color: #FFFFFF; font-size: 18px; font-weight: bold;
  border: none; padding: 0px 6px; height: 32px; }
)";

} // namespace

// The pictures of the window live in the static library; its resources must be registered by hand.
static void registrarRecursos() {
    Q_INIT_RESOURCE(uPrincipal);
}

TfrmPrincipal::TfrmPrincipal(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfrmPrincipal>()),
      m_caixa(std::make_unique<Caixa>(DM->DbvConnection)), m_venda(std::make_unique<VendaAtual>()),
      m_catalogo(std::make_unique<Catalogo>(DMImp->FDConnection1)) {
    registrarRecursos();
    ui->setupUi(this);
    ui->lbversao->setText(QStringLiteral("versão " PREVENDA_VERSAO));
    frmPrincipal = this;
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(1024, 700);
    if (const QScreen* tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
    prepararVisual();

    for (QWidget* w : {static_cast<QWidget*>(ui->edtValor), static_cast<QWidget*>(ui->edtCodFormaPagament),
                       static_cast<QWidget*>(ui->edtValorPag), static_cast<QWidget*>(ui->edtConsultaProduto),
                       static_cast<QWidget*>(ui->edtConsulta2), static_cast<QWidget*>(ui->edtPesqDesc),
                       static_cast<QWidget*>(ui->ListViewPesqDesc)})
        w->installEventFilter(this);
    // Clicks on the sale page and on the field frames bring the focus back to the code field.
    for (QWidget* w : {static_cast<QWidget*>(ui->TabControl1), static_cast<QWidget*>(ui->TabVendas),
                       static_cast<QWidget*>(ui->Rectangle3), static_cast<QWidget*>(ui->Rectangle14),
                       static_cast<QWidget*>(ui->RectGridEspelho)})
        w->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(2000);
    connect(Timer1, &QTimer::timeout, this, &TfrmPrincipal::Timer1Timer);
    Timer1->start();
    tmAcesso = new QTimer(this);
    tmAcesso->setObjectName(QStringLiteral("tmAcesso"));
    tmAcesso->setInterval(2000);
    connect(tmAcesso, &QTimer::timeout, this, &TfrmPrincipal::tmAcessoTimer);

    prepararAcoes();
    connect(ui->btnMenu, &QPushButton::clicked, this,
            [this] { ui->MultiView1->setVisible(!ui->MultiView1->isVisible()); });
    connect(ui->Button1, &QPushButton::clicked, this, &TfrmPrincipal::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TfrmPrincipal::Button2Click);
    connect(ui->TabControl1, &QStackedWidget::currentChanged, this, [this] { TabControl1Change(); });
    connect(ui->TabFundo, &QStackedWidget::currentChanged, this, &TfrmPrincipal::aoMudarPaginaFundo);

    prepararItens();
    prepararPagamento();
    prepararEspelho();
    prepararConsultas();
    prepararCatalogo();

    // A database that cannot be reached at start-up must not leave the window half made: the error is
    // shown once the window is up, as the application's error handler shows it.
    try {
        FormCreate();
    } catch (const ErroSistema& e) {
        QTimer::singleShot(0, this, [texto = e.texto()] { Mensagem::informa(texto, Mensagem::Tipo::Erro); });
    }
}

TfrmPrincipal::~TfrmPrincipal() {
    if (DMImp) DMImp->qryProd.fechar();
    if (frmPrincipal == this) frmPrincipal = nullptr;
}

TfrmPrincipal::PaginaFundo TfrmPrincipal::paginaFundo() const {
    return static_cast<PaginaFundo>(ui->TabFundo->currentIndex());
}

void TfrmPrincipal::mostrarPaginaFundo(PaginaFundo pagina) {
    ui->TabFundo->setCurrentIndex(static_cast<int>(pagina));
}

TfrmPrincipal::PaginaVenda TfrmPrincipal::paginaVenda() const {
    return static_cast<PaginaVenda>(ui->TabControl1->currentIndex());
}

void TfrmPrincipal::mostrarPaginaVenda(PaginaVenda pagina) {
    ui->TabControl1->setCurrentIndex(static_cast<int>(pagina));
}

bool TfrmPrincipal::naPaginaDeVenda() const {
    return paginaFundo() == PaginaFundo::Principal && paginaVenda() == PaginaVenda::Vendas;
}

void TfrmPrincipal::mostrarCaixa() {
    ui->lbStatusCaixa->setText(textoStatusCaixa(m_caixa->status()));
    ui->lbUsuarioAtual->setText(QStringLiteral("Usuario: ") + m_caixa->nomeVendedor());
}

void TfrmPrincipal::mostrarSubTotal() {
    m_entradaVenda.subTotal(m_venda->subTotal().value_or(Moeda()));
    mostrarEntrada();
}

void TfrmPrincipal::mostrarEntrada() {
    const EntradaVenda& e = m_entradaVenda;
    // Only what changed is set: each set repaints its box, and this runs after every key.
    const auto por = [](QLineEdit* caixa, const QString& texto) {
        if (caixa->text() != texto) caixa->setText(texto);
    };
    por(ui->edtValor, e.codigo());
    por(ui->edtQtdade, e.quantidade().formata3());
    por(ui->edtValorUN, e.precoUnitario().formata2());
    por(ui->edtValorTotal, e.precoTotal().formata2());
    por(ui->edtSubTotal, e.valorSubTotal().formata2());
    if (ui->lbmsgVenda->text() != e.faixa()) ui->lbmsgVenda->setText(e.faixa());
    if (ui->lbSubTotal->text() != e.legenda()) ui->lbSubTotal->setText(e.legenda());
}

void TfrmPrincipal::prepararVisual() {
    QFont fonte(QStringLiteral("Roboto"));
    fonte.setPixelSize(14);
    setFont(fonte);
    setStyleSheet(QString::fromUtf8(estilo));
    // What changes on every line paints its whole area, and only once: the rounded frames and the page
    // picture under it are not painted again for each product. The fields' panels (their sheet rule) fill
    // them; the description band fills with its own colour.
    for (QWidget* w : {static_cast<QWidget*>(ui->edtValor), static_cast<QWidget*>(ui->edtQtdade),
                       static_cast<QWidget*>(ui->edtValorUN), static_cast<QWidget*>(ui->edtValorTotal),
                       static_cast<QWidget*>(ui->edtSubTotal)})
        w->setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette faixa = ui->lbmsgVenda->palette();
    faixa.setColor(QPalette::Window, QColor(0x3A, 0x40, 0x46));
    ui->lbmsgVenda->setPalette(faixa);
    ui->lbmsgVenda->setAutoFillBackground(true);
    // The search title is handwritten; Comic Neue stands in where Segoe Print is missing.
    QFont titulo;
    titulo.setFamilies(
        {QStringLiteral("Segoe Print"), QStringLiteral("Comic Neue"), QStringLiteral("Roboto")});
    titulo.setPixelSize(33);
    titulo.setBold(true);
    ui->lbTituloPesqDesc->setFont(titulo);

    ui->RectGridEspelho1->hide();
    ui->MultiView1->hide();

    // Only digits and the comma ever stand in the code field, and only as typed keys.
    ui->edtValor->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]*")), ui->edtValor));
    Teclado::recusarColagem(ui->edtValor);
    // Whatever window or box closes, the keys come back here; on the sale page, to the code field.
    Foco::vigiar(this, [this] {
        if (naPaginaDeVenda()) ui->edtValor->setFocus();
    });
}

void TfrmPrincipal::colocarColunas(QTableView* lista, const QList<QLabel*>& cabecalho) {
    // Sized for the largest values: a 14-digit code, 9999,999 and 9999999,99 at the list's 13 px; the
    // description takes what is left of the width beside the scroll bar.
    const int larguras[] = {34, 100, 214, 62, 74, 74};
    int x = 0;
    for (int i = 0; i < 6; ++i) {
        lista->setColumnWidth(i, larguras[i]);
        // The captions above are labels of their own: they stand over their columns.
        if (i < cabecalho.size())
            cabecalho[i]->setGeometry(x + 2, 0, larguras[i] - 4, cabecalho[i]->height());
        x += larguras[i];
    }
}

void TfrmPrincipal::prepararItens() {
    if (!DM) return;
    using Col = TModeloDataset::Coluna;
    using F = TModeloDataset::Formato;
    const Qt::Alignment direita = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment esquerda = Qt::AlignLeft | Qt::AlignVCenter;
    m_modeloItens = new TModeloDataset(
        &DM->qryItemVenda,
        {Col{QStringLiteral("VENDA_ITEM_ID"), QStringLiteral("Item"), esquerda, F::Inteiro},
         Col{QStringLiteral("PRODID"), QStringLiteral("Código"), direita, F::Texto},
         Col{QStringLiteral("PRODNOME"), QStringLiteral("Descrição"), esquerda, F::Texto},
         Col{QStringLiteral("QTDADE"), QStringLiteral("Qtd"), direita, F::Decimal3},
         Col{QStringLiteral("VALORUN"), QStringLiteral("Valor UN"), direita, F::Decimal2},
         Col{QStringLiteral("VALORTOTALPROD"), QStringLiteral("Total"), direita, F::Decimal2}},
        this);
    QTableView* grade = ui->GridVendaItem;
    grade->setModel(m_modeloItens);
    colocarColunas(grade, {ui->lbCabItensItem, ui->lbCabItensCodigo, ui->lbCabItensDescricao,
                           ui->lbCabItensQtd, ui->lbCabItensValorUN, ui->lbCabItensValorTotal});
    grade->horizontalHeader()->setStretchLastSection(true);
    grade->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grade->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grade->horizontalHeader()->setHighlightSections(false);
    grade->verticalHeader()->hide();
    grade->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grade->verticalHeader()->setMinimumSectionSize(18);
    grade->verticalHeader()->setDefaultSectionSize(18);
    grade->setAlternatingRowColors(true);
    // Colours through the palette, not the style sheet: a sheet rule makes every cell's paint look rules up,
    // and the list repaints after each scan.
    QPalette cores = grade->palette();
    cores.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xFF));
    cores.setColor(QPalette::AlternateBase, QColor(0xEA, 0xF1, 0xF5));
    cores.setColor(QPalette::Text, QColor(0x1F, 0x2A, 0x33));
    grade->setPalette(cores);
    QFont fonte = grade->font();
    fonte.setPixelSize(13);
    grade->setFont(fonte);
    grade->setFrameShape(QFrame::NoFrame);
    // Long codes keep their significant end in the narrow column.
    grade->setTextElideMode(Qt::ElideLeft);
    // One line per cell: wrapping makes every cell lay its text out again on each repaint.
    grade->setWordWrap(false);
    grade->setSelectionMode(QAbstractItemView::NoSelection);
    grade->setFocusPolicy(Qt::NoFocus);
    grade->setItemDelegate(new DelegadoAjustado(grade, Qt::ElideLeft));
    // The scroll bar fills its whole area (its sheet rule), so what lies under it (the frame, the page's
    // picture) is not painted again each time a line moves it.
    grade->verticalScrollBar()->setAttribute(Qt::WA_OpaquePaintEvent);
    // A line added at the end must not repaint the whole list: the view lays all rows out again (and repaints
    // them) whenever the row count changes. The rows above do not move, so only the scroll range and the new
    // row are brought up to date; scrolling to it moves the painted rows up and paints the row uncovered.
    // A reset (a sale read again, a line taken off) still lays the list out whole.
    disconnect(grade->verticalHeader(), SIGNAL(sectionCountChanged(int, int)), grade,
               SLOT(rowCountChanged(int, int)));
    // One row per step of the scroll bar; rows of one height, so a full list keeps its page.
    grade->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    connect(m_modeloItens, &QAbstractItemModel::rowsInserted, grade,
            [grade](const QModelIndex&, int primeira, int ultima) {
                // Once the scroll bar shows, a new row only lengthens its range; laying the view out again
                // (margins, header, the bar's size) is needed only until then.
                QScrollBar* barra = grade->verticalScrollBar();
                if (barra->isVisible() && barra->maximum() > 0 && barra->pageStep() > 0)
                    barra->setMaximum(grade->model()->rowCount() - barra->pageStep());
                else
                    QMetaObject::invokeMethod(grade, "updateGeometries", Qt::DirectConnection);
                const int topo = grade->rowViewportPosition(primeira);
                const int fim = grade->rowViewportPosition(ultima) + grade->rowHeight(ultima);
                grade->viewport()->update(QRect(0, topo, grade->viewport()->width(), fim - topo));
            });
    // The newest item is the one the operator looks for.
    connect(m_modeloItens, &QAbstractItemModel::modelReset, grade, &QTableView::scrollToBottom);
}

bool TfrmPrincipal::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() == QEvent::MouseButtonPress &&
        (objeto == ui->TabControl1 || objeto == ui->TabVendas || objeto == ui->Rectangle3 ||
         objeto == ui->Rectangle14 || objeto == ui->RectGridEspelho)) {
        // TabControl1Click, TabVendasClick and Rectangle3Click all do the same.
        ui->edtValor->setFocus();
        return false;
    }
    if (evento->type() != QEvent::KeyPress) return QWidget::eventFilter(objeto, evento);
    auto* e = static_cast<QKeyEvent*>(evento);
    int key = Teclado::codigoVirtual(e);
    QString keyChar = Teclado::caractere(e);
    const Qt::KeyboardModifiers shift = e->modifiers();
    using Handler = void (TfrmPrincipal::*)(int&, QString&, Qt::KeyboardModifiers);
    Handler h = nullptr;
    if (objeto == ui->edtValor)
        h = &TfrmPrincipal::edtValorKeyDown;
    else if (objeto == ui->edtCodFormaPagament)
        h = &TfrmPrincipal::edtCodFormaPagamentKeyDown;
    else if (objeto == ui->edtValorPag)
        h = &TfrmPrincipal::edtValorPagKeyDown;
    else if (objeto == ui->edtConsultaProduto)
        h = &TfrmPrincipal::edtConsultaProdutoKeyDown;
    else if (objeto == ui->edtConsulta2)
        h = &TfrmPrincipal::edtConsulta2KeyDown;
    else if (objeto == ui->edtPesqDesc)
        h = &TfrmPrincipal::edtPesqDescKeyDown;
    else if (objeto == ui->ListViewPesqDesc)
        h = &TfrmPrincipal::ListViewPesqDescKeyDown;
    if (!h) return QWidget::eventFilter(objeto, evento);
    (this->*h)(key, keyChar, shift);
    // Clearing both the key code and the character consumes the key.
    return key == 0 && keyChar.isEmpty();
}

void TfrmPrincipal::FormCreate() {
    // The on-screen keyboard never shows by itself. The description search keeps its input method, so that
    // accents typed with dead keys still compose there.
    for (QWidget* w : findChildren<QWidget*>())
        if (w != ui->edtPesqDesc) w->setAttribute(Qt::WA_InputMethodEnabled, false);

    // Both connections at once; a failure is raised after the rest of the window is ready.
    QString erro;
    if (!DM->DbvConnection.conectado() && !DM->DbvConnection.tentarConectar(&erro)) erro += QLatin1Char('\n');
    if (!DMImp->FDConnection1.conectado()) {
        QString erroCatalogo;
        if (!DMImp->FDConnection1.tentarConectar(&erroCatalogo)) erro += erroCatalogo;
    }
    erro = erro.trimmed();

    ui->RectGridVendasItens1->show();
    ui->RectGridEspelho1->hide();
    mostrarPaginaVenda(PaginaVenda::Vendas);

    const std::optional<Configuracao> config = ConfigStore(DM->DbvConnection).ler();
    m_menuVisivel = config && config->menuVisivel;
    ui->LayMenu->setVisible(m_menuVisivel);

    m_contadorAcesso = 0;
    m_entradaVenda.encerrarCodigo();

    ui->lbNumeroCaixa->setText(QStringLiteral("CAIXA_") + (config ? config->numeroCaixa : QString()));

    // A missing picture just leaves the frame empty.
    QPixmap frente;
    if (frente.load(QDir(Plataforma::pastaPrograma()).filePath(QStringLiteral("imgfrente.jpg"))))
        ui->imgFrente->setPixmap(frente);

    colocarDescricaoBotoes();
    verificaStatusCaixa();
    // Sales whose ticket Telvo took before the program last stopped, but were not marked, are marked now.
    // Those whose commit is in doubt need Telvo, which may be away: asked on the export's thread.
    if (ExportaConsumo().reconciliar() > 0) {
        const int pedido = exportacao().iniciar(ExportacaoAssincrona::Pedido::Conferir, {});
        connect(&exportacao(), &ExportacaoAssincrona::concluida, this,
                [this, pedido](const ExportacaoAssincrona::Conclusao& c) {
                    if (c.numero == pedido) mostrarPendentes();
                });
    }
    mostrarPendentes();

    // The terminal starts as a price-check point.
    mostrarPaginaFundo(PaginaFundo::Consulta);
    ui->edtConsultaProduto->setFocus();

    if (!erro.isEmpty()) throw ErroSistema(erro);
}

void TfrmPrincipal::verificaStatusCaixa() {
    if (!m_caixa->verificar()) {
        // A shift never read is not a closed one: the label must not say so.
        if (!m_caixa->statusLido()) ui->lbStatusCaixa->setText(QStringLiteral("INDISPONÍVEL"));
        return;
    }
    if (m_caixa->status() == StatusCaixa::Fechado) {
        mostrarCaixa();
        return;
    }
    mostrarCaixa();
    if (m_caixa->status() == StatusCaixa::Aberto) {
        m_venda->retomar();
        if (m_venda->temVendaAberta()) mostrarSubTotal();
        return;
    }
    QString estornos;
    if (m_venda->cancelarVendaPendente(&estornos)) {
        const QString texto = QStringLiteral("Foi cancelado uma Venda aberta Pendente!") +
                              (estornos.isEmpty() ? QString() : QLatin1Char('\n') + estornos);
        // At start-up the window is not up yet: the message waits for it, so that it shows over the window.
        if (isVisible())
            Mensagem::informa(texto);
        else
            QTimer::singleShot(0, this, [texto] { Mensagem::informa(texto); });
    }
}

void TfrmPrincipal::statusvendainicial() {
    const Moeda troco = m_venda->troco();
    const bool manterFicha = m_venda->reiniciar();
    mostrarValoresPagamento();
    limparFormaPagamento();
    // The change stays on screen until the next sale starts; after a card sale exported at once, so does its
    // ficha number, in the band.
    m_entradaVenda.novaVenda(troco, manterFicha ? m_fichaExportada : QString());
    mostrarEntrada();
    mostrarPaginaVenda(PaginaVenda::Vendas);
    ui->edtValor->setFocus();
}

void TfrmPrincipal::Timer1Timer() {
    if (naPaginaDeVenda() && !ui->edtValor->hasFocus()) ui->edtValor->setFocus();
}

void TfrmPrincipal::TabControl1Change() {
    if (m_menuVisivel) ui->LayMenu->setVisible(paginaVenda() == PaginaVenda::Vendas);
}

void TfrmPrincipal::Button1Click() {
    sairDoSistema();
}

void TfrmPrincipal::sairDoSistema() {
    if (!Mensagem::confirma(QStringLiteral("deseja sair do sistema?"), Mensagem::Padrao::Nao)) return;
    // Without the local database nothing can be authorised nor recorded: leaving stays possible, as before.
    if (bancoLocalDisponivel() && !autorizarEAnotar(DM->DbvConnection, AcaoGuardada::SairPrograma, this))
        return;
    QApplication::quit();
}

std::optional<RegistroAuditoria> TfrmPrincipal::autorizar(AcaoGuardada acao) {
    RegistroAuditoria base = trilhaDoTerminal(DM->DbvConnection, acao);
    return pedirAutorizacao(DM->DbvConnection, base, this);
}

void TfrmPrincipal::Button2Click() {
    showMinimized();
}

// The meta-object code in this object, beside the constructor its type information refers to.
#include "moc_uPrincipal.cpp"
