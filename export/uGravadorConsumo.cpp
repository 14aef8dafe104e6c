#include "export/uGravadorConsumo.h"

#include "data/uFuncao.h"
#include "data/uSql.h"
#include "data/uTransacaoDireta.h"

#include <QCryptographicHash>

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

QString GravadorConsumo::sqlItem() {
    return QStringLiteral(
        "insert into consumo_item (cso_numero, Procod, funcod, csi_qtd_venda, CSI_PRECO_VENDA, "
        "csi_tipo_preco, csi_status,csi_ficha_origem, csihorlanc, CSO_ORIGEM) values (?, ?, ?, "
        "?, ?, '1','1', ?, ?, ?)");
}

QStringList GravadorConsumo::valoresItem(int numero, const QString& procod, const QString& funcod,
                                         Moeda quantidade, const std::optional<Moeda>& preco,
                                         const QString& ficcod, const QTime& hora) {
    return {Sql::inteiro(numero),
            procod,
            funcod,
            Sql::decimalCurto(quantidade),
            preco ? Sql::decimalCurto(*preco) : QString(),
            ficcod,
            Sql::textoHoraCurta(hora),
            Sql::inteiro(numero)};
}

QString GravadorConsumo::sqlFecharConsumos() {
    // Closed tickets are left alone: rewriting them all on every export took seconds on a long history and
    // locked every row against the other terminals. Written as ranges, the same rows as "<> 'A' and <> 'F'"
    // under any collation, so that an index on the status serves it.
    return QStringLiteral("update  consumo set cso_status = 'F' where cso_status < 'A' or (cso_status > 'A' "
                          "and cso_status < 'F') or cso_status > 'F'");
}

bool GravadorConsumo::gravar(TransacaoDireta& transacao, int numero, int ficha, const ConsumoTelvo& consumo) {
    const QString ficcod = zeroEsquerda(QString::number(ficha), 10);
    if (!transacao.executar(
            sqlConsumo(numero, ficcod, consumo.funcod, consumo.data, consumo.hora, consumo.valor)))
        return false;
    // Prepared once for all the items: a long sale costs one exchange with the server per item.
    const int item = transacao.preparar(sqlItem());
    if (item < 0) return false;
    for (const ConsumoTelvo::Item& i : consumo.itens) {
        if (!i.quantidade) return false;
        if (!transacao.executarPreparado(item,
                                         valoresItem(numero, zeroEsquerda(i.produto, 14), consumo.funcod,
                                                     *i.quantidade, i.preco, ficcod, consumo.hora)))
            return false;
    }
    return true;
}

GravadorConsumo::Leitura GravadorConsumo::lerConteudo(TransacaoDireta& transacao, int numero,
                                                      QString* conteudo) {
    const QString n = Sql::inteiro(numero);
    QStringList ticket;
    QVector<QStringList> itens;
    if (!transacao.consultarUma(QStringLiteral("select ficcod, funcod, cso_data_emissao, cso_hora_emissao, "
                                               "cso_valor from consumo where cso_numero = ") +
                                    n,
                                &ticket))
        return Leitura::Falha;
    if (ticket.isEmpty()) return Leitura::Ausente;
    if (!transacao.consultar(
            QStringLiteral("select Procod, csi_qtd_venda, CSI_PRECO_VENDA, csi_ficha_origem, "
                           "csihorlanc from consumo_item where cso_numero = ") +
                n + QStringLiteral(" order by 1, 2, 3, 4, 5"),
            &itens))
        return Leitura::Falha;
    // Null and empty read apart: a ticket without a total is not one with an empty total.
    const auto juntar = [](const QStringList& valores) {
        QStringList r;
        for (const QString& v : valores)
            r << (v.isNull() ? QStringLiteral("\\N") : v);
        return r.join(QLatin1Char('\t'));
    };
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(juntar(ticket).toUtf8());
    for (const QStringList& i : itens) {
        h.addData(QByteArrayView("\n"));
        h.addData(juntar(i).toUtf8());
    }
    *conteudo = QString::fromLatin1(h.result().toHex());
    return Leitura::Achado;
}
