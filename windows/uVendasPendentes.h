#pragma once

#include "export/uVendasPendentesStore.h"

#include <QDialog>
#include <QString>
#include <QVector>
#include <memory>

namespace Ui {
class TfrmVendasPendentes;
}
class ExportacaoAssincrona;
class ModeloVendasPendentes;

// The finished sales that have not reached Telvo, newest first, worked from the keyboard alone: the arrows
// choose a sale, Enter exports it, T exports them all (oldest first), Esc closes. Each export is the same
// as F11's, ticket numbering, retries and messages included.
class TfrmVendasPendentes : public QDialog {
    Q_OBJECT
  public:
    // idVendedor: the operator a ticket is credited to when its sale names none.
    // The exports run through exportacao, off the window's thread.
    TfrmVendasPendentes(int idVendedor, ExportacaoAssincrona& exportacao, QWidget* parent = nullptr);
    ~TfrmVendasPendentes() override;

    // Reads the list again; the same sale stays chosen while it is still waiting.
    void atualizar();
    void exportarEscolhida();
    void exportarTodas();

    const QVector<VendaPendente>& vendas() const { return m_vendas; }
    // 0 when the list is empty.
    int vendaEscolhida() const;
    // "Ficha numero : N" of the last sale exported from this window; empty while none was.
    QString textoFicha() const { return m_textoFicha; }

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    void escolher(int idVenda);
    // Each text in a message box, then the band under the list, then the list read again.
    void mostrarResultado(bool falhou, const QString& faixa, const QStringList& avisos);

    std::unique_ptr<Ui::TfrmVendasPendentes> ui;
    ModeloVendasPendentes* m_modelo = nullptr;
    int m_idVendedor;
    ExportacaoAssincrona& m_exportacao;
    QVector<VendaPendente> m_vendas;
    QString m_textoFicha;
};
