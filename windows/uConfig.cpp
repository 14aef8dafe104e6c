/*
 * Builds and runs the settings dialog. The constructor finds each function's key box through the
 * function table, adds the printer, PIX, supervisors and catalogue tabs, loads the stored settings
 * into the widgets and keeps a snapshot of them in m_gravado. Each save button writes its own
 * group through ConfigStore and updates only its part of that snapshot, so alterado() can compare
 * screen against snapshot, plus each tab's own answer, when leaving. A connection test runs in
 * TesteServidor and answers through its concluido signal; while it lasts, m_esperando is set, an
 * application-wide event filter holds input back and a busy cursor shows, and encerraEspera undoes
 * both however the test ends.
 */
#include "windows/uConfig.h"

#include "data/uDMimport.h"
#include "data/uDmServer.h"
#include "ui/uEspera.h"
#include "ui/uMensagem.h"
#include "ui_uConfig.h"
#include "windows/uConfigCatalogo.h"
#include "windows/uConfigImpressora.h"
#include "windows/uConfigPix.h"
#include "windows/uConfigSupervisores.h"
#include "windows/uFuncoes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <iterator>

namespace {

// The label modes in the order of cbPesoPreco's items.
const char* const modosEtiqueta[] = {"N", "P", "K"};

// Lines the connection status keeps room for: a longer reason is cut, so the groups below never move.
constexpr int linhasStatusConexao = 3;

// The text as it fits `linhas` wrapped lines of `largura`: a word wider than a line (a long address or path)
// loses its middle, and what does not fit ends in "…".
QString cabeNaArea(const QString& texto, const QFontMetrics& fm, int largura, int linhas) {
    // Words wider than a line are elided in the middle first, so word wrap never has to break or
    // overflow them; simplified() also folds newlines and runs of spaces into single spaces.
    QStringList palavras;
    for (const QString& p : texto.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        palavras << (fm.horizontalAdvance(p) > largura ? fm.elidedText(p, Qt::ElideMiddle, largura) : p);
    // Height of `linhas` lines, where each line but the last takes the full line spacing and the
    // last only the font height: with a spacing of 16, a height of 15 and 3 lines, 16 × 2 + 15 =
    // 47 pixels.
    const int altura = fm.lineSpacing() * (linhas - 1) + fm.height();
    const auto cabe = [&](const QString& t) {
        // The measuring box is very tall, so the result is the wrapped height alone and is never
        // clipped.
        return fm.boundingRect(QRect(0, 0, largura, 100000), Qt::TextWordWrap, t).height() <= altura;
    };
    QString resultado = palavras.join(QLatin1Char(' '));
    // Drops whole words from the end until the text with its ellipsis fits; when no word fits at
    // all, only " …" remains.
    while (!cabe(resultado) && !palavras.isEmpty()) {
        palavras.removeLast();
        resultado = palavras.join(QLatin1Char(' ')) + QStringLiteral(" …");
    }
    return resultado;
}

} // namespace

QStringList TfrmConfig::nomesTeclas() {
    return ConfigStore::nomesTeclas();
}

TfrmConfig::TfrmConfig(Conexao& local, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmConfig>()), m_store(local),
      m_teste(new TesteServidor(this)) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(tamanhoJanela);
    // Centred over the main window itself, even where that window does not fit the screen.
    if (parent) move(parent->window()->frameGeometry().center() - rect().center());

    // Only table entries that name a box are bound, in table order, which is the order keys are
    // saved and compared in.
    for (const Funcoes::Funcao& f : Funcoes::tabela) {
        if (!f.caixa) continue;
        auto* caixa = findChild<QComboBox*>(QLatin1String(f.caixa));
        // A debug build stops on a box missing from the design; otherwise that function is skipped
        // and has no box.
        Q_ASSERT_X(caixa, "TfrmConfig", f.caixa);
        if (!caixa) continue;
        // The caption is the text of the label whose buddy is this box, left empty when no label
        // points to it; it names the functions in the duplicate-key message.
        QString legenda;
        for (const QLabel* l : findChildren<QLabel*>())
            if (l->buddy() == caixa) legenda = l->text();
        m_caixas.append({caixa, QString::number(f.codigo), legenda});
    }
    const QStringList nomes = nomesTeclas();
    // Every box gets the same names in the same order, so a position means the same key in each;
    // all start unselected until a stored binding is found.
    for (const CaixaTecla& c : caixasTeclas()) {
        c.caixa->addItems(nomes);
        c.caixa->setCurrentIndex(-1);
    }
    // Kept unselected until buscaConfigBalanca picks a valid position.
    ui->cbTamanhoCodBal->setCurrentIndex(-1);
    ui->cbPesoPreco->setCurrentIndex(-1);
    // Only digits can be typed into the register number; an empty text also passes.
    ui->edtNumeroCaixa->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui->edtNumeroCaixa));
    m_abaImpressora = new TfrmConfigImpressora(local, ui->TabControl1);
    ui->TabControl1->addTab(m_abaImpressora, QStringLiteral("Impressora"));
    connect(m_abaImpressora, &TfrmConfigImpressora::sairPedido, this, [this] { sair(); });
    m_abaPix = new TfrmConfigPix(local, ui->TabControl1);
    ui->TabControl1->addTab(m_abaPix, QStringLiteral("PIX"));
    connect(m_abaPix, &TfrmConfigPix::sairPedido, this, [this] { sair(); });
    // Without DMImp the supervisors tab receives a null connection.
    m_supervisores =
        new TfrmConfigSupervisores(local, DMImp ? &DMImp->FDConnection1 : nullptr, ui->TabControl1);
    ui->TabControl1->addTab(m_supervisores, QStringLiteral("Supervisores"));
    m_abaCatalogo = new TfrmConfigCatalogo(local, ui->TabControl1);
    ui->TabControl1->addTab(m_abaCatalogo, QStringLiteral("Catálogo"));
    // Opens on the TabOutros tab whatever order the tabs were added in.
    ui->TabControl1->setCurrentWidget(ui->TabOutros);
    const QFontMetrics fm(ui->lbStatusConexao->font());
    // Fixed to exactly linhasStatusConexao lines plus both margins, the same height cabeNaArea
    // fits text into, so a long status never resizes the groups around it.
    ui->lbStatusConexao->setFixedHeight(fm.lineSpacing() * (linhasStatusConexao - 1) + fm.height() +
                                        2 * ui->lbStatusConexao->margin());
    // The status is cut to the label's width, known once laid out.
    layout()->activate();
    // The default button follows the tab in view, so the dialog's default-button handling presses
    // that tab's save.
    botaoGravarDaAba()->setDefault(true);
    connect(ui->TabControl1, &QTabWidget::currentChanged, this,
            [this] { botaoGravarDaAba()->setDefault(true); });

    connect(ui->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ui->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(ui->Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    // Button4 runs the same exit as Button2, with its check for unsaved changes.
    connect(ui->Button4, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(ui->Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(m_teste, &TesteServidor::concluido, this, &TfrmConfig::aoConcluirTeste);

    // The widgets are filled before the snapshot is taken, so m_gravado holds what was loaded and
    // the window's own fields start unchanged.
    FormCreate();
    m_gravado = valoresNaTela();
}

TfrmConfig::~TfrmConfig() {
    // Ends a wait still under way, so the override cursor set by testaconexao is restored and the
    // application-wide filter removed.
    encerraEspera();
}

void TfrmConfig::keyPressEvent(QKeyEvent* evento) {
    switch (evento->key()) {
    case Qt::Key_Escape:
        evento->accept();
        // During a test Esc cancels the test instead of leaving.
        if (testandoConexao())
            cancelaTesteConexao();
        else
            sair();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // The buttons leave Enter to the window: the framed one is pressed, or else the tab's save, as typing
        // a value and pressing Enter means "keep it".
        evento->accept();
        auto* focado = qobject_cast<QPushButton*>(focusWidget());
        // A focused button counts only when it belongs to this window; otherwise the save of the
        // tab in view is pressed.
        QPushButton* botao = focado && focado->window() == this ? focado : botaoGravarDaAba();
        // A disabled button is not clicked, so Enter cannot run a save that is switched off.
        if (botao->isEnabled()) botao->click();
        return;
    }
    default:
        QDialog::keyPressEvent(evento);
    }
}

QPushButton* TfrmConfig::botaoGravarDaAba() const {
    if (ui->TabControl1->currentWidget() == m_abaImpressora) return m_abaImpressora->botaoGravar();
    if (ui->TabControl1->currentWidget() == m_abaPix) return m_abaPix->botaoGravar();
    if (ui->TabControl1->currentWidget() == m_supervisores) return m_supervisores->botaoGravar();
    if (ui->TabControl1->currentWidget() == m_abaCatalogo) return m_abaCatalogo->botaoGravar();
    return ui->TabControl1->currentWidget() == ui->TabTeclas ? ui->Button1 : ui->Button3;
}

bool TfrmConfig::eventFilter(QObject* objeto, QEvent* evento) {
    // Acts only while a test waits and only on widgets of this window; other windows' events, and
    // every event outside a test, take the normal route.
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
        // Other input types that EsperaTrabalho lists as ignored are swallowed too; whatever it
        // does not list passes through.
        if (EsperaTrabalho::entradaIgnorada(evento->type())) return true;
        return QDialog::eventFilter(objeto, evento);
    }
}

void TfrmConfig::done(int resultado) {
    // A window closed under a running test lets it go without a word: its answer is dropped.
    if (testandoConexao()) {
        // The test is cancelled and the wait ended before the window closes, with no message and
        // no status shown.
        m_teste->cancelar();
        encerraEspera();
    }
    QDialog::done(resultado);
}

// --- loading

void TfrmConfig::FormCreate() {
    // A row that cannot be read leaves every field empty, and saving then writes what the operator typed.
    m_config = m_store.ler().value_or(Configuracao{});
    // Each of these fills one group of widgets from m_config, except buscaCodigoNoini, which reads
    // the key bindings separately.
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
    // A failed read gives an empty map, and every box stays unselected.
    const QHash<QString, QString> teclaDe = m_store.lerTeclasPorFuncao().value_or(QHash<QString, QString>{});
    for (const CaixaTecla& c : caixasTeclas()) {
        const QString tecla = teclaDe.value(c.funcao);
        // A stored key not among the names gives findText's -1 and leaves the box unselected.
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
    // "4" selects position 0, "5" position 1, "6" position 2; "7", "" or text that is not a number
    // gives -1.
    ui->cbTamanhoCodBal->setCurrentIndex(ok && tamanho >= 4 && tamanho <= 6 ? tamanho - 4 : -1);

    int posicao = -1;
    // The stored mode is matched against modosEtiqueta: "P" gives position 1, and an unknown value
    // leaves -1.
    for (int i = 0; i < int(std::size(modosEtiqueta)); ++i)
        if (m_config.etiqPrecoOuPeso == QLatin1String(modosEtiqueta[i])) posicao = i;
    ui->cbPesoPreco->setCurrentIndex(posicao);
}

// --- saving

TfrmConfig::Valores TfrmConfig::valoresNaTela() const {
    Valores v;
    // Key positions are taken in m_caixas order, the order alterado() and teclasSemRepeticao
    // compare them in.
    for (const CaixaTecla& c : caixasTeclas())
        v.teclas << c.caixa->currentIndex();
    v.ip = ui->edtIPServidor->text();
    v.caminho = ui->edtCaminhoServidor->text();
    v.numero = ui->edtNumeroCaixa->text();
    v.menu = ui->ckMenuVisivel->isChecked();
    v.obriga = ui->CBObrigaPreVendaCartao->isChecked();
    v.tamanho = ui->cbTamanhoCodBal->currentIndex();
    v.modo = ui->cbPesoPreco->currentIndex();
    return v;
}

bool TfrmConfig::alterado() const {
    const Valores a = valoresNaTela();
    const Valores& g = m_gravado;
    // The window's own fields are compared with m_gravado; each tab answers for its own fields.
    return a.teclas != g.teclas || a.ip != g.ip || a.caminho != g.caminho || a.numero != g.numero ||
           a.menu != g.menu || a.obriga != g.obriga || a.tamanho != g.tamanho || a.modo != g.modo ||
           m_abaPix->alterado() || (m_supervisores && m_supervisores->alterado()) ||
           (m_abaImpressora && m_abaImpressora->alterado()) || m_abaCatalogo->alterado();
}

bool TfrmConfig::teclasSemRepeticao() {
    QList<LigacaoTecla> ligacoes;
    for (const CaixaTecla& c : caixasTeclas())
        ligacoes.append({c.caixa->currentIndex() < 0 ? QString() : c.caixa->currentText(), c.funcao});
    const std::optional<TeclaRepetida> repetida = buscarTeclaRepetida(ligacoes);
    if (!repetida) return true;
    const auto posicaoDa = [this](const QString& funcao) {
        for (int i = 0; i < m_caixas.size(); ++i)
            if (m_caixas[i].funcao == funcao) return i;
        return -1;
    };
    const int primeira = posicaoDa(repetida->primeira), segunda = posicaoDa(repetida->segunda);
    // If either function is not one of the boxes, the save is refused without a message.
    if (primeira < 0 || segunda < 0) return false;
    Mensagem::informa(
        QStringLiteral("A tecla %1 está escolhida para duas funções: %2 e %3. Escolha outra tecla "
                       "para uma delas. Nada foi gravado.")
            .arg(repetida->tecla, m_caixas[primeira].legenda, m_caixas[segunda].legenda),
        Mensagem::Tipo::Aviso);
    // Straight to the box to change: the one just chosen, when only one of the two was.
    const auto mudou = [this](int i) {
        // A box counts as changed when its position differs from the snapshot; a missing snapshot
        // entry counts as -1.
        return m_caixas[i].caixa->currentIndex() != m_gravado.teclas.value(i, -1);
    };
    ui->TabControl1->setCurrentWidget(ui->TabTeclas);
    // Focus goes to the first box only when it changed and the second did not; in every other
    // case, to the second.
    m_caixas[mudou(primeira) && !mudou(segunda) ? primeira : segunda].caixa->setFocus();
    return false;
}

bool TfrmConfig::sqlGravaTeclas(const QString& aTecla, const QString& aFuncao, int aZeraTudo) {
    // When emptying, the key and function passed in are not used.
    return aZeraTudo == 1 ? m_store.limparTeclas() : m_store.gravarTecla(aTecla, aFuncao);
}

void TfrmConfig::gravaTeclas() {
    // Duplicates are refused before anything is deleted, so a refused save leaves the stored keys
    // intact.
    if (!teclasSemRepeticao()) return;
    // Every code is emptied first, so a box left without a key leaves its function unbound.
    if (!sqlGravaTeclas(QString(), QString(), 1)) {
        Mensagem::informa(QStringLiteral("Gravação com error!"));
        return;
    }
    // A failed binding does not stop the rest from being written; the key snapshot moves only when
    // every one succeeded, so a partial write still counts as unsaved.
    bool tudoGravado = true;
    for (const CaixaTecla& c : caixasTeclas()) {
        if (c.caixa->currentIndex() < 0) continue;
        if (!sqlGravaTeclas(c.caixa->currentText(), c.funcao, 0)) tudoGravado = false;
    }
    if (tudoGravado) m_gravado.teclas = valoresNaTela().teclas;
    Mensagem::informa(tudoGravado ? QStringLiteral("Gravação efetuada com sucesso!")
                                  : QStringLiteral("Gravação com error!"));
}

void TfrmConfig::gravaConfig() {
    // Only the key bindings are saved here; the other groups are written by Button3Click.
    gravaTeclas();
}

bool TfrmConfig::gravaConfigBalanca() {
    const int tamanho = ui->cbTamanhoCodBal->currentIndex();
    const int modo = ui->cbPesoPreco->currentIndex();
    // Position 0 writes 4 and position 2 writes 6; an unselected size passes nullopt and an
    // unselected mode an empty string.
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
    // A second test is not started while one runs.
    if (testandoConexao()) return;
    // Copied now, so the save offered after the test writes exactly what was tested.
    m_ipTestado = ui->edtIPServidor->text();
    m_caminhoTestado = ui->edtCaminhoServidor->text();
    mostraStatusConexao(QStringLiteral("Testando conexão… (Esc cancela)"));
    // The flag is set before the filter is installed, since eventFilter reads it to decide whether
    // to act.
    m_esperando = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Installed on the application so it sees every widget's events; eventFilter narrows that to
    // this window.
    qApp->installEventFilter(this);
    m_teste->iniciar(m_ipTestado, m_caminhoTestado);
}

void TfrmConfig::encerraEspera() {
    // Guarded by the flag, so a second call, from done() and then the destructor, restores the
    // cursor only once, keeping override-cursor set and restore calls paired.
    if (!m_esperando) return;
    m_esperando = false;
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
}

void TfrmConfig::cancelaTesteConexao() {
    // The test is cancelled before the wait ends, so its answer is not shown after the message
    // below.
    m_teste->cancelar();
    encerraEspera();
    mostraStatusConexao(QStringLiteral("Teste de conexão cancelado."));
    Mensagem::informa(
        QStringLiteral("Teste de conexão cancelado: a conexão com o servidor Telvo não foi alterada."));
}

void TfrmConfig::mostraStatusConexao(const QString& texto) {
    QLabel* l = ui->lbStatusConexao;
    // Text width is the contents rect minus a margin on each side, matching the height set in the
    // constructor.
    const int largura = l->contentsRect().width() - 2 * l->margin();
    l->setText(cabeNaArea(texto, QFontMetrics(l->font()), largura, linhasStatusConexao));
}

void TfrmConfig::aoConcluirTeste(const ResultadoTesteServidor& resultado) {
    // The wait ends first, so the messages that follow can be answered.
    encerraEspera();
    // The live connection stays where it is: a test tells, a save moves.
    mostraStatusConexao(resultado.conectou ? QStringLiteral("Conectado.") : resultado.motivo);
    Mensagem::informa(resultado.conectou ? QStringLiteral("Teste de conexão com sucesso!")
                                         : QStringLiteral("ERROR na Conexão!"));
    // Only a successful test offers to save.
    if (resultado.conectou) ofereceGravarServidorTestado();
}

void TfrmConfig::ofereceGravarServidorTestado() {
    // No offer when the tested server, spaces aside, is already the saved one.
    if (m_ipTestado.trimmed() == m_gravado.ip.trimmed() &&
        m_caminhoTestado.trimmed() == m_gravado.caminho.trimmed())
        return;
    // Não by default: a server may be tested only to know it answers.
    if (!Mensagem::confirma(
            QStringLiteral("Gravar agora o servidor testado? As próximas exportações passam a "
                           "usá-lo."),
            Mensagem::Padrao::Nao))
        return;
    // The snapshot takes the tested values only when the save succeeded.
    const bool gravou = gravaServidor(m_ipTestado, m_caminhoTestado);
    if (gravou) {
        m_gravado.ip = m_ipTestado;
        m_gravado.caminho = m_caminhoTestado;
    }
    Mensagem::informa(gravou ? QStringLiteral("Gravação com sucesso!")
                             : QStringLiteral("Gravação com error!"));
}

bool TfrmConfig::gravaServidor(const QString& ip, const QString& caminho) {
    if (!m_store.gravarServidor(ip, caminho)) return false;
    // Without DMServer only the stored values change.
    if (DMServer) apontarServidor(DMServer->ConTelvo, ip, caminho);
    return true;
}

// --- buttons

void TfrmConfig::Button1Click() {
    // Duplicates are refused before the question; gravaTeclas checks again before writing.
    if (!teclasSemRepeticao()) return;
    if (!Mensagem::confirma(QStringLiteral("Gravar Informações?"), Mensagem::Padrao::Sim,
                            Mensagem::Tipo::Aviso))
        return;
    gravaConfig();
}

void TfrmConfig::Button3Click() {
    // Each group is written even when an earlier one failed; any failure is reported.
    const Valores tela = valoresNaTela();
    const bool balanca = gravaConfigBalanca();
    const bool outras = gravaOutrasConfig();
    const bool servidor = gravaServidor(tela.ip, tela.caminho);
    if (balanca && outras && servidor) {
        // The key positions are kept from the old snapshot, as this button does not write keys.
        const QList<int> teclas = m_gravado.teclas;
        m_gravado = tela;
        m_gravado.teclas = teclas;
    }
    Mensagem::informa(balanca && outras && servidor ? QStringLiteral("Gravação com sucesso!")
                                                    : QStringLiteral("Gravação com error!"));
}

void TfrmConfig::Button5Click() {
    // Nothing happens with either field empty or a test already running.
    if (testandoConexao() || ui->edtIPServidor->text().isEmpty() || ui->edtCaminhoServidor->text().isEmpty())
        return;
    testaconexao();
}

void TfrmConfig::Button2Click() {
    sair();
}

void TfrmConfig::sair() {
    // Asks only when something changed, with Não as the default answer.
    if (alterado() && !Mensagem::confirma(QStringLiteral("Sair sem gravar as alterações?"),
                                          Mensagem::Padrao::Nao, Mensagem::Tipo::Aviso))
        return;
    close();
}
