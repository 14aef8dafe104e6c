#pragma once

#include "supervisor/uAuditoria.h"

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>

namespace Ui {
class TfrmCancelaItem;
}
class TModeloDataset;
class ModeloDescricaoCortada;
class TDataset;
class VendaAtual;

// Takes one item off the open sale: the operator types its number (or double-clicks it) and confirms.
// Works on the open sale's lines, whose current row is the item chosen.
class TfrmCancelaItem : public QDialog {
    Q_OBJECT
  public:
    TfrmCancelaItem(VendaAtual& venda, QWidget* parent = nullptr);
    ~TfrmCancelaItem() override;

    void FormCreate();
    void edtConsultaProdutoKeyDown(int& key, QString& keyChar, Qt::KeyboardModifiers shift);
    void GridVendaItemDblClick();
    // Deletes the current item after confirmation; closes the window when it is gone.
    void deletarItem();
    // The guarded action's trail row, written with the delete.
    void definirTrilha(const RegistroAuditoria& trilha) { m_trilha = trilha; }

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

  private:
    // Sizes the description to what the numbers leave and lays the column titles over their columns.
    void alinharColunas();

    std::unique_ptr<Ui::TfrmCancelaItem> ui;
    VendaAtual& m_venda;
    TDataset& m_itens;
    TModeloDataset* m_modelo = nullptr;
    ModeloDescricaoCortada* m_cortada = nullptr;
    std::optional<RegistroAuditoria> m_trilha;
};
