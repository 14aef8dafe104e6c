/*
 * Reads and writes the caixa table for the register shift. CaixaStore builds each statement from
 * Sql helpers and turns rows into RegistroCaixa through paraRegistro. Caixa keeps this terminal's
 * view of the shift (status, shift number, operator), which verificar refreshes from the open row
 * and fechar changes. Its static members check typed amounts and add a supply or withdrawal by
 * reading the stored total and writing the sum back. fechar acts on the shift number that the last
 * verificar found open.
 */
#include "register/uCaixa.h"

#include "data/uConexao.h"
#include "data/uLog.h"
#include "data/uSql.h"

#include <QRegularExpression>
#include <QSqlRecord>

// Fechado and any value outside the enum both fall through to FECHADO.
QString textoStatusCaixa(StatusCaixa status) {
    switch (status) {
    case StatusCaixa::Aberto:
        return QStringLiteral("ABERTO");
    case StatusCaixa::FechamentoPendente:
        return QStringLiteral("FECHAMENTO PENDENTE");
    case StatusCaixa::Fechado:
        break;
    }
    return QStringLiteral("FECHADO");
}

namespace {

// Shared by every read, and the trailing space lets a where clause be appended directly.
const QString colunas = QStringLiteral("select ID, NOMECAIXA, DATAABERTURA, DATAFECHAMENTO, VENDEDOR, "
                                       "NOMEVDD, STATUS, TROCO, SANGRIA from caixa ");

// Texts are trimmed; DATAFECHAMENTO stays empty when the column is null. For a total, null reads
// as zero and is not flagged. A value deVariant cannot read also gives zero, but it sets the
// matching Ilegivel flag.
RegistroCaixa paraRegistro(const QSqlRecord& r) {
    RegistroCaixa c;
    c.id = r.value(QStringLiteral("ID")).toInt();
    c.nomeCaixa = r.value(QStringLiteral("NOMECAIXA")).toString().trimmed();
    c.abertura = r.value(QStringLiteral("DATAABERTURA")).toDateTime();
    if (!r.isNull(QStringLiteral("DATAFECHAMENTO")))
        c.fechamento = r.value(QStringLiteral("DATAFECHAMENTO")).toDateTime();
    c.vendedor = r.value(QStringLiteral("VENDEDOR")).toInt();
    c.nomeVendedor = r.value(QStringLiteral("NOMEVDD")).toString().trimmed();
    c.status = r.value(QStringLiteral("STATUS")).toString().trimmed();
    const auto total = [&r](const char* campo, bool* ilegivel) {
        const QVariant v = r.value(QLatin1String(campo));
        if (v.isNull()) return Moeda();
        const std::optional<Moeda> m = Moeda::deVariant(v);
        *ilegivel = !m;
        return m.value_or(Moeda());
    };
    c.troco = total("TROCO", &c.trocoIlegivel);
    c.sangria = total("SANGRIA", &c.sangriaIlegivel);
    return c;
}

} // namespace

// *ok reports only whether the statement ran. A query that ran and found nothing gives nullopt
// with *ok true. Only the first row is used.
std::optional<RegistroCaixa> CaixaStore::lerUm(const QString& sql, bool* ok) {
    QVector<QSqlRecord> linhas;
    const bool leu = m_local.abrir(sql, &linhas);
    if (ok) *ok = leu;
    if (!leu || linhas.isEmpty()) return std::nullopt;
    return paraRegistro(linhas.first());
}

std::optional<RegistroCaixa> CaixaStore::aberto(bool* ok) {
    // When more than one shift is open, the lowest ID is taken.
    return lerUm(colunas + QStringLiteral("where STATUS = 'A' order by ID rows 1"), ok);
}

std::optional<RegistroCaixa> CaixaStore::ler(int id, bool* ok) {
    return lerUm(colunas + QStringLiteral("where ID = ") + Sql::inteiro(id), ok);
}

std::optional<RegistroCaixa> CaixaStore::ultimoFechado(bool* ok) {
    // nulls last keeps a closed row without a closing time from being chosen over dated ones.
    // Equal times go to the highest ID.
    return lerUm(colunas + QStringLiteral(
                               "where STATUS = 'F' order by DATAFECHAMENTO desc nulls last, ID desc rows 1"),
                 ok);
}

bool CaixaStore::abrir(const QDateTime& quando, const QString& nomeCaixa, int vendedor,
                       const QString& nomeVendedor, Moeda troco) {
    return m_local.executar(
        QStringLiteral(
            "insert into caixa ( DATAABERTURA, NOMECAIXA, VENDEDOR, NOMEVDD, TROCO, STATUS) VALUES (") +
        Sql::dataHora(quando) + ',' + Sql::texto(nomeCaixa) + ',' + Sql::inteiro(vendedor) + ',' +
        Sql::texto(nomeVendedor) + ',' + Sql::decimal2(troco) + QStringLiteral(", 'A')"));
}

// With a trail, the update and the audit row share one transaction. The && skips the audit row
// when the update fails, and the copy is stamped with this shift's id.
bool CaixaStore::fechar(int id, const QDateTime& quando, const RegistroAuditoria* trilha) {
    const QString fecha = QStringLiteral("update caixa set datafechamento =") + Sql::dataHora(quando) +
                          QStringLiteral(", status = 'F' where id = ") + Sql::inteiro(id);
    if (!trilha) return m_local.executar(fecha);
    return m_local.executarEmTransacao([&](Conexao::Lote& lote) {
        RegistroAuditoria registro = *trilha;
        registro.idCaixa = id;
        return lote.executar(fecha) && Auditoria::anexar(lote, registro);
    });
}

// A failed read returns before any member changes. Example: a shift opened yesterday at 23:50 and
// checked today gives FECHAMENTO PENDENTE, while one opened today at 00:10 gives ABERTO.
bool Caixa::verificar(const QDate& hoje) {
    bool ok = false;
    const std::optional<RegistroCaixa> aberto = m_store.aberto(&ok);
    if (!ok) return false;
    m_statusLido = true;
    if (!aberto) {
        m_vendedor = -1;
        m_nomeVendedor.clear();
        m_status = StatusCaixa::Fechado;
        return true;
    }
    m_id = aberto->id;
    m_vendedor = aberto->vendedor;
    m_nomeVendedor = aberto->nomeVendedor;
    // Compared as the date texts the terminal writes, so a shift opened today is open whatever its time.
    m_status = Sql::textoData(hoje) == Sql::textoData(aberto->abertura.date())
                   ? StatusCaixa::Aberto
                   : StatusCaixa::FechamentoPendente;
    return true;
}

// Sales run only under ABERTO.
QString Caixa::avisoVender() const {
    switch (m_status) {
    case StatusCaixa::Aberto:
        return {};
    case StatusCaixa::Fechado:
        return QStringLiteral("Caixa Fechado!");
    case StatusCaixa::FechamentoPendente:
        break;
    }
    return QStringLiteral("Caixa Pendente de Fechamento!");
}

// FECHAMENTO PENDENTE also refuses opening, so a stale shift must be closed first.
QString Caixa::avisoAbrir() const {
    return m_status == StatusCaixa::Fechado ? QString() : QStringLiteral("Caixa já está aberto!");
}

// A withdrawal is allowed under FECHAMENTO PENDENTE, while a fund entry needs ABERTO. Both are
// refused under FECHADO.
QString Caixa::avisoSuprimento(TipoSuprimento tipo) const {
    if (m_status == StatusCaixa::Fechado ||
        (tipo == TipoSuprimento::Fundo && m_status != StatusCaixa::Aberto))
        return QStringLiteral("Caixa precisa estar aberto");
    return {};
}

// A code like "12a" fails toInt and returns CodigoInvalido with nothing written. This method
// leaves status, id and operator as they were, so a later verificar is what shows the new shift as
// ABERTO.
Caixa::ResultadoAbertura Caixa::abrir(const QString& codigoOperador, const QString& nomeOperador, Moeda troco,
                                      const QString& nomeCaixa, const QDateTime& quando) {
    bool ok = false;
    const int vendedor = codigoOperador.trimmed().toInt(&ok);
    if (!ok) return ResultadoAbertura::CodigoInvalido;
    if (!m_store.abrir(quando, nomeCaixa, vendedor, nomeOperador, troco))
        return ResultadoAbertura::NaoGravado;
    Log::registrar(
        Log::Categoria::Venda,
        QStringLiteral("caixa aberto pelo operador %1, troco R$ %2").arg(vendedor).arg(troco.formata2()));
    return ResultadoAbertura::Aberto;
}

QString Caixa::titulo(TipoSuprimento tipo) {
    return tipo == TipoSuprimento::Fundo ? QStringLiteral("Fundo de Caixa") : QStringLiteral("Sangria");
}

QString Caixa::textoSucesso(TipoSuprimento tipo) {
    return tipo == TipoSuprimento::Fundo ? QStringLiteral("Adcionado Troco com Sucesso!!")
                                         : QStringLiteral("Adcionado SANGRIA com Sucesso!!");
}

QString Caixa::textoFalha(TipoSuprimento tipo) {
    return tipo == TipoSuprimento::Fundo ? QStringLiteral("erro ao adcionar Troco!!!")
                                         : QStringLiteral("erro ao adcionar SANGRIA!!!");
}

// The type is not consulted: both kinds share one limit.
Moeda Caixa::limite(TipoSuprimento) {
    return Moeda::deInteiro(10000);
}

Moeda Caixa::limiteTrocoInicial() {
    return Moeda::deInteiro(100);
}

QString Caixa::nadaLancado() {
    return QStringLiteral("nada foi lançado.");
}

QString Caixa::caixaNaoAberto() {
    return QStringLiteral("o caixa não foi aberto.");
}

// Trace: "1.234,56" matches milhares and becomes "1234,56", then passes numero. "1.234" also
// matches milhares and reads as 1234, not 1,234. "1.5" keeps its point as the decimal separator.
// "1,234" fails numero because it has three decimals, and an empty text fails too.
ValorCaixa Caixa::conferirValor(const QString& texto, Moeda limite, const QString& semEfeito) {
    QString t = texto.trimmed();
    // The sign is tested before the patterns, so "-5" is reported as negative rather than invalid.
    if (t.startsWith(QLatin1Char('-'))) return {std::nullopt, QStringLiteral("Valor negativo: ") + semEfeito};
    // "1.234,56": points before a comma only group thousands.
    static const QRegularExpression milhares(QStringLiteral("^\\d{1,3}(\\.\\d{3})+(,\\d*)?$"));
    if (milhares.match(t).hasMatch()) t.remove(QLatin1Char('.'));
    static const QRegularExpression numero(QStringLiteral("^\\d+([,.]\\d{0,2})?$"));
    if (!numero.match(t).hasMatch())
        return {std::nullopt, QStringLiteral("Valor inválido \"%1\": ").arg(texto.trimmed()) + semEfeito};
    // Digits beyond what the money type holds are above any limit too.
    const std::optional<Moeda> valor = Moeda::lerTexto(t);
    if (!valor || *valor > limite)
        return {std::nullopt,
                QStringLiteral("Valor acima do limite de %1: ").arg(limite.formata2()) + semEfeito};
    return {valor, QString()};
}

bool Caixa::lancar(Conexao& local, TipoSuprimento tipo, int idCaixa, Moeda valor,
                   const RegistroAuditoria* trilha) {
    // A read that failed or found no row would rewrite the total from the amount alone: refuse instead.
    bool ok = false;
    // A temporary CaixaStore over the given connection, so this static method needs no Caixa
    // instance.
    const std::optional<RegistroCaixa> caixa = CaixaStore(local).ler(idCaixa, &ok);
    if (!ok || !caixa) return false;
    const bool fundo = tipo == TipoSuprimento::Fundo;
    if (fundo ? caixa->trocoIlegivel : caixa->sangriaIlegivel) return false;
    // Example: a stored TROCO of 50,00 plus an entry of 20,00 writes 70,00. The total is read and
    // then rewritten, not incremented in SQL.
    const Moeda total = (fundo ? caixa->troco : caixa->sangria) + valor;
    const QString soma = QStringLiteral("update caixa set ") +
                         (fundo ? QStringLiteral("TROCO") : QStringLiteral("SANGRIA")) +
                         QStringLiteral(" = ") + Sql::decimalCurto(total) + QStringLiteral(" where ID = ") +
                         Sql::inteiro(idCaixa);
    // The trail copy gets this shift and the entry's amount, and is written in the same
    // transaction as the new total.
    const bool gravou = trilha ? local.executarEmTransacao([&](Conexao::Lote& lote) {
        RegistroAuditoria registro = *trilha;
        registro.idCaixa = idCaixa;
        registro.valor = valor;
        return lote.executar(soma) && Auditoria::anexar(lote, registro);
    })
                               : local.executar(soma);
    // The log line is written only after the total is stored.
    if (!gravou) return false;
    Log::registrar(
        Log::Categoria::Venda,
        QStringLiteral("caixa %1: %2 de R$ %3")
            .arg(idCaixa)
            .arg(fundo ? QStringLiteral("fundo de caixa") : QStringLiteral("sangria"), valor.formata2()));
    return true;
}

// The status becomes FECHADO only when the store reports success; on failure it is left unchanged.
bool Caixa::fechar(const QDateTime& quando, const RegistroAuditoria* trilha) {
    if (!m_store.fechar(m_id, quando, trilha)) return false;
    m_status = StatusCaixa::Fechado;
    Log::registrar(Log::Categoria::Venda, QStringLiteral("caixa %1 fechado").arg(m_id));
    return true;
}
