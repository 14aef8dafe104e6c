/*
 * Builds and runs, inside a transaction the caller owns, the SQL that writes a Telvo consumption
 * ticket with its items, closes stray tickets, moves a ticket to another ficha and reads a ticket
 * back as a digest. gravar sends the ticket insert and its item inserts in execute blocks.
 * fecharConsumos picks the form of its ranges from how the status column is declared; that
 * declaration is read once per servidor and kept in a process-wide map behind a mutex. lerLinhas
 * reads the rows in a fixed order, Linhas::trocarFicha rewrites their ficha columns, and resumir
 * hashes them, so the same stored rows always give the same digest.
 */
#include "export/uGravadorConsumo.h"

#include "data/uFuncao.h"
#include "data/uSql.h"
#include "data/uTransacaoDireta.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMutex>

namespace {

// Column of the ficha in the ticket's row and in an item's row, as lerLinhas reads them.
constexpr int colunaFichaTicket = 0;
// Index 3 because lerLinhas's item select lists Procod, csi_qtd_venda, CSI_PRECO_VENDA,
// csi_ficha_origem, csihorlanc, while its ticket select puts ficcod first; reordering either
// select must move these.
constexpr int colunaFichaItem = 3;

// Every ficcod written or compared in this file goes through here, so the ticket, its items and
// Linhas::trocarFicha all see the same text for a given ficha.
QString ficcodDe(int ficha) {
    return zeroEsquerda(QString::number(ficha), 10);
}

// CSO_ORIGEM receives the ticket number, csi_tipo_preco and csi_status are fixed literals, and a
// missing price is sent as SQL null rather than zero.
QString sqlItem(int numero, const QString& procod, const QString& funcod, Moeda quantidade,
                const std::optional<Moeda>& preco, const QString& ficcod, const QTime& hora) {
    return QStringLiteral(
               "insert into consumo_item (cso_numero, Procod, funcod, csi_qtd_venda, CSI_PRECO_VENDA, "
               "csi_tipo_preco, csi_status,csi_ficha_origem, csihorlanc, CSO_ORIGEM) values (") +
           Sql::inteiro(numero) + QStringLiteral(", ") + Sql::texto(procod) + QStringLiteral(", ") +
           Sql::texto(funcod) + QStringLiteral(", ") + Sql::decimalCurto(quantidade) + QStringLiteral(", ") +
           (preco ? Sql::decimalCurto(*preco) : QStringLiteral("null")) + QStringLiteral(", '1','1', ") +
           Sql::texto(ficcod) + QStringLiteral(", ") + Sql::horaCurta(hora) + QStringLiteral(", ") +
           Sql::inteiro(numero) + QStringLiteral(")");
}

} // namespace

// Every ticket is inserted open, with status 'A'; a missing total goes as null.
QString GravadorConsumo::sqlConsumo(int numero, const QString& ficcod, const QString& funcod,
                                    const QDate& data, const QTime& hora, const std::optional<Moeda>& valor) {
    return QStringLiteral(
               "insert into consumo (cso_numero, ficcod, funcod, cso_data_emissao, cso_hora_emissao, "
               "cso_valor, cso_status) values (") +
           Sql::inteiro(numero) + QStringLiteral(", ") + Sql::texto(ficcod) + QStringLiteral(", ") +
           Sql::texto(funcod) + QStringLiteral(", ") + Sql::data(data) + QStringLiteral(", ") +
           Sql::horaCurta(hora) + QStringLiteral(", ") +
           (valor ? Sql::decimalCurto(*valor) : QStringLiteral("null")) + QStringLiteral(", 'A') ");
}

// False only when the query fails. If no row comes back, every value reads as 0, so the type is 0
// and the result is Outro. A collation declared on the field itself takes precedence over its
// domain's.
bool GravadorConsumo::lerStatus(TransacaoDireta& transacao, Status* status) {
    // Types 14 and 37 are CHAR and VARCHAR; collation 0 is each charset's binary one.
    QStringList c;
    if (!transacao.consultarUma(
            QStringLiteral(
                "select f.rdb$field_type, f.rdb$character_length, coalesce(rf.rdb$collation_id, "
                "f.rdb$collation_id, 0), coalesce(f.rdb$character_set_id, 0), coalesce(cs.rdb$bytes_per_"
                "character, 1) from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = "
                "rf.rdb$field_source left join rdb$character_sets cs on cs.rdb$character_set_id = "
                "f.rdb$character_set_id where rf.rdb$relation_name = 'CONSUMO' and rf.rdb$field_name = "
                "'CSO_STATUS'"),
            &c))
        return false;
    const int tipo = c.value(0).toInt();
    const int conjunto = c.value(3).toInt();
    // UNICODE_FSS and UTF8 order their bytes as their code points.
    const bool bytes = c.value(4).toInt() == 1 || conjunto == 3 || conjunto == 4;
    *status = (tipo == 14 || tipo == 37) && c.value(1).toInt() == 1 && c.value(2).toInt() == 0 && bytes
                  ? Status::UmCaractereEmBytes
                  : Status::Outro;
    return true;
}

// Both variants leave 'A' and 'F' untouched, and a null status matches none of the comparisons, so
// it stays null.
QString GravadorConsumo::sqlFecharConsumos(Status status) {
    // Closed tickets are left alone: rewriting them all on every export took seconds on a long history and
    // locked every row against the other terminals. Written as ranges, the same rows as "<> 'A' and <> 'F'",
    // so that an index on the status serves it. "> 'F'" starts such an index's scan at the first closed
    // ticket and steps over all of them; ">= 'G'" starts past them, where the column allows it.
    return QStringLiteral("update  consumo set cso_status = 'F' where cso_status < 'A' or (cso_status > 'A' "
                          "and cso_status < 'F') or cso_status ") +
           (status == Status::UmCaractereEmBytes ? QStringLiteral(">= 'G'") : QStringLiteral("> 'F'"));
}

namespace {

// Shared by all threads; the mutex guards the map only, not the query that fills it.
QMutex g_travaStatus;
QHash<QString, GravadorConsumo::Status> g_status;

} // namespace

// The lock is not held during lerStatus, so a slow server holds up no other caller. Two threads
// that both miss may both query, and the later insert replaces the earlier one. A failed read
// caches nothing, so the next call tries again.
bool GravadorConsumo::sqlFecharConsumos(TransacaoDireta& transacao, const QString& servidor, QString* sql) {
    std::optional<Status> status;
    {
        QMutexLocker trava(&g_travaStatus);
        if (g_status.contains(servidor)) status = g_status.value(servidor);
    }
    if (!status) {
        Status lido = Status::Outro;
        if (!lerStatus(transacao, &lido)) return false;
        status = lido;
        QMutexLocker trava(&g_travaStatus);
        g_status.insert(servidor, lido);
    }
    *sql = sqlFecharConsumos(*status);
    return true;
}

// False when the statement could not be built or did not run; the transaction's falha() tells
// which.
bool GravadorConsumo::fecharConsumos(TransacaoDireta& transacao, const QString& servidor) {
    QString sql;
    return sqlFecharConsumos(transacao, servidor, &sql) && transacao.executar(sql);
}

// Every quantity is checked before anything is sent, so a line without one leaves the transaction
// untouched. Example with 250 items: block 1 holds the ticket and items 1–100, block 2 items
// 101–200, and the final block items 201–250. With no items, one block holds the ticket alone.
// When a later block fails, the earlier ones stay in the transaction, and the caller's rollback
// undoes them.
bool GravadorConsumo::gravar(TransacaoDireta& transacao, int numero, int ficha, const ConsumoTelvo& consumo) {
    for (const ConsumoTelvo::Item& i : consumo.itens)
        if (!i.quantidade) return false;
    // The ticket and its lines in one exchange with the server, a long sale in a few, each block well within
    // the server's limit on a statement's text.
    constexpr int linhasPorBloco = 100;
    const QString ficcod = ficcodDe(ficha);
    QString bloco = QStringLiteral("execute block as begin\n") +
                    sqlConsumo(numero, ficcod, consumo.funcod, consumo.data, consumo.hora, consumo.valor) +
                    QStringLiteral(";\n");
    int linhas = 0;
    for (const ConsumoTelvo::Item& i : consumo.itens) {
        if (linhas == linhasPorBloco) {
            if (!transacao.executar(bloco + QStringLiteral("end"))) return false;
            bloco = QStringLiteral("execute block as begin\n");
            linhas = 0;
        }
        bloco += sqlItem(numero, zeroEsquerda(i.produto, 14), consumo.funcod, *i.quantidade, i.preco, ficcod,
                         consumo.hora) +
                 QStringLiteral(";\n");
        ++linhas;
    }
    return transacao.executar(bloco + QStringLiteral("end"));
}

// The item update runs only if the ticket update succeeded; neither checks that any row matched.
bool GravadorConsumo::trocarFicha(TransacaoDireta& transacao, int numero, int ficha) {
    const QString n = Sql::inteiro(numero);
    const QString f = Sql::texto(ficcodDe(ficha));
    return transacao.executar(QStringLiteral("update consumo set ficcod = ") + f +
                              QStringLiteral(" where cso_numero = ") + n) &&
           transacao.executar(QStringLiteral("update consumo_item set csi_ficha_origem = ") + f +
                              QStringLiteral(" where cso_numero = ") + n);
}

// All or nothing: the ticket and every item are checked before any is written. The check also
// proves each ficha column exists, since ficcodDe never returns empty text, so operator[] below
// writes inside the list. A row too short to hold the column reads as empty and fails the check.
bool GravadorConsumo::Linhas::trocarFicha(int antiga, int nova) {
    const QString de = ficcodDe(antiga);
    if (ticket.value(colunaFichaTicket) != de) return false;
    for (const QStringList& i : itens)
        if (i.value(colunaFichaItem) != de) return false;
    const QString para = ficcodDe(nova);
    ticket[colunaFichaTicket] = para;
    for (QStringList& i : itens)
        i[colunaFichaItem] = para;
    return true;
}

// Falha when a query fails, Ausente when there is no ticket row, Achado otherwise, even with no
// items. Items are sorted on all five columns, so their order depends on neither insertion nor
// storage, which keeps the digest reproducible.
GravadorConsumo::Leitura GravadorConsumo::lerLinhas(TransacaoDireta& transacao, int numero, Linhas* linhas) {
    const QString n = Sql::inteiro(numero);
    if (!transacao.consultarUma(QStringLiteral("select ficcod, funcod, cso_data_emissao, cso_hora_emissao, "
                                               "cso_valor from consumo where cso_numero = ") +
                                    n,
                                &linhas->ticket))
        return Leitura::Falha;
    if (linhas->ticket.isEmpty()) return Leitura::Ausente;
    if (!transacao.consultar(
            QStringLiteral("select Procod, csi_qtd_venda, CSI_PRECO_VENDA, csi_ficha_origem, "
                           "csihorlanc from consumo_item where cso_numero = ") +
                n + QStringLiteral(" order by 1, 2, 3, 4, 5"),
            &linhas->itens))
        return Leitura::Falha;
    return Leitura::Achado;
}

// Fields are joined by tabs and rows by newlines, the ticket first; the result is the 64-character
// hex SHA-256. Example: ticket fields "0000000003" and null join as "0000000003\t\N".
QString GravadorConsumo::resumir(const Linhas& linhas) {
    // Null and empty read apart: a ticket without a total is not one with an empty total.
    const auto juntar = [](const QStringList& valores) {
        QStringList r;
        for (const QString& v : valores)
            r << (v.isNull() ? QStringLiteral("\\N") : v);
        return r.join(QLatin1Char('\t'));
    };
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(juntar(linhas.ticket).toUtf8());
    for (const QStringList& i : linhas.itens) {
        h.addData(QByteArrayView("\n"));
        h.addData(juntar(i).toUtf8());
    }
    return QString::fromLatin1(h.result().toHex());
}

GravadorConsumo::Leitura GravadorConsumo::lerConteudo(TransacaoDireta& transacao, int numero,
                                                      QString* conteudo) {
    Linhas linhas;
    const Leitura l = lerLinhas(transacao, numero, &linhas);
    // conteudo is written only when the ticket was found.
    if (l == Leitura::Achado) *conteudo = resumir(linhas);
    return l;
}
