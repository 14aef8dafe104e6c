#pragma once

#include "settings/uConfiguracao.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <memory>

class QComboBox;
class QKeyEvent;

namespace Ui {
class TfrmConfig;
}

// The settings window: key bindings of the configurable functions, the Telvo server (with a connection test),
// the register number, the side menu, the card rule and the scale-label settings. Reads the settings row once
// when created; each save button writes its own tab. Tests reach the widgets by their design names.
class TfrmConfig : public QDialog {
    Q_OBJECT
  public:
    // local: the terminal's own database, where the settings are kept.
    explicit TfrmConfig(Conexao& local, QWidget* parent = nullptr);
    ~TfrmConfig() override;

    void FormCreate();
    void buscaOutrasConfig();
    void buscaCodigoNoini();
    void buscaCaminhoServer();
    void buscaConfigBalanca();

    void gravaConfig();
    void gravaTeclas();
    // aZeraTudo = 1 empties every key, otherwise binds aFuncao to aTecla. True when it ran without error.
    bool sqlGravaTeclas(const QString& aTecla, const QString& aFuncao, int aZeraTudo);
    // Both answer whether every statement ran, so "Gravar" never reports a failed write as saved.
    bool gravaOutrasConfig();
    bool gravaConfigBalanca();
    // Starts the test and returns: the server is tried on a worker thread while the window repaints and says
    // so; keys wait, except Esc, which gives the test up. The answer comes as a message, and on success the
    // live Telvo connection takes the tested values.
    void testaconexao();
    bool testandoConexao() const;

    void Button1Click();
    void Button3Click();
    void Button5Click();
    void Button2Click();

    // The bindable key names, in the order of the boxes' items.
    static QStringList nomesTeclas();

  protected:
    // Only the "Sair" buttons close the window: Escape does nothing here, except give up a connection test.
    void keyPressEvent(QKeyEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void done(int resultado) override;

  private:
    void aoConcluirTeste(const ResultadoTesteServidor& resultado);
    void cancelaTesteConexao();
    // Ends the wait of a test: cursor and key filter off.
    void encerraEspera();

    struct CaixaTecla {
        QComboBox* caixa;
        QString funcao;
    };
    // The key boxes in the order they are saved, from the table of function codes.
    QList<CaixaTecla> caixasTeclas() const { return m_caixas; }

    std::unique_ptr<Ui::TfrmConfig> ui;
    ConfigStore m_store;
    // The settings row as read when the window was made; empty when it could not be read.
    Configuracao m_config;
    QList<CaixaTecla> m_caixas;
    TesteServidor* m_teste;
    // The values under test, taken when it started: typing during the test cannot change them.
    QString m_ipTestado, m_caminhoTestado;
    bool m_esperando = false;
};
