/*
 * Lists the sales still waiting for export in a keyboard-driven table and exports either the
 * chosen one or all of them. The table model reads the dialog's m_vendas through a reference, so
 * atualizar replaces that vector and then resets the model instead of handing rows over. Key
 * presses on the grid reach eventFilter, which calls exportarEscolhida, exportarTodas or reject.
 * Both exports ask for authorization and wait on EsperaExportacao. They then pass the outcome to
 * mostrarResultado, which shows the warnings, sets the band and reloads the list through
 * atualizar.
 */
#include "windows/uVendasPendentes.h"

#include "data/uDM.h"
#include "data/uErro.h"
#include "export/uExportacaoAssincrona.h"
#include "export/uResumoExportacao.h"
#include "ui/uMensagem.h"
#include "ui/uTeclado.h"
#include "ui_uVendasPendentes.h"
#include "windows/uAutorizacao.h"
#include "windows/uEsperaExportacao.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QStyle>

// Read-only table over a vector it does not own. That vector must outlive the model, and every
// change to it must be followed by recarregar so views drop stale rows.
class ModeloVendasPendentes : public QAbstractTableModel {
  public:
    ModeloVendasPendentes(const QVector<VendaPendente>& vendas, QObject* parent)
        : QAbstractTableModel(parent), m_vendas(vendas) {}

    enum Coluna { Venda, Data, Hora, Operador, Itens, Total, Colunas };

    // No data is copied here: the reset alone makes views ask rowCount and data again, against the
    // current contents of the referenced vector.
    void recarregar() {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& pai = {}) const override {
        return pai.isValid() ? 0 : int(m_vendas.size());
    }
    int columnCount(const QModelIndex& pai = {}) const override { return pai.isValid() ? 0 : Colunas; }

    QVariant data(const QModelIndex& indice, int papel) const override {
        // Rows beyond the vector give an empty value instead of reading out of range.
        if (!indice.isValid() || indice.row() >= m_vendas.size()) return {};
        const VendaPendente& v = m_vendas[indice.row()];
        if (papel == Qt::TextAlignmentRole) {
            const int c = indice.column();
            // Total aligns right, Operador aligns left and every other column is centred; all
            // cells are centred vertically.
            const Qt::Alignment lado = c == Total      ? Qt::AlignRight
                                       : c == Operador ? Qt::AlignLeft
                                                       : Qt::AlignHCenter;
            return int(lado | Qt::AlignVCenter);
        }
        if (papel != Qt::DisplayRole) return {};
        switch (indice.column()) {
        case Venda:
            return QString::number(v.idVenda);
        case Data:
            return v.data.toString(QStringLiteral("dd/MM/yyyy"));
        case Hora:
            return v.hora.toString(QStringLiteral("HH:mm"));
        case Operador:
            // Operator 0 shows only the name, which may be empty. Otherwise the number leads:
            // operator 12 with no name shows "12", and with a name shows "12 - " followed by the
            // name.
            if (v.vendedor == 0) return v.nomeVendedor;
            return v.nomeVendedor.isEmpty()
                       ? QString::number(v.vendedor)
                       : QString::number(v.vendedor) + QStringLiteral(" - ") + v.nomeVendedor;
        case Itens:
            return QString::number(v.itens);
        case Total:
            // A sale without a total gets an empty cell.
            return v.total ? v.total->formata2() : QString();
        default:
            return {};
        }
    }

    QVariant headerData(int secao, Qt::Orientation o, int papel) const override {
        if (o != Qt::Horizontal || papel != Qt::DisplayRole) return {};
        // Titles follow the order of Coluna; a section outside 0..Colunas-1 gets no title.
        static const char* const titulos[] = {"Venda", "Data", "Hora", "Operador", "Itens", "Total"};
        return secao >= 0 && secao < Colunas ? QString::fromUtf8(titulos[secao]) : QVariant();
    }

  private:
    const QVector<VendaPendente>& m_vendas;
};

TfrmVendasPendentes::TfrmVendasPendentes(int idVendedor, ExportacaoAssincrona& exportacao, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmVendasPendentes>()), m_idVendedor(idVendedor),
      m_exportacao(exportacao) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);

    // The model is given the member m_vendas itself, so it always shows that member's current
    // contents. The dialog deletes the model as its Qt parent.
    m_modelo = new ModeloVendasPendentes(m_vendas, this);
    QTableView* grade = ui->GridPendentes;
    grade->setModel(m_modelo);
    grade->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grade->verticalHeader()->setDefaultSectionSize(26);
    grade->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grade->horizontalHeader()->setHighlightSections(false);
    grade->horizontalHeader()->setStretchLastSection(true);
    grade->setWordWrap(false);
    // Each column as wide as the largest value it may hold, its title's width at least, so that no number,
    // date or operator is ever cut; the window grows to hold them and the scroll bar.
    grade->ensurePolished();
    const QFontMetrics fm(grade->font());
    // Padding added to every column: the focus frame margin plus one on each side, plus 8 pixels.
    const int margem =
        2 * (grade->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grade) + 1) + 8;
    const QFontMetrics fmTitulo(grade->horizontalHeader()->font());
    // Operators' names come from the catalogue's FUNDES, 30 characters; W is the widest letter.
    const QString maiores[] = {
        QStringLiteral("2147483647"), QStringLiteral("29/09/2026"),
        QStringLiteral("23:59"),      QStringLiteral("999999 - ") + QString(30, QLatin1Char('W')),
        QStringLiteral("99999"),      QStringLiteral("9999999,99")};
    // Starts from both frame borders and the vertical scroll bar, so the summed column widths
    // leave room for them.
    int larguraGrade =
        2 * grade->frameWidth() + grade->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grade);
    // The samples in maiores are indexed by column, so their order must match Coluna.
    for (int c = 0; c < ModeloVendasPendentes::Colunas; ++c) {
        const QString titulo = m_modelo->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // The title gets 12 extra pixels before the comparison. A 60 px sample against a 40 px
        // title compares 60 with 52 and takes 60, then adds margem.
        const int largura =
            std::max(fm.horizontalAdvance(maiores[c]), fmTitulo.horizontalAdvance(titulo) + 12) + margem;
        grade->setColumnWidth(c, largura);
        larguraGrade += largura;
    }
    const QMargins margens = layout()->contentsMargins();
    // The width never drops below 760 pixels, and the height is fixed at 540.
    setFixedSize(std::max(760, larguraGrade + margens.left() + margens.right()), 540);
    // Sends the grid's key presses to eventFilter before the grid handles them.
    grade->installEventFilter(this);

    // The list is loaded only after the model and widths are in place, so a sale is chosen as soon
    // as the window opens.
    atualizar();
    grade->setFocus();
}

TfrmVendasPendentes::~TfrmVendasPendentes() = default;

int TfrmVendasPendentes::vendaEscolhida() const {
    const int linha = ui->GridPendentes->currentIndex().row();
    return linha >= 0 && linha < m_vendas.size() ? m_vendas[linha].idVenda : 0;
}

void TfrmVendasPendentes::escolher(int idVenda) {
    // Falls back to row 0 when the id is absent; if an id repeats, the last match wins.
    int linha = 0;
    for (int i = 0; i < m_vendas.size(); ++i)
        if (m_vendas[i].idVenda == idVenda) linha = i;
    // An empty list has no row 0 to select.
    if (m_vendas.isEmpty()) return;
    ui->GridPendentes->setCurrentIndex(m_modelo->index(linha, 0));
    ui->GridPendentes->selectRow(linha);
}

void TfrmVendasPendentes::atualizar() {
    const int escolhida = vendaEscolhida();
    // The row is taken before the reload; no current row (-1) counts as 0.
    const int linha = std::max(ui->GridPendentes->currentIndex().row(), 0);
    const std::optional<QVector<VendaPendente>> lidas = VendasPendentesStore(DM->DbvConnection).listar();
    // A failed read leaves an empty list, and the text below tells it apart from a list that
    // really is empty.
    m_vendas = lidas.value_or(QVector<VendaPendente>());
    m_modelo->recarregar();
    if (!lidas)
        ui->lbResumo->setText(QStringLiteral("Não foi possível ler as vendas pendentes."));
    else if (m_vendas.isEmpty())
        ui->lbResumo->setText(QStringLiteral("Nenhuma venda aguardando exportação."));
    else if (m_vendas.size() == 1)
        ui->lbResumo->setText(QStringLiteral("1 venda aguardando exportação para o Telvo"));
    else
        ui->lbResumo->setText(
            QStringLiteral("%1 vendas aguardando exportação para o Telvo").arg(m_vendas.size()));
    // The same sale when it still waits; otherwise the one that took its place in the list.
    bool achou = false;
    for (const VendaPendente& v : m_vendas)
        achou = achou || v.idVenda == escolhida;
    // Otherwise the same position is kept, clamped to the new last row: row 5 in a list now 3 long
    // chooses row 2.
    if (achou)
        escolher(escolhida);
    else if (!m_vendas.isEmpty())
        escolher(m_vendas[std::min(linha, int(m_vendas.size()) - 1)].idVenda);
}

void TfrmVendasPendentes::mostrarResultado(bool falhou, const QString& faixa, const QStringList& avisos) {
    // Each warning gets its own box, in order, before the band changes.
    for (const QString& aviso : avisos)
        Mensagem::informa(aviso);
    ui->lbMensagem->setText(faixa);
    ui->lbMensagem->setProperty("falha", falhou);
    // Re-polishing makes style rules that test the falha property apply to its new value.
    ui->lbMensagem->style()->unpolish(ui->lbMensagem);
    ui->lbMensagem->style()->polish(ui->lbMensagem);
    atualizar();
    ui->GridPendentes->setFocus();
}

void TfrmVendasPendentes::exportarEscolhida() {
    const int idVenda = vendaEscolhida();
    // Nothing happens without a chosen sale or without authorization.
    if (idVenda == 0) return;
    if (!autorizarEAnotar(DM->DbvConnection, AcaoGuardada::ExportarPendentes, this)) return;
    EsperaExportacao espera(m_exportacao, ui->lbMensagem);
    const std::optional<ExportacaoAssincrona::Conclusao> c =
        espera.executar(ExportacaoAssincrona::Pedido::Venda, {m_idVendedor, false, false}, idVenda);
    // With no conclusion, nothing is shown and the list is not read again.
    if (!c) return;
    // A system error leaves the window as an exception instead of going to the band.
    if (!c->erroSistema.isEmpty()) throw ErroSistema(c->erroSistema);
    const ExportaConsumo::Resultado& r = c->venda;
    // An empty ficha text keeps the one from an earlier export.
    if (!r.textoFicha.isEmpty()) m_textoFicha = r.textoFicha;
    // A sale not marked locally counts as failed; its band then holds the warnings, which also
    // appear in boxes.
    mostrarResultado(!r.marcadoLocal,
                     r.marcadoLocal ? QStringLiteral("Venda %1 exportada. %2").arg(idVenda).arg(r.textoFicha)
                                    : r.avisos.join(QLatin1Char('\n')),
                     r.avisos);
}

void TfrmVendasPendentes::exportarTodas() {
    if (m_vendas.isEmpty()) return;
    if (!autorizarEAnotar(DM->DbvConnection, AcaoGuardada::ExportarPendentes, this)) return;
    EsperaExportacao espera(m_exportacao, ui->lbMensagem);
    const std::optional<ExportacaoAssincrona::Conclusao> c =
        espera.executar(ExportacaoAssincrona::Pedido::Todas, {m_idVendedor, false, false});
    if (!c) return;
    if (!c->erroSistema.isEmpty()) throw ErroSistema(c->erroSistema);
    const ExportaConsumo::ResultadoTodas& t = c->todas;
    if (!t.textoFicha.isEmpty()) m_textoFicha = t.textoFicha;
    QString faixa = t.avisos.join(QLatin1Char('\n'));
    // When a sale stopped the run, the stop text goes above the warnings in the band.
    if (t.idVendaFalha != 0) faixa = paradaExportarTodas(t) + QLatin1Char('\n') + faixa;
    // One box says what the run did, fichas included; the band keeps the headline.
    mostrarResultado(t.idVendaFalha != 0, faixa, {resumoExportarTodas(t)});
}

bool TfrmVendasPendentes::eventFilter(QObject* objeto, QEvent* evento) {
    // Only key presses on the grid are handled here. Other events, and keys other than Enter, T
    // and Esc (the arrows, for example), go to the default filter.
    if (objeto != ui->GridPendentes || evento->type() != QEvent::KeyPress)
        return QDialog::eventFilter(objeto, evento);
    const auto* e = static_cast<QKeyEvent*>(evento);
    const int tecla = Teclado::codigoVirtual(e);
    // Upper-casing makes t and T act alike.
    const QString caractere = Teclado::caractere(e).toUpper();
    if (tecla == Teclado::Enter) {
        exportarEscolhida();
        return true;
    }
    if (caractere == QLatin1String("T")) {
        exportarTodas();
        return true;
    }
    if (tecla == Teclado::Esc) {
        reject();
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}
