#include "data/uConexao.h"

#include "data/uErro.h"
#include "data/uPlataforma.h"

#include <QSqlQuery>
#include <QTcpSocket>

namespace {
int g_esperaMs = 3000;
constexpr int portaPadrao = 3050;
} // namespace

void Conexao::definirEsperaConexaoMs(int ms) {
    g_esperaMs = ms;
}

Conexao::Conexao(const QString& nome) : m_nome(nome) {
    QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_nome);
}

Conexao::~Conexao() {
    {
        QSqlDatabase d = QSqlDatabase::database(m_nome, false);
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
    QString host = m_servidor;
    int porta = portaPadrao;
    const int barra = host.indexOf('/');
    if (barra >= 0) {
        bool ok = false;
        porta = host.mid(barra + 1).toInt(&ok);
        host = host.left(barra);
        if (!ok) {
            *erro = QStringLiteral("Porta inválida em '%1'").arg(m_servidor);
            return false;
        }
    }
    QTcpSocket s;
    s.connectToHost(host, static_cast<quint16>(porta));
    if (!s.waitForConnected(g_esperaMs)) {
        *erro = QStringLiteral("Servidor %1 não respondeu: %2").arg(m_servidor, s.errorString());
        return false;
    }
    s.abort();
    return true;
}

bool Conexao::tentarConectar(QString* erro) {
    QString motivo;
    QSqlDatabase d = db();
    if (d.isOpen()) return true;
    if (m_servidor.isEmpty() || m_banco.isEmpty()) {
        motivo = QStringLiteral("Servidor ou banco de dados não configurado");
    } else if (portaResponde(&motivo)) {
        QString host = m_servidor;
        int porta = -1;
        const int barra = host.indexOf('/');
        if (barra >= 0) {
            porta = host.mid(barra + 1).toInt();
            host = host.left(barra);
        }
        d.setHostName(host);
        d.setPort(porta);
        d.setDatabaseName(m_banco);
        d.setUserName(QStringLiteral("SYSDBA"));
        d.setPassword(Plataforma::senhaBanco());
        if (d.open()) return true;
        motivo = d.lastError().text();
    }
    if (erro)
        *erro = QStringLiteral("Não foi possível conectar ao banco %1 em %2: %3")
                    .arg(m_banco, m_servidor, motivo);
    return false;
}

void Conexao::conectar() {
    QString erro;
    if (!tentarConectar(&erro)) throw ErroSistema(erro);
}

void Conexao::desconectar() {
    QSqlDatabase d = db();
    if (d.isOpen()) d.close();
}

bool Conexao::prepararComando() {
    m_erro = QSqlError();
    QString erro;
    if (tentarConectar(&erro)) return true;
    m_erro = QSqlError(erro, {}, QSqlError::ConnectionError);
    return false;
}

bool Conexao::abrir(const QString& sql, QVector<QSqlRecord>* linhas, const QVariant& parametro) {
    linhas->clear();
    if (!prepararComando()) return false;
    bool ok;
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
        // The driver's record() looks each column up in the system tables: take the layout once and copy
        // only the values of every further row.
        QSqlRecord modelo;
        bool primeira = true;
        while (ok && q.next()) {
            if (primeira) {
                modelo = q.record();
                primeira = false;
                linhas->append(modelo);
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
    if (!ok) {
        linhas->clear();
        verificarPerda();
    }
    return ok;
}

bool Conexao::executar(const QString& sql) {
    if (!prepararComando()) return false;
    bool ok;
    {
        QSqlQuery q(db());
        ok = q.exec(sql);
        if (!ok) m_erro = q.lastError();
    }
    if (!ok) verificarPerda();
    return ok;
}

void Conexao::verificarPerda() {
    QSqlDatabase d = db();
    if (d.isOpen()) {
        bool vivo;
        {
            QSqlQuery q(d);
            vivo = q.exec(QStringLiteral("select 1 from rdb$database")) && q.next();
        }
        if (vivo) return;
        d.close();
    }
    tentarConectar(nullptr);
}
