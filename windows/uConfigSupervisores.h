#pragma once

#include "supervisor/uSupervisor.h"

#include <QHash>
#include <QWidget>
#include <memory>

namespace Ui {
class TfrmConfigSupervisores;
}
class Conexao;
class QCheckBox;
class QPushButton;

// The settings window's "Supervisores" tab: who may authorise (an employee of Telvo's catalogue with a PIN)
// and which actions ask for one.
class TfrmConfigSupervisores : public QWidget {
    Q_OBJECT
  public:
    // catalogo: Telvo's catalogue, where an employee's code is looked up; may be null (adding is then
    // refused).
    TfrmConfigSupervisores(Conexao& local, Conexao* catalogo, QWidget* parent = nullptr);
    ~TfrmConfigSupervisores() override;

    void carregar();
    // Adds the employee typed, or gives a supervisor a new PIN.
    void gravarSupervisor();
    void removerSupervisor();
    bool gravarAcoes();

    // A switch changed since loaded or saved, or a code or PIN is typed and not saved.
    bool alterado() const;
    // What Enter presses: the supervisor's save while a code or PIN is typed, the switches' save otherwise.
    QPushButton* botaoGravar() const;

  private:
    QHash<AcaoGuardada, bool> chavesNaTela() const;

    std::unique_ptr<Ui::TfrmConfigSupervisores> ui;
    Conexao& m_local;
    Conexao* m_catalogo;
    QHash<AcaoGuardada, QCheckBox*> m_chaves;
    QHash<AcaoGuardada, bool> m_gravado;
};
