#pragma once

#include "register/uCaixa.h"

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>

namespace Ui {
class TfrmSuprimento;
}

// Supply ("Fundo de Caixa") or withdrawal ("Sangria") of the open register shift.
// Each confirmed amount is added to the running total of TROCO or SANGRIA on the shift's caixa row.
class TfrmSuprimento : public QDialog {
    Q_OBJECT
  public:
    TfrmSuprimento(TipoSuprimento tipo, int idCaixa, QWidget* parent = nullptr);
    ~TfrmSuprimento() override;

    void executarTarefa();
    // The guarded action's trail row, written with the amount.
    void definirTrilha(const RegistroAuditoria& trilha) { m_trilha = trilha; }

    void FormShow();
    void FormKeyDown(int& key, QString& keyChar, Qt::KeyboardModifiers shift);
    void edtValorKeyDown(int& key, QString& keyChar, Qt::KeyboardModifiers shift);
    void Button1Click();
    void Button2Click();

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

  private:
    void falhar(const QString& mensagem);
    std::unique_ptr<Ui::TfrmSuprimento> ui;
    TipoSuprimento m_tipo;
    // The caixa row to update.
    int IDCaixa = 0;
    std::optional<RegistroAuditoria> m_trilha;
};
