#pragma once

#include "pix/uPixStore.h"

#include <QWidget>
#include <memory>

class QPushButton;

namespace Ui {
class TfrmConfigPix;
}

// The settings window's "PIX" tab: the receiver's key, name and city and the Telvo tender that is PIX. A
// key that is not a valid CPF, CNPJ, e-mail, +55 phone or random key is refused with the reason, and nothing
// is saved.
class TfrmConfigPix : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmConfigPix(Conexao& local, QWidget* parent = nullptr);
    ~TfrmConfigPix() override;

    void buscaConfigPix();
    // True when saved; says why not otherwise.
    bool gravaConfigPix();
    bool alterado() const;
    QPushButton* botaoGravar() const;

  signals:
    void sairPedido();

  private:
    ConfigPix valoresNaTela() const;
    void mostraTipoChave();

    std::unique_ptr<Ui::TfrmConfigPix> ui;
    PixStore m_store;
    ConfigPix m_gravado;
};
