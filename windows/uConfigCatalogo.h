#pragma once

#include "catalog/uConfigCatalogo.h"

#include <QWidget>
#include <memory>

class Conexao;
class QPushButton;

namespace Ui {
class TfrmConfigCatalogo;
}

// The settings window's "Catálogo" tab: how often the copy of Telvo's catalogue is refreshed, how long a code
// waits for Telvo, and whether the copy may sell. Saved by its own "Gravar".
class TfrmConfigCatalogo : public QWidget {
    Q_OBJECT
  public:
    TfrmConfigCatalogo(Conexao& local, QWidget* parent = nullptr);
    ~TfrmConfigCatalogo() override;

    QPushButton* botaoGravar() const;
    // Something on the tab differs from what is stored.
    bool alterado() const;
    bool gravar();

  private:
    ConfigCatalogo valoresNaTela() const;
    std::unique_ptr<Ui::TfrmConfigCatalogo> ui;
    Conexao& m_local;
    ConfigCatalogo m_gravado;
};
