#include "sale/uCatalogo.h"

#include "catalog/uCopiaCatalogo.h"

#include "data/uConexao.h"
#include "data/uFuncao.h"
#include "data/uSql.h"

#include <QElapsedTimer>
#include <QSqlRecord>
#include <QStringConverter>
#include <QStringEncoder>
#include <functional>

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

// The code points Windows-1252 places in 0x80-0x9F, where ISO 8859-1 keeps the C1 controls; five of its
// positions there are empty.
constexpr char32_t win1252Extras[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                                      0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};

bool soAscii(const QString& texto) {
    for (const QChar c : texto)
        if (c.unicode() >= 0x80) return false;
    return true;
}

} // namespace

QString Catalogo::caracteresNaoAceitos(const QString& texto, const QString& conjunto) {
    const QString nome = conjunto.trimmed().toUpper();
    std::function<bool(char32_t)> aceita;
    if (nome == QLatin1String("WIN1252")) {
        aceita = [](char32_t c) {
            if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return true;
            for (const char32_t e : win1252Extras)
                if (c == e) return true;
            return false;
        };
    } else if (nome == QLatin1String("ISO8859_1")) {
        aceita = [](char32_t c) { return c <= 0xFF; };
    } else if (nome == QLatin1String("ASCII")) {
        aceita = [](char32_t c) { return c < 0x80; };
    } else {
        // UTF8, NONE and the sets this check does not know: Qt's encoder when it has one for the name
        // (WIN1250 is windows-1250, ISO8859_2 is ISO-8859-2), everything otherwise.
        QString nomeQt = nome;
        if (nome.startsWith(QLatin1String("WIN")) && !nome.startsWith(QLatin1String("WIN_")))
            nomeQt = QStringLiteral("windows-") + nome.mid(3);
        else if (nome.startsWith(QLatin1String("ISO8859_")))
            nomeQt = QStringLiteral("ISO-8859-") + nome.mid(8);
        const bool unicode = nome == QLatin1String("UTF8") || nome == QLatin1String("UNICODE_FSS") ||
                             nome == QLatin1String("NONE") || nome == QLatin1String("OCTETS");
        if (unicode || !QStringEncoder(nomeQt.toLatin1().constData()).isValid()) return {};
        const QByteArray nomeCodificador = nomeQt.toLatin1();
        aceita = [nomeCodificador](char32_t c) {
            QStringEncoder codificador(nomeCodificador.constData(), QStringConverter::Flag::Stateless);
            const QByteArray bytes = codificador.encode(QString::fromUcs4(&c, 1));
            return !codificador.hasError() && !bytes.isEmpty();
        };
    }
    QString recusados;
    for (const char32_t c : texto.toUcs4()) {
        const QString caractere = QString::fromUcs4(&c, 1);
        if (!aceita(c) && !recusados.contains(caractere)) recusados += caractere;
    }
    return recusados;
}

QString Catalogo::caracteresNaoAceitos(const QString& texto) {
    // Every character set a catalogue may use holds ASCII: the common case asks nothing of the server.
    if (soAscii(texto)) return {};
    const QString de = m_cat.servidor() + QLatin1Char(':') + m_cat.banco();
    if (m_conjunto.isEmpty() || m_conjuntoDe != de) {
        Conexao::Linha r;
        if (m_cat.lerLinha(QStringLiteral("select rdb$character_set_name from rdb$database"), {}, &r) ==
                Conexao::Leitura::Linha &&
            !r.value(0).toString().trimmed().isEmpty()) {
            m_conjunto = r.value(0).toString().trimmed();
            m_conjuntoDe = de;
        } else {
            // Unread (the catalogue away): judged by the set Telvo installations are made with, not kept.
            return caracteresNaoAceitos(texto, QStringLiteral("WIN1252"));
        }
    }
    return caracteresNaoAceitos(texto, m_conjunto);
}

bool Catalogo::erroDeCaracteres(const QString& textoDoErro) {
    // Firebird's "Cannot transliterate character between character sets" (and its "Malformed string").
    return textoDoErro.contains(QLatin1String("transliterate"), Qt::CaseInsensitive) ||
           textoDoErro.contains(QLatin1String("Malformed string"), Qt::CaseInsensitive);
}

std::shared_ptr<const CopiaCatalogo> Catalogo::reservaApos(const std::function<ResultadoBusca()>& leitura,
                                                           ResultadoBusca* resultado) {
    // Without a copy to go to, Telvo keeps its usual time.
    auto copia = m_reserva.permitida && m_reserva.copia ? m_reserva.copia() : nullptr;
    if (!copia) {
        *resultado = leitura();
        return nullptr;
    }
    QElapsedTimer relogio;
    relogio.start();
    {
        Conexao::LimiteProprio limite(m_cat, m_reserva.limiteMs);
        *resultado = leitura();
    }
    if (*resultado != ResultadoBusca::Erro && relogio.elapsed() <= m_reserva.limiteMs) return nullptr;
    return copia;
}

ResultadoBusca Catalogo::buscarProduto(const QString& codigoDigitado, Produto* produto, Origem* origem) {
    ResultadoBusca r;
    Produto lido;
    const auto copia = reservaApos([&] { return buscarProdutoNoTelvo(codigoDigitado, &lido); }, &r);
    if (copia) {
        if (origem) *origem = {true, copia->atualizadoEm()};
        return copia->buscarProduto(codigoDigitado, produto);
    }
    if (r == ResultadoBusca::Encontrado) *produto = lido;
    return r;
}

ResultadoBusca Catalogo::buscarFormaPagamento(int codigo, FormaPagamento* forma, Origem* origem) {
    ResultadoBusca r;
    FormaPagamento lida;
    const auto copia = reservaApos([&] { return buscarFormaPagamentoNoTelvo(codigo, &lida); }, &r);
    if (copia) {
        if (origem) *origem = {true, copia->atualizadoEm()};
        return copia->buscarFormaPagamento(codigo, forma);
    }
    if (r == ResultadoBusca::Encontrado) *forma = lida;
    return r;
}

ResultadoBusca Catalogo::buscarFuncionario(const QString& codigoDigitado, Funcionario* funcionario,
                                           Origem* origem) {
    ResultadoBusca r;
    Funcionario lido;
    const auto copia = reservaApos([&] { return buscarFuncionarioNoTelvo(codigoDigitado, &lido); }, &r);
    if (copia) {
        if (origem) *origem = {true, copia->atualizadoEm()};
        return copia->buscarFuncionario(codigoDigitado, funcionario);
    }
    if (r == ResultadoBusca::Encontrado) *funcionario = lido;
    return r;
}

ResultadoBusca Catalogo::buscarProdutoNoTelvo(const QString& codigoDigitado, Produto* produto) {
    const QString codigo = zeroEsquerda(codigoDigitado, 14);
    // The catalogue's codes are 14 characters: a longer text names no product (and would not fit the
    // statement's parameter).
    if (codigo.size() > 64 || !caracteresNaoAceitos(codigo).isEmpty()) return ResultadoBusca::NaoEncontrado;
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

ResultadoBusca Catalogo::buscarFormaPagamentoNoTelvo(int codigo, FormaPagamento* forma) {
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

ResultadoBusca Catalogo::buscarFuncionarioNoTelvo(const QString& codigoDigitado, Funcionario* funcionario) {
    if (!caracteresNaoAceitos(codigoDigitado).isEmpty()) return ResultadoBusca::NaoEncontrado;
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
