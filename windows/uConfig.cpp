#include "windows/uConfig.h"

#include "data/uDmServer.h"
#include "ui/uEspera.h"
#include "ui/uMensagem.h"
#include "ui_uConfig.h"
#include "windows/uFuncoes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <iterator>

namespace {

// The label modes in the order of cbPesoPreco's items.
const char* const modosEtiqueta[] = {"N", "P", "K"};

} // namespace

QStringList TfrmConfig::nomesTeclas() {
    return ConfigStore::nomesTeclas();
}

TfrmConfig::TfrmConfig(Conexao& local, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmConfig>()), m_store(local),
      m_teste(new TesteServidor(this)) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(407, 494);
    // Centred over the main window itself, even where that window does not fit the screen.
    if (parent) move(parent->window()->frameGeometry().center() - rect().center());

    for (const Funcoes::Funcao& f : Funcoes::tabela) {
        if (!f.caixa) continue;
        auto* caixa = findChild<QComboBox*>(QLatin1String(f.caixa));
        Q_ASSERT_X(caixa, "TfrmConfig", f.caixa);
        if (caixa) m_caixas.append({caixa, QString::number(f.codigo)});
    }
    const QStringList nomes = nomesTeclas();
    for (const CaixaTecla& c : caixasTeclas()) {
        c.caixa->addItems(nomes);
        c.caixa->setCurrentIndex(-1);
    }
    ui->cbTamanhoCodBal->setCurrentIndex(-1);
    ui->cbPesoPreco->setCurrentIndex(-1);
    ui->edtNumeroCaixa->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui->edtNumeroCaixa));
    ui->TabControl1->setCurrentWidget(ui->TabOutros);

    connect(ui->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ui->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(ui->Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(ui->Button4, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(ui->Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(m_teste, &TesteServidor::concluido, this, &TfrmConfig::aoConcluirTeste);

    FormCreate();
}

TfrmConfig::~TfrmConfig() {
    encerraEspera();
}

void TfrmConfig::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_Escape) {
        evento->accept();
        if (testandoConexao()) cancelaTesteConexao();
        return;
    }
    QDialog::keyPressEvent(evento);
}

bool TfrmConfig::eventFilter(QObject* objeto, QEvent* evento) {
    if (!m_esperando || !objeto->isWidgetType() || static_cast<QWidget*>(objeto)->window() != this)
        return QDialog::eventFilter(objeto, evento);
    switch (evento->type()) {
    case QEvent::KeyPress:
        // Esc gives the test up; nothing else is typed or run while it lasts.
        if (static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Escape) cancelaTesteConexao();
        return true;
    case QEvent::ShortcutOverride:
        // Accepted, so that no shortcut runs either: the key press itself comes next, and is kept out above.
        evento->accept();
        return true;
    default:
        if (EsperaTrabalho::entradaIgnorada(evento->type())) return true;
        return QDialog::eventFilter(objeto, evento);
    }
}

void TfrmConfig::done(int resultado) {
    // A window closed under a running test lets it go without a word: its answer is dropped.
    if (testandoConexao()) {
        m_teste->cancelar();
        encerraEspera();
    }
    QDialog::done(resultado);
}

// --- loading

void TfrmConfig::FormCreate() {
    // A row that cannot be read leaves every field empty, and saving then writes what the operator typed.
    m_config = m_store.ler().value_or(Configuracao{});
    buscaOutrasConfig();
    buscaCodigoNoini();
    buscaCaminhoServer();
    buscaConfigBalanca();
}

void TfrmConfig::buscaOutrasConfig() {
    ui->edtNumeroCaixa->setText(m_config.numeroCaixa);
    ui->ckMenuVisivel->setChecked(m_config.menuVisivel);
    ui->CBObrigaPreVendaCartao->setChecked(m_config.obrigaPreVendaCartao);
}

void TfrmConfig::buscaCodigoNoini() {
    const QHash<QString, QString> teclaDe = m_store.lerTeclasPorFuncao().value_or(QHash<QString, QString>{});
    for (const CaixaTecla& c : caixasTeclas()) {
        const QString tecla = teclaDe.value(c.funcao);
        if (!tecla.isEmpty()) c.caixa->setCurrentIndex(c.caixa->findText(tecla));
    }
}

void TfrmConfig::buscaCaminhoServer() {
    ui->edtIPServidor->setText(m_config.ipTelvoServer);
    ui->edtCaminhoServidor->setText(m_config.pathTelvoServer);
}

void TfrmConfig::buscaConfigBalanca() {
    // Anything but 4, 5 or 6 would select a position that does not exist: leave the list unselected,
    // and saving then keeps the stored value.
    bool ok = false;
    const int tamanho = m_config.tamCodBal.toInt(&ok);
    ui->cbTamanhoCodBal->setCurrentIndex(ok && tamanho >= 4 && tamanho <= 6 ? tamanho - 4 : -1);

    int posicao = -1;
    for (int i = 0; i < int(std::size(modosEtiqueta)); ++i)
        if (m_config.etiqPrecoOuPeso == QLatin1String(modosEtiqueta[i])) posicao = i;
    ui->cbPesoPreco->setCurrentIndex(posicao);
}

// --- saving

bool TfrmConfig::sqlGravaTeclas(const QString& aTecla, const QString& aFuncao, int aZeraTudo) {
    return aZeraTudo == 1 ? m_store.limparTeclas() : m_store.gravarTecla(aTecla, aFuncao);
}

void TfrmConfig::gravaTeclas() {
    // Every code is emptied first, so a box left without a key leaves its function unbound.
    if (!sqlGravaTeclas(QString(), QString(), 1)) {
        Mensagem::informa(QStringLiteral("Gravação com error!"));
        return;
    }
    bool tudoGravado = true;
    for (const CaixaTecla& c : caixasTeclas()) {
        if (c.caixa->currentIndex() < 0) continue;
        if (!sqlGravaTeclas(c.caixa->currentText(), c.funcao, 0)) tudoGravado = false;
    }
    Mensagem::informa(tudoGravado ? QStringLiteral("Gravação efetuada com sucesso!")
                                  : QStringLiteral("Gravação com error!"));
}

void TfrmConfig::gravaConfig() {
    gravaTeclas();
}

bool TfrmConfig::gravaConfigBalanca() {
    const int tamanho = ui->cbTamanhoCodBal->currentIndex();
    const int modo = ui->cbPesoPreco->currentIndex();
    return m_store.gravarBalanca(tamanho >= 0 ? std::optional<int>(tamanho + 4) : std::nullopt,
                                 modo >= 0 && modo < int(std::size(modosEtiqueta))
                                     ? QString::fromLatin1(modosEtiqueta[modo])
                                     : QString());
}

bool TfrmConfig::gravaOutrasConfig() {
    return m_store.gravarOutras(ui->edtNumeroCaixa->text(), ui->ckMenuVisivel->isChecked(),
                                ui->CBObrigaPreVendaCartao->isChecked());
}

bool TfrmConfig::testandoConexao() const {
    return m_teste->emAndamento();
}

void TfrmConfig::testaconexao() {
    if (testandoConexao()) return;
    m_ipTestado = ui->edtIPServidor->text();
    m_caminhoTestado = ui->edtCaminhoServidor->text();
    ui->lbStatusConexao->setText(QStringLiteral("Testando conexão… (Esc cancela)"));
    m_esperando = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    qApp->installEventFilter(this);
    m_teste->iniciar(m_ipTestado, m_caminhoTestado);
}

void TfrmConfig::encerraEspera() {
    if (!m_esperando) return;
    m_esperando = false;
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
}

void TfrmConfig::cancelaTesteConexao() {
    m_teste->cancelar();
    encerraEspera();
    ui->lbStatusConexao->setText(QStringLiteral("Teste de conexão cancelado."));
    Mensagem::informa(
        QStringLiteral("Teste de conexão cancelado: a conexão com o servidor Telvo não foi alterada."));
}

void TfrmConfig::aoConcluirTeste(const ResultadoTesteServidor& resultado) {
    encerraEspera();
    try {
        // The live connection takes the tested values either way, so the next export uses them though nothing
        // was saved. The server has just answered: connecting here does not wait on it.
        Conexao& servidor = DMServer->ConTelvo;
        servidor.desconectar();
        servidor.definir(m_ipTestado, m_caminhoTestado);
        QString motivo = resultado.motivo;
        const bool conectou = resultado.conectou && servidor.tentarConectar(&motivo) && servidor.conectado();
        ui->lbStatusConexao->setText(conectou ? QStringLiteral("Conectado.") : motivo);
        Mensagem::informa(conectou ? QStringLiteral("Teste de conexão com sucesso!")
                                   : QStringLiteral("ERROR na Conexão!"));
    } catch (const std::exception&) {
        ui->lbStatusConexao->clear();
        Mensagem::informa(QStringLiteral("Ocorreu uma Falha na configuração no Banco Firebird!"));
    }
}

// --- buttons

void TfrmConfig::Button1Click() {
    if (!Mensagem::confirma(QStringLiteral("Gravar Informações?"), Mensagem::Padrao::Sim,
                            Mensagem::Tipo::Aviso))
        return;
    gravaConfig();
}

void TfrmConfig::Button3Click() {
    // Each group is written even when an earlier one failed; any failure is reported.
    const bool balanca = gravaConfigBalanca();
    const bool outras = gravaOutrasConfig();
    const bool servidor = m_store.gravarServidor(ui->edtIPServidor->text(), ui->edtCaminhoServidor->text());
    Mensagem::informa(balanca && outras && servidor ? QStringLiteral("Gravação com sucesso!")
                                                    : QStringLiteral("Gravação com error!"));
}

void TfrmConfig::Button5Click() {
    if (testandoConexao() || ui->edtIPServidor->text().isEmpty() || ui->edtCaminhoServidor->text().isEmpty())
        return;
    testaconexao();
}

void TfrmConfig::Button2Click() {
    close();
}
