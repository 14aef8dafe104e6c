#pragma once

#include "settings/uConfiguracao.h"

#include <QDialog>
#include <QList>
#include <QSize>
#include <QString>
#include <memory>

class QComboBox;
class TfrmConfigPix;
class TfrmConfigImpressora;
class QPushButton;
class QKeyEvent;
class TfrmConfigCatalogo;

namespace Ui {
class TfrmConfig;
}
class TfrmConfigSupervisores;

// The settings window: key bindings of the configurable functions, the Telvo server (with a connection test),
// the register number, the side menu, the card rule and the scale-label settings. Reads the settings row once
// when created; each save button writes its own tab. Tests reach the widgets by their design names.
class TfrmConfig : public QDialog {
    Q_OBJECT
  public:
    // Fixed; well inside the smallest screen the terminal runs on (1024 × 768).
    static constexpr QSize tamanhoJanela{560, 560};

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
    // so; keys wait, except Esc, which gives the test up. The answer comes as a message. A test never moves
    // the live Telvo connection: only a save does (a successful test offers one).
    void testaconexao();
    bool testandoConexao() const;

    void Button1Click();
    void Button3Click();
    void Button5Click();
    void Button2Click();

    // Both "Sair" buttons and Esc: asks first when something changed since the window opened or was last
    // saved.
    void sair();
    // Something on either tab differs from what was loaded or last saved.
    bool alterado() const;

    // The bindable key names, in the order of the boxes' items.
    static QStringList nomesTeclas();

  protected:
    // Esc leaves as "Sair" does, or gives a running connection test up. Enter presses the focused button;
    // from anywhere else, the save button of the tab in view.
    void keyPressEvent(QKeyEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void done(int resultado) override;

  private:
    void aoConcluirTeste(const ResultadoTesteServidor& resultado);
    void ofereceGravarServidorTestado();
    void cancelaTesteConexao();
    // Saves the server and points the live connection at it.
    bool gravaServidor(const QString& ip, const QString& caminho);
    // Refuses, with a message naming both functions, a key chosen in two boxes. True when none is.
    bool teclasSemRepeticao();
    QPushButton* botaoGravarDaAba() const;
    // The status of the connection test, cut to the lines of its fixed area.
    void mostraStatusConexao(const QString& texto);
    // Ends the wait of a test: cursor and key filter off.
    void encerraEspera();

    struct CaixaTecla {
        QComboBox* caixa;
        QString funcao;
        QString legenda; // the caption beside the box
    };
    // What the operator can change, as a save would write it.
    struct Valores {
        QList<int> teclas; // the boxes' positions, in caixasTeclas() order
        QString ip, caminho, numero;
        bool menu = false, obriga = false;
        int tamanho = -1, modo = -1;
    };
    Valores valoresNaTela() const;
    // The key boxes in the order they are saved, from the table of function codes.
    QList<CaixaTecla> caixasTeclas() const { return m_caixas; }

    std::unique_ptr<Ui::TfrmConfig> ui;
    ConfigStore m_store;
    // The settings row as read when the window was made; empty when it could not be read.
    Configuracao m_config;
    QList<CaixaTecla> m_caixas;
    TesteServidor* m_teste;
    // The "PIX" tab, with its own save.
    TfrmConfigPix* m_abaPix = nullptr;
    // The "Supervisores" tab.
    TfrmConfigSupervisores* m_supervisores = nullptr;
    // The "Impressora" tab, a form of its own.
    TfrmConfigImpressora* m_abaImpressora = nullptr;
    TfrmConfigCatalogo* m_abaCatalogo = nullptr;
    // The values under test, taken when it started: typing during the test cannot change them.
    QString m_ipTestado, m_caminhoTestado;
    bool m_esperando = false;
    // As loaded or last saved, each part updated by its own save.
    Valores m_gravado;
};
