/*
 * Qt table model over the rows of one search in a catalogue copy. pesquisar swaps in the copy and
 * its row list inside a model reset, and data asks the copy for a row's texts only when a cell is
 * drawn. Holding the shared_ptr keeps that copy alive while the view shows it, even after the
 * service installs a newer one.
 */
#include "catalog/uModeloPesquisaCopia.h"

#include "data/uDMimport.h"

void ModeloPesquisaCopia::pesquisar(std::shared_ptr<const CopiaCatalogo> copia, const QString& texto) {
    beginResetModel();
    m_copia = std::move(copia);
    // A null copy gives an empty list rather than an error.
    m_linhas = m_copia ? m_copia->pesquisar(texto) : std::vector<CopiaCatalogo::LinhaPesquisa>{};
    endResetModel();
}

void ModeloPesquisaCopia::fechar() {
    // Already empty: skipping the reset spares attached views a needless reload.
    if (!m_copia && m_linhas.empty()) return;
    beginResetModel();
    m_linhas.clear();
    m_copia.reset();
    endResetModel();
}

TLinhaProd ModeloPesquisaCopia::linha(int i) const {
    // at() throws on a row out of range; m_copia is non-null whenever m_linhas has rows, since
    // both are set together.
    return m_copia->linha(m_linhas.at(size_t(i)));
}

int ModeloPesquisaCopia::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_linhas.size());
}

int ModeloPesquisaCopia::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 4;
}

QVariant ModeloPesquisaCopia::data(const QModelIndex& index, int role) const {
    // Rows past the list get no data instead of reaching at() and throwing.
    if (!index.isValid() || size_t(index.row()) >= m_linhas.size()) return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(index.column() == 3 ? Qt::AlignRight | Qt::AlignVCenter
                                                       : Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    const TLinhaProd l = linha(index.row());
    switch (index.column()) {
    case 0:
        return l.procod;
    case 1:
        return l.procodaux;
    case 2:
        return l.prodes;
    case 3:
        return l.proprc1.formata2();
    default:
        return {};
    }
}

QVariant ModeloPesquisaCopia::headerData(int section, Qt::Orientation o, int role) const {
    static const char* const titulos[] = {"Codigo", "Referencia", "Descricao", "ValorUN"};
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
        return QString::fromLatin1(titulos[section]);
    return QAbstractTableModel::headerData(section, o, role);
}
