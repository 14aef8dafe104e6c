#pragma once

#include "data/uMoeda.h"

#include <QDialog>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class TDesenhoQr;

namespace Ui {
class TfrmPagamentoPix;
}

// The PIX QR code of one payment, turned to the customer: the code, the amount, the receiver and the
// "copia e cola" text. Enter ("Pago") accepts once the customer's bank shows it paid; Esc rejects and
// nothing is recorded. "Imprimir" shows only when the window is given a way to print.
class TfrmPagamentoPix : public QDialog {
    Q_OBJECT
  public:
    using Impressao = std::function<void(const QString& payload, Moeda valor)>;

    static constexpr QSize tamanhoJanela{560, 740};

    TfrmPagamentoPix(const QString& payload, Moeda valor, const QString& recebedor, Impressao imprimir = {},
                     QWidget* parent = nullptr);
    ~TfrmPagamentoPix() override;

    TDesenhoQr* desenhoQr() const;
    QString payload() const { return m_payload; }

    void btnPagoClick();
    void btnVoltarClick();
    void btnImprimirClick();

  protected:
    void keyPressEvent(QKeyEvent* evento) override;

  private:
    std::unique_ptr<Ui::TfrmPagamentoPix> ui;
    QString m_payload;
    Moeda m_valor;
    Impressao m_imprimir;
};
