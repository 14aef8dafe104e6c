/*
 * Shows, saves and tests the printer settings tab. The constructor loads the stored
 * ConfigImpressora into the widgets and re-reads them into m_gravado, the value alterado()
 * compares against and gravaImpressora replaces on a successful write. A test print is queued on
 * FilaImpressao, and its concluido signal brings the result to aoConcluirTeste.
 */
#include "windows/uConfigImpressora.h"

#include "printer/uFilaImpressao.h"
#include "ui/uMensagem.h"
#include "ui_uConfigImpressora.h"

TfrmConfigImpressora::TfrmConfigImpressora(Conexao& local, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfrmConfigImpressora>()), m_store(local),
      m_fila(new FilaImpressao(this)) {
    ui->setupUi(this);
    // A row that cannot be read shows the defaults: no printer.
    m_gravado = m_store.ler().value_or(ConfigImpressora{});
    ui->edtImpressora->setText(m_gravado.destino);
    // Only 32 columns selects position 1 and only codepage 850 selects position 1; any other
    // stored value shows position 0.
    ui->cbColunas->setCurrentIndex(m_gravado.colunas == 32 ? 1 : 0);
    ui->cbCodepage->setCurrentIndex(m_gravado.codepage == 850 ? 1 : 0);
    // Header lines are shown joined by '|': two lines "A" and "B" become "A|B".
    ui->edtCabecalho->setText(m_gravado.cabecalho.join(QLatin1Char('|')));
    ui->ckImpressoraAuto->setChecked(m_gravado.automatico);
    ui->ckGaveta->setChecked(m_gravado.gaveta);
    // The loaded row is replaced by the screen's reading of it, so a value the widgets cannot show
    // (40 stored columns read back as 48) does not count as a change.
    m_gravado = valoresNaTela();

    connect(ui->btnGravarImpressora, &QPushButton::clicked, this, [this] {
        const bool gravou = gravaImpressora();
        Mensagem::informa(gravou ? QStringLiteral("Gravação com sucesso!")
                                 : QStringLiteral("Gravação com error!"));
    });
    connect(ui->btnTestarImpressora, &QPushButton::clicked, this, &TfrmConfigImpressora::testaImpressora);
    connect(ui->btnSairImpressora, &QPushButton::clicked, this, &TfrmConfigImpressora::sairPedido);
    connect(m_fila, &FilaImpressao::concluido, this, &TfrmConfigImpressora::aoConcluirTeste);
}

TfrmConfigImpressora::~TfrmConfigImpressora() = default;

ConfigImpressora TfrmConfigImpressora::valoresNaTela() const {
    ConfigImpressora c;
    c.destino = ui->edtImpressora->text().trimmed();
    c.colunas = ui->cbColunas->currentIndex() == 1 ? 32 : 48;
    c.codepage = ui->cbCodepage->currentIndex() == 1 ? 850 : 860;
    // Blank pieces are dropped and the rest trimmed: "A| |B " gives A and B.
    for (const QString& l : ui->edtCabecalho->text().split(QLatin1Char('|')))
        if (!l.trimmed().isEmpty()) c.cabecalho << l.trimmed();
    c.automatico = ui->ckImpressoraAuto->isChecked();
    c.gaveta = ui->ckGaveta->isChecked();
    return c;
}

bool TfrmConfigImpressora::alterado() const {
    const ConfigImpressora a = valoresNaTela();
    const ConfigImpressora& g = m_gravado;
    return a.destino != g.destino || a.colunas != g.colunas || a.codepage != g.codepage ||
           a.cabecalho != g.cabecalho || a.automatico != g.automatico || a.gaveta != g.gaveta;
}

QPushButton* TfrmConfigImpressora::botaoGravar() const {
    return ui->btnGravarImpressora;
}

bool TfrmConfigImpressora::gravaImpressora() {
    const ConfigImpressora tela = valoresNaTela();
    if (!m_store.gravar(tela)) return false;
    m_gravado = tela;
    return true;
}

void TfrmConfigImpressora::testaImpressora() {
    const ConfigImpressora tela = valoresNaTela();
    // Refused before anything is queued, with focus moved to the printer field.
    if (!tela.ativa()) {
        Mensagem::informa(QStringLiteral("Informe a impressora antes de testar."));
        ui->edtImpressora->setFocus();
        return;
    }
    ui->lbStatusImpressora->setText(QStringLiteral("Imprimindo o teste…"));
    // Built from the screen values, not the stored ones, so unsaved settings can be tried.
    m_fila->enfileirar(
        tela.destino,
        Cupom::codificar(Cupom::montarTeste(tela.cabecalho, tela.colunas, tela.codepage), tela.pagina()),
        QStringLiteral("teste de impressora"));
}

void TfrmConfigImpressora::aoConcluirTeste(int, const QString&, const TransporteImpressora::Resultado& r) {
    // A success and a failure both appear in the status label and a message, the failure as a
    // warning.
    const QString texto =
        r.ok ? QStringLiteral("Teste enviado à impressora.") : TransporteImpressora::textoFalha(r);
    ui->lbStatusImpressora->setText(texto);
    Mensagem::informa(texto, r.ok ? Mensagem::Tipo::Informacao : Mensagem::Tipo::Aviso);
}
