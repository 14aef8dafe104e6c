#include "data/uConexao.h"

#include "data/uErro.h"
#include "data/uFirebird.h"
#include "data/uFirebirdCliente.h"
#include "data/uLog.h"
#include "data/uPlataforma.h"
#include "data/uPreparado.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTcpSocket>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

int g_esperaMs = 3000;
std::atomic<int> g_limiteMs{4000};
constexpr int portaPadrao = 3050;
// Past the cancel, how long a server gets to answer before the connection is cut.
constexpr int folgaCorteMs = 600;
// A liveness probe after a failure is a trivial read: it needs far less than a statement.
constexpr int limiteSondaMs = 1500;

// Statements and layouts kept per session come from a handful of fixed texts; a caller that pasted values in
// would otherwise grow them without end.
constexpr std::size_t maximoPreparados = 64;
constexpr std::size_t maximoLayouts = 128;

// Servers that refused a password: "host/porta" -> hash of the refused password, and the reason.
struct Recusa {
    QByteArray senha;
    QString motivo;
};
QMutex g_travaRecusas;
QHash<QString, Recusa> g_recusas;
// Servers that lately answered a session request with this password: the next connection to them goes
// straight to the driver, saving a second log-in. Forgotten as soon as a session with them is lost or cut.
struct Resposta {
    QByteArray senha;
    QDeadlineTimer validade;
};
QHash<QString, Resposta> g_respostas;
constexpr int validadeRespostaMs = 30000;

QByteArray resumo(const QString& senha) {
    return QCryptographicHash::hash(senha.toUtf8(), QCryptographicHash::Sha256);
}

// Splits "host" or "host/porta".
bool separarServidor(const QString& servidor, QString* host, int* porta) {
    *host = servidor;
    *porta = -1;
    const int barra = servidor.indexOf('/');
    if (barra < 0) return true;
    bool ok = false;
    *porta = servidor.mid(barra + 1).toInt(&ok);
    *host = servidor.left(barra);
    return ok && *porta > 0 && *porta < 65536;
}

// "4 s", "4,8 s"
QString segundos(int ms) {
    QString t = QString::number(ms / 1000.0, 'f', 1);
    if (t.endsWith(QLatin1String(".0"))) t.chop(2);
    return t.replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" s");
}

void acrescentar(QByteArray& dpb, char item, const QByteArray& valor) {
    dpb.append(item);
    dpb.append(char(std::min<qsizetype>(valor.size(), 255)));
    dpb.append(valor.left(255));
}

} // namespace

// One watched piece of work. The watchdog thread only touches it under the sentinel's lock, and the owner
// removes it under the same lock, so a late cancel never reaches the next statement.
struct Conexao::Vigia::Alarme {
    QSqlDatabase db;
    isc_db_handle handle = 0;
    std::chrono::steady_clock::time_point prazo;
    std::chrono::steady_clock::time_point corte;
    std::atomic<int> estagio{0}; // 0 waiting, 1 cancelled, 2 cut
};

namespace {

class Sentinela {
  public:
    static Sentinela& instancia() {
        static Sentinela s;
        return s;
    }
    ~Sentinela() {
        {
            std::lock_guard<std::mutex> l(m_trava);
            m_fim = true;
        }
        m_sinal.notify_all();
        if (m_linha.joinable()) m_linha.join();
    }

    void armar(const std::shared_ptr<Conexao::Vigia::Alarme>& a) {
        bool acordar;
        {
            std::lock_guard<std::mutex> l(m_trava);
            m_alarmes.push_back(a);
            if (!m_linha.joinable()) m_linha = std::thread([this] { vigiar(); });
            // Every statement arms one: waking the watcher each time would cost more than most statements.
            acordar = a->prazo < m_proximaVolta;
        }
        if (acordar) m_sinal.notify_all();
    }

    void desarmar(const std::shared_ptr<Conexao::Vigia::Alarme>& a) {
        std::lock_guard<std::mutex> l(m_trava);
        std::erase(m_alarmes, a);
    }

  private:
    void vigiar() {
        std::unique_lock<std::mutex> l(m_trava);
        while (!m_fim) {
            const auto agora = std::chrono::steady_clock::now();
            auto proximo = agora + std::chrono::hours(1);
            for (const auto& a : m_alarmes) {
                if (a->estagio == 0 && agora >= a->prazo) {
                    a->estagio = 1;
                    Firebird::cancelarOperacao(a->db);
                }
                if (a->estagio == 1 && agora >= a->corte) {
                    a->estagio = 2;
                    // Closes the client's side of the socket: the waiting call returns at once and the
                    // server rolls back whatever that session had not committed.
                    ISC_STATUS_ARRAY status{};
                    isc_db_handle h = a->handle;
                    if (h) fb_cancel_operation(status, &h, fb_cancel_abort);
                }
                if (a->estagio == 0) proximo = std::min(proximo, a->prazo);
                if (a->estagio == 1) proximo = std::min(proximo, a->corte);
            }
            m_proximaVolta = proximo;
            m_sinal.wait_until(l, proximo);
        }
    }

    std::mutex m_trava;
    std::condition_variable m_sinal;
    std::vector<std::shared_ptr<Conexao::Vigia::Alarme>> m_alarmes;
    std::thread m_linha;
    // When the watcher wakes next by itself.
    std::chrono::steady_clock::time_point m_proximaVolta = std::chrono::steady_clock::time_point::max();
    bool m_fim = false;
};

} // namespace

Conexao::Vigia::Vigia(const Conexao& conexao, int limiteMs) : m_alarme(std::make_shared<Alarme>()) {
    if (limiteMs < 0)
        limiteMs = conexao.m_limiteProprioMs > 0 ? conexao.m_limiteProprioMs : limiteComandoMs();
    m_alarme->db = conexao.db();
    m_alarme->handle = Firebird::handleDe(m_alarme->db);
    m_alarme->prazo = std::chrono::steady_clock::now() + std::chrono::milliseconds(limiteMs);
    m_alarme->corte = m_alarme->prazo + std::chrono::milliseconds(folgaCorteMs);
    if (m_alarme->handle) Sentinela::instancia().armar(m_alarme);
}

Conexao::Vigia::~Vigia() {
    if (m_alarme->handle) Sentinela::instancia().desarmar(m_alarme);
}

bool Conexao::Vigia::cancelou() const {
    return m_alarme->estagio >= 1;
}
bool Conexao::Vigia::cortou() const {
    return m_alarme->estagio >= 2;
}

void Conexao::definirEsperaConexaoMs(int ms) {
    g_esperaMs = ms;
}
void Conexao::definirLimiteComandoMs(int ms) {
    g_limiteMs = ms;
}
int Conexao::limiteComandoMs() {
    return g_limiteMs;
}

void Conexao::esquecerSenhasRecusadas() {
    QMutexLocker trava(&g_travaRecusas);
    g_recusas.clear();
    g_respostas.clear();
}

// The statements prepared on one session, by their text.
struct Conexao::Preparados {
    quint64 sessao = 0;
    isc_db_handle handle = 0;
    std::unordered_map<QString, std::unique_ptr<Preparado>> comandos;
    // The column layout of each select read through the driver on this session, without values.
    quint64 sessaoLayouts = 0;
    std::unordered_map<QString, QSqlRecord> layouts;
};

// One transaction of the client library on the connection's session, and what went wrong in it.
struct Conexao::Lote::Estado {
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    // The watch of the call that failed and its statement, for the handling of the failure.
    std::unique_ptr<Vigia> vigiaFalha;
    QString sqlFalha;
    bool falhou = false;
    // Failed on the client's side (parameters that do not fit): the session is not in question.
    bool falhaLocal = false;
    // A watch stepped in after its call had ended: the cancel may still be on its way.
    bool cancelouTarde = false;
};

Conexao::Conexao(const QString& nome) : m_nome(nome), m_preparados(std::make_unique<Preparados>()) {
    QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_nome);
}

Conexao::~Conexao() {
    {
        QSqlDatabase d = QSqlDatabase::database(m_nome, false);
        descartarPreparados(d.isOpen());
        if (d.isOpen()) d.close();
    }
    QSqlDatabase::removeDatabase(m_nome);
}

QSqlDatabase Conexao::db() const {
    return QSqlDatabase::database(m_nome, false);
}

void Conexao::definir(const QString& servidor, const QString& banco) {
    desconectar();
    m_servidor = servidor.trimmed();
    m_banco = banco.trimmed();
}

bool Conexao::conectado() const {
    return db().isOpen();
}

bool Conexao::portaResponde(QString* erro) const {
    QString host;
    int porta;
    if (!separarServidor(m_servidor, &host, &porta)) {
        *erro = QStringLiteral("Porta inválida em '%1'").arg(m_servidor);
        return false;
    }
    QTcpSocket s;
    s.connectToHost(host, static_cast<quint16>(porta > 0 ? porta : portaPadrao));
    if (!s.waitForConnected(g_esperaMs)) {
        *erro = QStringLiteral("Servidor %1 não respondeu: %2").arg(m_servidor, s.errorString());
        return false;
    }
    s.abort();
    return true;
}

namespace {
QString chaveServidor(const QString& servidor) {
    QString host;
    int porta;
    separarServidor(servidor, &host, &porta);
    return host.toLower() + QLatin1Char('/') + QString::number(porta > 0 ? porta : portaPadrao);
}

bool respondeuHaPouco(const QString& servidor, const QString& senha) {
    QMutexLocker trava(&g_travaRecusas);
    const auto r = g_respostas.constFind(chaveServidor(servidor));
    return r != g_respostas.constEnd() && r->senha == resumo(senha) && !r->validade.hasExpired();
}

void esquecerResposta(const QString& servidor) {
    QMutexLocker trava(&g_travaRecusas);
    g_respostas.remove(chaveServidor(servidor));
}

bool senhaJaRecusada(const QString& servidor, const QString& senha, QString* erro) {
    QMutexLocker trava(&g_travaRecusas);
    const auto r = g_recusas.constFind(chaveServidor(servidor));
    if (r == g_recusas.constEnd() || r->senha != resumo(senha)) return false;
    *erro = r->motivo;
    return true;
}
} // namespace

bool Conexao::sondarServidor(const QString& senha, QString* erro) {
    if (respondeuHaPouco(m_servidor, senha)) return true;
    QString host;
    int porta;
    separarServidor(m_servidor, &host, &porta);
    const QByteArray alvo =
        (host + (porta > 0 ? QStringLiteral("/%1").arg(porta) : QString()) + QLatin1Char(':') + m_banco)
            .toUtf8();
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    acrescentar(dpb, isc_dpb_user_name, QByteArrayLiteral("SYSDBA"));
    acrescentar(dpb, isc_dpb_password, senha.toUtf8());
    acrescentar(dpb, isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));
    // Whole seconds; covers the wait for the server's first answer, which the driver would wait 180 s for.
    const qint32 espera = std::max(1, (g_esperaMs + 999) / 1000 + 1);
    QByteArray tempo(4, '\0');
    std::memcpy(tempo.data(), &espera, 4);
    acrescentar(dpb, isc_dpb_connect_timeout, tempo);

    ISC_STATUS_ARRAY status{};
    isc_db_handle h = 0;
    isc_attach_database(status, short(alvo.size()), alvo.constData(), &h, short(dpb.size()), dpb.constData());
    if (!(status[0] == 1 && status[1] != 0)) {
        ISC_STATUS_ARRAY fim{};
        isc_detach_database(fim, &h);
        QMutexLocker trava(&g_travaRecusas);
        g_respostas.insert(chaveServidor(m_servidor), {resumo(senha), QDeadlineTimer(validadeRespostaMs)});
        return true;
    }
    const QString texto = Firebird::textoStatus(status);
    if (Firebird::contem(status, isc_login) || Firebird::contem(status, isc_login_error)) {
        QString chave;
        Plataforma::senhaDoServidor(m_servidor, &chave);
        *erro = QStringLiteral("O servidor %1 recusou a senha do banco ([FIREBIRD] %2 em %3): %4")
                    .arg(m_servidor, chave, Plataforma::configWindows(), texto);
        QMutexLocker trava(&g_travaRecusas);
        g_recusas.insert(chaveServidor(m_servidor), {resumo(senha), *erro});
    } else if (Firebird::contem(status, isc_connect_reject)) {
        *erro = QStringLiteral("Servidor %1 não respondeu em %2 s").arg(m_servidor).arg(espera);
    } else {
        *erro = texto;
    }
    return false;
}

void Conexao::registrarFalhaConexao(const QString& erro) {
    // A window that retries on every key must not fill the log with the same line.
    if (erro == m_ultimaFalhaConexao) return;
    m_ultimaFalhaConexao = erro;
    Log::registrar(Log::Categoria::Conexao, QStringLiteral("%1: %2").arg(m_nome, erro));
}

bool Conexao::tentarConectar(QString* erro) {
    QString motivo;
    QSqlDatabase d = db();
    if (d.isOpen()) return true;
    QString chave;
    const QString senha = Plataforma::senhaDoServidor(m_servidor, &chave);
    if (m_servidor.isEmpty() || m_banco.isEmpty()) {
        // Before the set-up ran, Config.ini names no catalogue: say what to run.
        const QString falta = Plataforma::faltaPreparacao();
        motivo = QStringLiteral("Servidor ou banco de dados não configurado: ") +
                 (falta.isEmpty() ? QStringLiteral("rode sudo prevenda-setup") : falta);
    } else if (senha.isEmpty()) {
        const QString falta = Plataforma::faltaPreparacao();
        motivo = QStringLiteral("Senha do banco não definida (%1)")
                     .arg(falta.isEmpty() ? QStringLiteral("[FIREBIRD] %1 em %2: rode sudo prevenda-setup")
                                                .arg(chave, Plataforma::configWindows())
                                          : falta);
    } else if (!senhaJaRecusada(m_servidor, senha, &motivo) && portaResponde(&motivo) &&
               sondarServidor(senha, &motivo)) {
        QString host;
        int porta;
        separarServidor(m_servidor, &host, &porta);
        d.setHostName(host);
        d.setPort(porta);
        d.setDatabaseName(m_banco);
        d.setUserName(QStringLiteral("SYSDBA"));
        d.setPassword(senha);
        if (d.open()) {
            ++m_sessao;
            if (m_perdida) Log::conexaoRestabelecida(m_nome);
            m_perdida = false;
            m_ultimaFalhaConexao.clear();
            return true;
        }
        motivo = d.lastError().text();
    }
    const QString texto = m_banco.isEmpty() && m_servidor.isEmpty()
                              ? QStringLiteral("Não foi possível conectar ao banco: %1").arg(motivo)
                              : QStringLiteral("Não foi possível conectar ao banco %1 em %2: %3")
                                    .arg(m_banco, m_servidor, motivo);
    registrarFalhaConexao(texto);
    if (erro) *erro = texto;
    return false;
}

void Conexao::conectar() {
    QString erro;
    if (!tentarConectar(&erro)) throw ErroSistema(erro);
}

void Conexao::desconectar() {
    QSqlDatabase d = db();
    descartarPreparados(d.isOpen());
    if (d.isOpen()) d.close();
}

bool Conexao::prepararComando() {
    m_erro = QSqlError();
    m_porTempo = false;
    QString erro;
    if (tentarConectar(&erro)) return true;
    m_erro = QSqlError(erro, {}, QSqlError::ConnectionError);
    return false;
}

bool Conexao::erroDeConexao(const QSqlError& erro) {
    // SQL code -902: the session itself failed (network, shutdown, lost connection), not the statement.
    return erro.type() == QSqlError::ConnectionError || erro.nativeErrorCode() == QLatin1String("-902");
}

bool Conexao::conexaoViva(QSqlError* erro) {
    QSqlDatabase d = db();
    if (!d.isOpen()) return false;
    Vigia vigia(*this, limiteSondaMs);
    QSqlQuery q(d);
    if (q.exec(QStringLiteral("select 1 from rdb$database")) && q.next()) return true;
    if (erro) *erro = q.lastError();
    return false;
}

Conexao::Falha Conexao::tratarFalha(const QString& sql, const Vigia& vigia) {
    if (vigia.cancelou()) {
        m_porTempo = true;
        esquecerResposta(m_servidor);
        const QString texto =
            vigia.cortou() ? QStringLiteral("O servidor %1 não respondeu em %2: a conexão foi encerrada.")
                                 .arg(m_servidor, segundos(limiteComandoMs() + folgaCorteMs))
                           : QStringLiteral("O comando passou de %1 no servidor %2 e foi cancelado.")
                                 .arg(segundos(limiteComandoMs()), m_servidor);
        Log::erroBanco(m_nome, m_erro, sql);
        m_erro = QSqlError({}, texto, QSqlError::StatementError, m_erro.nativeErrorCode());
        Log::registrar(Log::Categoria::Banco, m_nome + QStringLiteral(": ") + texto);
        if (vigia.cortou()) {
            Log::conexaoPerdida(m_nome, texto);
            m_perdida = true;
            descartarPreparados(false);
            desconectar();
            return Falha::ConexaoPerdida;
        }
        // A cancel that reached the server after the statement ended would stop the next call: spend it.
        conexaoViva();
        return Falha::PorTempo;
    }
    Log::erroBanco(m_nome, m_erro, sql);
    if (conexaoViva()) return Falha::Comum;
    esquecerResposta(m_servidor);
    Log::conexaoPerdida(m_nome, m_erro.databaseText().isEmpty() ? m_erro.text() : m_erro.databaseText());
    m_perdida = true;
    descartarPreparados(false);
    desconectar();
    const QSqlError original = m_erro;
    const bool voltou = tentarConectar(nullptr);
    m_erro = original;
    return voltou ? Falha::ConexaoVoltou : Falha::ConexaoPerdida;
}

bool Conexao::abrir(const QString& sql, QVector<QSqlRecord>* linhas, const QVariant& parametro) {
    // A read can always be run again: once more when the connection was lost under it and came back.
    for (int tentativa = 0;; ++tentativa) {
        linhas->clear();
        if (!prepararComando()) return false;
        bool ok;
        {
            Vigia vigia(*this);
            {
                QSqlQuery q(db());
                q.setForwardOnly(true);
                if (parametro.isValid()) {
                    ok = q.prepare(sql);
                    if (ok) {
                        q.addBindValue(parametro);
                        ok = q.exec();
                    }
                } else {
                    ok = q.exec(sql);
                }
                // The driver's record() looks each column up in the system tables, one query per column: the
                // layout is taken once per statement and session, and every row copies only its values.
                Preparados& p = *m_preparados;
                if (p.sessaoLayouts != m_sessao || p.layouts.size() >= maximoLayouts) {
                    p.layouts.clear();
                    p.sessaoLayouts = m_sessao;
                }
                const auto guardado = p.layouts.find(sql);
                QSqlRecord modelo = guardado != p.layouts.end() ? guardado->second : QSqlRecord();
                bool primeira = modelo.isEmpty();
                while (ok && q.next()) {
                    if (primeira) {
                        modelo = q.record();
                        primeira = false;
                        linhas->append(modelo);
                        modelo.clearValues();
                        p.layouts[sql] = modelo;
                        continue;
                    }
                    QSqlRecord r = modelo;
                    for (int i = 0; i < r.count(); ++i)
                        r.setValue(i, q.value(i));
                    linhas->append(r);
                }
                if (ok && q.lastError().isValid()) ok = false;
                if (!ok) m_erro = q.lastError();
            } // the query ends here, and with it its transaction
            if (ok) {
                if (vigia.cancelou()) conexaoViva(); // a cancel that came too late would stop the next call
                return true;
            }
            linhas->clear();
            const Falha f = tratarFalha(sql, vigia);
            if (f == Falha::ConexaoVoltou && tentativa == 0) continue;
        }
        return false;
    }
}

bool Conexao::executar(const QString& sql) {
    for (int tentativa = 0;; ++tentativa) {
        if (!prepararComando()) return false;
        bool ok;
        bool chegouAoCommit = false;
        {
            Vigia vigia(*this);
            {
                QSqlQuery q(db());
                ok = q.exec(sql);
                // The driver reports a failed commit only through lastError(): the statement ran, its outcome
                // is unknown.
                if (ok && q.lastError().isValid()) {
                    ok = false;
                    chegouAoCommit = true;
                }
                if (!ok) m_erro = q.lastError();
            }
            if (ok) {
                if (vigia.cancelou()) conexaoViva();
                return true;
            }
            const Falha f = tratarFalha(sql, vigia);
            // Failed before its commit on a connection that then died: the server rolled it back, so it never
            // ran and may run once more.
            if (f == Falha::ConexaoVoltou && !chegouAoCommit && tentativa == 0) continue;
        }
        return false;
    }
}

void Conexao::verificarPerda() {
    reconectarSePerdida();
}

bool Conexao::reconectarSePerdida() {
    QSqlDatabase d = db();
    if (d.isOpen()) {
        QSqlError sonda;
        if (conexaoViva(&sonda)) return false;
        esquecerResposta(m_servidor);
        // The statement that failed ran on db() directly: its error is the caller's, not m_erro (which may be
        // left from an earlier command). The failed transaction start, or else the probe, tells why.
        const QSqlError motivo = d.lastError().isValid() ? d.lastError() : sonda;
        Log::conexaoPerdida(m_nome, !motivo.databaseText().isEmpty() ? motivo.databaseText()
                                    : motivo.isValid()               ? motivo.text()
                                                                     : QStringLiteral("sem resposta"));
        m_perdida = true;
        descartarPreparados(false);
        d.close();
    }
    return tentarConectar(nullptr);
}

namespace {

QSqlError erroDoCliente(const ISC_STATUS* status, const QString& onde) {
    const long codigo = isc_sqlcode(status);
    // SQL code -902 is the session's own failure, as the driver reports it.
    return QSqlError(onde, Firebird::textoStatus(status),
                     codigo == -902 ? QSqlError::ConnectionError : QSqlError::StatementError,
                     QString::number(codigo));
}

const char tpbEscrita[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                           isc_tpb_wait};
// Read only and read committed: the lightest transaction the server offers for a read.
const char tpbLeitura[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                           isc_tpb_nowait};

} // namespace

void Conexao::descartarPreparados(bool sessaoViva) {
    for (auto& [sql, comando] : m_preparados->comandos) {
        if (sessaoViva && m_preparados->handle == Firebird::handleDe(db()))
            comando->liberar();
        else
            comando->esquecer();
    }
    m_preparados->comandos.clear();
    m_preparados->handle = 0;
}

bool Conexao::preparadoNaSessao(const QString& sql) const {
    const Preparados& p = *m_preparados;
    if (!conectado() || p.sessao != m_sessao || p.handle != Firebird::handleDe(db())) return false;
    const auto it = p.comandos.find(sql);
    return it != p.comandos.end() && it->second->preparado();
}

Preparado* Conexao::preparado(const QString& sql, Lote::Estado& estado) {
    Preparados& p = *m_preparados;
    if (p.sessao != m_sessao || p.handle != estado.db) {
        // A session opened since: what was prepared went with the old one.
        for (auto& [texto, comando] : p.comandos)
            comando->esquecer();
        p.comandos.clear();
        p.sessao = m_sessao;
        p.handle = estado.db;
    }
    auto it = p.comandos.find(sql);
    if (it != p.comandos.end() && it->second->preparado()) return it->second.get();
    if (p.comandos.size() >= maximoPreparados) {
        for (auto& [texto, antigo] : p.comandos)
            antigo->liberar();
        p.comandos.clear();
    }
    auto comando = std::make_unique<Preparado>(sql);
    ISC_STATUS_ARRAY status{};
    auto vigia = std::make_unique<Vigia>(*this);
    if (!comando->preparar(&estado.db, &estado.tr, status)) {
        m_erro = erroDoCliente(status, QStringLiteral("Não foi possível preparar o comando"));
        estado.falhou = true;
        estado.vigiaFalha = std::move(vigia);
        estado.sqlFalha = sql;
        return nullptr;
    }
    if (vigia->cancelou()) estado.cancelouTarde = true;
    Preparado* r = comando.get();
    p.comandos[sql] = std::move(comando);
    return r;
}

Preparado* Conexao::Lote::rodar(const QString& sql, const QVariantList& parametros, bool* achou) {
    *achou = false;
    if (m_estado.falhou) return nullptr;
    Preparado* comando = m_conexao.preparado(sql, m_estado);
    if (!comando) return nullptr;
    QString erro;
    if (!comando->definirParametros(parametros, &erro)) {
        m_conexao.m_erro = QSqlError(erro, {}, QSqlError::StatementError);
        Log::erroBanco(m_conexao.m_nome, m_conexao.m_erro, sql);
        m_estado.falhou = true;
        m_estado.falhaLocal = true;
        return nullptr;
    }
    ISC_STATUS_ARRAY status{};
    auto vigia = std::make_unique<Vigia>(m_conexao);
    if (!comando->executar(&m_estado.tr, status, achou)) {
        m_conexao.m_erro = erroDoCliente(status, QStringLiteral("Não foi possível executar o comando"));
        m_estado.falhou = true;
        m_estado.vigiaFalha = std::move(vigia);
        m_estado.sqlFalha = sql;
        return nullptr;
    }
    if (vigia->cancelou()) m_estado.cancelouTarde = true;
    return comando;
}

bool Conexao::Lote::executar(const QString& sql, const QVariantList& parametros, Linha* linha) {
    if (linha) linha->clear();
    bool achou;
    const Preparado* comando = rodar(sql, parametros, &achou);
    if (!comando) return false;
    if (achou && linha) *linha = comando->linha();
    return true;
}

bool Conexao::Lote::executarComRetorno(const QString& sql, const QVariantList& parametros,
                                       QSqlRecord* registro) {
    registro->clear();
    bool achou;
    const Preparado* comando = rodar(sql, parametros, &achou);
    if (!comando) return false;
    if (achou) *registro = comando->registro();
    return true;
}

bool Conexao::Lote::preparar(const QString& sql) {
    return !m_estado.falhou && m_conexao.preparado(sql, m_estado);
}

bool Conexao::Lote::colunas(const QString& sql, QStringList* nomes) {
    nomes->clear();
    if (!preparar(sql)) return false;
    *nomes = m_conexao.m_preparados->comandos.at(sql)->colunas();
    return true;
}

bool Conexao::emTransacao(bool leitura, const std::function<bool(Lote&)>& trabalho) {
    for (int tentativa = 0;; ++tentativa) {
        if (!prepararComando()) return false;
        Lote::Estado estado;
        estado.db = Firebird::handleDe(db());
        Lote lote(*this, estado);
        bool chegouAoCommit = false;
        bool desistiu = false;
        {
            ISC_STATUS_ARRAY status{};
            auto vigia = std::make_unique<Vigia>(*this);
            isc_start_transaction(status, &estado.tr, 1, &estado.db,
                                  short(leitura ? sizeof tpbLeitura : sizeof tpbEscrita),
                                  leitura ? tpbLeitura : tpbEscrita);
            if (Firebird::falhou(status)) {
                estado.tr = 0;
                m_erro = erroDoCliente(status, QStringLiteral("Não foi possível iniciar a transação"));
                estado.falhou = true;
                estado.vigiaFalha = std::move(vigia);
                estado.sqlFalha = QStringLiteral("(início da transação)");
            }
        }
        if (!estado.falhou) {
            try {
                desistiu = !trabalho(lote) && !estado.falhou;
            } catch (...) {
                // A work that raised (a value beyond its limit) leaves nothing open behind it.
                ISC_STATUS_ARRAY status{};
                Vigia vigia(*this, limiteSondaMs);
                if (estado.tr) isc_rollback_transaction(status, &estado.tr);
                throw;
            }
        }
        if (!estado.falhou && !desistiu) {
            ISC_STATUS_ARRAY status{};
            auto vigia = std::make_unique<Vigia>(*this);
            isc_commit_transaction(status, &estado.tr);
            if (Firebird::falhou(status)) {
                m_erro = erroDoCliente(status, QStringLiteral("Não foi possível confirmar a transação"));
                estado.falhou = true;
                chegouAoCommit = true;
                estado.vigiaFalha = std::move(vigia);
                estado.sqlFalha = QStringLiteral("(confirmação da transação)");
            } else {
                estado.tr = 0;
                if (vigia->cancelou()) estado.cancelouTarde = true;
            }
        }
        if (estado.tr) {
            ISC_STATUS_ARRAY status{};
            Vigia vigia(*this, limiteSondaMs);
            isc_rollback_transaction(status, &estado.tr);
            // A session that is gone took the transaction with it; the handle is only the client's.
            estado.tr = 0;
        }
        if (!estado.falhou) {
            // A cancel that reached the server after its call ended would stop the next call: spend it.
            if (estado.cancelouTarde) conexaoViva();
            return !desistiu;
        }
        if (estado.falhaLocal) return false;
        const Falha f = tratarFalha(estado.sqlFalha, *estado.vigiaFalha);
        // Before its commit the work never happened on a session that died; a read may always run again.
        if (f == Falha::ConexaoVoltou && (leitura || !chegouAoCommit) && tentativa == 0) continue;
        return false;
    }
}

bool Conexao::executarEmTransacao(const std::function<bool(Lote&)>& trabalho) {
    return emTransacao(false, trabalho);
}

Conexao::Leitura Conexao::lerLinha(const QString& sql, const QVariantList& parametros, Linha* linha) {
    if (!emTransacao(true, [&](Lote& lote) { return lote.executar(sql, parametros, linha); }))
        return Leitura::Falha;
    return linha->isEmpty() ? Leitura::Nenhuma : Leitura::Linha;
}
