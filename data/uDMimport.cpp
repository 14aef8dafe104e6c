#include "data/uDMimport.h"

#include "data/uFuncao.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

TDMImp* DMImp = nullptr;

TDMImp::TDMImp(QObject* parent) : QObject(parent) {}

void TDMImp::conectaBanco() {
    QString servidor;
    QString banco;
    lerIni(QStringLiteral("BASECAD"), QStringLiteral("Server"), QString(), servidor);
    lerIni(QStringLiteral("BASECAD"), QStringLiteral("Database"), QString(), banco);
    FDConnection1.definir(servidor, banco);
}

// Lives on the search thread: its connection and the statement still being read.
struct TQueryProd::Estado {
    std::unique_ptr<Conexao> conexao;
    std::unique_ptr<QSqlQuery> consulta;
};

namespace {

QString semBrancos(QString s) {
    while (s.endsWith(' '))
        s.chop(1);
    return s;
}

// True when the statement has no more rows.
bool lerBloco(QSqlQuery& q, int n, QVector<TLinhaProd>* linhas) {
    for (int i = 0; i < n; ++i) {
        if (!q.next()) return true;
        TLinhaProd l;
        l.procod = semBrancos(q.value(0).toString());
        l.procodaux = semBrancos(q.value(1).toString());
        l.prodes = semBrancos(q.value(2).toString());
        l.proprc1 = Moeda::deVariant(q.value(3)).value_or(Moeda());
        linhas->append(l);
    }
    return false;
}

} // namespace

TQueryProd::TQueryProd(Conexao* catalogo, QObject* parent)
    : QAbstractTableModel(parent), m_catalogo(catalogo) {}

TQueryProd::~TQueryProd() {
    if (!m_linha) return;
    m_ultima->store(++m_geracao);
    // The connection belongs to the search thread: it is closed there.
    QMetaObject::invokeMethod(
        m_contexto,
        [e = m_estado] {
            e->consulta.reset();
            e->conexao.reset();
        },
        Qt::BlockingQueuedConnection);
    m_linha->quit();
    m_linha->wait();
    delete m_contexto;
    delete m_linha;
}

void TQueryProd::iniciarLinha() {
    if (m_linha) return;
    m_estado = std::make_shared<Estado>();
    m_linha = new QThread;
    m_contexto = new QObject;
    m_contexto->moveToThread(m_linha);
    m_linha->start();
}

void TQueryProd::abrir() {
    iniciarLinha();
    beginResetModel();
    m_linhas.clear();
    m_ativo = true;
    m_carregado = false;
    m_fim = false;
    m_pedindo = true;
    const int g = ++m_geracao;
    m_ultima->store(g);
    endResetModel();
    QMetaObject::invokeMethod(
        m_contexto,
        [this, g, e = m_estado, ultima = m_ultima, sql = m_sql, servidor = m_catalogo->servidor(),
         banco = m_catalogo->banco()] {
            // A newer search or a close is already queued: this one would only be thrown away.
            if (ultima->load() != g) return;
            e->consulta.reset();
            if (!e->conexao) e->conexao = std::make_unique<Conexao>(QStringLiteral("pesquisa_produto"));
            if (e->conexao->servidor() != servidor || e->conexao->banco() != banco)
                e->conexao->definir(servidor, banco);
            QVector<TLinhaProd> linhas;
            QString erro;
            bool fim = true;
            if (e->conexao->tentarConectar(&erro)) {
                auto q = std::make_unique<QSqlQuery>(e->conexao->db());
                q->setForwardOnly(true);
                if (q->exec(sql)) {
                    fim = lerBloco(*q, blocoInicial, &linhas);
                    if (q->lastError().isValid())
                        erro = q->lastError().text();
                    else if (!fim)
                        e->consulta = std::move(q);
                } else {
                    erro = q->lastError().text();
                    q.reset();
                    e->conexao->verificarPerda();
                }
            }
            QMetaObject::invokeMethod(
                this, [this, g, linhas, fim, erro] { receber(g, linhas, fim, erro); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void TQueryProd::fechar() {
    const bool mudou = m_ativo || !m_linhas.isEmpty();
    m_ultima->store(++m_geracao);
    m_ativo = false;
    m_carregado = false;
    m_fim = true;
    m_pedindo = false;
    if (mudou) {
        beginResetModel();
        m_linhas.clear();
        endResetModel();
    }
    if (m_linha)
        QMetaObject::invokeMethod(
            m_contexto, [e = m_estado] { e->consulta.reset(); }, Qt::QueuedConnection);
}

void TQueryProd::receber(int geracao, const QVector<TLinhaProd>& linhas, bool fim, const QString& erro) {
    if (geracao != m_geracao || !m_ativo) return;
    m_pedindo = false;
    m_fim = fim || !erro.isEmpty();
    const bool primeiro = !m_carregado;
    if (!linhas.isEmpty()) {
        beginInsertRows({}, m_linhas.size(), m_linhas.size() + linhas.size() - 1);
        m_linhas += linhas;
        endInsertRows();
    }
    m_carregado = true;
    if (!erro.isEmpty())
        emit falhou(erro);
    else if (primeiro)
        emit carregou();
}

int TQueryProd::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_linhas.size();
}

int TQueryProd::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 4;
}

QVariant TQueryProd::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_linhas.size()) return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(index.column() == 3 ? Qt::AlignRight | Qt::AlignVCenter
                                                       : Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    const TLinhaProd& l = m_linhas[index.row()];
    switch (index.column()) {
    case 0:
        return l.procod;
    case 1:
        return l.procodaux;
    case 2:
        return l.prodes;
    case 3:
        return l.proprc1.formata2();
    default:
        return {};
    }
}

QVariant TQueryProd::headerData(int section, Qt::Orientation o, int role) const {
    static const char* const titulos[] = {"Codigo", "Referencia", "Descricao", "ValorUN"};
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
        return QString::fromLatin1(titulos[section]);
    return QAbstractTableModel::headerData(section, o, role);
}

bool TQueryProd::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_ativo && m_carregado && !m_fim && !m_pedindo;
}

void TQueryProd::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    m_pedindo = true;
    const int g = m_geracao;
    QMetaObject::invokeMethod(
        m_contexto,
        [this, g, e = m_estado, ultima = m_ultima] {
            if (ultima->load() != g || !e->consulta) return;
            QVector<TLinhaProd> linhas;
            QString erro;
            const bool fim = lerBloco(*e->consulta, blocoSeguinte, &linhas);
            if (e->consulta->lastError().isValid()) erro = e->consulta->lastError().text();
            if (fim || !erro.isEmpty()) e->consulta.reset();
            QMetaObject::invokeMethod(
                this, [this, g, linhas, fim, erro] { receber(g, linhas, fim, erro); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
