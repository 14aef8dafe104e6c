#include "sale/uCatalogo.h"

#include "data/uConexao.h"
#include "data/uFuncao.h"
#include "data/uSql.h"

#include <QSqlRecord>

namespace {

// CHAR columns come back padded; leading blanks are part of the value.
QString texto(const QSqlRecord& r, const char* campo) {
    QString s = r.value(QLatin1String(campo)).toString();
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

QString semBrancosAoFim(QString s) {
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

} // namespace

ResultadoBusca Catalogo::buscarProduto(const QString& codigoDigitado, Produto* produto) {
    const QString codigo = zeroEsquerda(codigoDigitado, 14);
    // The catalogue's codes are 14 characters: a longer text names no product (and would not fit the
    // statement's parameter).
    if (codigo.size() > 64) return ResultadoBusca::NaoEncontrado;
    // One statement for both tries: an auxiliary code names its product; otherwise the text is the product
    // code itself. produtoaux's procod is never null, so a found auxiliary code never falls back.
    static const QString sql = QStringLiteral(
        "select p.procod, p.prodes, p.proprc1 from produto p where p.procod = coalesce((select a.procod from "
        "produtoaux a where a.procodaux = cast(? as varchar(64))), cast(? as varchar(64)))");
    Conexao::Linha r;
    switch (m_cat.lerLinha(sql, {codigo, codigo}, &r)) {
    case Conexao::Leitura::Falha:
        return ResultadoBusca::Erro;
    case Conexao::Leitura::Nenhuma:
        return ResultadoBusca::NaoEncontrado;
    case Conexao::Leitura::Linha:
        break;
    }
    produto->procod = semBrancosAoFim(r.value(0).toString());
    produto->prodes = semBrancosAoFim(r.value(1).toString());
    produto->preco = Moeda::deVariant(r.value(2));
    return ResultadoBusca::Encontrado;
}

ResultadoBusca Catalogo::buscarFormaPagamento(int codigo, FormaPagamento* forma) {
    QVector<QSqlRecord> linhas;
    if (!m_cat.abrir(QStringLiteral("select FZDCOD, FZDDES, FZDTRC from FINALIZADORA where FZDCOD =") +
                         zeroEsquerda(Sql::inteiro(codigo), 3),
                     &linhas))
        return ResultadoBusca::Erro;
    if (linhas.isEmpty()) return ResultadoBusca::NaoEncontrado;
    const QSqlRecord& r = linhas.first();
    forma->codigo = r.value(QStringLiteral("FZDCOD")).toInt();
    forma->nome = texto(r, "FZDDES");
    forma->cartao = r.value(QStringLiteral("FZDTRC")).toString().trimmed() == QLatin1String("S");
    return ResultadoBusca::Encontrado;
}

ResultadoBusca Catalogo::buscarFuncionario(const QString& codigoDigitado, Funcionario* funcionario) {
    QVector<QSqlRecord> linhas;
    if (!m_cat.abrir(
            QStringLiteral("select funcod, fundes from funcionario where funinativo ='N' and funcod = ") +
                Sql::texto(zeroEsquerda(codigoDigitado, 6)),
            &linhas))
        return ResultadoBusca::Erro;
    if (linhas.isEmpty()) return ResultadoBusca::NaoEncontrado;
    funcionario->codigo = texto(linhas.first(), "FUNCOD").trimmed();
    funcionario->nome = texto(linhas.first(), "FUNDES");
    return ResultadoBusca::Encontrado;
}

// Products without an auxiliary code (loose produce) are listed too, with an empty reference. The outer join
// keeps the server on produto first (one pass over it), reaching produtoaux through its procod index.
QString Catalogo::sqlPesquisaDescricao(const QString& texto) {
    return QStringLiteral("select p.procod, pa.procodaux, p.prodes, p.proprc1 from produto as p "
                          "left join produtoaux as pa on (pa.procod = p.procod) where p.prodes like ") +
           Sql::texto(QLatin1Char('%') + texto + QLatin1Char('%')) +
           QStringLiteral(" order by p.prodes, p.procod, pa.procodaux");
}
