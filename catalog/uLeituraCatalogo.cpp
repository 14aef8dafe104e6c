/*
 * Reads the catalogue from the server into an immutable copy. One transaction holds a check of the
 * PRODES column's collation and character set, then four forward-only reads (products, auxiliary
 * codes, active employees, tenders), each filling a vector of plain entries. Any failure or stop
 * request drops everything gathered and returns null, with the reason in *erro. On success the
 * vectors move into CopiaCatalogo::montar, which builds the copy.
 */
#include "catalog/uLeituraCatalogo.h"

#include "data/uConexao.h"

#include <QSqlQuery>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// CHAR columns come back blank-padded: only trailing blanks go, so "AB  " becomes "AB" while
// leading blanks stay part of the code.
QString semBrancosAoFim(QString s) {
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

// Forward-only lets the driver drop each row once it is passed, which matters with a million
// products; on failure the driver's error text goes to *erro.
bool executar(QSqlQuery& q, const QString& sql, QString* erro) {
    q.setForwardOnly(true);
    if (q.exec(sql)) return true;
    *erro = q.lastError().text();
    return false;
}

} // namespace

std::shared_ptr<const CopiaCatalogo> LeituraCatalogo::ler(Conexao& catalogo, QString* erro,
                                                          const std::atomic<bool>* parar) {
    // A million rows take half a minute: a program closing meanwhile must not wait for them.
    const auto seguir = [&] {
        // A null flag means the read can never be stopped; relaxed order is enough, as the flag is
        // only a request to stop.
        if (!parar || !parar->load(std::memory_order_relaxed)) return true;
        *erro = QStringLiteral("leitura interrompida");
        return false;
    };
    if (!catalogo.tentarConectar(erro)) return nullptr;
    QSqlDatabase db = catalogo.db();
    // One snapshot for the four reads, so a product and its codes agree.
    if (!db.transaction()) {
        *erro = db.lastError().text();
        return nullptr;
    }
    const QDateTime quando = QDateTime::currentDateTime();
    std::vector<CopiaCatalogo::EntradaProduto> produtos;
    std::vector<CopiaCatalogo::EntradaAux> auxiliares;
    std::vector<Funcionario> funcionarios;
    std::vector<FormaPagamento> formas;
    // Starts false, so a metadata query that finds no row for the column leaves the copy's search
    // marked as inexact.
    bool colacaoConhecida = false;
    bool ok = true;
    {
        QSqlQuery q(db);
        // The copy's search mimics one collation: another one leaves the search to the server.
        ok = executar(
            q,
            QStringLiteral("select trim(c.rdb$collation_name), trim(s.rdb$character_set_name) from "
                           "rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = "
                           "rf.rdb$field_source join rdb$collations c on c.rdb$collation_id = "
                           "coalesce(rf.rdb$collation_id, f.rdb$collation_id) and "
                           "c.rdb$character_set_id = f.rdb$character_set_id join rdb$character_sets s "
                           "on s.rdb$character_set_id = f.rdb$character_set_id where "
                           "rf.rdb$relation_name = 'PRODUTO' and rf.rdb$field_name = 'PRODES'"),
            erro);
        // Only the pair WIN_PTBR / WIN1252 counts as known; any other collation or character set
        // leaves pesquisaExata() false, and the search goes to the server.
        if (ok && q.next())
            colacaoConhecida = q.value(0).toString() == QLatin1String("WIN_PTBR") &&
                               q.value(1).toString() == QLatin1String("WIN1252");
    }
    if (ok) {
        QSqlQuery q(db);
        ok = executar(q, QStringLiteral("select procod, prodes, proprc1 from produto"), erro);
        // seguir() is tested after next(), so a stop request ends the loop with ok false and erro
        // set, and the whole read returns null.
        while (ok && q.next() && (ok = seguir())) {
            CopiaCatalogo::EntradaProduto p;
            p.procod = semBrancosAoFim(q.value(0).toString());
            const QVariant d = q.value(1);
            // A null description stays an empty optional rather than an empty string, so the
            // copy's search, like LIKE, never matches it.
            if (!d.isNull()) p.prodes = d.toString();
            p.preco = Moeda::deVariant(q.value(2));
            produtos.push_back(std::move(p));
        }
        // next() returns false both at the end and on an error; lastError tells the two apart.
        if (ok && q.lastError().isValid()) {
            *erro = q.lastError().text();
            ok = false;
        }
    }
    if (ok) {
        QSqlQuery q(db);
        ok = executar(q, QStringLiteral("select procodaux, procod from produtoaux"), erro);
        while (ok && q.next() && (ok = seguir()))
            auxiliares.push_back(
                {semBrancosAoFim(q.value(0).toString()), semBrancosAoFim(q.value(1).toString())});
    }
    if (ok) {
        QSqlQuery q(db);
        ok = executar(q, QStringLiteral("select funcod, fundes from funcionario where funinativo = 'N'"),
                      erro);
        while (ok && q.next() && (ok = seguir()))
            funcionarios.push_back({q.value(0).toString().trimmed(), semBrancosAoFim(q.value(1).toString())});
    }
    if (ok) {
        QSqlQuery q(db);
        ok = executar(q, QStringLiteral("select FZDCOD, FZDDES, FZDTRC from FINALIZADORA"), erro);
        while (ok && q.next() && (ok = seguir()))
            formas.push_back({q.value(0).toInt(), semBrancosAoFim(q.value(1).toString()),
                              q.value(2).toString().trimmed() == QLatin1String("S")});
    }
    // Nothing was written, so rolling back just ends the snapshot, on success and failure alike.
    db.rollback();
    if (!ok) return nullptr;
    auto copia = CopiaCatalogo::montar(std::move(produtos), std::move(auxiliares), std::move(funcionarios),
                                       std::move(formas), quando, colacaoConhecida);
#ifdef __GLIBC__
    // The rows as read are gone: their memory goes back to the system rather than stay with the terminal.
    malloc_trim(0);
#endif
    return copia;
}
