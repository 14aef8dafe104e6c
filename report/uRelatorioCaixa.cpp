/*
 * Builds the closing report of one register shift. RelatorioStore::gerar picks the shift, either
 * by number or the last closed one. It then fills a RelatorioCaixa from sales grouped by status,
 * payments grouped by finalizadora, audit occurrences and supervisor authorizations, and the
 * stored cash count. It stops at the first failed step with a FalhaRelatorio and a message.
 * RelatorioCaixa's accessors derive the totals and the expected drawer from those rows and the
 * shift's troco and sangria. The file also reads the report settings from the RELATORIO section of
 * the INI and stores a cash count.
 */
#include "report/uRelatorioCaixa.h"

#include "supervisor/uSupervisor.h"

#include "data/uConexao.h"
#include "data/uIni.h"
#include "data/uPlataforma.h"
#include "data/uSql.h"

#include <QSqlRecord>

namespace {

// A null or unreadable value counts as zero, without the flag that paraRegistro sets.
Moeda moeda(const QSqlRecord& r, int coluna) {
    return Moeda::deVariant(r.value(coluna)).value_or(Moeda());
}

} // namespace

int RelatorioCaixa::pagamentos() const {
    int n = 0;
    for (const TotalFinalizadora& f : finalizadoras)
        n += f.pagamentos;
    return n;
}

Moeda RelatorioCaixa::totalRecebido() const {
    Moeda m;
    for (const TotalFinalizadora& f : finalizadoras)
        m += f.recebido;
    return m;
}

Moeda RelatorioCaixa::totalLiquido() const {
    Moeda m;
    for (const TotalFinalizadora& f : finalizadoras)
        m += f.liquido;
    return m;
}

// Example: 100,00 received against 85,00 net across all finalizadoras gives 15,00 of change.
Moeda RelatorioCaixa::trocoTotal() const {
    return totalRecebido() - totalLiquido();
}

// Takes the first finalizadora whose code is the configured cash code; zero when none matches.
Moeda RelatorioCaixa::dinheiroLiquido() const {
    for (const TotalFinalizadora& f : finalizadoras)
        if (f.codigo == finalizadoraDinheiro) return f.liquido;
    return Moeda();
}

// Example: troco 100,00 plus cash 250,00 minus sangria 80,00 means 270,00 expected in the drawer.
Moeda RelatorioCaixa::esperadoGaveta() const {
    return caixa.troco + dinheiroLiquido() - caixa.sangria;
}

// With no stored count the answer is nullopt, not a difference against zero. A positive result
// means more money was counted than expected.
std::optional<Moeda> RelatorioCaixa::diferenca() const {
    if (!contagem) return std::nullopt;
    return contagem->valor - esperadoGaveta();
}

// The steps run in this order: connect, shift, sales with payments, occurrences, count. Each
// falhar returns a copy of res holding only the failure. ok false means the read failed, while an
// empty result means no such shift, and the message then depends on whether a number was given.
ResultadoRelatorio RelatorioStore::gerar(std::optional<int> idCaixa, int finalizadoraDinheiro) {
    ResultadoRelatorio res;
    auto falhar = [&res](FalhaRelatorio f, const QString& texto) {
        res.falha = f;
        res.mensagem = texto;
        return res;
    };
    QString erro;
    if (!m_local.tentarConectar(&erro)) return falhar(FalhaRelatorio::BancoInacessivel, erro);

    CaixaStore caixas(m_local);
    bool ok = false;
    const auto caixa = idCaixa ? caixas.ler(*idCaixa, &ok) : caixas.ultimoFechado(&ok);
    if (!ok)
        return falhar(FalhaRelatorio::Leitura,
                      QStringLiteral("Não foi possível ler o caixa: %1").arg(m_local.ultimoErro().text()));
    if (!caixa) {
        if (idCaixa)
            return falhar(FalhaRelatorio::CaixaInexistente,
                          QStringLiteral("Caixa número %1 não encontrado no banco local.").arg(*idCaixa));
        return falhar(FalhaRelatorio::SemCaixaFechado,
                      QStringLiteral("Nenhum caixa fechado foi encontrado no banco local."));
    }

    RelatorioCaixa r;
    r.caixa = *caixa;
    r.finalizadoraDinheiro = finalizadoraDinheiro;
    if (!lerVendas(r) || !lerFinalizadoras(r))
        return falhar(FalhaRelatorio::Leitura,
                      QStringLiteral("Não foi possível ler as vendas do caixa %1: %2")
                          .arg(r.caixa.id)
                          .arg(m_local.ultimoErro().text()));
    if (!lerOcorrencias(r))
        return falhar(FalhaRelatorio::Leitura,
                      QStringLiteral("Não foi possível ler as ocorrências do caixa %1: %2")
                          .arg(r.caixa.id)
                          .arg(m_local.ultimoErro().text()));
    if (!lerContagem(r))
        return falhar(FalhaRelatorio::Leitura,
                      QStringLiteral("Não foi possível ler a contagem do caixa %1: %2")
                          .arg(r.caixa.id)
                          .arg(m_local.ultimoErro().text()));
    res.relatorio = r;
    return res;
}

bool RelatorioStore::lerVendas(RelatorioCaixa& r) {
    // One pass over the shift's sales; the items are reached through their key, sale by sale, so the
    // cost follows the shift and not the whole item table.
    QVector<QSqlRecord> linhas;
    if (!m_local.abrir(
            QStringLiteral(
                "select STATUSVENDA, count(*), sum(TOTALVENDA), sum(LINHAS), sum(VALORITENS) from ("
                " select v.STATUSVENDA, v.TOTALVENDA,"
                " (select count(*) from vendaitem i where i.VENDAID = v.VENDAID) LINHAS,"
                " (select sum(i.VALORTOTALPROD) from vendaitem i where i.VENDAID = v.VENDAID) VALORITENS"
                " from vendas v where v.IDCAIXA = ") +
                Sql::inteiro(r.caixa.id) + QStringLiteral(") group by STATUSVENDA"),
            &linhas))
        return false;
    // F and E are finished sales, split into exported (E) and not exported. itensVendidos adds
    // item lines, not quantities. C adds to the cancelled count and the cancelled item value, A
    // only to the open count, and any other status is ignored.
    for (const QSqlRecord& l : linhas) {
        const QString status = l.value(0).toString().trimmed();
        const int quantas = l.value(1).toInt();
        if (status == QLatin1String("F") || status == QLatin1String("E")) {
            (status == QLatin1String("E") ? r.exportadas : r.naoExportadas) += quantas;
            (status == QLatin1String("E") ? r.totalExportadas : r.totalNaoExportadas) += moeda(l, 2);
            r.itensVendidos += l.value(3).toInt();
        } else if (status == QLatin1String("C")) {
            r.canceladas += quantas;
            r.itensCancelados += moeda(l, 4);
        } else if (status == QLatin1String("A")) {
            r.abertas += quantas;
        }
    }
    return true;
}

bool RelatorioStore::lerFinalizadoras(RelatorioCaixa& r) {
    // Walked from the shift's sales to their payments (v.VENDAID + 0 keeps the optimizer from starting at
    // the whole formapag table); the status is tested per row, not in the where clause, so that the index
    // on STATUSVENDA, which covers nearly every sale, is not chosen over the shift's.
    const QString finalizada = QStringLiteral("case when v.STATUSVENDA in ('F', 'E') then %1 end");
    QVector<QSqlRecord> linhas;
    // For an unfinished sale the case yields null, which count and sum skip. having then drops
    // codes used only by unfinished sales.
    if (!m_local.abrir(QStringLiteral("select f.COD_PAG, max(f.NOME_PAG), count(") + finalizada.arg('1') +
                           QStringLiteral("), sum(") + finalizada.arg(QStringLiteral("f.VALOR_PAG")) +
                           QStringLiteral("), sum(") + finalizada.arg(QStringLiteral("f.VALOR_LIQ")) +
                           QStringLiteral(") from vendas v join formapag f on f.VENDAID = v.VENDAID + 0 "
                                          "where v.IDCAIXA = ") +
                           Sql::inteiro(r.caixa.id) + QStringLiteral(" group by f.COD_PAG having count(") +
                           finalizada.arg('1') + QStringLiteral(") > 0 order by f.COD_PAG"),
                       &linhas))
        return false;
    for (const QSqlRecord& l : linhas) {
        TotalFinalizadora f;
        f.codigo = l.value(0).toInt();
        f.descricao = l.value(1).toString().trimmed();
        f.pagamentos = l.value(2).toInt();
        f.recebido = moeda(l, 3);
        f.liquido = moeda(l, 4);
        r.finalizadoras.append(f);
    }
    return true;
}

// Only the first row is used; when there is none, contagem is left unset.
bool RelatorioStore::lerContagem(RelatorioCaixa& r) {
    QVector<QSqlRecord> linhas;
    if (!m_local.abrir(QStringLiteral("select VALOR, DATAHORA from contagemcaixa where IDCAIXA = ") +
                           Sql::inteiro(r.caixa.id),
                       &linhas))
        return false;
    if (!linhas.isEmpty())
        r.contagem = ContagemCaixa{moeda(linhas.first(), 0), linhas.first().value(1).toDateTime()};
    return true;
}

// update or insert matching IDCAIXA keeps one count per shift: a later count replaces the earlier
// one. The message is built only when erro is given.
bool RelatorioStore::gravarContagem(int idCaixa, Moeda valor, const QDateTime& quando, QString* erro) {
    const bool ok = m_local.executar(
        QStringLiteral("update or insert into contagemcaixa (IDCAIXA, VALOR, DATAHORA) values (") +
        Sql::inteiro(idCaixa) + QStringLiteral(", ") + Sql::decimal2(valor) + QStringLiteral(", ") +
        Sql::dataHora(quando) + QStringLiteral(") matching (IDCAIXA)"));
    if (!ok && erro)
        *erro = QStringLiteral("Não foi possível gravar a contagem do caixa %1: %2")
                    .arg(idCaixa)
                    .arg(m_local.ultimoErro().text());
    return ok;
}

// Case and spaces are ignored: "80 mm" becomes "80mm" and gives Bobina80, and " A 4 " gives A4.
std::optional<LayoutRelatorio> lerLayout(const QString& texto) {
    const QString t = texto.trimmed().toLower().remove(' ');
    if (t == QLatin1String("a4")) return LayoutRelatorio::A4;
    if (t == QLatin1String("80mm") || t == QLatin1String("80") || t == QLatin1String("bobina"))
        return LayoutRelatorio::Bobina80;
    return std::nullopt;
}

// An absent or blank key keeps the value ConfiguracaoRelatorio starts with. When both keys are
// invalid, the Layout warning replaces the FinalizadoraDinheiro one. Impressora is taken even when
// blank.
ConfiguracaoRelatorio lerConfiguracaoRelatorio() {
    ConfiguracaoRelatorio c;
    const QString ini = Plataforma::configWindows();
    const QString secao = QStringLiteral("RELATORIO");
    QString valor;
    if (Ini::ler(ini, secao, QStringLiteral("FinalizadoraDinheiro"), &valor) && !valor.trimmed().isEmpty()) {
        bool ok = false;
        const int codigo = valor.trimmed().toInt(&ok);
        if (ok && codigo >= 0)
            c.finalizadoraDinheiro = codigo;
        else
            c.aviso =
                QStringLiteral("[RELATORIO] FinalizadoraDinheiro=%1 não é um código; usando 1.").arg(valor);
    }
    if (Ini::ler(ini, secao, QStringLiteral("Layout"), &valor) && !valor.trimmed().isEmpty()) {
        if (const auto l = lerLayout(valor))
            c.layout = *l;
        else
            c.aviso = QStringLiteral("[RELATORIO] Layout=%1 não é A4 nem 80mm; usando A4.").arg(valor);
    }
    if (Ini::ler(ini, secao, QStringLiteral("Impressora"), &valor)) c.impressora = valor.trimmed();
    return c;
}

// Result 'R' counts as a refusal; any other result counts as a completed action and adds its
// value.
bool RelatorioStore::lerOcorrencias(RelatorioCaixa& r) {
    QVector<QSqlRecord> linhas;
    if (!m_local.abrir(
            QStringLiteral("select ACAO, RESULTADO, count(*), sum(VALOR) from AUDITORIA where IDCAIXA = ") +
                Sql::inteiro(r.caixa.id) + QStringLiteral(" group by ACAO, RESULTADO"),
            &linhas))
        return false;
    QHash<QString, OcorrenciaAcao> porAcao;
    for (const QSqlRecord& l : linhas) {
        const QString acao = l.value(0).toString().trimmed();
        OcorrenciaAcao& o = porAcao[acao];
        o.acao = acao;
        if (l.value(1).toString().trimmed() == QLatin1String("R")) {
            o.recusadas += l.value(2).toInt();
        } else {
            o.quantas += l.value(2).toInt();
            o.valor += moeda(l, 3);
        }
    }
    // Cleared first, so a second call does not append the same rows again.
    r.ocorrencias.clear();
    // Known actions come in the order of Acoes::todas and are removed from the hash, so only
    // unknown codes remain for the next loop, in hash order.
    for (AcaoGuardada a : Acoes::todas()) {
        const auto it = porAcao.constFind(Acoes::codigo(a));
        if (it == porAcao.constEnd()) continue;
        OcorrenciaAcao o = *it;
        o.nome = Acoes::nome(a);
        r.ocorrencias.append(o);
        porAcao.remove(Acoes::codigo(a));
    }
    // A code this version does not know still counts, under its stored name.
    for (OcorrenciaAcao o : porAcao) {
        o.nome = o.acao;
        r.ocorrencias.append(o);
    }
    linhas.clear();
    // Only authorized entries are counted. The left join keeps a supervisor missing from
    // SUPERVISOR, who then has an empty name.
    if (!m_local.abrir(
            QStringLiteral("select a.SUPERVISOR, max(s.NOME), count(*) from AUDITORIA a left join "
                           "SUPERVISOR s on s.FUNCIONARIO = a.SUPERVISOR where a.RESULTADO = 'A' and "
                           "a.IDCAIXA = ") +
                Sql::inteiro(r.caixa.id) + QStringLiteral(" group by a.SUPERVISOR order by a.SUPERVISOR"),
            &linhas))
        return false;
    r.autorizacoes.clear();
    for (const QSqlRecord& l : linhas)
        r.autorizacoes.append({l.value(0).toInt(), l.value(1).toString().trimmed(), l.value(2).toInt()});
    return true;
}
