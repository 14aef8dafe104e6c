#pragma once

#include "supervisor/uAuditoria.h"
#include "supervisor/uAutorizacao.h"

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>

namespace Ui {
class TfrmAutorizacao;
}
class Conexao;

// "Autorização do supervisor": the supervisor's code (the name shows once found) and PIN. Enter authorises,
// Esc gives up. A wrong PIN keeps the window open for another try; the lock closes it.
class TfrmAutorizacao : public QDialog {
    Q_OBJECT
  public:
    TfrmAutorizacao(Conexao& local, const RegistroAuditoria& trilha, QWidget* parent = nullptr);
    ~TfrmAutorizacao() override;

    void buscarSupervisor();
    void conferirPin();
    // The trail row to write with the action, once authorised.
    const RegistroAuditoria& trilha() const { return m_trilha; }

    void FormKeyDown(int& key, QString& keyChar, Qt::KeyboardModifiers shift);
    void edtCodigoKeyDown(int& key, QString& keyChar, Qt::KeyboardModifiers shift);
    void edtPinKeyDown(int& key, QString& keyChar, Qt::KeyboardModifiers shift);

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

  private:
    void avisar(const QString& texto);

    std::unique_ptr<Ui::TfrmAutorizacao> ui;
    Autorizacao m_autorizacao;
    RegistroAuditoria m_trilha;
};

// Asks for a supervisor when the action needs one. The trail row to write with the action ('L' without a
// supervisor, 'A' with one), or nullopt when the action must not run: given up, refused or locked. A local
// database that cannot say lets the action go on as before (it then fails on that database by itself).
// base: the action, terminal, shift and operator.
std::optional<RegistroAuditoria> pedirAutorizacao(Conexao& local, RegistroAuditoria base, QWidget* pai);

// The trail row of an action on this terminal now: its number, the open shift and its operator.
RegistroAuditoria trilhaDoTerminal(Conexao& local, AcaoGuardada acao);
// For the actions that store nothing of their own (the settings, leaving, an export, a reprint): asks when
// needed and appends the trail row by itself. False when the action must not run.
bool autorizarEAnotar(Conexao& local, AcaoGuardada acao, QWidget* pai);
