/*
 * Reads and writes the printer columns of the config table and gathers one sale's header, items
 * and payments into a DadosCupom, all through the connection passed in. Small helpers turn record
 * fields into trimmed text, money, optional integers and S/N flags, with null read as empty, a
 * default Moeda or no value. ler and gravar normalise alike, so a saved value reads back as
 * written: header lines trimmed and blank ones dropped, code page forced to 850 or 860, columns
 * passed through Cupom::colunasValidas. lerReimpressao picks the sale from three config columns,
 * then delegates to lerCupom.
 */
#include "printer/uImpressoraStore.h"

#include "data/uConexao.h"
#include "data/uSql.h"

#include <QSqlRecord>

namespace {

// Null reads as an empty string; any other value comes back trimmed.
QString texto(const QSqlRecord& r, const char* campo) {
    const QVariant v = r.value(QLatin1String(campo));
    return v.isNull() ? QString() : v.toString().trimmed();
}

// A value Moeda::deVariant cannot read becomes a default-constructed Moeda.
Moeda dinheiro(const QSqlRecord& r, const char* campo) {
    return Moeda::deVariant(r.value(QLatin1String(campo))).value_or(Moeda());
}

// Both null and non-numeric values give nullopt, so the callers' value_or supplies the default; a
// stored 0 stays 0.
std::optional<int> inteiro(const QSqlRecord& r, const char* campo) {
    const QVariant v = r.value(QLatin1String(campo));
    bool ok = false;
    const int n = v.toInt(&ok);
    if (v.isNull() || !ok) return std::nullopt;
    return n;
}

// Quoted through Sql::texto; ler compares the same letters after toUpper.
QString sn(bool marcado) {
    return Sql::texto(marcado ? QStringLiteral("S") : QStringLiteral("N"));
}

} // namespace

std::optional<ConfigImpressora> ImpressoraStore::ler() {
    QVector<QSqlRecord> linhas;
    // nullopt both when the query fails and when the table has no row; only the first row is read.
    if (!m_local.abrir(QStringLiteral("select IMPRESSORA, IMPRESSORA_COLUNAS, IMPRESSORA_CODEPAGE, "
                                      "IMPRESSORA_CABECALHO, IMPRESSORA_AUTO, GAVETA from config"),
                       &linhas) ||
        linhas.isEmpty())
        return std::nullopt;
    const QSqlRecord& r = linhas.first();
    ConfigImpressora c;
    c.destino = texto(r, "IMPRESSORA");
    // A null or non-numeric column gives 48, which then passes through colunasValidas like any
    // stored value.
    c.colunas = Cupom::colunasValidas(inteiro(r, "IMPRESSORA_COLUNAS").value_or(48));
    // Any number but 850, a missing one included, reads as 860.
    c.codepage = inteiro(r, "IMPRESSORA_CODEPAGE").value_or(860) == 850 ? 850 : 860;
    // Example: "Loja|  |Rua 1 " gives two lines, "Loja" and "Rua 1".
    for (const QString& l : texto(r, "IMPRESSORA_CABECALHO").split(QLatin1Char('|')))
        if (!l.trimmed().isEmpty()) c.cabecalho << l.trimmed();
    // Only "S", in either case, counts as on; empty or anything else is off.
    c.automatico = texto(r, "IMPRESSORA_AUTO").toUpper() == QLatin1String("S");
    c.gaveta = texto(r, "GAVETA").toUpper() == QLatin1String("S");
    return c;
}

// The update has no WHERE clause, so every row of config gets these values. Header lines are
// trimmed and blank ones dropped as in ler; '|' is the separator, so a line holding it reads back
// split.
bool ImpressoraStore::gravar(const ConfigImpressora& c) {
    QStringList cabecalho;
    for (const QString& l : c.cabecalho)
        if (!l.trimmed().isEmpty()) cabecalho << l.trimmed();
    return m_local.executar(
        QStringLiteral("update config set IMPRESSORA = ") + Sql::texto(c.destino.trimmed()) +
        QStringLiteral(", IMPRESSORA_COLUNAS = ") + Sql::inteiro(Cupom::colunasValidas(c.colunas)) +
        QStringLiteral(", IMPRESSORA_CODEPAGE = ") + Sql::inteiro(c.codepage == 850 ? 850 : 860) +
        QStringLiteral(", IMPRESSORA_CABECALHO = ") + Sql::texto(cabecalho.join(QLatin1Char('|'))) +
        QStringLiteral(", IMPRESSORA_AUTO = ") + sn(c.automatico) + QStringLiteral(", GAVETA = ") +
        sn(c.gaveta));
}

// The pair that lerReimpressao later compares with ULTIMAVENDA.
bool ImpressoraStore::gravarUltimoCupom(int venda, int ficha) {
    return m_local.executar(QStringLiteral("update config set IMPRESSORA_ULTIMA_VENDA = ") +
                            Sql::inteiro(venda) + QStringLiteral(", IMPRESSORA_ULTIMA_FICHA = ") +
                            Sql::inteiro(ficha));
}

std::optional<DadosCupom> ImpressoraStore::lerCupom(int venda, const ConfigImpressora& config) {
    // The sale number enters all three queries through Sql::inteiro.
    const QString id = Sql::inteiro(venda);
    QVector<QSqlRecord> vendas, itens, pagamentos;
    // TERMINAL comes from NUMEROCAIXA in config, and the left join keeps the sale when its caixa
    // row is missing, leaving NOMEVDD null.
    if (!m_local.abrir(
            QStringLiteral("select v.VENDAID, v.DATA, v.HORA, v.VDD, v.IDCAIXA, v.TOTALVENDA, "
                           "v.TROCO, c.NOMEVDD, (select NUMEROCAIXA from config) as TERMINAL "
                           "from vendas v left join caixa c on c.ID = v.IDCAIXA where v.VENDAID = ") +
                id,
            &vendas) ||
        vendas.isEmpty())
        return std::nullopt;
    // An empty item or payment list is not a failure; only a query error returns nullopt. Items
    // come in VENDA_ITEM_ID order.
    if (!m_local.abrir(
            QStringLiteral("select PRODID, PRODNOME, QTDADE, VALORUN, VALORTOTALPROD from vendaitem "
                           "where VENDAID = ") +
                id + QStringLiteral(" order by VENDA_ITEM_ID"),
            &itens) ||
        !m_local.abrir(QStringLiteral("select NOME_PAG, VALOR_PAG from formapag where VENDAID = ") + id,
                       &pagamentos))
        return std::nullopt;
    const QSqlRecord& v = vendas.first();
    DadosCupom d;
    d.cabecalho = config.cabecalho;
    d.venda = venda;
    d.terminal = texto(v, "TERMINAL");
    d.turno = inteiro(v, "IDCAIXA").value_or(0);
    const QString nome = texto(v, "NOMEVDD");
    // Example: VDD "12" with NOMEVDD "Caixa" gives "12 - Caixa"; with no name, just "12".
    d.operador = texto(v, "VDD") + (nome.isEmpty() ? QString() : QStringLiteral(" - ") + nome);
    d.quando = QDateTime(v.value(QStringLiteral("DATA")).toDate(), v.value(QStringLiteral("HORA")).toTime());
    Moeda soma;
    for (const QSqlRecord& i : itens) {
        DadosCupom::Item item{texto(i, "PRODID"), texto(i, "PRODNOME"), dinheiro(i, "QTDADE"),
                              dinheiro(i, "VALORUN"), dinheiro(i, "VALORTOTALPROD")};
        soma = soma + item.total;
        d.itens << item;
    }
    // TOTALVENDA when it can be read, else the sum of the item totals. Example: items of 3.00 and
    // 4.50 with TOTALVENDA null give 7.50.
    d.subtotal = Moeda::deVariant(v.value(QStringLiteral("TOTALVENDA"))).value_or(soma);
    for (const QSqlRecord& p : pagamentos)
        d.pagamentos << DadosCupom::Pagamento{texto(p, "NOME_PAG"), dinheiro(p, "VALOR_PAG")};
    d.troco = dinheiro(v, "TROCO");
    return d;
}

std::optional<DadosCupom> ImpressoraStore::lerReimpressao(const ConfigImpressora& config) {
    QVector<QSqlRecord> linhas;
    if (!m_local.abrir(QStringLiteral("select ULTIMAVENDA, IMPRESSORA_ULTIMA_VENDA, IMPRESSORA_ULTIMA_FICHA "
                                      "from config"),
                       &linhas) ||
        linhas.isEmpty())
        return std::nullopt;
    const std::optional<int> finalizada = inteiro(linhas.first(), "ULTIMAVENDA");
    const std::optional<int> impressa = inteiro(linhas.first(), "IMPRESSORA_ULTIMA_VENDA");
    const std::optional<int> ficha = inteiro(linhas.first(), "IMPRESSORA_ULTIMA_FICHA");
    std::optional<int> venda = impressa;
    // The higher of the two sale numbers wins. Example: ULTIMAVENDA 42 with
    // IMPRESSORA_ULTIMA_VENDA 40 picks 42, and 40 with 42 also picks 42. With only one set, that
    // one is used.
    if (finalizada && (!impressa || *finalizada > *impressa)) venda = finalizada;
    // Zero or a negative number reads as no sale.
    if (!venda || *venda <= 0) return std::nullopt;
    std::optional<DadosCupom> d = lerCupom(*venda, config);
    // The ficha is attached only when the chosen sale is the one last recorded after an export and
    // the ficha is positive; a newer finished sale prints without one.
    if (d && impressa && *venda == *impressa && ficha && *ficha > 0) d->ficha = ficha;
    return d;
}
