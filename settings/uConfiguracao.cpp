/*
 * Reads and writes the terminal's settings row and its key bindings on the local connection, and
 * tests a server connection. Every statement is built by joining text with values passed through
 * Sql::texto or Sql::inteiro. The update methods carry no where clause, so they change every row
 * of config, while ler uses only the first row. Key bindings are read in one statement and grouped
 * in nomesTeclas() order. TesteServidor runs testarServidor on a detached thread and shares an
 * Estado with it; an answer is delivered only while that Estado is still the object's current one.
 */
#include "settings/uConfiguracao.h"

#include "data/uConexao.h"
#include "data/uSql.h"

#include <QSqlRecord>
#include <atomic>
#include <mutex>
#include <thread>

namespace {

// A null column reads as empty: the driver would turn a null number into "0", a sale that never was.
QString comoGravado(const QSqlRecord& r, const char* campo) {
    const QVariant v = r.value(QLatin1String(campo));
    // The null check comes before toString, so only a stored null reads empty; any other value is
    // returned trimmed.
    return v.isNull() ? QString() : v.toString().trimmed();
}

// Upper-cased so that flags compare against "S" whatever case was stored; a null therefore reads
// as false.
QString maiusculo(const QSqlRecord& r, const char* campo) {
    return comoGravado(r, campo).toUpper();
}

} // namespace

QStringList ConfigStore::nomesTeclas() {
    QStringList nomes;
    // 26 letters and then F3..F12 make 36 names; lerTeclasDasFuncoes relies on this order.
    for (char c = 'A'; c <= 'Z'; ++c)
        nomes << QString(QChar(c));
    for (int f = 3; f <= 12; ++f)
        nomes << QStringLiteral("F%1").arg(f);
    return nomes;
}

std::optional<Configuracao> ConfigStore::ler() {
    QVector<QSqlRecord> linhas;
    if (!m_local.abrir(QStringLiteral("select NUMEROCAIXA, MENUVISIVEL, OBRIGATORIO_PRE_VENDA_CARTAO, "
                                      "IPTELVOSERVER, PATHTELVOSERVER, ETIQPRECOOUPESO, TAMCODBAL, "
                                      "GEROUULTIMAVENDA, ULTIMAVENDA, STATUSSYS from config"),
                       &linhas) ||
        linhas.isEmpty())
        return std::nullopt;
    // Only the first row is read; any further rows of config are ignored.
    const QSqlRecord& r = linhas.first();
    Configuracao c;
    c.numeroCaixa = maiusculo(r, "NUMEROCAIXA");
    c.menuVisivel = maiusculo(r, "MENUVISIVEL") == QLatin1String("S");
    c.obrigaPreVendaCartao = maiusculo(r, "OBRIGATORIO_PRE_VENDA_CARTAO") == QLatin1String("S");
    c.ipTelvoServer = comoGravado(r, "IPTELVOSERVER");
    c.pathTelvoServer = comoGravado(r, "PATHTELVOSERVER");
    c.etiqPrecoOuPeso = maiusculo(r, "ETIQPRECOOUPESO");
    c.tamCodBal = maiusculo(r, "TAMCODBAL");
    c.gerouUltimaVenda = maiusculo(r, "GEROUULTIMAVENDA") == QLatin1String("S");
    c.ultimaVenda = maiusculo(r, "ULTIMAVENDA");
    c.statusSys = maiusculo(r, "STATUSSYS");
    return c;
}

bool ConfigStore::gravarOutras(const QString& numeroCaixa, bool menuVisivel, bool obrigaPreVendaCartao) {
    const auto sn = [](bool marcado) {
        return Sql::texto(marcado ? QStringLiteral("S") : QStringLiteral("N"));
    };
    // Only an empty text becomes "01"; text made only of spaces is saved as it is.
    const QString numero = numeroCaixa.isEmpty() ? QStringLiteral("01") : numeroCaixa;
    return m_local.executar(QStringLiteral("update config set NUMEROCAIXA = ") + Sql::texto(numero) +
                            QStringLiteral(", MENUVISIVEL = ") + sn(menuVisivel) +
                            QStringLiteral(", OBRIGATORIO_PRE_VENDA_CARTAO =") + sn(obrigaPreVendaCartao));
}

bool ConfigStore::gravarBalanca(std::optional<int> tamanho, const QString& modo) {
    // Both statements run even when the first fails; the answer says whether both did.
    bool ok = true;
    // A nullopt tamanho or an empty modo skips its statement; a failure of the first does not stop
    // the second.
    if (tamanho &&
        !m_local.executar(QStringLiteral("update config set TAMCODBAL = ") + Sql::inteiro(*tamanho)))
        ok = false;
    if (!modo.isEmpty() &&
        !m_local.executar(QStringLiteral("update config set ETIQPRECOOUPESO = ") + Sql::texto(modo)))
        ok = false;
    return ok;
}

bool ConfigStore::gravarServidor(const QString& ip, const QString& caminho) {
    return m_local.executar(QStringLiteral("update config set IPTELVOSERVER = ") + Sql::texto(ip) +
                            QStringLiteral(", PATHTELVOSERVER = ") + Sql::texto(caminho));
}

bool ConfigStore::marcarStatusSys(const QString& status) {
    return m_local.executar(QStringLiteral("update config set STATUSSYS = ") + Sql::texto(status));
}

QString ConfigStore::funcaoDaTecla(const QString& tecla) {
    QVector<QSqlRecord> linhas;
    // With several rows of the same name, only the first returned row counts.
    if (!m_local.abrir(QStringLiteral("select FUNCAOTECLA from teclas where NOME = ") + Sql::texto(tecla),
                       &linhas) ||
        linhas.isEmpty())
        return {};
    return linhas.first().value(0).toString().trimmed();
}

QStringList ConfigStore::teclasDaFuncao(const QString& codigo) {
    QVector<QSqlRecord> linhas;
    QStringList teclas;
    if (!m_local.abrir(QStringLiteral("select NOME from teclas where FUNCAOTECLA = ") + Sql::texto(codigo),
                       &linhas))
        return teclas;
    for (const QSqlRecord& r : linhas)
        teclas << r.value(0).toString().trimmed().toUpper();
    return teclas;
}

std::optional<QHash<QString, QStringList>> ConfigStore::lerTeclasDasFuncoes() {
    QVector<QSqlRecord> linhas;
    if (!m_local.abrir(QStringLiteral("select NOME, FUNCAOTECLA from teclas"), &linhas)) return std::nullopt;
    QHash<QString, QString> funcaoDe;
    for (const QSqlRecord& r : linhas)
        funcaoDe.insert(r.value(0).toString().trimmed().toUpper(), r.value(1).toString().trimmed());
    QHash<QString, QStringList> teclasDe;
    // Walking nomesTeclas() fixes each list's order: A and F5 both bound to "10" give {"10": ["A",
    // "F5"]}. Keys with an empty function are left out.
    for (const QString& tecla : nomesTeclas()) {
        const QString funcao = funcaoDe.value(tecla);
        if (!funcao.isEmpty()) teclasDe[funcao] << tecla;
    }
    return teclasDe;
}

std::optional<QHash<QString, QString>> ConfigStore::lerTeclasPorFuncao() {
    const std::optional<QHash<QString, QStringList>> teclasDe = lerTeclasDasFuncoes();
    if (!teclasDe) return std::nullopt;
    QHash<QString, QString> teclaDe;
    for (auto i = teclasDe->cbegin(); i != teclasDe->cend(); ++i)
        teclaDe.insert(i.key(), i.value().last());
    return teclaDe;
}

bool ConfigStore::limparTeclas() {
    // Sets an empty text rather than null, so funcaoDaTecla reads empty for every key.
    return m_local.executar(QStringLiteral("update teclas set FUNCAOTECLA =''"));
}

bool ConfigStore::gravarTecla(const QString& tecla, const QString& codigo) {
    return m_local.executar(QStringLiteral("update teclas set FUNCAOTECLA = ") + Sql::texto(codigo) +
                            QStringLiteral(" where nome = ") + Sql::texto(tecla));
}

std::optional<TeclaRepetida> buscarTeclaRepetida(const QList<LigacaoTecla>& ligacoes) {
    QHash<QString, QString> funcaoDe;
    for (const LigacaoTecla& l : ligacoes) {
        const QString tecla = l.tecla.trimmed().toUpper();
        // Key boxes with no key chosen take part in no comparison.
        if (tecla.isEmpty()) continue;
        const auto anterior = funcaoDe.constFind(tecla);
        if (anterior == funcaoDe.constEnd())
            funcaoDe.insert(tecla, l.funcao);
        else if (*anterior != l.funcao)
            return TeclaRepetida{tecla, *anterior, l.funcao};
    }
    return std::nullopt;
}

bool apontarServidor(Conexao& servidor, const QString& ip, const QString& caminho) {
    // The trimmed arguments are compared, but definir receives them as they were passed.
    if (servidor.servidor() == ip.trimmed() && servidor.banco() == caminho.trimmed()) return false;
    servidor.definir(ip, caminho);
    return true;
}

ResultadoTesteServidor testarServidor(const QString& ip, const QString& caminho) {
    // Each test gets a connection name of its own, because tests on several worker threads may be
    // open at the same time.
    static std::atomic<int> contador{0};
    ResultadoTesteServidor r;
    try {
        Conexao teste(QStringLiteral("teste-servidor-%1").arg(++contador));
        teste.definir(ip, caminho);
        // Success needs both the attempt and the connection's own state.
        r.conectou = teste.tentarConectar(&r.motivo) && teste.conectado();
        teste.desconectar();
    } catch (const std::exception& e) {
        r.conectou = false;
        // Any exception becomes the reason shown, instead of escaping the worker thread.
        r.motivo = QString::fromUtf8(e.what());
    }
    return r;
}

// Shared by the caller and its worker thread. The worker posts its answer only while destino is set, under
// the lock that cancelar() and the destructor take to clear it: no answer reaches an object that is gone.
struct TesteServidor::Estado {
    std::mutex trava;
    TesteServidor* destino = nullptr;
};

TesteServidor::TesteServidor(QObject* parent) : QObject(parent) {}

TesteServidor::~TesteServidor() {
    cancelar();
}

bool TesteServidor::iniciar(const QString& ip, const QString& caminho) {
    // One test at a time for each object.
    if (m_estado) return false;
    auto estado = std::make_shared<Estado>();
    estado->destino = this;
    m_estado = estado;
    // The thread holds its own reference to Estado, so the mutex and destino outlive a reset of
    // m_estado or the object itself.
    std::thread([estado, ip, caminho] {
        const ResultadoTesteServidor r = testarServidor(ip, caminho);
        // The lock is held from the destino check through the post, so cancelar cannot clear
        // destino in between.
        std::lock_guard<std::mutex> trava(estado->trava);
        if (TesteServidor* destino = estado->destino)
            QMetaObject::invokeMethod(
                destino, [destino, estado, r] { destino->entregar(estado, r); }, Qt::QueuedConnection);
    }).detach();
    return true;
}

void TesteServidor::cancelar() {
    if (!m_estado) return;
    {
        std::lock_guard<std::mutex> trava(m_estado->trava);
        // Once this is cleared under the lock, the worker posts nothing more.
        m_estado->destino = nullptr;
    }
    // Frees the slot for a new iniciar; an answer posted before the cancel is recognised in
    // entregar by its old Estado.
    m_estado.reset();
}

void TesteServidor::entregar(const std::shared_ptr<Estado>& estado, const ResultadoTesteServidor& resultado) {
    // An answer of a test cancelled after it was posted.
    if (estado != m_estado) return;
    // Cleared before emitting, so a slot connected to concluido can start the next test.
    m_estado.reset();
    emit concluido(resultado);
}
