/*
 * Drives a TfrmPrincipal window with simulated key presses and checks its look-up pages: the price
 * check (TabFundo page 1, where the window opens), the code look-up (page 2) and the description
 * search (page 3, whose list is fed by DMImp->qryProd). Each test builds an AmbienteJanela before
 * the window, shows the window and waits for it to become active, then types with teclar and
 * compares labels, focus, page index and query state. The page-2 and page-3 tests first call
 * desbloquear, which brings the window to page 0. Some tests point DMImp->FDConnection1 at a
 * closed port or shut a database through the AmbienteJanela to check that failures stay on the
 * page. Most tests end by requiring Mensagem::textos() to be empty, so nothing was shown to the
 * operator.
 */
#include "data/uConexao.h"
#include "data/uDM.h"
#include "data/uDMimport.h"
#include "data/uSql.h"
#include "tests/support/AmbienteJanela.h"
#include "tests/support/Digitacao.h"
#include "tests/support/UiPrincipal.h"
#include "ui/uMensagem.h"
#include "windows/uPrincipal.h"

#include <QHeaderView>
#include <QtTest>

// The look-up pages: the price check with its unlock code, the code look-up and the description search.
class TstConsulta : public QObject {
    Q_OBJECT
  private slots:
    void cleanup();

    // Each slot ending in _data only fills a row table; Qt Test then runs the slot of the same
    // name without the suffix once per row, and that slot reads the columns with QFETCH.
    void consultaDePreco_data();
    void consultaDePreco();
    void consultaComCatalogoParado();
    void precoDoCadastroNaConsulta_data();
    void precoDoCadastroNaConsulta();
    void desbloqueio_data();
    void desbloqueio();
    void desbloqueioDentroDeUmTique();
    void contadorDepoisDoDesbloqueio();
    void consultaPorCodigo();
    void consultaPorCodigoVoltaAoPreco_data();
    void consultaPorCodigoVoltaAoPreco();

    void pesquisaPorDescricao_data();
    void pesquisaPorDescricao();
    void pesquisaVoltaATresLetras();
    void pesquisaSoNaPaginaDeVenda();
    void escolherProdutoNaoVende();
    void enterSemLinhaNaoFazNada();
    void escNaPesquisa();
    void reabrirMantemOTexto();
    void pesquisaComCatalogoParado();
    void pesquisaEmBlocos();
    void semTransacaoAberta();
    void pesquisaComCaracteresNaoAceitos_data();
    void pesquisaComCaracteresNaoAceitos();
};

namespace {

// keyClicks for texts with accents: Latin-1 letters go as their Qt key with the character as text.
void digitar(QWidget* campo, const QString& texto) {
    // Plain ASCII goes through keyClick. Other characters need an explicit event: the key value is
    // the uppercase code point, so 'é' is sent as key 0xC9 with text "é", and the event text
    // carries the character the field receives.
    for (const QChar c : texto) {
        if (c.unicode() < 0x80)
            QTest::keyClick(campo, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, campo, Qt::Key(c.toUpper().unicode()), QString(c),
                                Qt::NoModifier);
    }
}

// The result must be checked: if the window never becomes active, the key clicks that follow reach
// no widget and every later comparison fails for an unrelated reason.
bool mostrar(TfrmPrincipal& w) {
    w.show();
    return QTest::qWaitForWindowActive(&w);
}

// The desbloqueio rows show that this sequence ends on page 0 with focus on edtValor, so tests
// that need the other pages start from here.
void desbloquear(TfrmPrincipal& w) {
    teclar(w, QStringLiteral("9999/"));
}

// The auxiliary codes the list shows, in order, once the search for the text has answered.
QStringList referencias() {
    // Reads rows 0 to contagem()-1 in the query's own order, so the result also checks the
    // ordering. With no rows, or with the query closed, it returns an empty list.
    QStringList r;
    const TQueryProd& q = DMImp->qryProd;
    for (int i = 0; i < q.contagem(); ++i)
        r << q.linha(i).procodaux;
    return r;
}

// Open transactions of other attachments to a database, counted from an attachment of its own.
int transacoesAbertas(const QString& banco) {
    // A separate attachment named "verificacao" is used. current_connection excludes this check's
    // own transaction, and mon$system_flag = 0 excludes the server's system attachments, so only
    // the application's statements are counted.
    Conexao c(QStringLiteral("verificacao"));
    c.definir(QStringLiteral("localhost"), banco);
    return AmbienteTeste::valor(
               c, QStringLiteral("select count(*) from mon$transactions t join mon$attachments a "
                                 "on a.mon$attachment_id = t.mon$attachment_id "
                                 "where a.mon$system_flag = 0 and "
                                 "t.mon$attachment_id <> current_connection"))
        .toInt();
}

} // namespace

// Qt Test runs this after every test function and every data row. A window or dialog still visible
// fails the test, and its objectName is used as the failure text.
void TstConsulta::cleanup() {
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
}

// Codes are matched against 14-digit values. The "zeros" row types all 14 digits, the "more than
// 14" row has 15 and must not match, and an empty field gives the not-found label with R$ 0,00.
void TstConsulta::consultaDePreco_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("descricao");
    QTest::addColumn<QString>("preco");
    QTest::newRow("código do produto") << "123"
                                       << "Café Torrado e Moído 500g"
                                       << "R$ 12,90";
    QTest::newRow("código auxiliar") << "7891000100103"
                                     << "Café Torrado e Moído 500g"
                                     << "R$ 12,90";
    QTest::newRow("código com zeros") << "00000000012345"
                                      << "Queijo Minas Frescal kg"
                                      << "R$ 10,99";
    QTest::newRow("preço redondo") << "150"
                                   << "Pilha Alcalina AA c/ 2"
                                   << "R$ 10,00";
    QTest::newRow("aspas na descrição") << "136"
                                        << "Biscoito D'Ouro 200g"
                                        << "R$ 3,49";
    QTest::newRow("desconhecido") << "999999"
                                  << "Produto não encontrado"
                                  << "R$ 0,00";
    QTest::newRow("mais de 14 dígitos") << "000000000000123"
                                        << "Produto não encontrado"
                                        << "R$ 0,00";
    QTest::newRow("campo vazio") << ""
                                 << "Produto não encontrado"
                                 << "R$ 0,00";
}

void TstConsulta::consultaDePreco() {
    QFETCH(QString, codigo);
    QFETCH(QString, descricao);
    QFETCH(QString, preco);
    AmbienteJanela amb;
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    QCOMPARE(uiDe(w)->lbProdDescConsulta->text(), QStringLiteral("Consulta Produto"));
    QCOMPARE(uiDe(w)->lbProdPrecoConsulta->text(), QStringLiteral("R$ 0,00"));
    // Only digits enter the field.
    teclar(w, codigo + QStringLiteral("a-,\r"));
    QCOMPARE(uiDe(w)->edtConsultaProduto->text(), codigo);
    QCOMPARE(uiDe(w)->lbProdDescConsulta->text(), descricao);
    QCOMPARE(uiDe(w)->lbProdPrecoConsulta->text(), preco);
    // The whole code is selected, so the next one replaces it.
    QCOMPARE(uiDe(w)->edtConsultaProduto->selectedText(), codigo);
    // Because the previous code was left selected, "131" replaces it rather than being appended.
    // The page must still be 1 afterwards.
    teclar(w, QStringLiteral("131\r"));
    QCOMPARE(uiDe(w)->lbProdDescConsulta->text(), QStringLiteral("Sal Refinado 1kg"));
    QCOMPARE(uiDe(w)->lbProdPrecoConsulta->text(), QStringLiteral("R$ 2,99"));
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 1);
    QCOMPARE(Mensagem::textos(), QStringList());
}

void TstConsulta::consultaComCatalogoParado() {
    AmbienteJanela amb;
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    teclar(w, QStringLiteral("123\r"));
    QCOMPARE(uiDe(w)->lbProdPrecoConsulta->text(), QStringLiteral("R$ 12,90"));
    // The catalogue goes away: the page says so and stays usable.
    const QString servidor = DMImp->FDConnection1.servidor();
    DMImp->FDConnection1.definir(QStringLiteral("localhost/%1").arg(AmbienteTeste::portaFechada()),
                                 DMImp->FDConnection1.banco());
    teclar(w, QStringLiteral("123\r"));
    // The failure appears in the description label instead of a message box, as the empty
    // Mensagem::textos() at the end confirms.
    QCOMPARE(uiDe(w)->lbProdDescConsulta->text(), QStringLiteral("Ocorreu um erro na pesquisa!"));
    QCOMPARE(uiDe(w)->lbProdPrecoConsulta->text(), QStringLiteral("R$ 0,00"));
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 1);
    // Back on line, the next Enter answers again.
    DMImp->FDConnection1.definir(servidor, DMImp->FDConnection1.banco());
    teclar(w, QStringLiteral("141\r"));
    QCOMPARE(uiDe(w)->lbProdPrecoConsulta->text(), QStringLiteral("R$ 9,99"));
    // The same on the code look-up page, with the database itself shut down.
    desbloquear(w);
    // After the unlock, "300/" opens the code look-up page, index 2.
    teclar(w, QStringLiteral("300/"));
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 2);
    // Here the database file itself is stopped through the environment, instead of the server
    // address being redirected. It is started again before the final message check.
    amb.desligar(QStringLiteral("telvo_cad.fdb"));
    teclar(w, QStringLiteral("123\r"));
    QCOMPARE(uiDe(w)->lbProdDescConsulta2->text(), QStringLiteral("Ocorreu um erro na pesquisa!"));
    QCOMPARE(uiDe(w)->lbProdPrecoConsulta2->text(), QStringLiteral("R$ 0,00"));
    amb.religar(QStringLiteral("telvo_cad.fdb"));
    QCOMPARE(Mensagem::textos(), QStringList());
}

void TstConsulta::precoDoCadastroNaConsulta_data() {
    // "nulo" is replaced by an SQL null in the insert. Every other value is put into the statement
    // verbatim as a numeric literal.
    QTest::addColumn<QString>("preco"); // "nulo": PROPRC1 is null
    QTest::addColumn<QString>("mostrado");
    QTest::newRow("sem preço") << "nulo"
                               << "Sem preço";
    QTest::newRow("negativo") << "-2.50"
                              << "Preço inválido";
    QTest::newRow("zero") << "0"
                          << "R$ 0,00";
}

// The price check never shows a price that the counter would refuse as if it were one.
void TstConsulta::precoDoCadastroNaConsulta() {
    QFETCH(QString, preco);
    QFETCH(QString, mostrado);
    AmbienteJanela amb;
    // The code is stored with 14 digits, and typing "160" finds it, so a short typed code matches
    // its zero-padded form: 160 becomes 00000000000160.
    AmbienteTeste::executar(DMImp->FDConnection1,
                            QStringLiteral("insert into produto (procod, prodes, prounid, proprc1) values "
                                           "('00000000000160', 'Produto de Teste', 'UN', %1)")
                                .arg(preco == QLatin1String("nulo") ? QStringLiteral("null") : preco));
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    teclar(w, QStringLiteral("160\r"));
    QCOMPARE(uiDe(w)->lbProdDescConsulta->text(), QStringLiteral("Produto de Teste"));
    QCOMPARE(uiDe(w)->lbProdPrecoConsulta->text(), mostrado);
    // And the code look-up page alike.
    desbloquear(w);
    // "300/" opens the code look-up page and "160\r" searches it there, so both pages are checked
    // against the same stored price.
    teclar(w, QStringLiteral("300/160\r"));
    QCOMPARE(uiDe(w)->lbProdDescConsulta2->text(), QStringLiteral("Produto de Teste"));
    QCOMPARE(uiDe(w)->lbProdPrecoConsulta2->text(), mostrado);
    QCOMPARE(Mensagem::textos(), QStringList());
}

// Taken together, the rows show that four or five nines, even mixed with other digits as in
// 19293949, followed by "/" unlock. Three nines, other digits, Esc instead of the slash, or a tick
// that splits the nines do not unlock. Typing all four nines again after a tick does unlock.
void TstConsulta::desbloqueio_data() {
    QTest::addColumn<QString>("antes");  // typed before the tick
    QTest::addColumn<QString>("depois"); // typed after the tick ("" with no tick)
    QTest::addColumn<int>("pagina");
    QTest::newRow("9999/") << "9999/"
                           << "" << 0;
    QTest::newRow("99999/") << "99999/"
                            << "" << 0;
    QTest::newRow("9 entre outros dígitos") << "19293949/"
                                            << "" << 0;
    QTest::newRow("999/") << "999/"
                          << "" << 1;
    QTest::newRow("barra sozinha") << "/"
                                   << "" << 1;
    QTest::newRow("Esc") << "9999\x1b"
                         << "" << 1;
    QTest::newRow("outros dígitos") << "8888/"
                                    << "" << 1;
    QTest::newRow("tique entre os noves") << "99"
                                          << "99/" << 1;
    QTest::newRow("tique antes da barra") << "9999"
                                          << "/" << 1;
    QTest::newRow("tique e depois o código inteiro") << "99"
                                                     << "9999/" << 0;
}

void TstConsulta::desbloqueio() {
    QFETCH(QString, antes);
    QFETCH(QString, depois);
    QFETCH(int, pagina);
    AmbienteJanela amb;
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    teclar(w, antes);
    // The tick is simulated by calling the slot directly rather than waiting, so the row does not
    // depend on real time. The timer must already be running, started by the nines typed so far.
    if (!depois.isEmpty()) {
        QVERIFY(objeto<QTimer>(w, "tmAcesso")->isActive());
        w.tmAcessoTimer(); // a tick of tmAcesso
        QCOMPARE(w.entrada().contadorAcesso, 0);
        teclar(w, depois);
    }
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), pagina);
    QCOMPARE(Mensagem::textos(), QStringList());
    // A successful unlock leaves page 0 with the timer stopped and nothing in the price field. A
    // failed one leaves the nines in the field as ordinary digits.
    if (pagina == 0) {
        QCOMPARE(w.focusWidget(), uiDe(w)->edtValor);
        QVERIFY(!objeto<QTimer>(w, "tmAcesso")->isActive());
        QCOMPARE(uiDe(w)->edtConsultaProduto->text(), QString());
    } else {
        // The nines are typed into the field like any digit; "/" never is.
        QVERIFY(!uiDe(w)->edtConsultaProduto->text().contains('/'));
        QCOMPARE(w.focusWidget(), uiDe(w)->edtConsultaProduto);
    }
}

void TstConsulta::desbloqueioDentroDeUmTique() {
    AmbienteJanela amb;
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    // Real time: the first nine starts tmAcesso and the code is typed well within its 2 s.
    QElapsedTimer relogio;
    relogio.start();
    teclar(w, QStringLiteral("9999/"));
    QVERIFY(relogio.elapsed() < 2000);
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 0);
    // A real tick between presses starts the count afresh.
    teclar(w, QStringLiteral("1111/"));
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 1);
    teclar(w, QStringLiteral("99"));
    // QTRY waits up to 2500 ms for a real tick to zero the count, so the two halves of "9999/"
    // below are split by a reset and must not unlock.
    QTRY_COMPARE_WITH_TIMEOUT(w.entrada().contadorAcesso, 0, 2500);
    teclar(w, QStringLiteral("99/"));
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 1);
}

void TstConsulta::contadorDepoisDoDesbloqueio() {
    AmbienteJanela amb;
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    teclar(w, QStringLiteral("99999/"));
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 0);
    // The unlock does not reset the count; the first tick after "1111" does.
    QCOMPARE(w.entrada().contadorAcesso, 5);
    // Going back with "1111/" leaves the count untouched; only the tick in the next step zeroes
    // it.
    teclar(w, QStringLiteral("1111/"));
    QCOMPARE(w.entrada().contadorAcesso, 5);
    QVERIFY(objeto<QTimer>(w, "tmAcesso")->isActive());
    w.tmAcessoTimer();
    QCOMPARE(w.entrada().contadorAcesso, 0);
    QVERIFY(objeto<QTimer>(w, "tmAcesso")->isActive()); // it keeps ticking while a look-up page shows
    // On the sale page a tick stops the timer.
    desbloquear(w);
    // On the sale page the timer is started by hand, so that the following tick has something to
    // stop.
    objeto<QTimer>(w, "tmAcesso")->start();
    w.tmAcessoTimer();
    QVERIFY(!objeto<QTimer>(w, "tmAcesso")->isActive());
}

void TstConsulta::consultaPorCodigo() {
    AmbienteJanela amb;
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    teclar(w, QStringLiteral("300/"));
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 2);
    QCOMPARE(w.focusWidget(), uiDe(w)->edtConsulta2);
    QCOMPARE(uiDe(w)->lbProdDescConsulta2->text(), QString());
    QCOMPARE(uiDe(w)->lbProdPrecoConsulta2->text(), QStringLiteral("R$ 0,00"));
    // The 14-digit code, leading zero included, finds the same product as code 123 on the price
    // page. The code stays selected so the next one replaces it.
    teclar(w, QStringLiteral("07891234567895\r"));
    QCOMPARE(uiDe(w)->lbProdDescConsulta2->text(), QStringLiteral("Café Torrado e Moído 500g"));
    QCOMPARE(uiDe(w)->lbProdPrecoConsulta2->text(), QStringLiteral("R$ 12,90"));
    QCOMPARE(uiDe(w)->edtConsulta2->selectedText(), QStringLiteral("07891234567895"));
    teclar(w, QStringLiteral("4242\r"));
    QCOMPARE(uiDe(w)->lbProdDescConsulta2->text(), QStringLiteral("Produto não encontrado"));
    // Function keys do nothing here.
    QTest::keyClick(w.focusWidget(), Qt::Key_F4);
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 2);
    // Esc goes back, leaving the labels; the focus keeper returns the focus to the code field.
    teclar(w, QStringLiteral("\x1b"));
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 0);
    QCOMPARE(uiDe(w)->edtConsulta2->text(), QString());
    QCOMPARE(uiDe(w)->lbProdDescConsulta2->text(), QStringLiteral("Produto não encontrado"));
    QCOMPARE(Mensagem::textos(), QStringList());
    w.Timer1Timer();
    QCOMPARE(w.focusWidget(), uiDe(w)->edtValor);
    // Opening it again starts clean.
    teclar(w, QStringLiteral("300/"));
    QCOMPARE(uiDe(w)->lbProdDescConsulta2->text(), QString());
    QCOMPARE(uiDe(w)->lbProdPrecoConsulta2->text(), QStringLiteral("R$ 0,00"));
}

void TstConsulta::consultaPorCodigoVoltaAoPreco_data() {
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<int>("pagina");
    QTest::addColumn<QString>("descricao");
    // Only exactly four ones followed by "/" leave the code page for the price check. Three or
    // five ones stay on page 2 without searching, shown by the empty description. With Enter
    // instead of the slash, "1111" is looked up as a code.
    QTest::newRow("1111/") << "1111/" << 1 << "";
    QTest::newRow("1111 e Enter é um código") << "1111\r" << 2 << "Produto não encontrado";
    QTest::newRow("111/") << "111/" << 2 << "";
    QTest::newRow("11111/") << "11111/" << 2 << "";
}

void TstConsulta::consultaPorCodigoVoltaAoPreco() {
    QFETCH(QString, teclas);
    QFETCH(int, pagina);
    QFETCH(QString, descricao);
    AmbienteJanela amb;
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    teclar(w, QStringLiteral("300/"));
    teclar(w, teclas);
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), pagina);
    QCOMPARE(uiDe(w)->lbProdDescConsulta2->text(), descricao);
    // On the return to the price check the access timer runs again, and focus is in its field.
    if (pagina == 1) {
        QVERIFY(objeto<QTimer>(w, "tmAcesso")->isActive());
        QCOMPARE(w.focusWidget(), uiDe(w)->edtConsultaProduto);
    }
}

void TstConsulta::pesquisaPorDescricao_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("refs");
    // Three characters never open the query. From four characters on, the rows expect one entry
    // per auxiliary code, ordered as listed: a product with two auxiliary codes appears twice, and
    // one with none appears once with an empty reference.
    QTest::newRow("três letras não pesquisam") << "CAF" << QStringList();
    QTest::newRow("uma linha por código auxiliar, pela descrição")
        << "CAFE" << QStringList{"07891000100271", "07891000100103", "07891234567895"};
    // Lowercase and accented input is uppercased in the field and still matches the stored
    // descriptions.
    QTest::newRow("minúsculas e acentos") << "café torr" << QStringList{"07891000100103", "07891234567895"};
    QTest::newRow("dois auxiliares do mesmo produto")
        << "SUCO" << QStringList{"07898987654568", "07898987654636"};
    QTest::newRow("aspas no texto") << "D'OURO" << QStringList{"07896023005114"};
    // Loose produce has no auxiliary code: listed with an empty reference.
    QTest::newRow("sem código auxiliar, referência vazia") << "MAÇÃ FUJI" << QStringList{""};
    // The underscore row expects three matches, one with an auxiliary code and two without.
    QTest::newRow("curinga do usuário") << "P_O " << QStringList{"07896023005428", "", ""};
    QTest::newRow("nada encontrado") << "XYZW" << QStringList();
}

void TstConsulta::pesquisaPorDescricao() {
    QFETCH(QString, texto);
    QFETCH(QStringList, refs);
    AmbienteJanela amb;
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    teclar(w, QStringLiteral("305/"));
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 3);
    QCOMPARE(w.focusWidget(), uiDe(w)->edtPesqDesc);
    digitar(uiDe(w)->edtPesqDesc, texto);
    // The field uppercases everything typed, accents included.
    QCOMPARE(uiDe(w)->edtPesqDesc->text(), texto.toUpper());
    // Three characters or fewer leave the query closed. From four on, the query opens at once, but
    // its rows arrive later, so the test waits for carregado before reading them.
    if (texto.size() <= 3) {
        QVERIFY(!DMImp->qryProd.ativo());
    } else {
        QVERIFY(DMImp->qryProd.ativo());
        QTRY_VERIFY(DMImp->qryProd.carregado());
    }
    QCOMPARE(referencias(), refs);
    // The view must show exactly as many rows as the query holds, no more and no fewer.
    QCOMPARE(uiDe(w)->ListViewPesqDesc->model()->rowCount(), refs.size());
    QCOMPARE(Mensagem::textos(), QStringList());
}

void TstConsulta::pesquisaVoltaATresLetras() {
    AmbienteJanela amb;
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    teclar(w, QStringLiteral("305/"));
    QTableView* lista = uiDe(w)->ListViewPesqDesc;
    // Four columns, 28 high rows.
    const int larguras[] = {200, 200, 400, 169};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(lista->columnWidth(i), larguras[i]);
    QCOMPARE(lista->verticalHeader()->defaultSectionSize(), 28);
    QCOMPARE(lista->font().pixelSize(), 20);
    QStringList titulos;
    for (int i = 0; i < 4; ++i)
        titulos << lista->model()->headerData(i, Qt::Horizontal).toString();
    QCOMPARE(titulos, (QStringList{"Codigo", "Referencia", "Descricao", "ValorUN"}));

    // "SUC" is three letters, so nothing is searched. The fourth letter "O" opens the query, which
    // returns two rows.
    QTest::keyClicks(uiDe(w)->edtPesqDesc, QStringLiteral("SUC"));
    QVERIFY(!DMImp->qryProd.ativo());
    QTest::keyClicks(uiDe(w)->edtPesqDesc, QStringLiteral("O"));
    QTRY_COMPARE(lista->model()->rowCount(), 2);
    // The first row's price column shows "9,99" with two decimals and is right-aligned. Column 0
    // holds the 14-digit product code.
    QCOMPARE(lista->model()->data(lista->model()->index(0, 3)).toString(), QStringLiteral("9,99"));
    QVERIFY(lista->model()->data(lista->model()->index(0, 3), Qt::TextAlignmentRole).value<Qt::Alignment>() &
            Qt::AlignRight);
    QCOMPARE(lista->model()->data(lista->model()->index(0, 0)).toString(), QStringLiteral("00000000000141"));
    // A backspace that drops the text back to three letters closes the query and empties the list.
    teclar(w, QStringLiteral("\b"));
    QVERIFY(!DMImp->qryProd.ativo());
    QCOMPARE(lista->model()->rowCount(), 0);
    // Enter and Down move to the list only from the fourth character.
    teclar(w, QStringLiteral("\r\u2193"));
    QCOMPARE(w.focusWidget(), uiDe(w)->edtPesqDesc);
}

void TstConsulta::pesquisaSoNaPaginaDeVenda() {
    AmbienteJanela amb;
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    // From the payment page the search page does not open.
    uiDe(w)->TabControl1->setCurrentIndex(1);
    w.funcaoSistema(QStringLiteral("305"));
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 0);
    // The search page does not open, and limpaEntrada is left at 1.
    QCOMPARE(w.entrada().limpaEntrada, 1);
}

void TstConsulta::escolherProdutoNaoVende() {
    AmbienteJanela amb;
    AmbienteTeste::abrirCaixa(0);
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    // "3*" sets a quantity of 3,000 before "305/" opens the search. The quantity must survive the
    // search and the choice.
    teclar(w, QStringLiteral("3*305/"));
    QCOMPARE(uiDe(w)->edtQtdade->text(), QStringLiteral("3,000"));
    QTest::keyClicks(uiDe(w)->edtPesqDesc, QStringLiteral("suco"));
    QTRY_VERIFY(DMImp->qryProd.carregado());
    // The first Down moves focus into the list. The next Down moves to the second row, and Enter
    // chooses it: product 141.
    teclar(w, QStringLiteral("\u2193"));
    QCOMPARE(w.focusWidget(), uiDe(w)->ListViewPesqDesc);
    teclar(w, QStringLiteral("\u2193\r"));
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 0);
    QCOMPARE(uiDe(w)->TabControl1->currentIndex(), 0);
    // Choosing places the product code, price and description on the sale page and returns focus
    // to edtValor, but sells nothing. The query is closed, and neither sales table gets a row.
    QCOMPARE(uiDe(w)->edtValor->text(), QStringLiteral("00000000000141"));
    QCOMPARE(uiDe(w)->edtValorUN->text(), QStringLiteral("9,99"));
    QCOMPARE(uiDe(w)->lbmsgVenda->text(), QStringLiteral("Suco de Laranja Integral 1L"));
    QCOMPARE(uiDe(w)->edtQtdade->text(), QStringLiteral("3,000"));
    QCOMPARE(w.focusWidget(), uiDe(w)->edtValor);
    // limpaEntrada is 0 after a choice, so the next key edits the placed code instead of clearing
    // it: backspace turns 00000000000141 into 0000000000014.
    QCOMPARE(w.entrada().limpaEntrada, 0);
    QVERIFY(!DMImp->qryProd.ativo());
    // Nothing was sold.
    QCOMPARE(AmbienteTeste::valorLocal(QStringLiteral("select count(*) from vendaitem")).toInt(), 0);
    QCOMPARE(AmbienteTeste::valorLocal(QStringLiteral("select count(*) from vendas")).toInt(), 0);
    // The next key does not clear the placed code.
    teclar(w, QStringLiteral("\b"));
    QCOMPARE(uiDe(w)->edtValor->text(), QStringLiteral("0000000000014"));
    QCOMPARE(Mensagem::textos(), QStringList());
}

void TstConsulta::enterSemLinhaNaoFazNada() {
    AmbienteJanela amb;
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    teclar(w, QStringLiteral("305/"));
    // The list with the query closed.
    uiDe(w)->ListViewPesqDesc->setFocus();
    teclar(w, QStringLiteral("\r"));
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 3);
    // An open query with no row.
    uiDe(w)->edtPesqDesc->setFocus();
    // Second case: "XYZW" opens a query that returns no rows.
    QTest::keyClicks(uiDe(w)->edtPesqDesc, QStringLiteral("XYZW"));
    QTRY_VERIFY(DMImp->qryProd.carregado());
    // An empty list never takes the keyboard: typing goes on in the search field.
    teclar(w, QStringLiteral("\r"));
    QCOMPARE(w.focusWidget(), uiDe(w)->edtPesqDesc);
    QTest::keyClick(uiDe(w)->edtPesqDesc, Qt::Key_Down);
    QCOMPARE(w.focusWidget(), uiDe(w)->edtPesqDesc);
    QTest::keyClicks(uiDe(w)->edtPesqDesc, QStringLiteral("A"));
    QCOMPARE(uiDe(w)->edtPesqDesc->text(), QStringLiteral("XYZWA"));
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 3);
    QCOMPARE(uiDe(w)->edtValor->text(), QString()); // the code that opened the page is spent
}

// Esc in the search works in two steps: from the list it goes back to the text, and from the text
// it leaves the page.
void TstConsulta::escNaPesquisa() {
    AmbienteJanela amb;
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    teclar(w, QStringLiteral("305/"));
    QTest::keyClicks(uiDe(w)->edtPesqDesc, QStringLiteral("CAFE"));
    QTRY_VERIFY(DMImp->qryProd.carregado());
    teclar(w, QStringLiteral("\r"));
    QCOMPARE(w.focusWidget(), uiDe(w)->ListViewPesqDesc);
    // Esc in the list goes back to the text, all selected.
    teclar(w, QStringLiteral("\x1b"));
    QCOMPARE(w.focusWidget(), uiDe(w)->edtPesqDesc);
    QCOMPARE(uiDe(w)->edtPesqDesc->selectedText(), QStringLiteral("CAFE"));
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 3);
    // The first Esc keeps the query open, so the list can be entered again without a new search.
    QVERIFY(DMImp->qryProd.ativo());
    // Esc in the text leaves the page and closes the query, without asking to quit.
    teclar(w, QStringLiteral("\x1b"));
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 0);
    QVERIFY(!DMImp->qryProd.ativo());
    QCOMPARE(Mensagem::textos(), QStringList());
    // Calling Timer1Timer directly, as in consultaPorCodigo, returns the focus to edtValor.
    w.Timer1Timer();
    QCOMPARE(w.focusWidget(), uiDe(w)->edtValor);
}

void TstConsulta::reabrirMantemOTexto() {
    AmbienteJanela amb;
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    teclar(w, QStringLiteral("305/"));
    QTest::keyClicks(uiDe(w)->edtPesqDesc, QStringLiteral("SUCO"));
    QTRY_COMPARE(DMImp->qryProd.contagem(), 2);
    teclar(w, QStringLiteral("\x1b"));
    // Reopening keeps the typed text but starts with an empty list and a closed query. The next
    // keystroke searches again: appending a space makes "SUCO " and still yields two rows.
    teclar(w, QStringLiteral("305/"));
    QCOMPARE(uiDe(w)->edtPesqDesc->text(), QStringLiteral("SUCO"));
    QCOMPARE(uiDe(w)->ListViewPesqDesc->model()->rowCount(), 0);
    QVERIFY(!DMImp->qryProd.ativo());
    QTest::keyClicks(uiDe(w)->edtPesqDesc, QStringLiteral(" "));
    QTRY_COMPARE(DMImp->qryProd.contagem(), 2);
}

void TstConsulta::pesquisaComCatalogoParado() {
    AmbienteJanela amb;
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    teclar(w, QStringLiteral("305/"));
    // The closed-port address is kept so the test can check that the shown error text contains it.
    const QString fechado = QStringLiteral("localhost/%1").arg(AmbienteTeste::portaFechada());
    DMImp->FDConnection1.definir(fechado, DMImp->FDConnection1.banco());
    QTest::keyClicks(uiDe(w)->edtPesqDesc, QStringLiteral("CAFE"));
    // The error is shown as the application shows errors; the list stays empty and the page usable.
    QTRY_COMPARE(Mensagem::textos().size(), 1);
    QVERIFY(Mensagem::textos().first().contains(fechado));
    QCOMPARE(uiDe(w)->ListViewPesqDesc->model()->rowCount(), 0);
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 3);
    teclar(w, QStringLiteral("\x1b"));
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 0);
}

void TstConsulta::pesquisaEmBlocos() {
    AmbienteJanela amb;
    // More rows than one block: 150 products with one auxiliary code each.
    AmbienteTeste::executar(
        DMImp->FDConnection1,
        QStringLiteral("execute block as declare i integer = 0; begin while (i < 150) do begin "
                       "insert into produto (procod, prodes, prounid, proprc1) values "
                       "(lpad(90000 + :i, 14, '0'), 'Bloco ' || lpad(:i, 3, '0'), 'UN', 1.5); "
                       "insert into produtoaux (procodaux, procod) values "
                       "(lpad(80000 + :i, 14, '0'), lpad(90000 + :i, 14, '0')); "
                       "i = i + 1; end end"));
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    teclar(w, QStringLiteral("305/"));
    QTest::keyClicks(uiDe(w)->edtPesqDesc, QStringLiteral("BLOCO"));
    QTRY_VERIFY(DMImp->qryProd.carregado());
    // Only the first block was read; scrolling reads the rest, in order.
    QCOMPARE(DMImp->qryProd.contagem(), TQueryProd::blocoInicial);
    QTableView* lista = uiDe(w)->ListViewPesqDesc;
    for (int i = 0; i < 10 && DMImp->qryProd.contagem() < 150; ++i) {
        lista->scrollToBottom();
        QTest::qWait(50);
    }
    QTRY_COMPARE(DMImp->qryProd.contagem(), 150);
    // The fetched rows must stay in order across blocks: row i is "Bloco" followed by i in three
    // digits, for example row 7 is "Bloco 007".
    for (int i = 0; i < 150; ++i)
        QCOMPARE(DMImp->qryProd.linha(i).prodes, QStringLiteral("Bloco %1").arg(i, 3, 10, QLatin1Char('0')));
    // Typing on drops the old statement: the newest text wins.
    QTest::keyClicks(uiDe(w)->edtPesqDesc, QStringLiteral(" 14"));
    QTRY_VERIFY(DMImp->qryProd.carregado());
    QCOMPARE(DMImp->qryProd.contagem(), 10);
    QCOMPARE(DMImp->qryProd.linha(0).prodes, QStringLiteral("Bloco 140"));
}

void TstConsulta::semTransacaoAberta() {
    AmbienteJanela amb;
    // These 100 names are not zero-padded. The only purpose is a result big enough to stay partly
    // unread.
    AmbienteTeste::executar(
        DMImp->FDConnection1,
        QStringLiteral("execute block as declare i integer = 0; begin while (i < 100) do begin "
                       "insert into produto (procod, prodes, prounid, proprc1) values "
                       "(lpad(90000 + :i, 14, '0'), 'Bloco ' || :i, 'UN', 1.5); "
                       "insert into produtoaux (procodaux, procod) values "
                       "(lpad(80000 + :i, 14, '0'), lpad(90000 + :i, 14, '0')); "
                       "i = i + 1; end end"));
    const QString catalogo = amb.banco(QStringLiteral("telvo_cad.fdb"));
    const QString local = amb.banco(QStringLiteral("BD.FDB"));
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    // This goes through the price check, the unlock, the code look-up of 141 and Esc, and then
    // "1111/" back to page 1. After all that, neither database may have an open transaction.
    teclar(w, QStringLiteral("123\r9999/300/141\r\x1b"));
    teclar(w, QStringLiteral("1111/"));
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 1);
    QCOMPARE(transacoesAbertas(catalogo), 0);
    QCOMPARE(transacoesAbertas(local), 0);
    desbloquear(w);
    teclar(w, QStringLiteral("305/"));
    QTest::keyClicks(uiDe(w)->edtPesqDesc, QStringLiteral("BLOCO"));
    QTRY_VERIFY(DMImp->qryProd.carregado());
    // The search list keeps its statement open while the page shows, and only then.
    QCOMPARE(transacoesAbertas(catalogo), 1);
    teclar(w, QStringLiteral("\x1b"));
    QTRY_COMPARE(transacoesAbertas(catalogo), 0);
    // Choosing a row closes it too.
    teclar(w, QStringLiteral("305/"));
    // The kept text "BLOCO" plus a space searches again. The first Enter moves into the list and
    // the second chooses a row, which must also release the transaction.
    QTest::keyClicks(uiDe(w)->edtPesqDesc, QStringLiteral(" "));
    QTRY_VERIFY(DMImp->qryProd.carregado());
    QCOMPARE(transacoesAbertas(catalogo), 1);
    teclar(w, QStringLiteral("\r\r"));
    QCOMPARE(uiDe(w)->TabFundo->currentIndex(), 0);
    QTRY_COMPARE(transacoesAbertas(catalogo), 0);
    QCOMPARE(transacoesAbertas(local), 0);
}

void TstConsulta::pesquisaComCaracteresNaoAceitos_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("campo");      // the field once typed
    QTest::addColumn<QStringList>("textos"); // shown to the operator
    QTest::addColumn<QStringList>("refs");
    // The first row, "Café", is uppercased to "CAFÉ", is accepted and finds the same three rows as
    // "CAFE", with no message.
    const QStringList cafe{"07891000100271", "07891000100103", "07891234567895"};
    QTest::newRow("acento que o cadastro aceita") << "Café"
                                                  << "CAFÉ" << QStringList() << cafe;
    // An unsupported character is removed from the field wherever it appears, and one message
    // names it. The rest of the text is searched normally; "SUCO Ω" keeps its trailing space.
    QTest::newRow("boneco de neve no fim")
        << "CAFÉ☃"
        << "CAFÉ" << QStringList{"A pesquisa contém caracteres não aceitos: ☃"} << cafe;
    QTest::newRow("boneco de neve no meio")
        << "CA☃FE"
        << "CAFE" << QStringList{"A pesquisa contém caracteres não aceitos: ☃"} << cafe;
    QTest::newRow("letra grega") << "SUCO Ω"
                                 << "SUCO " << QStringList{"A pesquisa contém caracteres não aceitos: Ω"}
                                 << QStringList{"07898987654568", "07898987654636"};
    // The euro sign is accepted, with no message. The test expects no match for "SAL €".
    QTest::newRow("euro do cadastro") << "SAL €"
                                      << "SAL €" << QStringList() << QStringList();
}

// The server refuses a whole search for one character its character set cannot hold, with a text of its own:
// the character is left out with a word in Portuguese, and the rest is searched.
void TstConsulta::pesquisaComCaracteresNaoAceitos() {
    QFETCH(QString, texto);
    QFETCH(QString, campo);
    QFETCH(QStringList, textos);
    QFETCH(QStringList, refs);
    AmbienteJanela amb;
    TfrmPrincipal w;
    QVERIFY(mostrar(w));
    desbloquear(w);
    teclar(w, QStringLiteral("305/"));
    digitar(uiDe(w)->edtPesqDesc, texto);
    QCOMPARE(uiDe(w)->edtPesqDesc->text(), campo);
    QVERIFY(DMImp->qryProd.ativo());
    QTRY_VERIFY(DMImp->qryProd.carregado());
    QCOMPARE(referencias(), refs);
    QCOMPARE(Mensagem::textos(), textos);
    // The search goes on from what is left.
    Mensagem::limpar();
    QTest::keyClick(uiDe(w)->edtPesqDesc, Qt::Key_Space);
    QTRY_VERIFY(DMImp->qryProd.carregado());
    QCOMPARE(Mensagem::textos(), QStringList());
}

// QTEST_MAIN creates the application and runs every private slot. Because TstConsulta is a
// Q_OBJECT declared in this .cpp, its moc output must be included at the end.
QTEST_MAIN(TstConsulta)
#include "tst_consulta.moc"
