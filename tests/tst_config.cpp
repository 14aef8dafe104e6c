/*
 * Runs the settings window TfrmConfig against the test databases: key bindings, the "Outros"
 * settings, the server connection test, keyboard use, layout at the limits, and opening the window
 * from the sale page. Results are read back from the local teclas and config tables, not from the
 * widgets. Messages are scripted through Mensagem: responder queues the answers to questions, and
 * textos records every text shown. recusarQuando installs a trigger so that chosen updates fail.
 * PortaMuda and MedidorLaco make a server that never answers and measure how long the UI thread
 * was held. AoAbrir reaches the modal window opened from the main window. Each test builds
 * AmbienteJanela before any window, so windows read the prepared databases and are destroyed
 * before the environment.
 */
#include "data/uConexao.h"
#include "data/uDM.h"
#include "data/uDmServer.h"
#include "data/uErro.h"
#include "data/uFuncao.h"
#include "data/uSql.h"
#include "export/uExportacaoAssincrona.h"
#include "tests/support/AmbienteJanela.h"
#include "tests/support/Janelas.h"
#include "tests/support/Recorte.h"
#include "ui/uMensagem.h"
#include "windows/uConfig.h"
#include "windows/uFuncoes.h"
#include "windows/uPrincipal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QtTest>
#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// The settings window against real databases: key bindings, the other settings, the server
// connection test and the way the main window opens it.
class TstConfig : public QObject {
    Q_OBJECT
  private slots:
    // Runs after every test, pass or fail.
    void cleanup();

    void janela();
    void caixaDeCadaFuncao_data();
    void caixaDeCadaFuncao();
    void caixasDaTabelaDeFuncoes();
    void cargaUltimaTeclaVence_data();
    void cargaUltimaTeclaVence();
    void teclaEmDuasCaixas_data();
    void teclaEmDuasCaixas();
    void caixaSemSelecao();
    void respostaNaoNaoGrava();
    void falhaAoGravarTeclas_data();
    void falhaAoGravarTeclas();
    void novaTeclaValeNaHora();

    void cargaOutrasConfig_data();
    void cargaOutrasConfig();
    void gravaOutrasConfig_data();
    void gravaOutrasConfig();
    void tamanhoCodBal_data();
    void tamanhoCodBal();
    void tipoEtiqueta_data();
    void tipoEtiqueta();
    void gravaBalancaEscolhida_data();
    void gravaBalancaEscolhida();
    void falhaAoGravarConfig_data();
    void falhaAoGravarConfig();

    void testeConexaoNaoMudaServidor_data();
    void testeConexaoNaoMudaServidor();
    void gravarMudaServidor_data();
    void gravarMudaServidor();
    void testeConexaoFalha_data();
    void testeConexaoFalha();
    void testeConexaoSemResposta();
    void testeConexaoServidorMudo_data();
    void testeConexaoServidorMudo();
    void testeConexaoCampoVazio_data();
    void testeConexaoCampoVazio();

    void teclasDaJanela_data();
    void teclasDaJanela();
    void nadaCortado();
    void statusLongoNaoMoveBalanca();

    void acessaConfig_data();
    void acessaConfig();
    void novaTeclaNaTelaDeVenda();
};

namespace {

// The object names of the key boxes. The order decides which key noLimite gives each box; other
// helpers only need the set.
const char* const caixas[] = {"cbAberturaCaixa", "cbCancelaItem",  "cbCancelaCupom",    "cbFechaCaixa",
                              "cbFundodeCaixa",  "cbPesquisaProd", "cbConsultaProd",    "cbConfig",
                              "cbExportaVenda",  "cbSangria",      "cbVendasPendentes", "cbMenu",
                              "cbReimprimir"};

// Finds a key box of the window by its object name.
QComboBox* caixa(TfrmConfig& f, const QString& nome) {
    return componente<QComboBox>(f, nome);
}

// The settings window's parts by their design names.
struct TelaConfig {
    // Resolves every widget of the window once, at construction. ui(f) builds a fresh one on each
    // call, so it always reflects the window passed, including a modal one reached inside an
    // AoAbrir action.
    explicit TelaConfig(const TfrmConfig& f)
        : lbTitulo(componente<QLabel>(f, "lbTitulo")), TabControl1(componente<QTabWidget>(f, "TabControl1")),
          TabTeclas(componente<QWidget>(f, "TabTeclas")), TabOutros(componente<QWidget>(f, "TabOutros")),
          lyTeclas(componente<QGridLayout>(f, "lyTeclas")), Button1(componente<QPushButton>(f, "Button1")),
          Button2(componente<QPushButton>(f, "Button2")), Button3(componente<QPushButton>(f, "Button3")),
          Button4(componente<QPushButton>(f, "Button4")), Button5(componente<QPushButton>(f, "Button5")),
          GroupBox1(componente<QGroupBox>(f, "GroupBox1")), GroupBox2(componente<QGroupBox>(f, "GroupBox2")),
          GroupBox3(componente<QGroupBox>(f, "GroupBox3")),
          edtIPServidor(componente<QLineEdit>(f, "edtIPServidor")),
          lbStatusConexao(componente<QLabel>(f, "lbStatusConexao")),
          edtCaminhoServidor(componente<QLineEdit>(f, "edtCaminhoServidor")),
          edtNumeroCaixa(componente<QLineEdit>(f, "edtNumeroCaixa")),
          ckMenuVisivel(componente<QCheckBox>(f, "ckMenuVisivel")),
          CBObrigaPreVendaCartao(componente<QCheckBox>(f, "CBObrigaPreVendaCartao")),
          cbTamanhoCodBal(componente<QComboBox>(f, "cbTamanhoCodBal")),
          cbPesoPreco(componente<QComboBox>(f, "cbPesoPreco")),
          cbFundodeCaixa(componente<QComboBox>(f, "cbFundodeCaixa")),
          cbSangria(componente<QComboBox>(f, "cbSangria")), cbConfig(componente<QComboBox>(f, "cbConfig")),
          cbConsultaProd(componente<QComboBox>(f, "cbConsultaProd")),
          cbExportaVenda(componente<QComboBox>(f, "cbExportaVenda")) {}

    QLabel* lbTitulo;
    QTabWidget* TabControl1;
    QWidget* TabTeclas;
    QWidget* TabOutros;
    QGridLayout* lyTeclas;
    // Button1 "Gravar Teclas" and Button2 "Sair" belong to the key tab; Button3 "Gravar" and
    // Button4 "Sair" belong to the "Outros" tab; Button5 runs the connection test.
    QPushButton *Button1, *Button2, *Button3, *Button4, *Button5;
    QGroupBox *GroupBox1, *GroupBox2, *GroupBox3;
    QLineEdit* edtIPServidor;
    QLabel* lbStatusConexao;
    QLineEdit *edtCaminhoServidor, *edtNumeroCaixa;
    QCheckBox *ckMenuVisivel, *CBObrigaPreVendaCartao;
    QComboBox *cbTamanhoCodBal, *cbPesoPreco;
    QComboBox *cbFundodeCaixa, *cbSangria, *cbConfig, *cbConsultaProd, *cbExportaVenda;
};

TelaConfig ui(const TfrmConfig& f) {
    return TelaConfig(f);
}

// Key name -> bound code, for every row of teclas.
QMap<QString, QString> teclas() {
    QMap<QString, QString> r;
    for (const QSqlRecord& l : AmbienteTeste::local(QStringLiteral("select NOME, FUNCAOTECLA from teclas")))
        r.insert(l.value(0).toString().trimmed(), l.value(1).toString().trimmed());
    return r;
}

// The function code of a key box, from the table of function codes.
QString funcaoDa(const QString& nomeCaixa) {
    // Entries with no box are skipped. A box name that no entry carries gives an empty string.
    for (const Funcoes::Funcao& f : Funcoes::tabela)
        if (f.caixa && nomeCaixa == QLatin1String(f.caixa)) return QString::number(f.codigo);
    return {};
}

// Returns the keys bound to one function code, in QMap key order. With the seed, "333" gives
// {"C"}.
QStringList teclasCom(const QString& funcao) {
    QStringList r;
    const auto todas = teclas();
    for (auto it = todas.begin(); it != todas.end(); ++it)
        if (it.value() == funcao) r << it.key();
    return r;
}

// Reads one column of the config table. The name is spliced into the statement, so only fixed
// column names are passed here.
QString configTexto(const QString& coluna) {
    return AmbienteTeste::valorLocal(QStringLiteral("select ") + coluna + QStringLiteral(" from config"))
        .toString()
        .trimmed();
}

// Every box without a key, except the ones given.
void soEstas(TfrmConfig& f, const QMap<QString, QString>& escolhas) {
    // Index -1 empties every box. setCurrentText then selects the matching item:
    // {{"cbFundodeCaixa","A"},{"cbSangria","B"}} leaves only those two boxes with a key.
    for (const char* nome : caixas)
        caixa(f, QLatin1String(nome))->setCurrentIndex(-1);
    for (auto it = escolhas.begin(); it != escolhas.end(); ++it)
        caixa(f, it.key())->setCurrentText(it.value());
}

// Clears the log first, so textos() holds only this save's messages. The answer is queued before
// the click because the save asks "Gravar Informações?" before writing.
void gravarTeclas(TfrmConfig& f, bool resposta) {
    Mensagem::limpar();
    Mensagem::responder(resposta);
    ui(f).Button1->click();
}

// A database error raised by a trigger, so one chosen statement fails while the others run.
void recusarQuando(const QString& tabela, const QString& condicao) {
    // The exception must exist before the trigger that raises it.
    AmbienteTeste::executarLocal(QStringLiteral("create exception tst_recusa 'recusado pelo teste'"));
    // Builds a before-update trigger that raises when the condition holds for a row. For example,
    // "new.NOME = 'F7' and new.FUNCAOTECLA = '115'" fails only that row's update and lets the
    // others through.
    AmbienteTeste::executarLocal(QStringLiteral("create trigger tst_gatilho_recusa for ") + tabela +
                                 QStringLiteral(" before update as begin if (") + condicao +
                                 QStringLiteral(") then exception tst_recusa; end"));
}

// A local port whose accept queue is full: the kernel drops every further connection attempt, as
// with a host that never answers.
class PortaMuda {
  public:
    // Binds loopback with port 0 (a{} zeroes sin_port), so the kernel picks a free port, which
    // getsockname reads back. A backlog of 0 plus three connecting clients fills the queue. No
    // accept() is ever called, so the queue stays full for the object's life.
    PortaMuda() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_escuta = ::socket(AF_INET, SOCK_STREAM, 0);
        socklen_t n = sizeof a;
        if (m_escuta < 0 || ::bind(m_escuta, reinterpret_cast<sockaddr*>(&a), n) != 0 ||
            ::listen(m_escuta, 0) != 0 || ::getsockname(m_escuta, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            qFatal("cannot open a listening socket");
        // The port comes back in network byte order.
        m_porta = ntohs(a.sin_port);
        for (int i = 0; i < 3; ++i) {
            // Non-blocking, so connect returns at once, normally with the handshake still in
            // progress; its result is not needed.
            const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(c, reinterpret_cast<sockaddr*>(&a), n);
            m_clientes << c;
        }
        // Gives the three handshakes time to fill the queue before the port is used.
        QTest::qWait(200);
    }
    ~PortaMuda() {
        for (int c : m_clientes)
            ::close(c);
        ::close(m_escuta);
    }
    // Copying is deleted: two copies would close the same descriptors twice.
    PortaMuda(const PortaMuda&) = delete;
    PortaMuda& operator=(const PortaMuda&) = delete;
    int porta() const { return m_porta; }

  private:
    int m_escuta = -1;
    int m_porta = 0;
    QList<int> m_clientes;
};

// The longest time the event loop went without running a 10 ms timer, from construction on: how long the
// UI thread was kept from the operator.
class MedidorLaco {
  public:
    // Every 10 ms tick stores the time since the previous tick and keeps the largest. The timer
    // only fires while an event loop runs, so a UI thread stuck in a blocking call shows up as one
    // long gap. The meter must be built before the action being measured.
    MedidorLaco() {
        QObject::connect(&m_tique, &QTimer::timeout,
                         [this] { m_maior = std::max(m_maior, m_relogio.restart()); });
        m_relogio.start();
        m_tique.start(10);
    }
    // Also counts the time since the last tick, so a stall still in progress when this is read is
    // not missed. For example, ticks every 10 ms followed by 250 ms without one give about 250.
    qint64 maiorIntervalo() const { return std::max(m_maior, m_relogio.elapsed()); }

  private:
    QTimer m_tique;
    QElapsedTimer m_relogio;
    qint64 m_maior = 0;
};

// Clicks "Teste de conexão" and waits for the answer; the time taken, or -1 when none came within 8 s.
qint64 testarConexao(TfrmConfig& f) {
    QElapsedTimer relogio;
    relogio.start();
    // The click only starts the test; qWaitFor keeps the event loop running while it polls
    // testandoConexao().
    componente<QPushButton>(f, "Button5")->click();
    // A result of -1 means the window still reported a test in progress after 8 s; callers treat
    // any negative value as a failure.
    if (!QTest::qWaitFor([&] { return !f.testandoConexao(); }, 8000)) return -1;
    return relogio.elapsed();
}

} // namespace

void TstConfig::cleanup() {
    // No window of a test may outlive it.
    const auto janelas = QApplication::topLevelWidgets();
    // topLevelWidgets also lists hidden windows, so a settings or main window that was only
    // hidden, not destroyed, fails here and its object name is printed.
    for (QWidget* w : janelas)
        QVERIFY2(!qobject_cast<TfrmConfig*>(w) && !qobject_cast<TfrmPrincipal*>(w),
                 qPrintable(w->objectName()));
}

void TstConfig::janela() {
    AmbienteJanela amb;
    // The window takes the local database connection, on which it reads and saves both tables.
    TfrmConfig f(DM->DbvConnection);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));

    // The size is fixed, not laid out from the contents.
    QCOMPARE(f.size(), TfrmConfig::tamanhoJanela);
    // Whole on the smallest screen the terminal runs on.
    QVERIFY(f.width() <= 1024 && f.height() <= 768);
    QVERIFY(f.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(ui(f).lbTitulo->text(), QStringLiteral("Configurações"));
    QCOMPARE(ui(f).lbTitulo->font().pointSize(), 30);
    QCOMPARE(ui(f).TabControl1->count(), 6);
    QCOMPARE(ui(f).TabControl1->tabText(0), QStringLiteral("Configurações de Teclas"));
    QCOMPARE(ui(f).TabControl1->tabText(1), QStringLiteral("Outros"));
    QCOMPARE(ui(f).TabControl1->tabText(2), QStringLiteral("Impressora"));
    QCOMPARE(ui(f).TabControl1->tabText(3), QStringLiteral("PIX"));
    QCOMPARE(ui(f).TabControl1->tabText(4), QStringLiteral("Supervisores"));
    QCOMPARE(ui(f).TabControl1->tabText(5), QStringLiteral("Catálogo"));
    QVERIFY(ui(f).TabControl1->tabBar()->isVisible());
    // The window opens on "Outros", not on the first tab.
    QCOMPARE(ui(f).TabControl1->currentWidget(), ui(f).TabOutros);

    // The expected items of every key box: A to Z, then F3 to F12, 36 in all and in that order.
    // There is no blank item; "no key" is index -1.
    QStringList nomes;
    for (char c = 'A'; c <= 'Z'; ++c)
        nomes << QString(QChar(c));
    nomes << "F3"
          << "F4"
          << "F5"
          << "F6"
          << "F7"
          << "F8"
          << "F9"
          << "F10"
          << "F11"
          << "F12";
    for (const char* nome : caixas) {
        QComboBox* c = caixa(f, QLatin1String(nome));
        QVERIFY2(!c->isEditable(), nome);
        QCOMPARE(c->width(), 54);
        QStringList itens;
        for (int i = 0; i < c->count(); ++i)
            itens << c->itemText(i);
        QCOMPARE(itens, nomes);
    }

    QCOMPARE(ui(f).Button1->text(), QStringLiteral("Gravar Teclas"));
    QCOMPARE(ui(f).Button2->text(), QStringLiteral("Sair"));
    QCOMPARE(ui(f).Button3->text(), QStringLiteral("Gravar"));
    QCOMPARE(ui(f).Button4->text(), QStringLiteral("Sair"));
    QCOMPARE(ui(f).Button5->text(), QStringLiteral("Teste de conexão"));
    QCOMPARE(ui(f).GroupBox1->title(), QStringLiteral("Configuração do Servidor"));
    QCOMPARE(ui(f).GroupBox2->title(), QStringLiteral("Outras Configurações :"));
    QCOMPARE(ui(f).GroupBox3->title(), QStringLiteral("Balança"));
    QVERIFY(ui(f).GroupBox1->isAncestorOf(ui(f).Button5));
    QVERIFY(ui(f).GroupBox2->isAncestorOf(ui(f).GroupBox3));
    const QList<QPair<QWidget*, QString>> legendas = {
        {ui(f).edtCaminhoServidor, QStringLiteral("Caminho no Servidor:")},
        {ui(f).edtIPServidor, QStringLiteral("IP do Servidor:")},
        {ui(f).edtNumeroCaixa, QStringLiteral("Numero do Caixa :")},
        {ui(f).cbTamanhoCodBal, QStringLiteral("Tamanho Codigo :")},
        {ui(f).cbPesoPreco, QStringLiteral("Tipo Etiqueta :")}};
    // When several labels name the control as buddy, the last one found is checked.
    for (const auto& [controle, legenda] : legendas) {
        QLabel* rotulo = nullptr;
        for (QLabel* l : f.findChildren<QLabel*>())
            if (l->buddy() == controle) rotulo = l;
        QVERIFY2(rotulo, qPrintable(controle->objectName()));
        QCOMPARE(rotulo->text(), legenda);
    }
    QCOMPARE(ui(f).ckMenuVisivel->text(), QStringLiteral("Menu Tela de Venda Visivel"));
    QCOMPARE(ui(f).CBObrigaPreVendaCartao->text(), QStringLiteral("Obrigatorio Pre Venda Cartao"));
    for (QComboBox* c : {ui(f).cbTamanhoCodBal, ui(f).cbPesoPreco})
        QVERIFY(!c->isEditable());
    // Three code lengths, 4 to 6; the middle item is 5, as tamanhoCodBal_data expects.
    QCOMPARE(ui(f).cbTamanhoCodBal->count(), 3);
    QCOMPARE(ui(f).cbTamanhoCodBal->itemText(0), QStringLiteral("4"));
    QCOMPARE(ui(f).cbTamanhoCodBal->itemText(2), QStringLiteral("6"));
    QCOMPARE(ui(f).cbPesoPreco->itemText(0), QStringLiteral("Não Usar"));
    QCOMPARE(ui(f).cbPesoPreco->itemText(1), QStringLiteral("Por Preço"));
    QCOMPARE(ui(f).cbPesoPreco->itemText(2), QStringLiteral("Por Peso"));

    // The register number takes digits only.
    ui(f).edtNumeroCaixa->clear();
    QTest::keyClicks(ui(f).edtNumeroCaixa, "1a-2 ,3");
    QCOMPARE(ui(f).edtNumeroCaixa->text(), QStringLiteral("123"));
    QVERIFY(Mensagem::textos().isEmpty());
}

void TstConfig::caixaDeCadaFuncao_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("legenda");
    QTest::addColumn<QString>("funcao");
    QTest::addColumn<int>("coluna");
    QTest::addColumn<int>("linha");
    // Each row gives the box's caption, its function code, and its place in lyTeclas as grid
    // column and row. For example, "Vendas Pendentes" is column 0 row 5, beside "Menu" at column 1
    // row 5.
    QTest::newRow("Abertura de Caixa") << "cbAberturaCaixa"
                                       << "Abertura de Caixa"
                                       << "105" << 0 << 0;
    QTest::newRow("Cancela Item") << "cbCancelaItem"
                                  << "Cancela Item"
                                  << "115" << 0 << 1;
    QTest::newRow("Cancela Cupom") << "cbCancelaCupom"
                                   << "Cancela Cupom"
                                   << "125" << 0 << 2;
    QTest::newRow("Fechamento do Caixa") << "cbFechaCaixa"
                                         << "Fechamento do Caixa"
                                         << "195" << 0 << 3;
    QTest::newRow("Fundo de Caixa") << "cbFundodeCaixa"
                                    << "Fundo de Caixa"
                                    << "111" << 0 << 4;
    QTest::newRow("Pesquisa por Descrição") << "cbPesquisaProd"
                                            << "Pesquisa por Descrição"
                                            << "305" << 1 << 0;
    QTest::newRow("Consuta Produto") << "cbConsultaProd"
                                     << "Consuta Produto"
                                     << "300" << 1 << 1;
    QTest::newRow("Configuração") << "cbConfig"
                                  << "Configuração"
                                  << "333" << 1 << 2;
    QTest::newRow("Exporta Venda") << "cbExportaVenda"
                                   << "Exporta Venda"
                                   << "880" << 1 << 3;
    QTest::newRow("Sangria") << "cbSangria"
                             << "Sangria"
                             << "135" << 1 << 4;
    QTest::newRow("Vendas Pendentes") << "cbVendasPendentes"
                                      << "Vendas Pendentes"
                                      << "890" << 0 << 5;
    QTest::newRow("Menu") << "cbMenu"
                          << "Menu"
                          << "100" << 1 << 5;
    QTest::newRow("Reimprimir Cupom") << "cbReimprimir"
                                      << "Reimprimir Cupom"
                                      << "150" << 0 << 6;
}

// Each box loads and saves its own function code, and only that one.
void TstConfig::caixaDeCadaFuncao() {
    QFETCH(QString, nome);
    QFETCH(QString, legenda);
    QFETCH(QString, funcao);
    QFETCH(int, coluna);
    QFETCH(int, linha);
    AmbienteJanela amb;
    // Every code is emptied first, and then only K gets the function, so exactly one box should
    // show a key when the window loads.
    amb.executarLocal(QStringLiteral("update teclas set FUNCAOTECLA = ''"));
    amb.executarLocal(
        QStringLiteral("update teclas set FUNCAOTECLA = %1 where NOME = 'K'").arg(Sql::texto(funcao)));
    {
        TfrmConfig f(DM->DbvConnection);
        for (const char* outra : caixas)
            QCOMPARE(caixa(f, QLatin1String(outra))->currentText(),
                     nome == QLatin1String(outra) ? QStringLiteral("K") : QString());

        QComboBox* c = caixa(f, nome);
        QLabel* rotulo = nullptr;
        for (QLabel* l : f.findChildren<QLabel*>())
            if (l->buddy() == c) rotulo = l;
        QVERIFY(rotulo);
        QCOMPARE(rotulo->text(), legenda);
        // Caption and box share one framed row of the left or right column.
        QFrame* moldura = qobject_cast<QFrame*>(c->parentWidget());
        QVERIFY(moldura && moldura == rotulo->parentWidget());
        int l = -1, col = -1, ls = 0, cs = 0;
        // getItemPosition fills row, column and both spans of the frame holding the box.
        ui(f).lyTeclas->getItemPosition(ui(f).lyTeclas->indexOf(moldura), &l, &col, &ls, &cs);
        QCOMPARE(col, coluna);
        QCOMPARE(l, linha);

        // Moves the function from K to M.
        soEstas(f, {{nome, QStringLiteral("M")}});
        gravarTeclas(f, true);
        QCOMPARE(Mensagem::textos(), QStringList({"Gravar Informações?", "Gravação efetuada com sucesso!"}));
    }
    QMap<QString, QString> esperado;
    // The save rewrites every key's row: M gets the function, and every other key, K included,
    // ends with an empty code.
    for (const QString& t : TfrmConfig::nomesTeclas())
        esperado.insert(t, t == QLatin1String("M") ? funcao : QString());
    QCOMPARE(teclas(), esperado);
}

// The key tab holds one box per function of the table that a key can be bound to, and no other box.
void TstConfig::caixasDaTabelaDeFuncoes() {
    AmbienteJanela amb;
    TfrmConfig f(DM->DbvConnection);
    QStringList daTabela;
    for (const Funcoes::Funcao& funcao : Funcoes::tabela)
        if (funcao.caixa) daTabela << QLatin1String(funcao.caixa);
    QStringList naJanela;
    for (const QComboBox* c : ui(f).TabTeclas->findChildren<QComboBox*>())
        naJanela << c->objectName();
    // Both lists are sorted because only the set matters. A duplicate box name would still make
    // them differ.
    daTabela.sort();
    naJanela.sort();
    QCOMPARE(naJanela, daTabela);
}

void TstConfig::cargaUltimaTeclaVence_data() {
    QTest::addColumn<QStringList>("comandos");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("mostrada");
    // Each row leaves one function on two keys. In every row the box shows the key that comes
    // later in the boxes' item order (A–Z, then F3–F12): F9 after A, F3 after Z, Y after B. F11 is
    // emptied first so that only B and Y hold 880. A code that no box uses leaves cbSangria blank.
    QTest::newRow("A e F9 com 111") << QStringList{"update teclas set FUNCAOTECLA = '111' where NOME = 'A'"}
                                    << "cbFundodeCaixa"
                                    << "F9";
    QTest::newRow("Z e F3 com 105") << QStringList{"update teclas set FUNCAOTECLA = '105' where NOME = 'Z'"}
                                    << "cbAberturaCaixa"
                                    << "F3";
    QTest::newRow("B e Y com 880, F11 livre")
        << QStringList{"update teclas set FUNCAOTECLA = '' where NOME = 'F11'",
                       "update teclas set FUNCAOTECLA = '880' where NOME in ('B', 'Y')"}
        << "cbExportaVenda"
        << "Y";
    QTest::newRow("código que nenhuma caixa usa")
        << QStringList{"update teclas set FUNCAOTECLA = '999' where NOME = 'F10'"} << "cbSangria"
        << "";
}

void TstConfig::cargaUltimaTeclaVence() {
    QFETCH(QStringList, comandos);
    QFETCH(QString, nome);
    QFETCH(QString, mostrada);
    AmbienteJanela amb;
    for (const QString& sql : comandos)
        amb.executarLocal(sql);
    TfrmConfig f(DM->DbvConnection);
    QCOMPARE(caixa(f, nome)->currentText(), mostrada);
    // currentIndex must match the shown text, -1 when nothing is shown.
    QCOMPARE(caixa(f, nome)->currentIndex(), mostrada.isEmpty() ? -1 : caixa(f, nome)->findText(mostrada));
    // The seeded bindings of the other boxes still load.
    QCOMPARE(ui(f).cbConfig->currentText(), QStringLiteral("C"));
    QCOMPARE(ui(f).cbConsultaProd->currentText(), QStringLiteral("F4"));
}

void TstConfig::teclaEmDuasCaixas_data() {
    QTest::addColumn<QString>("escolhida"); // the box given a key another box already has
    QTest::addColumn<QString>("tecla");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("foco");
    // F4 is already on "Consuta Produto", and C on "Configuração". The message names both
    // functions and says nothing was written.
    QTest::newRow("Fundo de Caixa em F4") << "cbFundodeCaixa"
                                          << "F4"
                                          << "A tecla F4 está escolhida para duas funções: Fundo de Caixa e "
                                             "Consuta Produto. Escolha outra tecla para uma delas. Nada foi "
                                             "gravado."
                                          << "cbFundodeCaixa";
    QTest::newRow("Menu em C") << "cbMenu"
                               << "C"
                               << "A tecla C está escolhida para duas funções: Configuração e Menu. Escolha "
                                  "outra tecla para uma delas. Nada foi gravado."
                               << "cbMenu";
}

// A key chosen in two boxes is refused before anything is written: saving it would leave one function with no
// key. The window stays, on the box just changed.
void TstConfig::teclaEmDuasCaixas() {
    QFETCH(QString, escolhida);
    QFETCH(QString, tecla);
    QFETCH(QString, texto);
    QFETCH(QString, foco);
    AmbienteJanela amb;
    // The bindings before the refused save, to prove nothing was written.
    const auto antes = teclas();
    TfrmConfig f(DM->DbvConnection);
    f.show();
    ui(f).TabControl1->setCurrentWidget(ui(f).TabTeclas);
    caixa(f, escolhida)->setCurrentText(tecla);
    Mensagem::responder(true);
    ui(f).Button1->click();
    QCOMPARE(Mensagem::textos(), QStringList{texto});
    QCOMPARE(teclas(), antes);
    QVERIFY(f.isVisible());
    // The focus goes to the box the operator just changed, so the operator can pick another key
    // straight away.
    QCOMPARE(f.focusWidget(), caixa(f, foco));

    // Another key for it, and the save goes through.
    caixa(f, escolhida)->setCurrentText(QStringLiteral("Q"));
    Mensagem::limpar();
    Mensagem::responder(true);
    ui(f).Button1->click();
    QCOMPARE(Mensagem::textos(), QStringList({"Gravar Informações?", "Gravação efetuada com sucesso!"}));
    QCOMPARE(teclas().value(QStringLiteral("Q")), funcaoDa(escolhida));
    // The contested key keeps the binding it had before.
    QCOMPARE(teclas().value(tecla), antes.value(tecla));
}

void TstConfig::caixaSemSelecao() {
    AmbienteJanela amb;
    // Leaves Sangria (135) with no key, so its box loads with no selection.
    amb.executarLocal(QStringLiteral("update teclas set FUNCAOTECLA = '' where FUNCAOTECLA = '135'"));
    const auto antes = teclas();
    {
        TfrmConfig f(DM->DbvConnection);
        QCOMPARE(ui(f).cbSangria->currentIndex(), -1);
        // A stray code in a row that no box shows is emptied by the save as well.
        amb.executarLocal(QStringLiteral("update teclas set FUNCAOTECLA = '135' where NOME = 'W'"));
        gravarTeclas(f, true);
        QCOMPARE(Mensagem::textos().last(), QStringLiteral("Gravação efetuada com sucesso!"));
    }
    // The save cleared W as well. The whole table ends as it was before W was set, which means the
    // save also writes empty codes.
    QVERIFY(teclasCom(QStringLiteral("135")).isEmpty());
    QCOMPARE(teclas(), antes);
}

void TstConfig::respostaNaoNaoGrava() {
    AmbienteJanela amb;
    const auto antes = teclas();
    TfrmConfig f(DM->DbvConnection);
    // Two changes, then No to the confirmation.
    soEstas(f, {{"cbFundodeCaixa", "A"}, {"cbSangria", "B"}});
    gravarTeclas(f, false);
    QCOMPARE(Mensagem::textos(), QStringList{"Gravar Informações?"});
    QVERIFY(Mensagem::semResposta().isEmpty());
    // Nothing is written and the boxes keep the unsaved choices, so the operator can still save
    // them.
    QCOMPARE(teclas(), antes);
    QVERIFY(ui(f).cbFundodeCaixa->currentText() == QLatin1String("A"));
}

void TstConfig::falhaAoGravarTeclas_data() {
    QTest::addColumn<QString>("condicao");
    QTest::addColumn<bool>("zerou");
    // The binding of F7 is refused: the following bindings are still written, the save is not
    // reported as a success.
    QTest::newRow("uma ligação recusada") << "new.NOME = 'F7' and new.FUNCAOTECLA = '115'" << true;
    // Emptying every code is refused: nothing is written.
    QTest::newRow("limpeza recusada") << "new.FUNCAOTECLA = '' and old.FUNCAOTECLA = '105'" << false;
}

void TstConfig::falhaAoGravarTeclas() {
    QFETCH(QString, condicao);
    QFETCH(bool, zerou);
    AmbienteJanela amb;
    const auto antes = teclas();
    recusarQuando(QStringLiteral("teclas"), condicao);
    {
        TfrmConfig f(DM->DbvConnection);
        ui(f).cbFundodeCaixa->setCurrentText(QStringLiteral("A"));
        gravarTeclas(f, true);
        // Both cases report the error, never a success.
        QCOMPARE(Mensagem::textos(), QStringList({"Gravar Informações?", "Gravação com error!"}));
    }
    if (!zerou) {
        QCOMPARE(teclas(), antes);
        return;
    }
    auto esperado = antes;
    esperado[QStringLiteral("F7")] = QString();
    esperado[QStringLiteral("F9")] = QString();
    esperado[QStringLiteral("A")] = QStringLiteral("111");
    QCOMPARE(teclas(), esperado);
}

void TstConfig::novaTeclaValeNaHora() {
    AmbienteJanela amb;
    // Q has no function before the save.
    QCOMPARE(buscaFuncaoTecla(QStringLiteral("Q")), QString());
    TfrmConfig f(DM->DbvConnection);
    ui(f).cbExportaVenda->setCurrentText(QStringLiteral("Q"));
    gravarTeclas(f, true);
    // The sale page looks each key up when it is pressed; nothing has to be reloaded.
    QCOMPARE(buscaFuncaoTecla(QStringLiteral("Q")), QStringLiteral("880"));
    QCOMPARE(buscaFuncaoTecla(QStringLiteral("F11")), QString());
}

void TstConfig::cargaOutrasConfig_data() {
    QTest::addColumn<QString>("valores");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<bool>("menu");
    QTest::addColumn<bool>("obriga");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("caminho");
    // Each row's values are spliced into one update of the config row.
    QTest::newRow("padrão") << "NUMEROCAIXA = '01', MENUVISIVEL = 'S', OBRIGATORIO_PRE_VENDA_CARTAO = 'N', "
                               "IPTELVOSERVER = '192.168.0.10', PATHTELVOSERVER = 'C:\\Telvo\\telvo_srv.fdb'"
                            << "01" << true << false << "192.168.0.10"
                            << "C:\\Telvo\\telvo_srv.fdb";
    // A lower-case 's' counts as checked, and the register number is shown in upper case ("x7"
    // becomes "X7"). Address and path are shown as stored.
    QTest::newRow("minúsculas")
        << "NUMEROCAIXA = 'x7', MENUVISIVEL = 's', OBRIGATORIO_PRE_VENDA_CARTAO = 's', "
           "IPTELVOSERVER = 'Servidor-Loja', PATHTELVOSERVER = '/dados/Telvo_Srv.FDB'"
        << "X7" << true << true << "Servidor-Loja"
        << "/dados/Telvo_Srv.FDB";
    // Nulls load as empty fields and unchecked boxes, with no error message.
    QTest::newRow("nulos") << "NUMEROCAIXA = null, MENUVISIVEL = null, OBRIGATORIO_PRE_VENDA_CARTAO = null, "
                              "IPTELVOSERVER = null, PATHTELVOSERVER = null"
                           << "" << false << false << ""
                           << "";
    // Anything other than S or s is unchecked.
    QTest::newRow("outros valores")
        << "NUMEROCAIXA = '7', MENUVISIVEL = 'N', OBRIGATORIO_PRE_VENDA_CARTAO = 'X', "
           "IPTELVOSERVER = 'localhost/3051', PATHTELVOSERVER = ''"
        << "7" << false << false << "localhost/3051"
        << "";
}

void TstConfig::cargaOutrasConfig() {
    QFETCH(QString, valores);
    QFETCH(QString, numero);
    QFETCH(bool, menu);
    QFETCH(bool, obriga);
    QFETCH(QString, ip);
    QFETCH(QString, caminho);
    AmbienteJanela amb;
    amb.executarLocal(QStringLiteral("update config set ") + valores);
    TfrmConfig f(DM->DbvConnection);
    QCOMPARE(ui(f).edtNumeroCaixa->text(), numero);
    QCOMPARE(ui(f).ckMenuVisivel->isChecked(), menu);
    QCOMPARE(ui(f).CBObrigaPreVendaCartao->isChecked(), obriga);
    QCOMPARE(ui(f).edtIPServidor->text(), ip);
    QCOMPARE(ui(f).edtCaminhoServidor->text(), caminho);
    QVERIFY(Mensagem::textos().isEmpty());
}

void TstConfig::gravaOutrasConfig_data() {
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<bool>("menu");
    QTest::addColumn<bool>("obriga");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("menuGravado");
    QTest::addColumn<QString>("obrigaGravado");
    // An empty register number is saved as "01". Zeros typed by the operator are kept ("007").
    // Only digits get into the field, so "1a2'" saves "12".
    QTest::newRow("vazio vira 01") << "" << true << false << "01"
                                   << "S"
                                   << "N";
    QTest::newRow("7 fica 7") << "7" << false << true << "7"
                              << "N"
                              << "S";
    QTest::newRow("zeros digitados ficam") << "007" << true << true << "007"
                                           << "S"
                                           << "S";
    QTest::newRow("só dígitos") << "1a2'" << false << false << "12"
                                << "N"
                                << "N";
}

void TstConfig::gravaOutrasConfig() {
    QFETCH(QString, digitado);
    QFETCH(bool, menu);
    QFETCH(bool, obriga);
    QFETCH(QString, numero);
    QFETCH(QString, menuGravado);
    QFETCH(QString, obrigaGravado);
    AmbienteJanela amb;
    TfrmConfig f(DM->DbvConnection);
    ui(f).edtNumeroCaixa->clear();
    QTest::keyClicks(ui(f).edtNumeroCaixa, digitado);
    ui(f).ckMenuVisivel->setChecked(menu);
    ui(f).CBObrigaPreVendaCartao->setChecked(obriga);
    // An apostrophe in the address must be stored as typed, so the save quotes its values.
    ui(f).edtIPServidor->setText(QStringLiteral("d'Ouro"));
    ui(f).edtCaminhoServidor->setText(QStringLiteral("/dados/telvo_srv.fdb"));
    // Button3 saves the "Outros" tab.
    ui(f).Button3->click();
    QCOMPARE(Mensagem::textos(), QStringList{"Gravação com sucesso!"});
    QCOMPARE(configTexto(QStringLiteral("NUMEROCAIXA")), numero);
    QCOMPARE(configTexto(QStringLiteral("MENUVISIVEL")), menuGravado);
    QCOMPARE(configTexto(QStringLiteral("OBRIGATORIO_PRE_VENDA_CARTAO")), obrigaGravado);
    QCOMPARE(configTexto(QStringLiteral("IPTELVOSERVER")), QStringLiteral("d'Ouro"));
    QCOMPARE(configTexto(QStringLiteral("PATHTELVOSERVER")), QStringLiteral("/dados/telvo_srv.fdb"));
    // The seeded scale settings are written back as they were.
    QCOMPARE(configTexto(QStringLiteral("TAMCODBAL")), QStringLiteral("5"));
    QCOMPARE(configTexto(QStringLiteral("ETIQPRECOOUPESO")), QStringLiteral("N"));
    // Saving "Gravar" does not touch the key bindings; the window stays open.
    QCOMPARE(teclasCom(QStringLiteral("333")), QStringList{"C"});
}

void TstConfig::tamanhoCodBal_data() {
    QTest::addColumn<QString>("gravado");
    QTest::addColumn<int>("posicao");
    QTest::addColumn<QString>("depois");
    // Only 4, 5 and 6 select an item. Any other stored value, including an empty one, leaves no
    // selection, and saving writes that value back unchanged: "9" stays "9".
    QTest::newRow("4") << "4" << 0 << "4";
    QTest::newRow("5") << "5" << 1 << "5";
    QTest::newRow("6") << "6" << 2 << "6";
    QTest::newRow("vazio") << "" << -1 << "";
    QTest::newRow("não numérico") << "x" << -1 << "x";
    QTest::newRow("fora da faixa") << "9" << -1 << "9";
    QTest::newRow("abaixo da faixa") << "3" << -1 << "3";
    QTest::newRow("fração") << "5.5" << -1 << "5.5";
}

void TstConfig::tamanhoCodBal() {
    QFETCH(QString, gravado);
    QFETCH(int, posicao);
    QFETCH(QString, depois);
    AmbienteJanela amb;
    amb.executarLocal(QStringLiteral("update config set TAMCODBAL = ") + Sql::texto(gravado));
    TfrmConfig f(DM->DbvConnection);
    // currentIndex is checked because values with no item leave the box at -1.
    QCOMPARE(ui(f).cbTamanhoCodBal->currentIndex(), posicao);
    ui(f).Button3->click();
    QCOMPARE(Mensagem::textos(), QStringList{"Gravação com sucesso!"});
    QCOMPARE(configTexto(QStringLiteral("TAMCODBAL")), depois);
}

void TstConfig::tipoEtiqueta_data() {
    QTest::addColumn<QString>("gravado");
    QTest::addColumn<QString>("mostrado");
    QTest::addColumn<QString>("depois");
    // Lower-case codes select the same item as upper-case ones and are saved in upper case. An
    // unknown code shows nothing and is written back as it was.
    QTest::newRow("N") << "N"
                       << "Não Usar"
                       << "N";
    QTest::newRow("n") << "n"
                       << "Não Usar"
                       << "N";
    QTest::newRow("P") << "P"
                       << "Por Preço"
                       << "P";
    QTest::newRow("p") << "p"
                       << "Por Preço"
                       << "P";
    QTest::newRow("K") << "K"
                       << "Por Peso"
                       << "K";
    QTest::newRow("k") << "k"
                       << "Por Peso"
                       << "K";
    QTest::newRow("desconhecido X") << "X"
                                    << ""
                                    << "X";
    QTest::newRow("vazio") << ""
                           << ""
                           << "";
}

void TstConfig::tipoEtiqueta() {
    QFETCH(QString, gravado);
    QFETCH(QString, mostrado);
    QFETCH(QString, depois);
    AmbienteJanela amb;
    amb.executarLocal(QStringLiteral("update config set ETIQPRECOOUPESO = ") + Sql::texto(gravado));
    TfrmConfig f(DM->DbvConnection);
    QCOMPARE(ui(f).cbPesoPreco->currentText(), mostrado);
    // An unknown or empty code leaves no item selected.
    if (mostrado.isEmpty()) QCOMPARE(ui(f).cbPesoPreco->currentIndex(), -1);
    ui(f).Button3->click();
    QCOMPARE(configTexto(QStringLiteral("ETIQPRECOOUPESO")), depois);
}

void TstConfig::gravaBalancaEscolhida_data() {
    QTest::addColumn<QString>("tamanho");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("tamanhoGravado");
    QTest::addColumn<QString>("tipoGravado");
    QTest::newRow("4, Não Usar") << "4"
                                 << "Não Usar"
                                 << "4"
                                 << "N";
    QTest::newRow("5, Por Preço") << "5"
                                  << "Por Preço"
                                  << "5"
                                  << "P";
    QTest::newRow("6, Por Peso") << "6"
                                 << "Por Peso"
                                 << "6"
                                 << "K";
}

void TstConfig::gravaBalancaEscolhida() {
    QFETCH(QString, tamanho);
    QFETCH(QString, tipo);
    QFETCH(QString, tamanhoGravado);
    QFETCH(QString, tipoGravado);
    AmbienteJanela amb;
    // Starts from values no item matches, so only the choices made below can produce the stored
    // codes.
    amb.executarLocal(QStringLiteral("update config set TAMCODBAL = 'x', ETIQPRECOOUPESO = 'X'"));
    {
        TfrmConfig f(DM->DbvConnection);
        ui(f).cbTamanhoCodBal->setCurrentText(tamanho);
        ui(f).cbPesoPreco->setCurrentText(tipo);
        ui(f).Button3->click();
    }
    QCOMPARE(configTexto(QStringLiteral("TAMCODBAL")), tamanhoGravado);
    QCOMPARE(configTexto(QStringLiteral("ETIQPRECOOUPESO")), tipoGravado);
    // A fresh window reads the saved codes back into the same items.
    TfrmConfig outra(DM->DbvConnection);
    QCOMPARE(ui(outra).cbTamanhoCodBal->currentText(), tamanho);
    QCOMPARE(ui(outra).cbPesoPreco->currentText(), tipo);
}

void TstConfig::falhaAoGravarConfig_data() {
    QTest::addColumn<QString>("condicao");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("numeroGravado");
    QTest::addColumn<QString>("ipGravado");
    // Only the server statement fails.
    QTest::newRow("servidor recusado") << "new.IPTELVOSERVER = 'recusado'"
                                       << "7"
                                       << "recusado"
                                       << "7"
                                       << "localhost";
    // The register number fails while the server statement succeeds: no success is reported.
    QTest::newRow("número recusado") << "new.NUMEROCAIXA = '13'"
                                     << "13"
                                     << "servidor2"
                                     << "01"
                                     << "servidor2";
    // Only the scale length fails, yet the register number and the address are still saved.
    QTest::newRow("balança recusada") << "new.TAMCODBAL = '6'"
                                      << "7"
                                      << "servidor2"
                                      << "7"
                                      << "servidor2";
}

void TstConfig::falhaAoGravarConfig() {
    QFETCH(QString, condicao);
    QFETCH(QString, numero);
    QFETCH(QString, ip);
    QFETCH(QString, numeroGravado);
    QFETCH(QString, ipGravado);
    AmbienteJanela amb;
    recusarQuando(QStringLiteral("config"), condicao);
    TfrmConfig f(DM->DbvConnection);
    f.show();
    ui(f).edtNumeroCaixa->setText(numero);
    ui(f).edtIPServidor->setText(ip);
    ui(f).cbTamanhoCodBal->setCurrentText(QStringLiteral("6"));
    ui(f).Button3->click();
    // Every row reports the error.
    QCOMPARE(Mensagem::textos(), QStringList{"Gravação com error!"});
    QCOMPARE(configTexto(QStringLiteral("NUMEROCAIXA")), numeroGravado);
    QCOMPARE(configTexto(QStringLiteral("IPTELVOSERVER")), ipGravado);
    // A failed save keeps the window open.
    QVERIFY(f.isVisible());
}

namespace {

// Saved and live settings point at a server that is not there, as on a machine just moved; the right server's
// database in `certo`.
QString servidorMudado(AmbienteJanela& amb, QString* fechado) {
    *fechado = QStringLiteral("localhost/%1").arg(AmbienteTeste::portaFechada());
    // Saved settings point at that address and at a database named antigo.fdb.
    amb.executarLocal(QStringLiteral("update config set IPTELVOSERVER = ") + Sql::texto(*fechado) +
                      QStringLiteral(", PATHTELVOSERVER = ") +
                      Sql::texto(amb.banco(QStringLiteral("antigo.fdb"))));
    // Reloads the live server connection from the settings just written, so it points at the
    // unreachable server too.
    DMServer->conectarBanco();
    return amb.banco(QStringLiteral("telvo_srv.fdb"));
}

} // namespace

void TstConfig::testeConexaoNaoMudaServidor_data() {
    QTest::addColumn<bool>("conecta");
    QTest::newRow("teste falho") << false;
    QTest::newRow("teste bom, sem gravar") << true;
}

// A connection test, whatever it finds, leaves the live connection and every later export where they were:
// only a save moves them.
void TstConfig::testeConexaoNaoMudaServidor() {
    QFETCH(bool, conecta);
    AmbienteJanela amb;
    QString fechado;
    const QString certo = servidorMudado(amb, &fechado);
    Conexao& c = DMServer->ConTelvo;
    // The database the live connection held before the test.
    const QString bancoAntes = c.banco();
    {
        TfrmConfig f(DM->DbvConnection);
        f.show();
        QCOMPARE(ui(f).edtIPServidor->text(), fechado);
        ui(f).edtIPServidor->clear();
        // A non-numeric port makes the test fail. Plain "localhost" with the right path makes it
        // succeed.
        QTest::keyClicks(ui(f).edtIPServidor, conecta ? "localhost" : "localhost/abc");
        ui(f).edtCaminhoServidor->setText(certo);
        // Built just before the test, so it measures only the test's effect on the UI thread.
        MedidorLaco laco;
        // The success case asks whether to save the tested server; No must leave everything as it
        // was. The failure case asks nothing.
        Mensagem::responder(false);
        const qint64 ms = testarConexao(f);
        qInfo("connection test took %lld ms; longest event-loop gap %lld ms", ms, laco.maiorIntervalo());
        QVERIFY(ms >= 0);
        // The UI thread may not go 200 ms without running its timer during the test.
        QVERIFY2(laco.maiorIntervalo() < 200, qPrintable(QString::number(laco.maiorIntervalo())));
        if (conecta)
            QCOMPARE(Mensagem::textos(),
                     QStringList({"Teste de conexão com sucesso!",
                                  "Gravar agora o servidor testado? As próximas exportações "
                                  "passam a usá-lo."}));
        else
            QCOMPARE(Mensagem::textos(), QStringList{"ERROR na Conexão!"});
        QVERIFY(f.isVisible());
        for (const QString& t : Mensagem::textos())
            QVERIFY(!t.contains(AmbienteTeste::senha()));

        // Leaving drops the typed server.
        Mensagem::limpar();
        // Yes to "leave without saving", so the typed server is dropped.
        Mensagem::responder(true);
        ui(f).Button4->click();
        QCOMPARE(Mensagem::textos(), QStringList{"Sair sem gravar as alterações?"});
        QVERIFY(!f.isVisible());
    }
    // After the window is gone, the live connection, the export destinations and the saved
    // settings still hold the unreachable server and the old database.
    QCOMPARE(c.servidor(), fechado);
    QCOMPARE(c.banco(), bancoAntes);
    QVERIFY(!c.conectado());
    const auto destinos = ExportacaoAssincrona::destinosPadrao();
    QCOMPARE(destinos.servidor, fechado);
    QCOMPARE(destinos.banco, bancoAntes);
    // A command on the live connection still fails, since its server does not answer.
    QVERIFY_THROWS_EXCEPTION(ErroSistema, executaSQLServer(QStringLiteral("delete from consumo")));
    QCOMPARE(configTexto(QStringLiteral("IPTELVOSERVER")), fechado);
    QCOMPARE(configTexto(QStringLiteral("PATHTELVOSERVER")), bancoAntes);
}

void TstConfig::gravarMudaServidor_data() {
    QTest::addColumn<bool>("peloTeste");
    QTest::newRow("Gravar") << false;
    QTest::newRow("teste bom, gravado na hora") << true;
}

// A saved server is where the very next command and export go, without a restart.
void TstConfig::gravarMudaServidor() {
    QFETCH(bool, peloTeste);
    AmbienteJanela amb;
    QString fechado;
    const QString certo = servidorMudado(amb, &fechado);
    {
        TfrmConfig f(DM->DbvConnection);
        f.show();
        ui(f).edtIPServidor->setText(QStringLiteral("localhost"));
        ui(f).edtCaminhoServidor->setText(certo);
        // Yes to the offer that follows a good test saves the tested server at once.
        if (peloTeste) {
            Mensagem::responder(true);
            QVERIFY(testarConexao(f) >= 0);
            QCOMPARE(Mensagem::textos(),
                     QStringList({"Teste de conexão com sucesso!",
                                  "Gravar agora o servidor testado? As próximas exportações passam a usá-lo.",
                                  "Gravação com sucesso!"}));
        } else {
            // Without the test, Button3 saves the same server.
            ui(f).Button3->click();
            QCOMPARE(Mensagem::textos(), QStringList{"Gravação com sucesso!"});
        }
        // Nothing is left unsaved: leaving asks nothing.
        Mensagem::limpar();
        ui(f).Button4->click();
        QVERIFY(Mensagem::textos().isEmpty());
        QVERIFY(!f.isVisible());
    }
    QCOMPARE(configTexto(QStringLiteral("IPTELVOSERVER")), QStringLiteral("localhost"));
    QCOMPARE(configTexto(QStringLiteral("PATHTELVOSERVER")), certo);
    Conexao& c = DMServer->ConTelvo;
    QCOMPARE(c.servidor(), QStringLiteral("localhost"));
    QCOMPARE(c.banco(), certo);
    const auto destinos = ExportacaoAssincrona::destinosPadrao();
    QCOMPARE(destinos.servidor, QStringLiteral("localhost"));
    QCOMPARE(destinos.banco, certo);
    // The very next command runs on the new server without a restart.
    QVERIFY(executaSQLServer(QStringLiteral("insert into consumo (cso_numero, ficcod, cso_status) "
                                            "values (77, '0000000077', 'A')")));
    // A separate connection to the same database confirms the row landed there.
    Conexao conferencia(QStringLiteral("conferencia"));
    conferencia.definir(QStringLiteral("localhost"), certo);
    QCOMPARE(
        amb.valor(conferencia, QStringLiteral("select count(*) from consumo where cso_numero = 77")).toInt(),
        1);
}

void TstConfig::testeConexaoFalha_data() {
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("caminho");
    // Bound and released by the test itself just before use.
    QTest::newRow("porta fechada") << "localhost/%1"
                                   << "";
    QTest::newRow("banco inexistente") << "localhost"
                                       << "/tmp/prevenda-testes/nao-existe.fdb";
    QTest::newRow("porta inválida") << "localhost/abc"
                                    << "";
}

void TstConfig::testeConexaoFalha() {
    QFETCH(QString, ip);
    QFETCH(QString, caminho);
    AmbienteJanela amb;
    if (ip.contains(QLatin1String("%1"))) ip = ip.arg(AmbienteTeste::portaFechada());
    // An empty path takes the real server database, so only the address is wrong.
    if (caminho.isEmpty()) caminho = amb.banco(QStringLiteral("telvo_srv.fdb"));
    Conexao& c = DMServer->ConTelvo;
    // Connects the live connection first, so the test can prove it stays connected and usable.
    c.conectar();
    const QString servidorAntes = c.servidor(), bancoAntes = c.banco();

    TfrmConfig f(DM->DbvConnection);
    f.show();
    ui(f).edtIPServidor->setText(ip);
    ui(f).edtCaminhoServidor->setText(caminho);
    const qint64 ms = testarConexao(f);
    qInfo("connection test took %lld ms", ms);
    // The port probe bounds the wait at 3 s.
    QVERIFY2(ms >= 0 && ms < 5000, qPrintable(QString::number(ms)));
    QCOMPARE(Mensagem::textos(), QStringList{"ERROR na Conexão!"});
    QVERIFY(f.isVisible());
    QVERIFY(!ui(f).lbStatusConexao->text().isEmpty());
    // The live connection goes on where it was.
    QVERIFY(c.conectado());
    QCOMPARE(c.servidor(), servidorAntes);
    QCOMPARE(c.banco(), bancoAntes);
    // The live connection still runs commands after the failed test.
    QVERIFY(executaSQLServer(QStringLiteral("delete from consumo")));
}

void TstConfig::testeConexaoSemResposta() {
    AmbienteJanela amb;
    // Constructed before the window, so the port is already full when the test starts.
    PortaMuda muda;
    TfrmConfig f(DM->DbvConnection);
    f.show();
    ui(f).edtIPServidor->setText(QStringLiteral("127.0.0.1/%1").arg(muda.porta()));
    ui(f).edtCaminhoServidor->setText(amb.banco(QStringLiteral("telvo_srv.fdb")));
    const qint64 ms = testarConexao(f);
    qInfo("connection test without answer took %lld ms", ms);
    // Gives up after the 3 s probe instead of the client library's own minutes.
    QVERIFY2(ms >= 2500 && ms < 5000, qPrintable(QString::number(ms)));
    QCOMPARE(Mensagem::textos(), QStringList{"ERROR na Conexão!"});
    QVERIFY(f.isVisible());
    // This test never connected the live connection, and the failed test did not connect it or
    // give it the mute port.
    QVERIFY(!DMServer->ConTelvo.conectado());
    QVERIFY(!DMServer->ConTelvo.servidor().contains(QString::number(muda.porta())));
}

void TstConfig::testeConexaoServidorMudo_data() {
    QTest::addColumn<bool>("esc");
    QTest::newRow("desiste sozinho") << false;
    QTest::newRow("Esc desiste") << true;
}

// A server that takes the connection and never answers: the window stays live while the test runs (it
// repaints, says what it does, keeps the typing out) and gives up within 5 s, or at once on Esc; the live
// connection stays as it was either way.
void TstConfig::testeConexaoServidorMudo() {
    QFETCH(bool, esc);
    AmbienteJanela amb;
    Conexao& c = DMServer->ConTelvo;
    c.conectar();
    const QString servidorAntes = c.servidor(), bancoAntes = c.banco();
    // Provides the port of the server used below.
    PortaSilenciosa muda;
    TfrmConfig f(DM->DbvConnection);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    const QString ip = QStringLiteral("127.0.0.1/%1").arg(muda.porta());
    ui(f).edtIPServidor->setText(ip);
    ui(f).edtCaminhoServidor->setText(amb.banco(QStringLiteral("telvo_srv.fdb")));
    // The focus sits in the address field, so the typing below goes to it.
    ui(f).edtIPServidor->setFocus();

    MedidorLaco laco;
    QElapsedTimer relogio;
    relogio.start();
    ui(f).Button5->click();
    QVERIFY(f.testandoConexao());
    // While the test runs, the status says how to cancel and a busy cursor is set.
    QCOMPARE(ui(f).lbStatusConexao->text(), QStringLiteral("Testando conexão… (Esc cancela)"));
    QVERIFY(QApplication::overrideCursor());
    // Lets the test run for a while before the input is tried.
    QTest::qWait(300);
    // Typing, backspace and a second click during the test change nothing: the address stays as
    // set, and no second test starts.
    QTest::keyClicks(ui(f).edtIPServidor, "12");
    QTest::keyClick(ui(f).edtIPServidor, Qt::Key_Backspace);
    ui(f).Button5->click();
    QCOMPARE(ui(f).edtIPServidor->text(), ip);
    QVERIFY(f.testandoConexao());
    if (esc) QTest::keyClick(ui(f).edtIPServidor, Qt::Key_Escape);
    // The wait ends when the test is done, whether by Esc or by its own time limit.
    QVERIFY(QTest::qWaitFor([&] { return !f.testandoConexao(); }, 8000));
    const qint64 ms = relogio.elapsed();
    // A cancelled test's late answer (the client gives up after its connect timeout) must change nothing.
    if (esc) QTest::qWait(5000);
    qInfo("gave up after %lld ms; longest event-loop gap %lld ms", ms, laco.maiorIntervalo());
    QVERIFY2(laco.maiorIntervalo() < 200, qPrintable(QString::number(laco.maiorIntervalo())));
    // The busy cursor is removed once the test is over.
    QVERIFY(!QApplication::overrideCursor());
    if (esc) {
        // Esc ends the test within 1 s.
        QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
        QCOMPARE(Mensagem::textos(),
                 QStringList{"Teste de conexão cancelado: a conexão com o servidor Telvo não foi alterada."});
        QCOMPARE(ui(f).lbStatusConexao->text(), QStringLiteral("Teste de conexão cancelado."));
        QVERIFY(c.conectado());
        QCOMPARE(c.servidor(), servidorAntes);
        QCOMPARE(c.banco(), bancoAntes);
    } else {
        QVERIFY2(ms < 5000, qPrintable(QString::number(ms)));
        QCOMPARE(Mensagem::textos(), QStringList{"ERROR na Conexão!"});
        // The window says why.
        qInfo("shown: %s", qPrintable(ui(f).lbStatusConexao->text()));
        // Without Esc the status explains that the server did not answer, and it does not show the
        // password.
        QVERIFY2(ui(f).lbStatusConexao->text().contains(QStringLiteral("não respondeu")),
                 qPrintable(ui(f).lbStatusConexao->text()));
        QVERIFY(!ui(f).lbStatusConexao->text().contains(AmbienteTeste::senha()));
        QVERIFY(c.conectado());
        QCOMPARE(c.servidor(), servidorAntes);
        QCOMPARE(c.banco(), bancoAntes);
    }
    QVERIFY(f.isVisible());
    // The keys work again.
    QTest::keyClick(ui(f).edtIPServidor, Qt::Key_Backspace);
    // Backspace now edits the field again: the last character of the address is removed.
    QCOMPARE(ui(f).edtIPServidor->text(), ip.chopped(1));
}

void TstConfig::testeConexaoCampoVazio_data() {
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("caminho");
    // A missing address or path starts no test, shows no message, and leaves the live connection
    // as it was.
    QTest::newRow("sem endereço") << ""
                                  << "/tmp/prevenda-testes/outro.fdb";
    QTest::newRow("sem caminho") << "localhost/3999"
                                 << "";
    QTest::newRow("nenhum") << ""
                            << "";
}

void TstConfig::testeConexaoCampoVazio() {
    QFETCH(QString, ip);
    QFETCH(QString, caminho);
    AmbienteJanela amb;
    Conexao& c = DMServer->ConTelvo;
    c.conectar();
    const QString servidor = c.servidor(), banco = c.banco();
    TfrmConfig f(DM->DbvConnection);
    f.show();
    ui(f).edtIPServidor->setText(ip);
    ui(f).edtCaminhoServidor->setText(caminho);
    ui(f).Button5->click();
    QVERIFY(!f.testandoConexao());
    QVERIFY(Mensagem::textos().isEmpty());
    QVERIFY(c.conectado());
    QCOMPARE(c.servidor(), servidor);
    QCOMPARE(c.banco(), banco);
    QVERIFY(f.isVisible());
}

void TstConfig::teclasDaJanela_data() {
    QTest::addColumn<QString>("foco"); // what has the focus when the key is pressed
    QTest::addColumn<int>("tecla");
    QTest::addColumn<bool>("mudar");  // the register number changed first
    QTest::addColumn<bool>("gravar"); // ... and saved
    QTest::addColumn<bool>("resposta");
    QTest::addColumn<QStringList>("textos");
    QTest::addColumn<bool>("fecha");
    // The expected messages for a key save, an "Outros" save, and a question about leaving without
    // saving.
    const QStringList gravouTeclas{"Gravar Informações?", "Gravação efetuada com sucesso!"};
    const QStringList gravou{"Gravação com sucesso!"};
    const QStringList sairSemGravar{"Sair sem gravar as alterações?"};
    const int enter = Qt::Key_Enter, volta = Qt::Key_Return, esc = Qt::Key_Escape;
    // Return or keypad Enter on a button acts like a click. The connection test row expects only
    // the success message, because the answer queued by the test is Yes and no save question
    // follows in that row.
    QTest::newRow("Return em Gravar Teclas")
        << "Button1" << volta << false << false << true << gravouTeclas << false;
    QTest::newRow("Enter em Gravar Teclas")
        << "Button1" << enter << false << false << true << gravouTeclas << false;
    QTest::newRow("Return em Sair das teclas")
        << "Button2" << volta << false << false << true << QStringList{} << true;
    QTest::newRow("Enter em Sair dos outros")
        << "Button4" << enter << false << false << true << QStringList{} << true;
    QTest::newRow("Return em Gravar") << "Button3" << volta << false << false << true << gravou << false;
    QTest::newRow("Enter em Gravar") << "Button3" << enter << false << false << true << gravou << false;
    QTest::newRow("Return em Teste de conexão") << "Button5" << volta << false << false << true
                                                << QStringList{"Teste de conexão com sucesso!"} << false;
    // From a field, Enter saves the tab in view.
    QTest::newRow("Return no endereço do servidor")
        << "edtIPServidor" << volta << false << false << true << gravou << false;
    QTest::newRow("Enter numa caixa de tecla")
        << "cbConfig" << enter << false << false << true << gravouTeclas << false;
    // With an unsaved register number, Sair asks first; No keeps the window.
    QTest::newRow("Return em Sair com mudança, Não")
        << "Button4" << volta << true << false << false << sairSemGravar << false;
    QTest::newRow("Return em Sair com mudança, Sim")
        << "Button2" << volta << true << false << true << sairSemGravar << true;
    QTest::newRow("Esc sem mudança") << "edtIPServidor" << esc << false << false << true << QStringList{}
                                     << true;
    QTest::newRow("Esc numa caixa de tecla")
        << "cbConfig" << esc << false << false << true << QStringList{} << true;
    QTest::newRow("Esc com mudança, Sim")
        << "edtNumeroCaixa" << esc << true << false << true << sairSemGravar << true;
    QTest::newRow("Esc com mudança, Não")
        << "edtNumeroCaixa" << esc << true << false << false << sairSemGravar << false;
    // A change already saved leaves nothing pending, so Esc closes without asking.
    QTest::newRow("Esc com a mudança gravada")
        << "Button3" << esc << true << true << false << QStringList{} << true;
}

// The window by the keyboard alone: Enter presses the focused button (or, from anywhere else, the tab's
// save), keypad Enter included; Esc leaves as "Sair" does, asking first when something is not saved.
void TstConfig::teclasDaJanela() {
    QFETCH(QString, foco);
    QFETCH(int, tecla);
    QFETCH(bool, mudar);
    QFETCH(bool, gravar);
    QFETCH(bool, resposta);
    AmbienteJanela amb;
    TfrmConfig f(DM->DbvConnection);
    // The window is shown, activated and awaited as active, so key events reach the focused
    // widget.
    f.show();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // An unsaved change to the register number, saved at once when the row asks for it.
    if (mudar) ui(f).edtNumeroCaixa->setText(QStringLiteral("55"));
    if (gravar) ui(f).Button3->click();
    auto* alvo = componente<QWidget>(f, foco);
    // Shows the tab that holds the target, since a widget on a hidden tab cannot take the focus.
    ui(f).TabControl1->setCurrentWidget(ui(f).TabTeclas->isAncestorOf(alvo) ? ui(f).TabTeclas
                                                                            : ui(f).TabOutros);
    alvo->setFocus();
    QCOMPARE(QApplication::focusWidget(), alvo);
    Mensagem::limpar();
    Mensagem::responder(resposta);
    // Keypad Enter is sent with the keypad modifier, as a real keypad sends it.
    QTest::keyClick(alvo, Qt::Key(tecla), tecla == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    // Waits for a connection test that the key may have started.
    QVERIFY(QTest::qWaitFor([&] { return !f.testandoConexao(); }, 8000));
    QTEST(Mensagem::textos(), "textos");
    QTEST(!f.isVisible(), "fecha");
    // The register number is 55 only when it was saved first. Leaving after a Yes drops the
    // change.
    QCOMPARE(configTexto(QStringLiteral("NUMEROCAIXA")),
             gravar ? QStringLiteral("55") : QStringLiteral("01"));
}

namespace {

// A text of `tamanho` characters made of `parte` over and over.
QString repetido(const QString& parte, int tamanho) {
    // Repeats one time more than needed, then cuts. For example, 24 characters to 255: 255/24+1 =
    // 11 copies, 264 characters, cut to 255.
    return parte.repeated(tamanho / parte.size() + 1).left(tamanho);
}

// What recortes() finds, but for the server fields: no single-line field on a 1024-px screen shows 255
// characters whole, so those scroll (and keep every character).
QStringList recortesForaDosCampos(const QWidget& w) {
    QStringList r;
    // recortes() entries start with the widget's object name followed by a space, so the two
    // server fields are filtered out by that prefix.
    for (const QString& a : recortes(w))
        if (!a.startsWith(QLatin1String("edtIPServidor ")) &&
            !a.startsWith(QLatin1String("edtCaminhoServidor ")))
            r << a;
    return r;
}

// The settings at their limits: every key box set (widest names first), the server columns full, the
// longest register number and label mode.
void noLimite(TfrmConfig& f) {
    QStringList nomes = TfrmConfig::nomesTeclas();
    // Reversed, so the names at the end of nomesTeclas go to the first boxes.
    std::reverse(nomes.begin(), nomes.end());
    int i = 0;
    for (const char* nome : caixas)
        caixa(f, QLatin1String(nome))->setCurrentText(nomes.at(i++));
    ui(f).edtIPServidor->setText(repetido(QStringLiteral("servidor-da-loja-matriz."), 255));
    ui(f).edtCaminhoServidor->setText(
        repetido(QStringLiteral("C:\\Arquivos de Programas\\Telvo\\Dados"), 255));
    // Twenty digits for the register number.
    ui(f).edtNumeroCaixa->setText(QString(20, QLatin1Char('8')));
    ui(f).ckMenuVisivel->setChecked(true);
    ui(f).CBObrigaPreVendaCartao->setChecked(true);
    ui(f).cbTamanhoCodBal->setCurrentText(QStringLiteral("6"));
    ui(f).cbPesoPreco->setCurrentText(QStringLiteral("Por Preço"));
}

// A failed test whose reason is as long as it gets: the server answers and refuses a path that fills its
// column.
QString caminhoAusenteMaisLongo(const AmbienteTeste& amb) {
    // The databases' folder. The filler takes 255 minus that length minus 4 characters, and ".fdb"
    // adds the last 4, so the path is exactly 255 long. For example, a 30-character folder leaves
    // 221 characters of filler.
    const QString pasta = amb.banco(QString());
    return pasta + repetido(QStringLiteral("pasta-que-nao-existe/"), 255 - pasta.size() - 4) +
           QStringLiteral(".fdb");
}

} // namespace

// Every caption, box and button shows its text whole on both tabs, at the values' limits, after a failed test
// with the longest reason; each key caption stays on one line.
void TstConfig::nadaCortado() {
    AmbienteJanela amb;
    TfrmConfig f(DM->DbvConnection);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    noLimite(f);
    // The fields accept all 255 characters without cutting.
    QCOMPARE(ui(f).edtIPServidor->text().size(), 255);
    QCOMPARE(ui(f).edtCaminhoServidor->text().size(), 255);
    // A reachable server with the longest missing path gives a failed test with the longest
    // status.
    ui(f).edtIPServidor->setText(QStringLiteral("localhost"));
    ui(f).edtCaminhoServidor->setText(caminhoAusenteMaisLongo(amb));
    QCOMPARE(ui(f).edtCaminhoServidor->text().size(), 255);
    QVERIFY(testarConexao(f) >= 0);
    QCOMPARE(Mensagem::textos(), QStringList{"ERROR na Conexão!"});
    qInfo("status: %s", qPrintable(ui(f).lbStatusConexao->text()));
    // Puts the limits back in the two server fields, which were replaced for the test.
    noLimite(f);
    for (QWidget* aba : {ui(f).TabTeclas, ui(f).TabOutros}) {
        ui(f).TabControl1->setCurrentWidget(aba);
        // Lets the layout settle on the tab just shown before measuring.
        QCoreApplication::processEvents();
        const QStringList achados = recortesForaDosCampos(f);
        QVERIFY2(achados.isEmpty(), qPrintable(achados.join(QLatin1Char('\n'))));
    }
    // Captions are measured with the window's font.
    const QFontMetrics fm(f.font());
    for (const char* nome : caixas) {
        QLabel* rotulo = nullptr;
        for (QLabel* l : f.findChildren<QLabel*>())
            if (l->buddy() == caixa(f, QLatin1String(nome))) rotulo = l;
        // Each key caption must fit on one line, without wrapping.
        QVERIFY2(rotulo && !rotulo->wordWrap() && fm.horizontalAdvance(rotulo->text()) <= rotulo->width(),
                 nome);
    }
    // An address and a path of a real shop show whole.
    ui(f).edtIPServidor->setText(QStringLiteral("192.168.100.200/3050"));
    ui(f).edtCaminhoServidor->setText(
        QStringLiteral("C:\\Arquivos de Programas\\Telvo\\Dados\\TELVO_SRV.FDB"));
    const QStringList achados = recortes(f);
    QVERIFY2(achados.isEmpty(), qPrintable(achados.join(QLatin1Char('\n'))));
}

// The status of a failed test has a room of its own: the groups below it keep their place and size.
void TstConfig::statusLongoNaoMoveBalanca() {
    AmbienteJanela amb;
    TfrmConfig f(DM->DbvConnection);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    const QList<QWidget*> vizinhos{ui(f).GroupBox2,      ui(f).GroupBox3,      ui(f).cbTamanhoCodBal,
                                   ui(f).cbPesoPreco,    ui(f).Button3,        ui(f).Button4,
                                   ui(f).edtNumeroCaixa, ui(f).lbStatusConexao};
    const QList<QLabel*> rotulos = ui(f).GroupBox3->findChildren<QLabel*>();
    // Positions are mapped to the window's coordinates, so a shift of any parent shows up too.
    const auto geometrias = [&] {
        QList<QRect> r;
        for (QWidget* w : vizinhos)
            r << QRect(w->mapTo(&f, QPoint()), w->size());
        for (QLabel* l : rotulos)
            r << QRect(l->mapTo(&f, QPoint()), l->size());
        return r;
    };
    const QList<QRect> antes = geometrias();
    ui(f).edtIPServidor->setText(QStringLiteral("localhost"));
    ui(f).edtCaminhoServidor->setText(caminhoAusenteMaisLongo(amb));
    QVERIFY(testarConexao(f) >= 0);
    QCOMPARE(Mensagem::textos(), QStringList{"ERROR na Conexão!"});
    QCoreApplication::processEvents();
    // The status is long enough to need room of its own.
    QVERIFY(ui(f).lbStatusConexao->text().size() > 60);
    QCOMPARE(geometrias(), antes);
    // The two scale rows do not overlap, and the boxes keep their height.
    QVERIFY(!QRect(ui(f).cbTamanhoCodBal->geometry()).intersects(ui(f).cbPesoPreco->geometry()));
    // The label-mode box keeps its natural height, so it is not squeezed.
    QCOMPARE(ui(f).cbPesoPreco->height(), ui(f).cbPesoPreco->sizeHint().height());
    const QStringList achados = recortesForaDosCampos(*ui(f).TabOutros);
    QVERIFY2(achados.isEmpty(), qPrintable(achados.join(QLatin1Char('\n'))));
}

void TstConfig::acessaConfig_data() {
    QTest::addColumn<QString>("sair");
    QTest::newRow("Sair das teclas") << "Button2";
    QTest::newRow("Sair dos outros") << "Button4";
}

namespace {

// Runs an action on the settings window once it is up as a modal window. Whatever the action does, a
// window still open after 5 s is closed, so a failing test cannot hang on it.
class AoAbrir {
  public:
    // The settings window opened from the sale page is modal and runs its own event loop inside
    // the key press that opened it. The test's next line only runs after the window closes, so the
    // action is run from a 10 ms timer, which still fires inside that loop. The timer stops at the
    // first match, so the action runs at most once. The object must exist before the key press
    // that opens the window.
    explicit AoAbrir(std::function<void(TfrmConfig*)> acao) {
        QObject::connect(&m_agir, &QTimer::timeout, [this, acao] {
            if (auto* d = qobject_cast<TfrmConfig*>(QApplication::activeModalWidget())) {
                m_agir.stop();
                ++m_vezes;
                acao(d);
            }
        });
        m_agir.start(10);
        m_guarda.setSingleShot(true);
        // Any modal dialog still open 5 s after construction is rejected, whether or not it is the
        // settings window.
        QObject::connect(&m_guarda, &QTimer::timeout, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
        });
        m_guarda.start(5000);
    }
    int vezes() const { return m_vezes; }

  private:
    QTimer m_agir, m_guarda;
    int m_vezes = 0;
};

// The sale page's code field.
QLineEdit* campoCodigo(TfrmPrincipal& w) {
    return componente<QLineEdit>(w, QStringLiteral("edtValor"));
}

// The main window on its sale page with the focus in the code field, as after the unlock code.
void paginaDeVenda(TfrmPrincipal& w) {
    // A failed check here returns only from this helper, so callers check currentTestFailed()
    // right after.
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    componente<QStackedWidget>(w, "TabFundo")->setCurrentIndex(0);
    componente<QStackedWidget>(w, "TabControl1")->setCurrentIndex(0);
    campoCodigo(w)->clear();
    campoCodigo(w)->setFocus();
    Mensagem::limpar();
}

} // namespace

// Function code 333 typed on the sale page opens the window over the main one; either "Sair" closes it
// without saving (once the operator agrees to drop the changes) and the focus goes back to the code field.
void TstConfig::acessaConfig() {
    QFETCH(QString, sair);
    AmbienteJanela amb;
    const auto antes = teclas();
    TfrmPrincipal w;
    paginaDeVenda(w);
    if (QTest::currentTestFailed()) return;
    // Everything is noted inside and checked after the window closed.
    bool moldura = false, foraDoLugar = true, abaOutros = false, escFechou = true, focoFicou = false;
    QWidget* dono = nullptr;
    QSize tamanho;
    QString teclaConfig;
    AoAbrir aoAbrir([&](TfrmConfig* d) {
        dono = d->parentWidget();
        moldura = d->windowFlags() & Qt::FramelessWindowHint;
        tamanho = d->size();
        // The window's centre must lie within 2 px of the main window's centre.
        foraDoLugar = (d->frameGeometry().center() - w.frameGeometry().center()).manhattanLength() > 2;
        abaOutros = ui(*d).TabControl1->currentWidget() == ui(*d).TabOutros;
        teclaConfig = ui(*d).cbConfig->currentText();
        // The main window's focus keeper ticks every 2 s and must not pull the typing away.
        ui(*d).edtIPServidor->setFocus();
        // Waits longer than one 2 s tick of the main window's focus keeper.
        QTest::qWait(2300);
        focoFicou = QApplication::focusWidget() == ui(*d).edtIPServidor;
        // Unsaved changes are dropped once the operator says so: kept at the first answer, dropped at the
        // second.
        ui(*d).cbConfig->setCurrentText(QStringLiteral("Z"));
        ui(*d).edtNumeroCaixa->setText(QStringLiteral("55"));
        // Two queued answers: No to the question Esc asks, then Yes to the one the Sair button
        // asks.
        Mensagem::responder({false, true});
        QTest::keyClick(ui(*d).edtNumeroCaixa, Qt::Key_Escape);
        escFechou = !d->isVisible();
        // Leaving by the key tab's own Sair shows that tab first.
        if (sair == QLatin1String("Button2")) ui(*d).TabControl1->setCurrentWidget(ui(*d).TabTeclas);
        d->findChild<QPushButton*>(sair)->click();
    });
    // The code 333, followed by '/', opens the settings window.
    QTest::keyClicks(campoCodigo(w), "333");
    QTest::keyClick(campoCodigo(w), '/');
    QCOMPARE(aoAbrir.vezes(), 1);
    QCOMPARE(dono, static_cast<QWidget*>(&w));
    QVERIFY(moldura);
    QCOMPARE(tamanho, TfrmConfig::tamanhoJanela);
    QVERIFY(!foraDoLugar);
    QVERIFY(abaOutros);
    QCOMPARE(teclaConfig, QStringLiteral("C"));
    QVERIFY(!escFechou);
    QVERIFY(focoFicou);
    // The closed window is destroyed, not kept as a child of the main window.
    QVERIFY(w.findChildren<TfrmConfig*>().isEmpty());
    QCOMPARE(w.focusWidget(), static_cast<QWidget*>(campoCodigo(w)));
    // The same question twice, once for Esc and once for Sair.
    QCOMPARE(Mensagem::textos(), QStringList(2, QStringLiteral("Sair sem gravar as alterações?")));
    // Nothing changed in either table.
    QCOMPARE(teclas(), antes);
    QCOMPARE(configTexto(QStringLiteral("NUMEROCAIXA")), QStringLiteral("01"));
}

// A key bound in the window acts on the sale page at the next press, without a restart; the key it
// replaced no longer does.
void TstConfig::novaTeclaNaTelaDeVenda() {
    AmbienteJanela amb;
    TfrmPrincipal w;
    paginaDeVenda(w);
    if (QTest::currentTestFailed()) return;
    // The Yes answers the save's confirmation. Leaving after the save asks nothing, so no other
    // answer is used.
    Mensagem::responder(true);
    {
        AoAbrir aoAbrir([](TfrmConfig* d) {
            ui(*d).cbConfig->setCurrentText(QStringLiteral("Q"));
            ui(*d).TabControl1->setCurrentWidget(ui(*d).TabTeclas);
            ui(*d).Button1->click();
            ui(*d).Button2->click();
        });
        // C is the seeded key for the settings function 333.
        QTest::keyClick(campoCodigo(w), 'c');
        QCOMPARE(aoAbrir.vezes(), 1);
    }
    QCOMPARE(Mensagem::textos(), QStringList({"Gravar Informações?", "Gravação efetuada com sucesso!"}));
    QCOMPARE(teclasCom(QStringLiteral("333")), QStringList{"Q"});
    {
        AoAbrir aoAbrir([](TfrmConfig* d) { ui(*d).Button4->click(); });
        // The old key no longer opens the window.
        QTest::keyClick(campoCodigo(w), 'c');
        QCOMPARE(aoAbrir.vezes(), 0);
        // The new key opens the window at once, with no restart.
        QTest::keyClick(campoCodigo(w), 'q');
        QCOMPARE(aoAbrir.vezes(), 1);
    }
    QVERIFY(w.findChildren<TfrmConfig*>().isEmpty());
}

QTEST_MAIN(TstConfig)
#include "tst_config.moc"
