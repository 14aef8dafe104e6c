#pragma once

#include "catalog/uCopiaCatalogo.h"

#include <QAbstractTableModel>
#include <memory>
#include <vector>

// The description search answered by the terminal's copy: the same four columns as the statement's list
// (Codigo, Referencia, Descricao, ValorUN). Rows are only places in the copy; their texts are made as the
// list paints them, so a search that finds most of a million products costs no more than the scan.
class ModeloPesquisaCopia : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;

    void pesquisar(std::shared_ptr<const CopiaCatalogo> copia, const QString& texto);
    void fechar();
    int contagem() const { return int(m_linhas.size()); }
    TLinhaProd linha(int i) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

  private:
    std::shared_ptr<const CopiaCatalogo> m_copia;
    std::vector<CopiaCatalogo::LinhaPesquisa> m_linhas;
};
