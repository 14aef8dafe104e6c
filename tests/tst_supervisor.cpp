/*
 * Checks supervisor authorization as the operator meets it. Each guarded action is run from the
 * main window with no supervisor registered, with the right PIN, with a wrong PIN, with Esc, or
 * under an active lock. The test then reads the AUDITORIA trail and the effect stored in the
 * database. naAutorizacao uses quandoModal to register a callback that types into the
 * authorization dialog when it opens, and it can chain a second callback from passosDaAcao for the
 * action's own window. These callbacks must be registered before disparar runs the command that
 * opens the dialogs. Other tests cover a lock that outlasts the window, the PIN kept out of every
 * text and the log, exporting from the pending list, the settings tab and the prevenda program's
 * command-line options.
 */
#include "data/uDM.h"
#include "data/uLog.h"
#include "data/uSql.h"
#include "supervisor/uAutorizacao.h"
#include "supervisor/uSupervisor.h"
#include "tests/support/AmbienteJanela.h"
#include "tests/support/ImpressoraTeste.h"
#include "tests/support/Modal.h"
#include "tests/support/UiPrincipal.h"
#include "tests/support/Valores.h"
#include "tests/support/VendaPronta.h"
#include "ui/uMensagem.h"
#include "windows/uAutorizacao.h"
#include "windows/uCancelaItem.h"
#include "windows/uConfig.h"
#include "windows/uPrincipal.h"
#include "windows/uSuprimento.h"
#include "windows/uVendasPendentes.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

// The guarded actions as the operator meets them: the main window's commands, the supervisor's window typed
// into, what is done and what the trail holds.
class TstSupervisor : public QObject {
    Q_OBJECT
  private slots:
    void cleanup();
    void acoesGuardadas_data();
    void acoesGuardadas();
    void bloqueioNaJanelaEAposReinicio();
    void pinNuncaAparece();
    void exportarDaLista_data();
    void exportarDaLista();
    void abaSupervisores();
    void linhaDeComando_data();
    void linhaDeComando();
};

namespace {

// pinCerto is the PIN hashed for supervisor 77, and pinErrado is any PIN that does not match it.
const QString pinCerto = QStringLiteral("2468");
const QString pinErrado = QStringLiteral("1357");

// Registers employee 77 as "ANA SUPERVISORA", with pinCerto hashed at the minimal cost.
void cadastrarSupervisor() {
    QVERIFY(SupervisorStore(DM->DbvConnection)
                .gravar(77, QStringLiteral("ANA SUPERVISORA"), Pin::gerarHash(pinCerto, Pin::Custo::Minimo)));
}

// A shift open with a sale of two lines (12,90 and 27,90) resumed by the window, as after a start.
int abrirVendaDeDuasLinhas(TfrmPrincipal& w) {
    const int idCaixa = AmbienteTeste::abrirCaixa();
    AmbienteTeste::executarLocal(
        QStringLiteral("insert into vendas (DATA, HORA, VDD, IDCAIXA, STATUSVENDA) values (current_date, "
                       "current_time, 12, %1, 'A')")
            .arg(Sql::inteiro(idCaixa)));
    // The new sale is taken as the largest VENDAID, because this environment's database holds no
    // other sale at this point.
    const int venda = AmbienteTeste::valorLocal(QStringLiteral("select max(VENDAID) from vendas")).toInt();
    int n = 0;
    // Items 1 and 2 cost 12,90 and 27,90, so cancelling the whole sale records 40,80 and
    // cancelling one item leaves one row.
    for (const char* preco : {"12.90", "27.90"})
        AmbienteTeste::executarLocal(
            QStringLiteral(
                "insert into vendaitem (VENDA_ITEM_ID, VENDAID, PRODID, PRODNOME, QTDADE, VALORUN, "
                "VALORTOTALPROD) values (%1, %2, '123', 'ITEM', 1, %3, %3)")
                .arg(Sql::inteiro(++n), Sql::inteiro(venda), QLatin1String(preco)));
    // verificaStatusCaixa makes the window pick up the open shift and the sale, as it would after
    // a start.
    w.verificaStatusCaixa();
    return idCaixa;
}

// Each AUDITORIA row becomes "ACAO|SUPERVISOR|RESULTADO|VALOR" in id order. A null supervisor
// shows as "-", and VALOR goes through decimalGravado, which the tests compare against forms such
// as "30.00" and "null".
QStringList trilha() {
    QStringList r;
    for (const QSqlRecord& l : AmbienteTeste::local(
             QStringLiteral("select ACAO, SUPERVISOR, RESULTADO, VALOR from AUDITORIA order by ID")))
        r << QStringLiteral("%1|%2|%3|%4")
                 .arg(l.value(0).toString().trimmed(),
                      l.isNull(1) ? QStringLiteral("-") : l.value(1).toString(),
                      l.value(2).toString().trimmed(), decimalGravado(l.value(3)));
    return r;
}

QString valorLocal(const QString& sql) {
    return AmbienteTeste::valorLocal(sql).toString().trimmed();
}

// What the action leaves stored: "" while nothing happened.
QString efeito(AcaoGuardada a, int idCaixa) {
    const QString id = Sql::inteiro(idCaixa);
    switch (a) {
    case AcaoGuardada::CancelarItem:
        return valorLocal("select count(*) from vendaitem") == QLatin1String("1") ? "item excluído" : "";
    case AcaoGuardada::CancelarVenda:
        return valorLocal("select STATUSVENDA from vendas") == QLatin1String("C") ? "venda cancelada" : "";
    case AcaoGuardada::Sangria:
        return decimalGravado(AmbienteTeste::valorLocal("select SANGRIA from caixa where ID = " + id)) ==
                       QLatin1String("30.00")
                   ? "sangria"
                   : "";
    case AcaoGuardada::Suprimento:
        return decimalGravado(AmbienteTeste::valorLocal("select TROCO from caixa where ID = " + id)) ==
                       QLatin1String("80.00")
                   ? "suprimento"
                   : "";
    case AcaoGuardada::FecharCaixa:
        return valorLocal("select STATUS from caixa where ID = " + id) == QLatin1String("F") ? "fechado" : "";
    default:
        return {};
    }
}

// What the operator does in the action's own window, when it has one (null otherwise). *abriu: it opened.
std::function<void(QWidget*)> passosDaAcao(AcaoGuardada a, bool* abriu) {
    std::function<void(QWidget*)> passos;
    switch (a) {
    case AcaoGuardada::CancelarItem:
        passos = [](QWidget* j) {
            Mensagem::responder(true);
            auto* edt = filho<QLineEdit>(j, "edtConsultaProduto");
            QTest::keyClicks(edt, QStringLiteral("1"));
            QTest::keyClick(edt, Qt::Key_Return);
        };
        break;
    case AcaoGuardada::Sangria:
    case AcaoGuardada::Suprimento:
        passos = [](QWidget* j) {
            Mensagem::responder(true);
            auto* valor = filho<QDoubleSpinBox>(j, "edtValor");
            QTest::keyClicks(valor, QStringLiteral("30"));
            QTest::keyClick(valor, Qt::Key_Return);
        };
        break;
    case AcaoGuardada::AbrirConfiguracao:
        passos = [](QWidget* j) {
            QVERIFY(qobject_cast<TfrmConfig*>(j));
            static_cast<QDialog*>(j)->reject();
        };
        break;
    default:
        return {};
    }
    // The wrapper ignores a null widget and the authorization dialog itself, so *abriu becomes
    // true only when the action's own window opens.
    return [abriu, passos](QWidget* j) {
        if (!j || qobject_cast<TfrmAutorizacao*>(j)) return;
        *abriu = true;
        passos(j);
    };
}

// Runs the window's command; its questions are answered Sim.
void disparar(TfrmPrincipal& w, AcaoGuardada a) {
    switch (a) {
    case AcaoGuardada::CancelarItem:
        w.cancela_item();
        return;
    case AcaoGuardada::CancelarVenda:
        Mensagem::responder(true);
        w.cancelaVenda();
        return;
    case AcaoGuardada::Sangria:
    case AcaoGuardada::Suprimento:
        w.acessasuprimentos(a == AcaoGuardada::Suprimento ? 0 : 1);
        return;
    case AcaoGuardada::FecharCaixa:
        Mensagem::responder(true);
        w.fechamentoDoCaixa();
        return;
    case AcaoGuardada::AbrirConfiguracao:
        w.acessaConfig();
        return;
    case AcaoGuardada::Reimpressao:
        w.reimprimeCupom();
        return;
    default:
        return;
    }
}

// The supervisor's window typed into: "codigo:pin" entries in turn, then Esc when the window is still open.
void naAutorizacao(QObject* dono, const QStringList& tentativas, bool* abriu, QStringList* vistos = nullptr,
                   std::function<void(QWidget*)> depois = {}) {
    // For each attempt the code is typed and confirmed, the focus must move to the PIN field, and
    // the PIN is typed and confirmed. vistos gets the supervisor's name after the code and, if the
    // dialog stays open, the warning and the PIN field's text. One wrong attempt therefore gives
    // [name, warning, PIN text].
    quandoModal(dono, [=](QWidget* j) {
        auto* d = qobject_cast<TfrmAutorizacao*>(j);
        *abriu = d != nullptr;
        if (!d) return;
        auto* codigo = filho<QLineEdit>(d, "edtCodigo");
        auto* pin = filho<QLineEdit>(d, "edtPin");
        QCOMPARE(d->windowTitle(), QStringLiteral("Autorização do supervisor"));
        QCOMPARE(pin->echoMode(), QLineEdit::Password);
        for (const QString& t : tentativas) {
            codigo->clear();
            QTest::keyClicks(codigo, t.section(':', 0, 0));
            QTest::keyClick(codigo, Qt::Key_Return);
            if (vistos) *vistos << filho<QLabel>(d, "lbNome")->text();
            QCOMPARE(d->focusWidget(), pin);
            QTest::keyClicks(pin, t.section(':', 1));
            QTest::keyClick(pin, Qt::Key_Return);
            // The dialog closing means the attempt was accepted, so the remaining attempts are
            // skipped.
            if (!d->isVisible()) break;
            if (vistos) *vistos << filho<QLabel>(d, "lbAviso")->text() << pin->text();
        }
        // A dialog still open after all attempts is closed with Esc, which is how the Esc case
        // runs with no attempts at all.
        if (d->isVisible()) QTest::keyClick(pin, Qt::Key_Escape);
        // The action's own window opens once this one has closed.
        if (depois) quandoModal(dono, depois);
    });
}

} // namespace

void TstSupervisor::cleanup() {
    // QTRY waits for the modal windows to close, since some of them close through queued events
    // after the test body has ended.
    QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
}

// There are 7 actions times 5 cases, which gives 35 rows named by the action's code and the case.
void TstSupervisor::acoesGuardadas_data() {
    QTest::addColumn<int>("acao");
    QTest::addColumn<QString>("caso");
    for (AcaoGuardada a : {AcaoGuardada::CancelarItem, AcaoGuardada::CancelarVenda, AcaoGuardada::Sangria,
                           AcaoGuardada::Suprimento, AcaoGuardada::FecharCaixa,
                           AcaoGuardada::AbrirConfiguracao, AcaoGuardada::Reimpressao})
        for (const char* caso : {"sem supervisor", "PIN certo", "PIN errado", "Esc", "bloqueado"})
            QTest::addRow("%s, %s", qPrintable(Acoes::codigo(a)), caso)
                << int(a) << QString::fromLatin1(caso);
}

void TstSupervisor::acoesGuardadas() {
    QFETCH(int, acao);
    QFETCH(QString, caso);
    const auto a = AcaoGuardada(acao);
    AmbienteJanela amb;
    TfrmPrincipal w;
    int idCaixa = 0;
    // The cancellations need an open sale. The other actions need only an open shift.
    if (a == AcaoGuardada::CancelarItem || a == AcaoGuardada::CancelarVenda) {
        idCaixa = abrirVendaDeDuasLinhas(w);
    } else {
        idCaixa = AmbienteTeste::abrirCaixa();
        w.verificaStatusCaixa();
    }
    // A reprint needs a printer and a finished sale to print.
    std::unique_ptr<ImpressoraRede> impressora;
    if (a == AcaoGuardada::Reimpressao) {
        impressora = std::make_unique<ImpressoraRede>();
        VendaPronta::venderFinalizada(QStringLiteral("9,99"), {{"141", "1", "9.99"}});
        AmbienteTeste::executarLocal(QStringLiteral("update config set IMPRESSORA = ") +
                                     Sql::texto(impressora->destino()));
    }
    if (caso != QLatin1String("sem supervisor")) cadastrarSupervisor();
    // A lock row that ends 60 seconds ahead with 0 failures: with it, the dialog must not open at
    // all.
    if (caso == QLatin1String("bloqueado"))
        AmbienteTeste::executarLocal(
            QStringLiteral("insert into SUPERVISOR_BLOQUEIO (ID, FALHAS, ATE) values "
                           "(1, 0, dateadd(60 second to current_timestamp))"));
    // Clears the messages left by the setup, so the checks see only what the action produced.
    Mensagem::limpar();

    bool janelaSupervisor = false, janelaDaAcao = false;
    QStringList vistos;
    const std::function<void(QWidget*)> passos = passosDaAcao(a, &janelaDaAcao);
    if (caso == QLatin1String("PIN certo"))
        naAutorizacao(&w, {"77:" + pinCerto}, &janelaSupervisor, &vistos, passos);
    else if (caso == QLatin1String("PIN errado"))
        naAutorizacao(&w, {"77:" + pinErrado}, &janelaSupervisor, &vistos, passos);
    else if (caso == QLatin1String("Esc"))
        naAutorizacao(&w, {}, &janelaSupervisor, nullptr, passos);
    else if (passos)
        quandoModal(&w, passos);
    disparar(w, a);
    QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);

    // The dialog appears only when a supervisor exists and no lock is active.
    const bool pede = caso == QLatin1String("PIN certo") || caso == QLatin1String("PIN errado") ||
                      caso == QLatin1String("Esc");
    QCOMPARE(janelaSupervisor, pede);
    const bool feito = caso == QLatin1String("sem supervisor") || caso == QLatin1String("PIN certo");
    const QString codigo = Acoes::codigo(a);
    QStringList esperado;
    // The stored value is 12.90 for the cancelled item, 12.90 + 27.90 = 40.80 for the sale and
    // 30.00 for the typed amount; the other actions store null. The result is L with no supervisor
    // and A with the right PIN. R comes with the wrong PIN and a null value. Esc and the lock
    // leave no row.
    const QString valor = a == AcaoGuardada::CancelarItem                               ? "12.90"
                          : a == AcaoGuardada::CancelarVenda                            ? "40.80"
                          : a == AcaoGuardada::Sangria || a == AcaoGuardada::Suprimento ? "30.00"
                                                                                        : "null";
    if (caso == QLatin1String("sem supervisor")) esperado << codigo + "|-|L|" + valor;
    if (caso == QLatin1String("PIN certo")) esperado << codigo + "|77|A|" + valor;
    if (caso == QLatin1String("PIN errado")) esperado << codigo + "|77|R|null";
    QCOMPARE(trilha(), esperado);
    if (a == AcaoGuardada::Reimpressao) {
        if (feito) {
            QVERIFY(impressora->esperarTrabalhos(1));
        } else {
            // When nothing should print, the test waits 300 ms so that a late print job would show
            // up before it checks that there are none.
            QTest::qWait(300);
            QCOMPARE(impressora->trabalhos().size(), 0);
        }
    } else if (a != AcaoGuardada::AbrirConfiguracao) {
        QCOMPARE(efeito(a, idCaixa).isEmpty(), !feito);
    }
    // The action's own window must open exactly when the action goes ahead.
    if (passos) QCOMPARE(janelaDaAcao, feito);
    if (caso == QLatin1String("PIN certo")) QCOMPARE(vistos.value(0), QStringLiteral("ANA SUPERVISORA"));
    if (caso == QLatin1String("PIN errado")) {
        // vistos holds the name, then the warning and then the PIN field's text after the wrong
        // attempt.
        QCOMPARE(vistos.value(1), QStringLiteral("Código ou PIN incorreto: nada foi feito."));
        QCOMPARE(vistos.value(2), QString()); // the wrong PIN is not left in the box
    }
    if (caso == QLatin1String("bloqueado")) {
        QCOMPARE(
            Mensagem::textos().filter(QStringLiteral("Autorizações bloqueadas neste terminal até")).size(),
            1);
    }
}

// Five wrong PINs in the window lock; a new start of the window finds the lock and says until when.
void TstSupervisor::bloqueioNaJanelaEAposReinicio() {
    // Five wrong attempts, one of them with the unknown code 9. Each attempt gives a trail row,
    // and together they lock the terminal. The message shows the end of the lock as hh:mm:ss.
    AmbienteJanela amb;
    cadastrarSupervisor();
    const int idCaixa = AmbienteTeste::abrirCaixa();
    {
        TfrmPrincipal w;
        w.verificaStatusCaixa();
        bool abriu = false;
        QStringList vistos;
        const QString errado = "77:" + pinErrado;
        naAutorizacao(&w, {errado, errado, errado, "9:" + pinErrado, errado}, &abriu, &vistos);
        w.acessasuprimentos(1);
        QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(abriu);
        const QStringList bloqueio = Mensagem::textos().filter(QStringLiteral("Autorizações bloqueadas"));
        QCOMPARE(bloqueio.size(), 1);
        QVERIFY(QRegularExpression(QStringLiteral("até \\d\\d:\\d\\d:\\d\\d"))
                    .match(bloqueio.first())
                    .hasMatch());
        QCOMPARE(trilha().size(), 5);
    }
    // Disconnecting and building a new window means the lock can only be found through the
    // database, not through the state of the old window.
    DM->DbvConnection.desconectar();
    Mensagem::limpar();
    TfrmPrincipal w;
    w.verificaStatusCaixa();
    bool abriu = false;
    naAutorizacao(&w, {"77:" + pinCerto}, &abriu);
    w.acessasuprimentos(1);
    QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
    // The right PIN was queued, yet the dialog never opened. No trail row was added and SANGRIA
    // stays null.
    QVERIFY(!abriu);
    QCOMPARE(Mensagem::textos().filter(QStringLiteral("Autorizações bloqueadas")).size(), 1);
    QCOMPARE(trilha().size(), 5);
    QVERIFY(decimalGravado(AmbienteTeste::valorLocal("select SANGRIA from caixa where ID = " +
                                                     Sql::inteiro(idCaixa))) == QLatin1String("null"));
}

// Neither the PIN nor its hash reach a message, the window's texts or the log.
void TstSupervisor::pinNuncaAparece() {
    AmbienteJanela amb;
    cadastrarSupervisor();
    AmbienteTeste::abrirCaixa();
    TfrmPrincipal w;
    w.verificaStatusCaixa();
    bool abriu = false;
    QStringList vistos;
    // After the right PIN, the withdrawal window opens and is simply rejected.
    naAutorizacao(&w, {"77:" + pinErrado, "77:" + pinCerto}, &abriu, &vistos, [](QWidget* j) {
        if (j) static_cast<QDialog*>(j)->reject();
    });
    w.acessasuprimentos(1);
    QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(abriu);
    const QString hash = AmbienteTeste::valorLocal(QStringLiteral("select HASH from SUPERVISOR")).toString();
    QFile log(Log::arquivo());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString textoLog = QString::fromUtf8(log.readAll());
    // The log does record the refusal, so the search below runs over a log that was written to.
    QVERIFY(textoLog.contains(QStringLiteral("SANGRIA recusado")));
    // The second-to-last '$'-separated field of the stored hash is also searched for, in the log
    // and in every text.
    const QString salt = hash.section('$', -2, -2);
    for (const QString& segredo : {pinCerto, pinErrado, hash, salt}) {
        QVERIFY(!textoLog.contains(segredo));
        for (const QString& t : Mensagem::textos() + vistos)
            QVERIFY(!t.contains(segredo));
    }
}

void TstSupervisor::exportarDaLista_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QStringList>("esperado"); // trail rows
    QTest::addColumn<QString>("status");       // of the sale afterwards
    // Exporting sets the status to E. A refused export, or one left with Esc, keeps F, and Esc
    // also leaves no trail row.
    QTest::newRow("sem supervisor") << "sem supervisor" << QStringList{"EXPORTA_PENDENTE|-|L|null"} << "E";
    QTest::newRow("PIN certo") << "PIN certo" << QStringList{"EXPORTA_PENDENTE|77|A|null"} << "E";
    QTest::newRow("PIN errado") << "PIN errado" << QStringList{"EXPORTA_PENDENTE|77|R|null"} << "F";
    QTest::newRow("Esc") << "Esc" << QStringList() << "F";
}

// Enter on a sale of the pending list exports it only once authorised.
void TstSupervisor::exportarDaLista() {
    QFETCH(QString, caso);
    QFETCH(QStringList, esperado);
    QFETCH(QString, status);
    AmbienteJanela amb;
    AmbienteTeste::abrirCaixa();
    // The sale is finished but left with status F, as the rows without an export expect.
    const int venda = VendaPronta::venderFinalizada(QStringLiteral("9,99"), {{"141", "1", "9.99"}}, false);
    if (caso != QLatin1String("sem supervisor")) cadastrarSupervisor();
    TfrmPrincipal w;
    w.verificaStatusCaixa();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    bool lista = false, supervisor = false;
    // The authorization callbacks are registered inside the list's callback, so they catch the
    // dialog that Enter on the grid opens.
    quandoModal(&w, [&](QWidget* j) {
        auto* d = qobject_cast<TfrmVendasPendentes*>(j);
        lista = d != nullptr;
        if (!d) return;
        if (caso == QLatin1String("PIN certo"))
            naAutorizacao(&w, {"77:" + pinCerto}, &supervisor);
        else if (caso == QLatin1String("PIN errado"))
            naAutorizacao(&w, {"77:" + pinErrado}, &supervisor);
        else if (caso == QLatin1String("Esc"))
            naAutorizacao(&w, {}, &supervisor);
        QTest::keyClick(filho<QTableView>(d, "GridPendentes"), Qt::Key_Return);
        // The test waits until the list is the active modal window again before Esc closes it.
        QTRY_COMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(d));
        QTest::keyClick(filho<QTableView>(d, "GridPendentes"), Qt::Key_Escape);
    });
    w.abrirVendasPendentes();
    QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(lista);
    QCOMPARE(supervisor, caso != QLatin1String("sem supervisor"));
    QCOMPARE(trilha(), esperado);
    QTRY_COMPARE(valorLocal("select STATUSVENDA from vendas where VENDAID = " + Sql::inteiro(venda)), status);
    w.hide();
}

// The settings window's tab: a supervisor added from Telvo's catalogue with the PIN typed twice, the switches
// saved with Enter, a change not saved asked about on leaving, a supervisor removed.
void TstSupervisor::abaSupervisores() {
    AmbienteJanela amb;
    TfrmConfig janela(DM->DbvConnection);
    // Switches to the supervisors tab by its object name, after checking the tab's visible title.
    auto* abas = filho<QTabWidget>(&janela, "TabControl1");
    QWidget* aba = filho<QWidget>(&janela, "TabSupervisores");
    QCOMPARE(abas->tabText(abas->indexOf(aba)), QStringLiteral("Supervisores"));
    abas->setCurrentWidget(aba);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    auto* codigo = filho<QLineEdit>(aba, "edtCodigo");
    auto* pin = filho<QLineEdit>(aba, "edtPin");
    auto* repetido = filho<QLineEdit>(aba, "edtPinRepetido");
    QCOMPARE(pin->echoMode(), QLineEdit::Password);
    QCOMPARE(repetido->echoMode(), QLineEdit::Password);
    auto* lista = filho<QListWidget>(aba, "lstSupervisores");
    const auto digitar = [&](const QString& c, const QString& p1, const QString& p2) {
        Mensagem::limpar();
        codigo->setText(c);
        QTest::keyClicks(pin, p1);
        QTest::keyClicks(repetido, p2);
        QTest::keyClick(repetido, Qt::Key_Return);
    };

    // Two different PINs store nothing and empty the PIN field.
    digitar("12", "2468", "2469");
    QCOMPARE(Mensagem::textos(), QStringList{"Os dois PINs digitados não são iguais: nada foi gravado."});
    QCOMPARE(AmbienteTeste::valorLocal("select count(*) from SUPERVISOR").toInt(), 0);
    QCOMPARE(pin->text(), QString());

    digitar("12", "2468", "2468");
    // Code 12 is looked up in the employee catalogue, which gives the name shown.
    QCOMPARE(Mensagem::textos(), QStringList{"Supervisor 12 (MARIA DA SILVA) definido."});
    QCOMPARE(lista->count(), 1);
    QCOMPARE(lista->item(0)->text(), QStringLiteral("12 - MARIA DA SILVA"));
    QVERIFY(Pin::conferir(AmbienteTeste::valorLocal("select HASH from SUPERVISOR").toString(), "2468"));

    // Every action asks once a supervisor exists; switching one off is a change until saved.
    auto* sair = filho<QCheckBox>(aba, "ckExige_SAIR");
    // The switch comes checked once a supervisor exists, and alterado() stays false until the user
    // changes something.
    QVERIFY(sair->isChecked());
    QVERIFY(!janela.alterado());
    sair->setChecked(false);
    QVERIFY(janela.alterado());
    Mensagem::limpar();
    // Answering No to leaving without saving keeps the window open. Enter then saves, which clears
    // alterado().
    Mensagem::responder(false);
    QTest::keyClick(&janela, Qt::Key_Escape);
    QCOMPARE(Mensagem::textos(), QStringList{"Sair sem gravar as alterações?"});
    QVERIFY(janela.isVisible());
    Mensagem::limpar();
    QTest::keyClick(&janela, Qt::Key_Return);
    QCOMPARE(Mensagem::textos(), QStringList{"Gravado com sucesso!"});
    QVERIFY(!janela.alterado());
    QCOMPARE(valorLocal("select EXIGE from SUPERVISOR_ACAO where ACAO = 'SAIR'"), QStringLiteral("N"));
    // Only SAIR was switched off, so leaving the program is free while a withdrawal still needs a
    // supervisor.
    QCOMPARE(Autorizacao(DM->DbvConnection).exigencia(AcaoGuardada::SairPrograma),
             Autorizacao::Exigencia::Livre);
    QCOMPARE(Autorizacao(DM->DbvConnection).exigencia(AcaoGuardada::Sangria),
             Autorizacao::Exigencia::Supervisor);

    Mensagem::limpar();
    Mensagem::responder(true);
    // Selecting the row fills in the code field. Mensagem::responder(true) answers Yes to the
    // removal question.
    lista->setCurrentRow(0);
    QCOMPARE(codigo->text(), QStringLiteral("12"));
    QTest::mouseClick(filho<QPushButton>(aba, "btnRemover"), Qt::LeftButton);
    QCOMPARE(Mensagem::textos(), (QStringList{"Remover o supervisor 12?", "Supervisor 12 removido."}));
    QCOMPARE(lista->count(), 0);
    QCOMPARE(AmbienteTeste::valorLocal("select count(*) from SUPERVISOR").toInt(), 0);
    janela.hide();
}

// The exit code is 0 when the change is done, 1 when the employee or supervisor is not found, and
// 2 for invalid input. A PIN needs 4 to 8 digits, and "000012" is read as code 12.
void TstSupervisor::linhaDeComando_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<int>("saida");
    QTest::addColumn<QString>("texto");        // part of what it says
    QTest::addColumn<QString>("supervisores"); // SUPERVISOR afterwards: "codigo|nome", or empty
    const QStringList definir12{"--definir-supervisor", "12"};
    QTest::newRow("definir") << definir12 << "2468\n2468\n"
                             << 0 << "Supervisor 12 (MARIA DA SILVA) definido."
                             << "12|MARIA DA SILVA";
    QTest::newRow("definir com zeros à esquerda")
        << QStringList{"--definir-supervisor", "000012"} << "24681357\n24681357\n"
        << 0 << "definido"
        << "12|MARIA DA SILVA";
    QTest::newRow("PINs diferentes") << definir12 << "2468\n2469\n"
                                     << 2 << "não são iguais"
                                     << "";
    QTest::newRow("PIN curto") << definir12 << "123\n123\n"
                               << 2 << "PIN inválido: use de 4 a 8 dígitos."
                               << "";
    QTest::newRow("PIN longo") << definir12 << "123456789\n123456789\n"
                               << 2 << "PIN inválido"
                               << "";
    QTest::newRow("PIN com letra") << definir12 << "12a4\n12a4\n"
                                   << 2 << "PIN inválido"
                                   << "";
    QTest::newRow("PIN uma vez só") << definir12 << "2468\n"
                                    << 2 << "duas vezes"
                                    << "";
    QTest::newRow("código com letra") << QStringList{"--definir-supervisor", "1x"} << "2468\n2468\n"
                                      << 2 << "Código de funcionário inválido"
                                      << "";
    QTest::newRow("sem código") << QStringList{"--definir-supervisor"} << "" << 2 << "falta o CODIGO"
                                << "";
    QTest::newRow("funcionário que não existe")
        << QStringList{"--definir-supervisor", "4321"} << "2468\n2468\n"
        << 1 << "não encontrado"
        << "";
    QTest::newRow("remover") << QStringList{"--remover-supervisor", "77"} << "" << 0
                             << "Supervisor 77 removido."
                             << "";
    QTest::newRow("remover quem não é")
        << QStringList{"--remover-supervisor", "12"} << "" << 1 << "não é supervisor"
        << "77|ANA SUPERVISORA";
    QTest::newRow("remover código inválido")
        << QStringList{"--remover-supervisor", "-3"} << "" << 2 << "inválido"
        << "77|ANA SUPERVISORA";
}

// The installers' commands, run as the program without a display; the PIN comes from standard input.
void TstSupervisor::linhaDeComando() {
    QFETCH(QStringList, args);
    QFETCH(QString, entrada);
    QFETCH(int, saida);
    QFETCH(QString, texto);
    QFETCH(QString, supervisores);
    AmbienteJanela amb;
    // The removal rows need supervisor 77 registered first.
    if (args.first() == QLatin1String("--remover-supervisor")) cadastrarSupervisor();
    QProcess p;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // With no platform or display variables, the program must handle these options without a GUI.
    ambiente.remove(QStringLiteral("QT_QPA_PLATFORM"));
    ambiente.remove(QStringLiteral("DISPLAY"));
    ambiente.remove(QStringLiteral("WAYLAND_DISPLAY"));
    p.setProcessEnvironment(ambiente);
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/prevenda"), args);
    QVERIFY(p.waitForStarted());
    p.write(entrada.toUtf8());
    // Closing stdin lets the program see the end of its input, as the row that gives the PIN only
    // once needs.
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(30000));
    // Standard output and standard error are searched together for the expected text.
    const QString dito = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == saida, qPrintable(dito));
    QVERIFY2(dito.contains(texto), qPrintable(dito));
    QStringList linhas;
    for (const QSqlRecord& r :
         AmbienteTeste::local(QStringLiteral("select FUNCIONARIO, NOME, HASH from SUPERVISOR")))
        linhas << r.value(0).toString() + '|' + r.value(1).toString().trimmed();
    QCOMPARE(linhas.join(';'), supervisores);
    // The first input line is the PIN that was typed, which is empty for the rows without input.
    const QString pin = entrada.section('\n', 0, 0);
    if (saida == 0 && !supervisores.isEmpty()) {
        const QString hash =
            AmbienteTeste::valorLocal(QStringLiteral("select HASH from SUPERVISOR")).toString();
        QVERIFY(Pin::conferir(hash, pin));
        // The stored hash must verify the PIN and must not contain it in clear.
        QVERIFY(!hash.contains(pin));
    }
    // Only PINs of four or more characters are searched for in the program's output.
    if (pin.size() >= 4) QVERIFY(!dito.contains(pin));
}

QTEST_MAIN(TstSupervisor)
#include "tst_supervisor.moc"
