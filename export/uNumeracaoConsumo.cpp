#include "export/uNumeracaoConsumo.h"

#include "data/uErro.h"
#include "data/uSql.h"
#include "data/uTransacaoDireta.h"

#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QVector>
#include <algorithm>

namespace {

// The highest ticket number each Telvo database showed this process last.
QMutex g_travaNumeros;
QHash<QString, int> g_maiorNumero;

int maiorNumeroVisto(const QString& servidor) {
    QMutexLocker trava(&g_travaNumeros);
    return g_maiorNumero.value(servidor);
}

void guardarMaiorNumero(const QString& servidor, int numero) {
    QMutexLocker trava(&g_travaNumeros);
    g_maiorNumero.insert(servidor, numero);
}

} // namespace

int NumeracaoConsumo::calcularFicha(const QStringList& ficcodsAbertos) {
    int k = 1;
    for (const QString& ficcod : ficcodsAbertos) {
        bool ok = false;
        const int n = ficcod.trimmed().toInt(&ok);
        if (!ok)
            throw ErroSistema(QStringLiteral("'%1' não é um valor inteiro válido").arg(ficcod.trimmed()));
        if (n != k) return k;
        ++k;
    }
    return k;
}

bool NumeracaoConsumo::lerFichasAbertas(TransacaoDireta& transacao, QStringList* ficcods, int excetoNumero) {
    QVector<QStringList> linhas;
    const QString exceto =
        excetoNumero > 0 ? QStringLiteral(" and cso_numero <> ") + Sql::inteiro(excetoNumero) : QString();
    if (!transacao.consultar(QStringLiteral("select ficcod from consumo where cso_status = 'A'") + exceto +
                                 QStringLiteral(" order by ficcod"),
                             &linhas))
        return false;
    ficcods->clear();
    for (const QStringList& l : linhas)
        *ficcods << l.value(0);
    return true;
}

bool NumeracaoConsumo::lerFicha(TransacaoDireta& transacao, int* ficha, int excetoNumero) {
    QStringList ficcods;
    if (!lerFichasAbertas(transacao, &ficcods, excetoNumero)) return false;
    *ficha = calcularFicha(ficcods);
    return true;
}

int NumeracaoConsumo::preverFicha(const QStringList& ficcodsAbertos, int abaixo) {
    QSet<qint64> tomadas;
    for (const QString& f : ficcodsAbertos)
        tomadas.insert(f.trimmed().toLongLong());
    int livres = 0;
    for (int f = 1;; ++f)
        if (!tomadas.contains(f) && livres++ == abaixo) return f;
}

// The highest number is the same value as the last row of "select * from consumo order by cso_numero", read
// through the key's index from the highest number last seen on this server, so that a long history is not
// read on every export: while that ticket is there no lower number can be the highest; when none is found at
// or above it the whole table is read.
bool NumeracaoConsumo::abrir(TransacaoDireta& transacao, const QString& servidor, const QString& fechar,
                             int* maior, QStringList* ficcods) {
    QString bloco = QStringLiteral(
        "execute block returns (maior type of column consumo.cso_numero, fichas varchar(8000) character set "
        "utf8, todas smallint) as\n"
        "declare f type of column consumo.ficcod;\n"
        "begin\n");
    if (!fechar.isEmpty())
        bloco += QStringLiteral("  begin\n"
                                "    in autonomous transaction do\n"
                                "      ") +
                 fechar +
                 QStringLiteral(";\n"
                                "    when any do begin end\n"
                                "  end\n");
    const int visto = maiorNumeroVisto(servidor);
    if (visto > 0)
        bloco += QStringLiteral("  select max(cso_numero) from consumo where cso_numero >= ") +
                 Sql::inteiro(visto) + QStringLiteral(" into :maior;\n");
    // A ficcod the list could not carry as lerFichasAbertas reads it (a null, the separator, too many) leaves
    // the list to that select.
    bloco += QStringLiteral(
        "  if (maior is null) then select max(cso_numero) from consumo into :maior;\n"
        "  fichas = '';\n"
        "  todas = 1;\n"
        "  begin\n"
        "    for select ficcod from consumo where cso_status = 'A' order by ficcod into :f do\n"
        "    begin\n"
        "      if (f is null or position(',' in f) > 0 or char_length(fichas) + char_length(f) >= 8000) "
        "then\n"
        "      begin\n"
        "        todas = 0;\n"
        "        leave;\n"
        "      end\n"
        "      fichas = fichas || f || ',';\n"
        "    end\n"
        "    when any do todas = 0;\n"
        "  end\n"
        "  suspend;\n"
        "end");
    QStringList linha;
    if (!transacao.consultarUma(bloco, &linha) || linha.size() < 3) return false;
    *maior = linha.value(0).toInt();
    guardarMaiorNumero(servidor, *maior);
    if (linha.value(2) != QLatin1String("1")) return lerFichasAbertas(transacao, ficcods);
    ficcods->clear();
    const QStringList partes = linha.value(1).split(QLatin1Char(','));
    // The last piece is what follows the last separator: nothing.
    for (qsizetype i = 0; i + 1 < partes.size(); ++i) {
        QString f = partes.at(i);
        // As each value of a select is read: trailing blanks removed.
        while (f.endsWith(QLatin1Char(' ')))
            f.chop(1);
        *ficcods << f;
    }
    return true;
}

namespace {

// calcularFicha's rule; a ficcod it would read otherwise than the server does ends the block with no row.
QString sqlRefazerFicha(int numero) {
    const QString n = Sql::inteiro(numero);
    return QStringLiteral(
               "execute block returns (ficha integer) as\n"
               "declare f varchar(40);\n"
               "declare k integer = 1;\n"
               "declare v bigint;\n"
               "begin\n"
               "  for select trim(ficcod) from consumo where cso_status = 'A' and cso_numero <> ") +
           n +
           QStringLiteral(" order by ficcod into :f do\n"
                          "  begin\n"
                          "    if (f is null or char_length(f) > 18 or not (f similar to '[0-9]+')) then "
                          "exit;\n"
                          "    v = cast(f as bigint);\n"
                          "    if (v > 2147483647) then exit;\n"
                          "    if (v <> k) then leave;\n"
                          "    k = k + 1;\n"
                          "  end\n"
                          "  ficha = k;\n"
                          "  update consumo set ficcod = lpad(:ficha, 10, '0') where cso_numero = ") +
           n +
           QStringLiteral(" and ficcod <> lpad(:ficha, 10, '0');\n"
                          "  update consumo_item set csi_ficha_origem = lpad(:ficha, 10, '0') where "
                          "cso_numero = ") +
           n +
           QStringLiteral(" and csi_ficha_origem is distinct from lpad(:ficha, 10, '0');\n"
                          "  suspend;\n"
                          "end");
}

} // namespace

int NumeracaoConsumo::prepararRefazerFicha(TransacaoDireta& transacao, int numero) {
    return transacao.prepararConsulta(sqlRefazerFicha(numero));
}

bool NumeracaoConsumo::refazerFichaPreparada(TransacaoDireta& transacao, int comando, int* ficha) {
    QStringList linha;
    if (!transacao.consultarPreparada(comando, &linha)) return false;
    *ficha = linha.isEmpty() ? 0 : linha.first().toInt();
    return true;
}

bool NumeracaoConsumo::sondarLivre(Conexao& servidor, int desde, int* livre) {
    // A row being written fails the read at once in this mode; the block takes that as held. Nothing is
    // written, so no failed statement can leave anything behind.
    TransacaoDireta sonda(servidor, 1, QStringLiteral("servidor"),
                          {TransacaoDireta::Isolamento::UltimaVersao, true, false});
    QStringList linha;
    if (!sonda.consultarUma(
            QStringLiteral("execute block returns (livre integer) as\n"
                           "declare c integer;\n"
                           "declare tem integer;\n"
                           "begin\n"
                           "  c = ") +
                Sql::inteiro(desde) +
                QStringLiteral(";\n"
                               "  while (c < ") +
                Sql::inteiro(desde) +
                QStringLiteral(" + 1000) do\n"
                               "  begin\n"
                               "    tem = 0;\n"
                               "    begin\n"
                               "      select 1 from consumo where cso_numero = :c into :tem;\n"
                               "      when any do tem = 1;\n"
                               "    end\n"
                               "    if (tem = 0) then\n"
                               "    begin\n"
                               "      livre = c;\n"
                               "      suspend;\n"
                               "      exit;\n"
                               "    end\n"
                               "    c = c + 1;\n"
                               "  end\n"
                               "end"),
            &linha) ||
        linha.isEmpty())
        return false;
    bool ok = false;
    *livre = linha.first().toInt(&ok);
    return ok;
}

NumeracaoConsumo::Anterior NumeracaoConsumo::esperarAnterior(Conexao& servidor, int numero,
                                                             int esperaSegundos,
                                                             std::unique_ptr<TransacaoDireta>* manter) {
    // In this mode a read of a row still being written waits for its writer to end.
    auto espera = std::make_unique<TransacaoDireta>(
        servidor, esperaSegundos, QStringLiteral("servidor"),
        TransacaoDireta::Modo{TransacaoDireta::Isolamento::UltimaVersao, true, true});
    QStringList linha;
    const bool leu = espera->consultarUma(
        QStringLiteral("select cso_numero from consumo where cso_numero = ") + Sql::inteiro(numero), &linha);
    const TransacaoDireta::Falha falha = espera->falha();
    if (manter) *manter = std::move(espera);
    if (!leu) return falha == TransacaoDireta::Falha::Trava ? Anterior::Ocupado : Anterior::Falha;
    return linha.isEmpty() ? Anterior::Ausente : Anterior::Confirmado;
}

int NumeracaoConsumo::esperaDaTentativa(qint64 decorridoMs) {
    return std::clamp(int((prazoGravacaoMs - decorridoMs) / 1000), 1, esperaTravaSegundos);
}

int NumeracaoConsumo::pausaAntesDaTentativa(int tentativas, qint64 decorridoMs) {
    // A terminal that keeps losing waits longer each time, so a busy neighbour cannot starve it.
    const int teto = 40 * std::min(tentativas, 8);
    const int pausa = QRandomGenerator::global()->bounded(5, teto);
    // Another attempt may wait a whole second on a lock: it must still end within the limit.
    if (tentativas > maximoTentativas || decorridoMs + pausa + 1000 > prazoGravacaoMs) return -1;
    return pausa;
}
