#include "windows/uCancelaItem.h"

#include "data/uDataset.h"
#include "sale/uVendaAtual.h"
#include "ui/uMensagem.h"
#include "ui/uTeclado.h"
#include "ui_uCancelaItem.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpressionValidator>

static void registrarImagens() {
    Q_INIT_RESOURCE(uMSGErro);
}

TfrmCancelaItem::TfrmCancelaItem(VendaAtual& venda, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmCancelaItem>()), m_venda(venda), m_itens(venda.itens()) {
    registrarImagens();
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(705, 567);
    setModal(true);
    FormCreate();
}

TfrmCancelaItem::~TfrmCancelaItem() = default;

void TfrmCancelaItem::FormCreate() {
    using C = TModeloDataset::Coluna;
    using F = TModeloDataset::Formato;
    const Qt::Alignment esquerda = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment direita = Qt::AlignRight | Qt::AlignVCenter;
    m_modelo = new TModeloDataset(
        &m_itens,
        {C{QStringLiteral("VENDA_ITEM_ID"), QStringLiteral("Item"), esquerda, F::Inteiro},
         C{QStringLiteral("PRODID"), QStringLiteral("Código"), direita, F::Texto},
         C{QStringLiteral("PRODNOME"), QStringLiteral("Descrição"), esquerda, F::Texto},
         C{QStringLiteral("QTDADE"), QStringLiteral("Qtd"), direita, F::Decimal3},
         C{QStringLiteral("VALORUN"), QStringLiteral("Valor UN"), direita, F::Decimal2},
         C{QStringLiteral("VALORTOTALPROD"), QStringLiteral("Valor Total"), direita, F::Decimal2}},
        this);
    QTableView* grade = ui->GridVendaItem;
    grade->setModel(m_modelo);
    grade->horizontalHeader()->hide();
    grade->verticalHeader()->hide();
    grade->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grade->verticalHeader()->setDefaultSectionSize(18);
    int coluna = 0;
    for (int largura : {46, 124, 248, 70, 80, 86})
        grade->setColumnWidth(coluna++, largura);
    // Choosing a row makes that item the current one.
    connect(grade->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& atual) {
                if (atual.isValid()) m_itens.posicionar(atual.row());
            });
    connect(grade, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& indice) {
        if (!indice.isValid()) return;
        m_itens.posicionar(indice.row());
        GridVendaItemDblClick();
    });

    ui->edtConsultaProduto->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*")), ui->edtConsultaProduto));
    ui->edtConsultaProduto->installEventFilter(this);
    ui->lbProdDescConsulta->setText(QStringLiteral("..."));
    ui->edtConsultaProduto->setFocus();
}

bool TfrmCancelaItem::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto != ui->edtConsultaProduto || evento->type() != QEvent::KeyPress)
        return QDialog::eventFilter(objeto, evento);
    auto* e = static_cast<QKeyEvent*>(evento);
    int key = Teclado::codigoVirtual(e);
    QString keyChar = Teclado::caractere(e);
    edtConsultaProdutoKeyDown(key, keyChar, e->modifiers());
    return key == 0 && keyChar.isEmpty();
}

void TfrmCancelaItem::edtConsultaProdutoKeyDown(int& key, QString& keyChar, Qt::KeyboardModifiers) {
    if (key == Teclado::Esc) {
        // Leaving without deleting anything.
        key = 0;
        keyChar.clear();
        reject();
        return;
    }
    if (key != Teclado::Enter) return;
    key = 0;
    keyChar.clear();
    const QString texto = ui->edtConsultaProduto->text();
    if (texto.isEmpty()) return;
    bool ok = false;
    const int item = texto.toInt(&ok);
    if (ok && m_itens.localizar(QStringLiteral("VENDA_ITEM_ID"), item)) {
        ui->GridVendaItem->selectRow(m_itens.posicao());
        deletarItem();
    } else {
        Mensagem::informa(QStringLiteral("Produto não encontrado"));
        ui->edtConsultaProduto->selectAll();
    }
}

void TfrmCancelaItem::GridVendaItemDblClick() {
    deletarItem();
}

void TfrmCancelaItem::deletarItem() {
    TDataset& itens = m_itens;
    if (itens.fim()) return;
    ui->lbProdDescConsulta->setText(itens.texto(QStringLiteral("PRODNOME")));
    if (!Mensagem::confirma(QStringLiteral("Deletar o Item selecionedo?"), Mensagem::Padrao::Nao)) return;
    const qint64 item = itens.inteiro(QStringLiteral("VENDA_ITEM_ID"));
    const qint64 venda = itens.inteiro(QStringLiteral("VENDAID"));
    const VendaAtual::Exclusao r = m_venda.excluirItem(venda, item);
    switch (r.resultado) {
    case VendaAtual::ResultadoExclusao::Excluido:
        Mensagem::informa(QStringLiteral("Item Deletado!"));
        accept();
        return;
    case VendaAtual::ResultadoExclusao::CartaoAcimaDoDevido:
        // A card never pays out cash: the sale may not cost less than the card has paid.
        Mensagem::informa(
            (r.formaIncerta
                 ? QStringLiteral("Pagamentos que podem ser de cartão (o Telvo não respondeu) somam R$ %1")
                 : QStringLiteral("O cartão já pagou R$ %1 desta venda"))
                    .arg(r.pagoEmCartao.formata2()) +
                QStringLiteral(" e sem este item ela ficaria em R$ %1. Cartão não dá troco: o item não foi "
                               "cancelado.")
                    .arg(r.totalSemOItem.formata2()),
            Mensagem::Tipo::Aviso);
        ui->edtConsultaProduto->setFocus();
        ui->edtConsultaProduto->selectAll();
        return;
    case VendaAtual::ResultadoExclusao::NaoExcluido:
        return;
    }
}
