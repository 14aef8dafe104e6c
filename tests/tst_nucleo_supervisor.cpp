/*
 * Checks the supervisor core against the local database. It covers PIN format and libsodium
 * hashing, the supervisor store, the trail that only accepts appends, which actions need a
 * supervisor and how each stores its trail row, the lock after five wrong PINs in a row, and
 * whether an action and its trail row survive together when the process running them is killed.
 * Each database test creates an AmbienteTeste before touching the database. Helpers in the
 * anonymous namespace build supervisors, trail rows and products, and read the trail back as
 * strings. The same executable also serves as the killed terminal: main runs filho instead of the
 * tests when the first argument is --filho, and morteAposOEnter starts itself that way.
 */
#include "data/uConexao.h"
#include "data/uDM.h"
#include "data/uSql.h"
#include "register/uCaixa.h"
#include "sale/uVendaAtual.h"
#include "supervisor/uAuditoria.h"
#include "supervisor/uAutorizacao.h"
#include "supervisor/uSupervisor.h"
#include "tests/support/AmbienteTeste.h"
#include "tests/support/Valores.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>
#include <csignal>
#include <sodium.h>
#include <thread>
#include <unistd.h>

// Supervisors, their PINs, the lock of wrong PINs and the append-only trail, against the real local database.
class TstNucleoSupervisor : public QObject {
    Q_OBJECT
  private slots:
    void formatoDoPin_data();
    void formatoDoPin();
    void hashVerificadoPelaBiblioteca();
    void cadastro();
    void trilhaSoAcrescenta_data();
    void trilhaSoAcrescenta();
    void acoesGuardadas_data();
    void acoesGuardadas();
    void detalheDoItemCancelado();
    void bloqueioAposCincoErros();
    void errosIntercaladosNaoBloqueiam();
    void morteAposOEnter_data();
    void morteAposOEnter();
};

namespace {

// Test PINs are not secrets; the cheapest cost keeps each hash a few milliseconds.
const QString pinCerto = QStringLiteral("2468");
// Differs from pinCerto, so it always leads to a refusal once a supervisor is registered.
const QString pinErrado = QStringLiteral("1357");
// Appears as "77" in the expected trail strings, so changing it means changing those strings too.
constexpr int codigoSupervisor = 77;

// Shorthand for amounts written as text, such as "30" or "150", through Moeda::converte.
Moeda m(const QString& texto) {
    return Moeda::converte(texto);
}

// Every test and helper shares this one connection object held by DM, including
// bloqueioAposCincoErros, which disconnects and reconnects it.
Conexao& local() {
    return DM->DbvConnection;
}

// A failing QVERIFY here returns only from this helper, not from the test, so acoesGuardadas
// checks QTest::currentTestFailed afterwards. The minimum cost keeps hashing fast.
void cadastrarSupervisor() {
    SupervisorStore store(local());
    const QString hash = Pin::gerarHash(pinCerto, Pin::Custo::Minimo);
    QVERIFY(!hash.isEmpty());
    QVERIFY(store.gravar(codigoSupervisor, QStringLiteral("ANA SUPERVISORA"), hash));
}

// Terminal "01" and operator 12 are the values acoesGuardadas counts in its final query.
// Supervisor, amount and result stay at their defaults until a caller or conferir fills them.
RegistroAuditoria trilhaBase(AcaoGuardada acao, int idCaixa) {
    RegistroAuditoria r;
    r.acao = acao;
    r.terminal = QStringLiteral("01");
    r.idCaixa = idCaixa;
    r.operador = 12;
    return r;
}

// Trail rows "ACAO|SUPERVISOR|RESULTADO|VALOR", in order.
QStringList trilha() {
    QStringList r;
    // Rows come in ID order, which is append order. A null SUPERVISOR prints as "-", so free
    // actions read like "X|-|L|...". VALOR goes through decimalGravado, which the expectations
    // show as "null" when empty and with two decimals otherwise.
    for (const QSqlRecord& l : AmbienteTeste::local(
             QStringLiteral("select ACAO, SUPERVISOR, RESULTADO, VALOR from AUDITORIA order by ID")))
        r << QStringLiteral("%1|%2|%3|%4")
                 .arg(l.value(0).toString().trimmed(),
                      l.isNull(1) ? QStringLiteral("-") : l.value(1).toString(),
                      l.value(2).toString().trimmed(), decimalGravado(l.value(3)));
    return r;
}

// With the prices 12.90 and 27.90 used by Acao, the sale totals 40.80, the amount valor() expects
// for CancelarVenda.
Produto produto(const QString& preco) {
    Produto p;
    p.procod = QStringLiteral("123");
    p.prodes = QStringLiteral("Item");
    p.preco = m(preco);
    return p;
}

// A stand-in for each guarded action: arranges what it works on, runs it with the trail row, and tells
// whether its effect is stored. The actions with no row of their own (settings, export, reprint, leaving)
// store only their trail row.
class Acao {
  public:
    // Only the two cancel actions need a sale: two items, quantity 1 each, item 1 at 12.90 and
    // item 2 at 27.90, both in the same sale. A failing QVERIFY ends only this constructor, hence
    // the failure check after construction.
    Acao(AcaoGuardada acao, int idCaixa) : m_acao(acao), m_idCaixa(idCaixa) {
        if (acao == AcaoGuardada::CancelarItem || acao == AcaoGuardada::CancelarVenda) {
            for (const char* preco : {"12.90", "27.90"})
                QVERIFY(m_venda
                            .registrarItem(produto(QLatin1String(preco)), "0", QString(), "1", 12, idCaixa,
                                           QDateTime::currentDateTime())
                            .resultado == VendaAtual::ResultadoItem::Gravado);
            m_idVenda = m_venda.idVenda();
        }
    }
    // Each action receives the trail row by pointer, so the row is stored by the same call that
    // stores the action. The default case has nothing else to store and only appends the row.
    bool executar(const RegistroAuditoria& t) {
        switch (m_acao) {
        case AcaoGuardada::CancelarItem:
            // Item 2 is the 27.90 item, which is why valor() gives 27.90 for this action.
            return m_venda.excluirItem(m_idVenda, 2, &t).resultado == VendaAtual::ResultadoExclusao::Excluido;
        case AcaoGuardada::CancelarVenda:
            return m_venda.cancelar(&t);
        case AcaoGuardada::Sangria:
            return Caixa::lancar(local(), TipoSuprimento::Sangria, m_idCaixa, m("30"), &t);
        case AcaoGuardada::Suprimento:
            // Suprimento is posted as TipoSuprimento::Fundo. efeito() expects TROCO at 80.00 after
            // adding 30, so the shift from AmbienteTeste::abrirCaixa must start at 50.00.
            return Caixa::lancar(local(), TipoSuprimento::Fundo, m_idCaixa, m("30"), &t);
        case AcaoGuardada::FecharCaixa: {
            Caixa c(local());
            // The && means fechar never runs when verificar fails, and the action then counts as
            // not executed.
            return c.verificar() && c.fechar(QDateTime::currentDateTime(), &t);
        }
        default:
            return Auditoria::anexar(local(), t);
        }
    }
    // The action's own row as stored: "" while untouched.
    QString efeito() const {
        // Shift id in SQL form, shared by the three caixa queries below.
        const QString id = Sql::inteiro(m_idCaixa);
        switch (m_acao) {
        case AcaoGuardada::CancelarItem:
            // Zero rows for item 2 of this sale means the deletion was stored.
            return AmbienteTeste::valorLocal(
                       QStringLiteral(
                           "select count(*) from vendaitem where VENDA_ITEM_ID = 2 and VENDAID = ") +
                       Sql::inteiro(m_idVenda))
                               .toInt() == 0
                       ? QStringLiteral("item 2 excluído")
                       : QString();
        case AcaoGuardada::CancelarVenda:
            return AmbienteTeste::valorLocal(
                       QStringLiteral("select STATUSVENDA from vendas where VENDAID = ") +
                       Sql::inteiro(m_idVenda))
                               .toString()
                               .trimmed() == QLatin1String("C")
                       ? QStringLiteral("venda cancelada")
                       : QString();
        case AcaoGuardada::Sangria:
            // SANGRIA reads exactly 30.00 only after the one withdrawal of 30 made by executar.
            return decimalGravado(AmbienteTeste::valorLocal("select SANGRIA from caixa where ID = " + id)) ==
                           QLatin1String("30.00")
                       ? QStringLiteral("sangria lançada")
                       : QString();
        case AcaoGuardada::Suprimento:
            return decimalGravado(AmbienteTeste::valorLocal("select TROCO from caixa where ID = " + id)) ==
                           QLatin1String("80.00")
                       ? QStringLiteral("troco somado")
                       : QString();
        case AcaoGuardada::FecharCaixa:
            return AmbienteTeste::valorLocal("select STATUS from caixa where ID = " + id)
                               .toString()
                               .trimmed() == QLatin1String("F")
                       ? QStringLiteral("caixa fechado")
                       : QString();
        default:
            // The actions without a table of their own store only their trail row, so any row that
            // is not a refusal ('R') shows that the action ran. A refusal alone leaves the effect
            // empty.
            return AmbienteTeste::valorLocal(
                       QStringLiteral("select count(*) from AUDITORIA where RESULTADO <> 'R'"))
                               .toInt() > 0
                       ? QStringLiteral("feito")
                       : QString();
        }
    }
    // What the trail carries as the action's amount.
    QString valor() const {
        // The amount each action writes into the trail: the cancelled item's price, the sale total
        // 12.90 + 27.90 = 40.80, or the 30.00 posted. Every other action stores no amount, which
        // the trail prints as "null".
        switch (m_acao) {
        case AcaoGuardada::CancelarItem:
            return QStringLiteral("27.90");
        case AcaoGuardada::CancelarVenda:
            return QStringLiteral("40.80");
        case AcaoGuardada::Sangria:
        case AcaoGuardada::Suprimento:
            return QStringLiteral("30.00");
        default:
            return QStringLiteral("null");
        }
    }

  private:
    AcaoGuardada m_acao;
    int m_idCaixa;
    VendaAtual m_venda;
    // Stays 0 for actions that do not build a sale in the constructor.
    qint64 m_idVenda = 0;
};

} // namespace

void TstNucleoSupervisor::formatoDoPin_data() {
    // Accepted PINs are 4 to 8 ASCII digits. Arabic-Indic digits count as digits in Unicode and
    // still must be refused, as must a leading space.
    QTest::addColumn<QString>("pin");
    QTest::addColumn<bool>("valido");
    QTest::newRow("quatro dígitos") << "0000" << true;
    QTest::newRow("oito dígitos") << "12345678" << true;
    QTest::newRow("três dígitos") << "123" << false;
    QTest::newRow("nove dígitos") << "123456789" << false;
    QTest::newRow("vazio") << "" << false;
    QTest::newRow("letra") << "12a4" << false;
    QTest::newRow("espaço") << " 1234" << false;
    QTest::newRow("dígitos de outra escrita") << QString::fromUtf8("١٢٣٤") << false;
}

void TstNucleoSupervisor::formatoDoPin() {
    QFETCH(QString, pin);
    QFETCH(bool, valido);
    QCOMPARE(Pin::formatoValido(pin), valido);
}

// The stored string is libsodium's own: its verify call accepts it, it carries the interactive cost, a salt
// of its own each time, and never the PIN.
void TstNucleoSupervisor::hashVerificadoPelaBiblioteca() {
    // Called without a cost, so it uses the default, which the needs_rehash check below shows to
    // be the interactive cost.
    const QString hash = Pin::gerarHash(pinCerto);
    QVERIFY(!hash.isEmpty());
    QVERIFY(!hash.contains(pinCerto));
    // libsodium's hash string is ASCII, so Latin-1 keeps it byte for byte.
    const QByteArray h = hash.toLatin1();
    const QByteArray certo = pinCerto.toUtf8(), errado = pinErrado.toUtf8();
    // The verify call returns 0 on a match. The PIN length is passed explicitly.
    QCOMPARE(crypto_pwhash_str_verify(h.constData(), certo.constData(), quint64(certo.size())), 0);
    QVERIFY(crypto_pwhash_str_verify(h.constData(), errado.constData(), quint64(errado.size())) != 0);
    // A result of 0 means the string's parameters equal exactly the interactive opslimit and
    // memlimit.
    QCOMPARE(crypto_pwhash_str_needs_rehash(h.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                            crypto_pwhash_MEMLIMIT_INTERACTIVE),
             0);
    QVERIFY(Pin::conferir(hash, pinCerto));
    QVERIFY(!Pin::conferir(hash, pinErrado));
    // An empty stored hash must refuse even the right PIN.
    QVERIFY(!Pin::conferir(QString(), pinCerto));
    const QString outro = Pin::gerarHash(pinCerto, Pin::Custo::Minimo);
    QVERIFY(Pin::conferir(outro, pinCerto));
    // Two hashes of the same PIN differ because each gets a fresh salt, yet both verify.
    QVERIFY(Pin::gerarHash(pinCerto, Pin::Custo::Minimo) != outro);
}

void TstNucleoSupervisor::cadastro() {
    AmbienteTeste amb;
    SupervisorStore store(local());
    // existeAlgum returns an optional, so comparing with optional(false) also proves the query
    // itself succeeded: a nullopt would fail this check.
    QCOMPARE(store.existeAlgum(), std::optional<bool>(false));
    cadastrarSupervisor();
    QCOMPARE(store.existeAlgum(), std::optional<bool>(true));
    const std::optional<Supervisor> s = store.ler(codigoSupervisor);
    QVERIFY(s);
    QCOMPARE(s->nome, QStringLiteral("ANA SUPERVISORA"));
    QVERIFY(Pin::conferir(s->hash, pinCerto));
    // A new PIN replaces the old one: one row per employee.
    QVERIFY(
        store.gravar(codigoSupervisor, s->nome, Pin::gerarHash(QStringLiteral("97531"), Pin::Custo::Minimo)));
    // One entry after a second gravar for the same code shows that the row was replaced, not
    // added.
    QCOMPARE(store.listar()->size(), 1);
    QVERIFY(Pin::conferir(store.ler(codigoSupervisor)->hash, QStringLiteral("97531")));
    QVERIFY(!Pin::conferir(store.ler(codigoSupervisor)->hash, pinCerto));
    // Reads the raw column to confirm the new PIN is not stored in the clear.
    const QString gravado =
        AmbienteTeste::valorLocal(QStringLiteral("select HASH from SUPERVISOR")).toString();
    QVERIFY(!gravado.contains(QStringLiteral("97531")));

    // Starts at true so the next two checks prove remover sets it to false for code 5, which was
    // never registered.
    bool existia = true;
    QVERIFY(!store.remover(5, &existia));
    QVERIFY(!existia);
    QVERIFY(store.remover(codigoSupervisor, &existia));
    QVERIFY(existia);
    QCOMPARE(store.existeAlgum(), std::optional<bool>(false));
}

void TstNucleoSupervisor::trilhaSoAcrescenta_data() {
    // Both a targeted and a whole-table form of update and delete, each run as raw SQL against the
    // stored row.
    QTest::addColumn<QString>("sql");
    QTest::newRow("alterar o valor") << "update AUDITORIA set VALOR = 0";
    QTest::newRow("tirar o supervisor") << "update AUDITORIA set SUPERVISOR = null, RESULTADO = 'L'";
    QTest::newRow("apagar uma linha") << "delete from AUDITORIA where ID = 1";
    QTest::newRow("apagar tudo") << "delete from AUDITORIA";
}

// The database itself refuses: not even sysdba with a statement of its own can change or remove a row.
void TstNucleoSupervisor::trilhaSoAcrescenta() {
    QFETCH(QString, sql);
    AmbienteTeste amb;
    // Shift 0: this test opens no shift and only needs a row to protect.
    RegistroAuditoria r = trilhaBase(AcaoGuardada::Sangria, 0);
    r.supervisor = codigoSupervisor;
    r.valor = m("150");
    r.resultado = RegistroAuditoria::Autorizado;
    QVERIFY(Auditoria::anexar(local(), r));
    const QStringList antes = trilha();
    // The 150 posted reads back as 150.00, with result A and supervisor 77.
    QCOMPARE(antes, QStringList{"SANGRIA|77|A|150.00"});
    QVERIFY(!local().executar(sql));
    // Either the exception name or its message text is accepted, since the error text may carry
    // either one.
    QVERIFY2(local().ultimoErro().text().contains(QStringLiteral("E_AUDITORIA_SO_ACRESCENTA")) ||
                 local().ultimoErro().text().contains(QStringLiteral("não pode ser alterada")),
             qPrintable(local().ultimoErro().text()));
    // The refused statement left the trail exactly as before.
    QCOMPARE(trilha(), antes);
    // Appending still works.
    QVERIFY(Auditoria::anexar(local(), r));
    QCOMPARE(trilha().size(), 2);
}

// Every guarded action crossed with five cases. The row name joins the action's code and the case.
void TstNucleoSupervisor::acoesGuardadas_data() {
    QTest::addColumn<int>("acao");
    QTest::addColumn<QString>("caso");
    for (AcaoGuardada a : Acoes::todas())
        for (const char* caso : {"sem supervisor", "chave desligada", "PIN certo", "PIN errado", "Esc"})
            QTest::addRow("%s, %s", qPrintable(Acoes::codigo(a)), caso)
                << int(a) << QString::fromLatin1(caso);
}

// Each guarded action as the window runs it: asks whether a supervisor is needed, checks the PIN when one
// is, then runs with its trail row (or not at all).
void TstNucleoSupervisor::acoesGuardadas() {
    QFETCH(int, acao);
    QFETCH(QString, caso);
    const auto a = AcaoGuardada(acao);
    AmbienteTeste amb;
    const int idCaixa = AmbienteTeste::abrirCaixa();
    // With no supervisor registered, no action needs one. "chave desligada" registers one but
    // turns off the requirement for this action only.
    if (caso != QLatin1String("sem supervisor")) cadastrarSupervisor();
    if (caso == QLatin1String("chave desligada")) QVERIFY(SupervisorStore(local()).definirExige(a, false));
    Acao alvo(a, idCaixa);
    // Stops here if a QVERIFY failed inside cadastrarSupervisor or the Acao constructor, because
    // those failures return only from the helper.
    QVERIFY(!QTest::currentTestFailed());

    Autorizacao aut(local());
    const bool livre = caso == QLatin1String("sem supervisor") || caso == QLatin1String("chave desligada");
    QCOMPARE(aut.exigencia(a), livre ? Autorizacao::Exigencia::Livre : Autorizacao::Exigencia::Supervisor);
    RegistroAuditoria t = trilhaBase(a, idCaixa);
    QStringList esperado;
    // Free actions skip conferir: their row has no supervisor and result L.
    if (livre) {
        QVERIFY(alvo.executar(t));
        esperado << Acoes::codigo(a) + "|-|L|" + alvo.valor();
    } else if (caso == QLatin1String("PIN certo")) {
        // On success conferir writes the supervisor into t, so the action then stores a row that
        // names 77 with result A.
        const Autorizacao::Resposta r = aut.conferir(codigoSupervisor, pinCerto, &t);
        QCOMPARE(r.resultado, Autorizacao::Resultado::Autorizado);
        QCOMPARE(r.nome, QStringLiteral("ANA SUPERVISORA"));
        QVERIFY(alvo.executar(t));
        esperado << Acoes::codigo(a) + "|77|A|" + alvo.valor();
    } else if (caso == QLatin1String("PIN errado")) {
        // conferir itself stores the refusal row, and the action is not run. In the Esc case
        // nothing is called, so the trail stays empty.
        QCOMPARE(aut.conferir(codigoSupervisor, pinErrado, &t).resultado, Autorizacao::Resultado::Recusado);
        // The refusal carries no amount: the action never ran.
        esperado << Acoes::codigo(a) + "|77|R|null";
    }
    // Exactly one row, or none for Esc.
    QCOMPARE(trilha(), esperado);
    const bool feito = livre || caso == QLatin1String("PIN certo");
    // The effect must be present exactly when the action ran. The failure message prints the
    // effect text.
    QVERIFY2(alvo.efeito().isEmpty() != feito, qPrintable(alvo.efeito()));
    // Every row names the shift, the terminal and the operator.
    if (!esperado.isEmpty())
        QCOMPARE(
            AmbienteTeste::valorLocal(
                QStringLiteral("select count(*) from AUDITORIA where TERMINAL = '01' and OPERADOR = 12 and "
                               "IDCAIXA = ") +
                Sql::inteiro(idCaixa))
                .toInt(),
            1);
}

// Three units at 4.35 give 13.05. The detail text uses comma decimals and three decimal places for
// the quantity.
void TstNucleoSupervisor::detalheDoItemCancelado() {
    AmbienteTeste amb;
    const int idCaixa = AmbienteTeste::abrirCaixa();
    VendaAtual v;
    Produto p = produto("4.35");
    p.procod = QStringLiteral("789");
    QVERIFY(v.registrarItem(p, "0", QString(), "3", 12, idCaixa, QDateTime::currentDateTime()).resultado ==
            VendaAtual::ResultadoItem::Gravado);
    const RegistroAuditoria t = trilhaBase(AcaoGuardada::CancelarItem, idCaixa);
    // Item 1 is the only item in the sale.
    QCOMPARE(v.excluirItem(v.idVenda(), 1, &t).resultado, VendaAtual::ResultadoExclusao::Excluido);
    const QVector<QSqlRecord> l =
        AmbienteTeste::local(QStringLiteral("select VENDAID, ITEM, VALOR, DETALHE from AUDITORIA"));
    QCOMPARE(l.size(), 1);
    QCOMPARE(l[0].value(0).toInt(), v.idVenda());
    QCOMPARE(l[0].value(1).toInt(), 1);
    QCOMPARE(decimalGravado(l[0].value(2)), QStringLiteral("13.05"));
    QCOMPARE(l[0].value(3).toString(), QStringLiteral("produto 789, quantidade 3,000, valor 13,05"));
}

// Five wrong PINs in a row lock for 60 s, and a new start of the program (a new connection and new objects)
// finds the lock still there. While locked even the right PIN is refused and nothing is written.
void TstNucleoSupervisor::bloqueioAposCincoErros() {
    AmbienteTeste amb;
    cadastrarSupervisor();
    // Every conferir call gets an explicit time: four refusals at t0+1..t0+4 and the fifth at
    // t0+5, so the lock ends at t0+5+60 = t0+65.
    const QDateTime t0 = QDateTime::currentDateTime();
    {
        Autorizacao aut(local());
        for (int vez = 1; vez <= 4; ++vez) {
            RegistroAuditoria t = trilhaBase(AcaoGuardada::Sangria, 0);
            // A code that is no supervisor counts as a wrong PIN too.
            const int codigo = vez == 2 ? 5 : codigoSupervisor;
            QCOMPARE(aut.conferir(codigo, pinErrado, &t, t0.addSecs(vez)).resultado,
                     Autorizacao::Resultado::Recusado);
        }
        RegistroAuditoria t = trilhaBase(AcaoGuardada::Sangria, 0);
        // The fifth wrong PIN returns Bloqueado, yet the trail still shows five R rows, so this
        // attempt is stored as a refusal too.
        const Autorizacao::Resposta r = aut.conferir(codigoSupervisor, pinErrado, &t, t0.addSecs(5));
        QCOMPARE(r.resultado, Autorizacao::Resultado::Bloqueado);
        QVERIFY(r.bloqueadoAte);
        QCOMPARE(r.bloqueadoAte->toSecsSinceEpoch(), t0.addSecs(65).toSecsSinceEpoch());
        // The lock text shows the end time as HH:mm:ss.
        QVERIFY(Autorizacao::textoBloqueio(*r.bloqueadoAte).contains(t0.addSecs(65).toString("HH:mm:ss")));
    }
    QCOMPARE(trilha().size(), 5);
    QCOMPARE(trilha().filter(QStringLiteral("|R|")).size(), 5);

    // A new connection and a new Autorizacao show that the lock is read from the database, not
    // kept in the earlier object.
    local().desconectar();
    QVERIFY(local().tentarConectar());
    Autorizacao depois(local());
    // t0+30 falls inside the lock, which ends at t0+65.
    QVERIFY(depois.bloqueadoAte(t0.addSecs(30)));
    RegistroAuditoria t = trilhaBase(AcaoGuardada::Sangria, 0);
    QCOMPARE(depois.conferir(codigoSupervisor, pinCerto, &t, t0.addSecs(30)).resultado,
             Autorizacao::Resultado::Bloqueado);
    // While locked, conferir neither fills t nor writes a row: the trail stays at five.
    QVERIFY(!t.supervisor);
    QCOMPARE(trilha().size(), 5);

    // t0+66 is one second past the end of the lock.
    QVERIFY(!depois.bloqueadoAte(t0.addSecs(66)));
    QCOMPARE(depois.conferir(codigoSupervisor, pinCerto, &t, t0.addSecs(66)).resultado,
             Autorizacao::Resultado::Autorizado);
    QCOMPARE(t.supervisor, std::optional<int>(codigoSupervisor));
}

// Only wrong PINs in a row lock: a right one in between starts the count again.
void TstNucleoSupervisor::errosIntercaladosNaoBloqueiam() {
    AmbienteTeste amb;
    cadastrarSupervisor();
    Autorizacao aut(local());
    const QDateTime t0 = QDateTime::currentDateTime();
    // s advances one second per attempt and ends at 9, the time of the last check.
    int s = 0;
    for (const QString& pin :
         {pinErrado, pinErrado, pinErrado, pinErrado, pinCerto, pinErrado, pinErrado, pinErrado, pinErrado}) {
        RegistroAuditoria t = trilhaBase(AcaoGuardada::Sangria, 0);
        const auto r = aut.conferir(codigoSupervisor, pin, &t, t0.addSecs(++s)).resultado;
        QCOMPARE(r, pin == pinCerto ? Autorizacao::Resultado::Autorizado : Autorizacao::Resultado::Recusado);
    }
    // The right PIN at attempt 5 reset the count, so the last four wrong PINs stay below five.
    QVERIFY(!aut.bloqueadoAte(t0.addSecs(s)));
}

void TstNucleoSupervisor::morteAposOEnter_data() {
    QTest::addColumn<QString>("acao");
    QTest::addColumn<int>("ms");
    // Waits of 0 to 300 ms after the marker land the kill at different points of the child's
    // 30-action loop.
    for (int ms : {0, 60, 120, 200, 300}) {
        QTest::addRow("sangria, %d ms", ms) << "sangria" << ms;
        QTest::addRow("cancelar item, %d ms", ms) << "item" << ms;
    }
}

// A terminal killed (SIGKILL) while it runs authorised actions one after another: for each one, the action
// and its trail row are both stored or neither.
void TstNucleoSupervisor::morteAposOEnter() {
    QFETCH(QString, acao);
    QFETCH(int, ms);
    AmbienteTeste amb;
    const int idCaixa = AmbienteTeste::abrirCaixa();
    int idVenda = 0;
    // Thirty items at 1.00 in one sale give the child thirty items to delete, numbered 1 to 30.
    if (acao == QLatin1String("item")) {
        VendaAtual v;
        for (int i = 0; i < 30; ++i)
            QVERIFY(v.registrarItem(produto("1.00"), "0", QString(), "1", 12, idCaixa,
                                    QDateTime::currentDateTime())
                        .resultado == VendaAtual::ResultadoItem::Gravado);
        idVenda = v.idVenda();
    }
    QProcess filho;
    // After main drops the program path and the flag, filho reads these as a[0] (action), a[1]
    // (server), a[2] (database), a[3] (shift id) and a[4] (sale id).
    filho.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--filho"), acao, local().servidor(), local().banco(),
                 QString::number(idCaixa), QString::number(idVenda)});
    QVERIFY(filho.waitForStarted());
    QByteArray saida;
    QElapsedTimer espera;
    espera.start();
    // Reads stdout until the marker appears, 15 s pass, or the child exits.
    while (!saida.contains("@@enter") && espera.elapsed() < 15000 && filho.state() == QProcess::Running) {
        filho.waitForReadyRead(20);
        saida += filho.readAllStandardOutput();
    }
    QVERIFY2(saida.contains("@@enter"), saida.constData());
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    // The pid is used both for the kill and for finding the child's session in mon$attachments.
    const qint64 pid = filho.processId();
    ::kill(pid_t(pid), SIGKILL);
    QVERIFY(filho.waitForFinished(5000));
    // A commit the server took before the kill may still be running: what stays is known once the killed
    // session is gone from the server.
    const QString sessao =
        QStringLiteral("select count(*) from mon$attachments where mon$remote_pid = ") + Sql::inteiro(pid);
    // Waits up to 10 s for the killed attachment to leave the server.
    for (espera.restart(); AmbienteTeste::valorLocal(sessao).toInt() > 0 && espera.elapsed() < 10000;)
        QTest::qWait(5);

    // Each finished action stored exactly one trail row, so this count is the number of actions
    // that completed.
    const int linhas = AmbienteTeste::valorLocal(QStringLiteral("select count(*) from AUDITORIA")).toInt();
    if (acao == QLatin1String("sangria")) {
        const QString total = decimalGravado(
            AmbienteTeste::valorLocal("select SANGRIA from caixa where ID = " + Sql::inteiro(idCaixa)));
        // Each withdrawal is 1.00, so SANGRIA must equal the row count, e.g. 12 rows give 12.00. A
        // null SANGRIA, meaning none ran, is read as 0.00.
        QCOMPARE(total == QLatin1String("null") ? QStringLiteral("0.00") : total,
                 Moeda::deInteiro(linhas).sql2());
    } else {
        // Every item gone has its row, and no row names an item still there.
        QCOMPARE(AmbienteTeste::valorLocal(
                     QStringLiteral(
                         "select count(*) from vendaitem i join AUDITORIA a on a.ITEM = i.VENDA_ITEM_ID "
                         "and a.VENDAID = i.VENDAID"))
                     .toInt(),
                 0);
        // Each row removed one of the 30 items, e.g. 7 rows leave 23 items.
        QCOMPARE(AmbienteTeste::valorLocal(QStringLiteral("select count(*) from vendaitem")).toInt(),
                 30 - linhas);
    }
    // Logs how many actions were stored before the kill.
    qInfo("%s morto após %d ms: %d ações gravadas", qPrintable(acao), ms, linhas);
}

namespace {

// The killed terminal: authorised actions one after another on connections of its own, until the signal.
int filho(const QStringList& a) {
    // Exit code 2 for missing arguments and 3 when the connection fails. The parent only checks
    // that the process finished.
    if (a.size() < 5) return 2;
    // The child's own connection, pointed at the parent's server and database.
    Conexao c(QStringLiteral("local"));
    c.definir(a[1], a[2]);
    if (!c.tentarConectar()) return 3;
    const int idCaixa = a[3].toInt();
    // Makes each VendaAtual below use the child's connection.
    VendaAtual::Ligacoes lig;
    lig.local = &c;
    // One trail row, already marked as authorised by 77 without calling conferir, is reused for
    // every action, so each iteration is just the action plus its row.
    RegistroAuditoria t = trilhaBase(
        a[0] == QLatin1String("sangria") ? AcaoGuardada::Sangria : AcaoGuardada::CancelarItem, idCaixa);
    t.supervisor = codigoSupervisor;
    t.resultado = RegistroAuditoria::Autorizado;
    // Flushed so the parent sees the marker at once and starts its delay before the loop begins.
    std::fputs("@@enter\n", stdout);
    std::fflush(stdout);
    // Thirty withdrawals of 1.00, or deletion of items 1 to 30 with a new VendaAtual each time,
    // until the signal arrives.
    for (int item = 1; item <= 30; ++item) {
        if (a[0] == QLatin1String("sangria")) {
            Caixa::lancar(c, TipoSuprimento::Sangria, idCaixa, Moeda::deInteiro(1), &t);
        } else {
            VendaAtual v(lig);
            v.excluirItem(a[4].toInt(), item, &t);
        }
    }
    // Reached only if all thirty actions finish before the kill.
    return 0;
}

} // namespace

// With --filho the executable acts as the terminal to be killed and returns filho's exit code.
// Otherwise it runs the tests.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // mid(2) drops the program path and the flag, leaving filho's five arguments.
    if (args.size() > 1 && args[1] == QLatin1String("--filho")) return filho(args.mid(2));
    TstNucleoSupervisor t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_nucleo_supervisor.moc"
