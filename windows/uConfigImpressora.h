#pragma once

#include "printer/uImpressoraStore.h"
#include "printer/uTransporteImpressora.h"

#include <QWidget>
#include <memory>

class Conexao;
class FilaImpressao;
class QPushButton;

namespace Ui {
class TfrmConfigImpressora;
}

// The settings window's "Impressora" tab: the slip printer, paper width, code page, header, printing after
// an export and the drawer. Its own "Gravar"; "Testar impressora" prints a test slip with what is on screen,
// saved or not, off the window's thread.
class TfrmConfigImpressora : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmConfigImpressora(Conexao& local, QWidget* parent = nullptr);
    ~TfrmConfigImpressora() override;

    // Something differs from what was loaded or last saved.
    bool alterado() const;
    QPushButton* botaoGravar() const;
    ConfigImpressora valoresNaTela() const;

    bool gravaImpressora();
    void testaImpressora();

  signals:
    void sairPedido();

  private:
    void aoConcluirTeste(int numero, const QString& descricao, const TransporteImpressora::Resultado& r);
    std::unique_ptr<Ui::TfrmConfigImpressora> ui;
    ImpressoraStore m_store;
    FilaImpressao* m_fila;
    ConfigImpressora m_gravado;
};
