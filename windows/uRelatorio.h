#pragma once

#include "report/uRelatorioCaixa.h"

#include <QDialog>
#include <QString>

class FilaImpressao;
class QPrinter;

namespace Ui {
class TfrmRelatorio;
}

// The closing report on paper: an A4 page laid out from HTML, or an 80 mm receipt strip of the plain
// text, as long as the report.
namespace ImpressaoRelatorio {

// The A4 page; the window shows the same.
QString html(const RelatorioCaixa& r);
// Lays the report out on an open-for-use printer (page size and margins are set here).
bool imprimir(const RelatorioCaixa& r, LayoutRelatorio layout, QPrinter& impressora, QString* erro);
bool gravarPdf(const RelatorioCaixa& r, LayoutRelatorio layout, const QString& arquivo, QString* erro);
// <windir>/Relatorios
QString pasta();
// Writes the report into pasta() under TextoRelatorio::nomeArquivo; *arquivo receives the path.
bool salvar(const RelatorioCaixa& r, LayoutRelatorio layout, QString* arquivo, QString* erro);

} // namespace ImpressaoRelatorio

// The report of one shift on screen. Keyboard only: the counted cash first, Enter stores the count
// and prints, Esc closes. Every report shown is saved as a PDF under <windir>/Relatorios.
class TfrmRelatorio : public QDialog {
    Q_OBJECT
  public:
    TfrmRelatorio(RelatorioStore& store, const RelatorioCaixa& relatorio, const ConfiguracaoRelatorio& config,
                  QWidget* parent = nullptr);
    ~TfrmRelatorio() override;

    // Sends the prints into a PDF file instead of a printer (tests, or no printer at hand).
    void definirImpressoraPdf(const QString& arquivo) { m_impressoraPdf = arquivo; }
    const RelatorioCaixa& relatorio() const { return m_relatorio; }
    QString arquivoSalvo() const { return m_arquivoSalvo; }

    void FormShow();
    void FormKeyDown(int& key, QString& keyChar, Qt::KeyboardModifiers shift);
    void edtContadoKeyDown(int& key, QString& keyChar, Qt::KeyboardModifiers shift);
    void edtContadoChange();
    // Enter: stores a typed count, saves the PDF again and prints. False when nothing was printed.
    bool imprimirRelatorio();
    // F9: the receipt layout to the slip printer of the settings, off this thread; the answer comes in the
    // status line. False when nothing was sent (no printer set).
    bool imprimirNaImpressoraDeCupom();

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

  private:
    void mostrarRelatorio();
    // The whole window on the screen it opens on, key help included, at most at its designed size.
    void caberNaTela();
    bool salvarArquivo();
    bool enviarImpressora(QString* destino, QString* erro);
    void rolar(int paginas);

    Ui::TfrmRelatorio* ui;
    RelatorioStore& m_store;
    RelatorioCaixa m_relatorio;
    ConfiguracaoRelatorio m_config;
    QString m_impressoraPdf;
    QString m_arquivoSalvo;
    bool m_salvouAoMostrar = false;
    QSize m_tamanhoDesenhado;
    FilaImpressao* m_fila = nullptr;
};
