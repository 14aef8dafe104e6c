/*
 * Fills the test server with a catalogue of 100,000 generated products and their auxiliary codes,
 * reads it once into a CopiaCatalogo, and checks that the copy answers as the server does. The
 * checks cover the byte weights of the win_ptbr collation, description searches compared row by
 * row with the sale statement, and code look-ups for products, employees and tenders. They also
 * cover a save and load round trip, the refusal of damaged files, and reads cut short.
 * initTestCase must succeed first, because every later test reads the shared m_copia and
 * m_descricoes without changing them.
 */
#include "catalog/uCopiaCatalogo.h"
#include "catalog/uLeituraCatalogo.h"
#include "catalog/uServicoCatalogo.h"
#include "data/uConexao.h"
#include "data/uDMimport.h"
#include "data/uSql.h"
#include "sale/uCatalogo.h"
#include "tests/support/AmbienteTeste.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <random>

// The catalogue copy against the server it copies: on a catalogue of 100,000 products made to tease the
// collation (accents, case, blanks, digits, signs, equal descriptions under several codes, several and no
// auxiliary codes, codes that point nowhere), the copy's description search must give the statement's rows in
// the statement's order, and its code look-ups the server's answers.
class TstNucleoCopiaCatalogo : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void pesosComoOServidor();
    void pesquisaComoOComando_data();
    void pesquisaComoOComando();
    void pesquisasAleatorias();
    void buscasComoOServidor_data();
    void buscasComoOServidor();
    void arquivoIdaEVolta();
    void arquivoDanificadoRecusado_data();
    void arquivoDanificadoRecusado();
    void leituraInterrompidaAoFechar();

  private:
    // Owns the test environment; cleanupTestCase drops it only after the copy.
    std::unique_ptr<AmbienteTeste> m_amb;
    // The copy read from the server in initTestCase; each later test reads it and none replaces
    // it.
    std::shared_ptr<const CopiaCatalogo> m_copia;
    // Every generated description in insertion order, including those stored as NULL, so that
    // later products and the random searches can reuse real texts.
    std::vector<QString> m_descricoes;
};

namespace {

constexpr int numProdutos = 100000;

// Words that differ only by accent, case or letter form, with digits, signs and letters outside
// plain ASCII, so that collation differences show up in both sort and match.
const QStringList palavras = {
    QStringLiteral("CAFÉ"),    QStringLiteral("Café"),     QStringLiteral("cafe"),
    QStringLiteral("AÇÚCAR"),  QStringLiteral("acucar"),   QStringLiteral("MAÇÃ"),
    QStringLiteral("maca"),    QStringLiteral("PÃO"),      QStringLiteral("pao"),
    QStringLiteral("FEIJÃO"),  QStringLiteral("Feijao"),   QStringLiteral("LEITE"),
    QStringLiteral("Água"),    QStringLiteral("AGUA"),     QStringLiteral("Sabão"),
    QStringLiteral("SABAO"),   QStringLiteral("Óleo"),     QStringLiteral("OLEO"),
    QStringLiteral("Coração"), QStringLiteral("ÆSIR"),     QStringLiteral("Straße"),
    QStringLiteral("STRASSE"), QStringLiteral("¼ KG"),     QStringLiteral("1KG"),
    QStringLiteral("500g"),    QStringLiteral("500G"),     QStringLiteral("2,5L"),
    QStringLiteral("N°1"),     QStringLiteral("Nº 1"),     QStringLiteral("100%"),
    QStringLiteral("C/ SAL"),  QStringLiteral("S/AÇÚCAR"), QStringLiteral("(LIGHT)"),
    QStringLiteral("-ZERO-"),  QStringLiteral("Œuvre"),    QStringLiteral("Ÿves"),
    QStringLiteral("ÑANDU"),   QStringLiteral("über"),     QStringLiteral("ÉCLAIR"),
    QStringLiteral("éclair"),  QStringLiteral("torrado"),  QStringLiteral("TORRADO"),
    QStringLiteral("moído"),   QStringLiteral("MOIDO"),    QStringLiteral("a_b"),
    QStringLiteral("X"),       QStringLiteral("ARROZ"),    QStringLiteral("Integral"),
    QStringLiteral("€5"),      QStringLiteral("Ð Þ þ"),    QStringLiteral("ÿ"),
    QStringLiteral("Ø"),
};

// Joins 1 to 5 random words. A separator roll of 0 gives two blanks, 1 gives a hyphen and anything
// else one blank, so each form has odds of 1, 1 and 8 in 10; the result is cut to 80 characters.
QString descricaoAleatoria(std::mt19937& g) {
    std::uniform_int_distribution<int> nPal(1, 5), qual(0, int(palavras.size()) - 1), sep(0, 9);
    QString d;
    const int n = nPal(g);
    for (int i = 0; i < n; ++i) {
        if (i) {
            const int s = sep(g);
            d += s == 0 ? QStringLiteral("  ") : s == 1 ? QStringLiteral("-") : QStringLiteral(" ");
        }
        d += palavras[qual(g)];
    }
    if (sep(g) == 0) d += QLatin1Char(' '); // a blank at the end, kept by the varchar
    return d.left(80);
}

// Runs the same description statement the sale screen uses and turns columns 0 to 3 into procod,
// procodaux, prodes and price. If the statement fails, the test is marked failed and an empty list
// is returned.
QVector<TLinhaProd> linhasDoComando(Conexao& cat, const QString& texto) {
    QVector<QSqlRecord> rs;
    if (!cat.abrir(Catalogo::sqlPesquisaDescricao(texto), &rs)) {
        QTest::qFail(qPrintable(cat.ultimoErro().text()), __FILE__, __LINE__);
        return {};
    }
    // Trailing blanks are dropped from every text column, so rows compare on the characters before
    // them.
    auto semBrancos = [](QString s) {
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        return s;
    };
    QVector<TLinhaProd> v;
    for (const QSqlRecord& r : rs) {
        TLinhaProd l;
        l.procod = semBrancos(r.value(0).toString());
        l.procodaux = semBrancos(r.value(1).toString());
        l.prodes = semBrancos(r.value(2).toString());
        // A NULL or unreadable price becomes a default Moeda, so such rows still compare.
        l.proprc1 = Moeda::deVariant(r.value(3)).value_or(Moeda());
        v.append(l);
    }
    return v;
}

// One row as a single pipe-joined string with the price in two decimals, which gives both the
// equality test and the failure message.
QString mostrar(const TLinhaProd& l) {
    return QStringLiteral("%1|%2|%3|%4").arg(l.procod, l.procodaux, l.prodes, l.proprc1.formata2());
}

// Rows of the copy against the statement's; on a difference, the first place where they part.
void compararCom(const CopiaCatalogo& copia, Conexao& cat, const QString& texto) {
    const QVector<TLinhaProd> esperadas = linhasDoComando(cat, texto);
    const auto achadas = copia.pesquisar(texto);
    // The common prefix is compared first, so a failure names the first differing row. For
    // example, 12 rows from the statement against 11 from the copy, with row 5 different, reports
    // row 5 rather than the counts.
    const int n = int(std::min<size_t>(size_t(esperadas.size()), achadas.size()));
    for (int i = 0; i < n; ++i) {
        // pesquisar returns row indexes into the copy, and linha turns them back into rows.
        const QString e = mostrar(esperadas[i]), a = mostrar(copia.linha(achadas[size_t(i)]));
        if (e != a)
            QFAIL(qPrintable(
                QStringLiteral("'%1', linha %2: comando %3, cópia %4").arg(texto).arg(i).arg(e, a)));
    }
    if (size_t(esperadas.size()) != achadas.size())
        QFAIL(qPrintable(QStringLiteral("'%1': comando %2 linhas, cópia %3")
                             .arg(texto)
                             .arg(esperadas.size())
                             .arg(achadas.size())));
}

} // namespace

void TstNucleoCopiaCatalogo::initTestCase() {
    m_amb = std::make_unique<AmbienteTeste>();
    QVERIFY(m_amb->pronto());
    Conexao& cat = DMImp->FDConnection1;
    // A fixed seed gives the same catalogue on every run, so a failure can be reproduced.
    std::mt19937 g(20261214);
    // Prices range from 0 to 99999 cents, each product gets 0 to 3 auxiliary codes, and dado works
    // as a percentage roll.
    std::uniform_int_distribution<int> preco(0, 99999), nAux(0, 3), dado(0, 99);
    // Rows go in through prepared statements, a few thousand per transaction.
    struct Linha {
        bool produto;
        QVariantList valores;
    };
    std::vector<Linha> linhas;
    int aux = 0;
    for (int i = 0; i < numProdutos; ++i) {
        // Every tenth description repeats an earlier one under another code: ties left to procod.
        QString d = (i > 10 && dado(g) < 10) ? m_descricoes[size_t(g() % m_descricoes.size())]
                                             : descricaoAleatoria(g);
        // About 3 descriptions in 100 go fully lower case.
        if (dado(g) < 3) d = d.toLower();
        m_descricoes.push_back(d);
        // Codes not in the order of their descriptions, some not zero-filled.
        const QString codigo = dado(g) < 5
                                   ? QString::number(900000 + i)
                                   : QStringLiteral("1%1").arg(7919 * i % 1000003, 13, 10, QLatin1Char('0'));
        // About 1 product in 100 gets a NULL description.
        const QVariant prodes = dado(g) == 0 ? QVariant() : QVariant(d);
        const int centavos = preco(g);
        // The price goes in as decimal text: 12345 cents gives "123.45" and 7 gives "0.07". About
        // 1 in 100 is NULL.
        const QVariant valor = dado(g) == 0 ? QVariant()
                                            : QVariant(QStringLiteral("%1.%2")
                                                           .arg(centavos / 100)
                                                           .arg(centavos % 100, 2, 10, QLatin1Char('0')));
        linhas.push_back({true, {codigo, prodes, valor}});
        // Auxiliary codes are "78" plus 11 digits of n·37 mod 10000019, where n counts every
        // auxiliary code so far; the first is "7800000000037".
        const int k = nAux(g);
        for (int j = 0; j < k; ++j)
            linhas.push_back(
                {false,
                 {QStringLiteral("78%1").arg(++aux * 37 % 10000019, 11, 10, QLatin1Char('0')), codigo}});
    }
    // Auxiliary codes of products that are gone; one of them takes a demo product's code.
    linhas.push_back({false, {QStringLiteral("0000000000999"), QStringLiteral("99999999999999")}});
    // Neither target procod can be generated, since the generated fourteen-digit codes all begin
    // with 1.
    linhas.push_back({false, {QStringLiteral("00000000000123"), QStringLiteral("99999999999998")}});
    // 5000 rows go in per transaction. A failed insert ends the batch with false, and QVERIFY2
    // then stops initTestCase with the server's error.
    for (size_t ini = 0; ini < linhas.size(); ini += 5000) {
        const bool ok = cat.executarEmTransacao([&](Conexao::Lote& lote) {
            for (size_t i = ini; i < std::min(linhas.size(), ini + 5000); ++i)
                if (!lote.executar(
                        linhas[i].produto
                            ? QStringLiteral("insert into produto (procod, prodes, proprc1) values (?, ?, ?)")
                            : QStringLiteral("insert into produtoaux (procodaux, procod) values (?, ?)"),
                        linhas[i].valores))
                    return false;
            return true;
        });
        QVERIFY2(ok, qPrintable(cat.ultimoErro().text()));
    }
    QString erro;
    // The copy is read over its own named connection to the same server and database.
    Conexao leitura(QStringLiteral("leitura_teste"));
    leitura.definir(cat.servidor(), cat.banco());
    m_copia = LeituraCatalogo::ler(leitura, &erro);
    QVERIFY2(m_copia, qPrintable(erro));
    QVERIFY(m_copia->pesquisaExata());
    // The check is "at least" because the database may already hold other products, such as the
    // code 123 looked up below.
    QVERIFY(m_copia->produtos() >= size_t(numProdutos));
}

void TstNucleoCopiaCatalogo::cleanupTestCase() {
    // The copy is released before the environment that holds the server.
    m_copia.reset();
    m_amb.reset();
}

void TstNucleoCopiaCatalogo::pesosComoOServidor() {
    Conexao& cat = DMImp->FDConnection1;
    // Each byte's rank among the one-letter texts under the column's collation, as the server sorts them.
    const QString letras = QStringLiteral(
        "with recursive n (i) as (select 1 from rdb$database union all select i + 1 from n where i < 255), "
        "l (i, s) as (select i, cast(cast(ascii_char(i) as varchar(1) character set win1252) as varchar(1) "
        "character set win1252) collate win_ptbr from n) ");
    const auto linhas = AmbienteTeste::linhas(
        cat, letras + QStringLiteral(
                          "select a.i, (select count(*) from l b where b.s < a.s) from l a order by a.i"));
    // Byte 0 is left out, so 255 rows are expected.
    QCOMPARE(linhas.size(), 255);
    const uint8_t* pesos = ColacaoPtbr::pesos();
    // Each table weight must equal the server's rank, so bytes the collation takes as equal share
    // one weight and the next byte's weight skips past them.
    for (const QSqlRecord& r : linhas)
        QVERIFY2(pesos[r.value(0).toInt()] == r.value(1).toInt(),
                 qPrintable(QStringLiteral("byte %1: servidor %2, tabela %3")
                                .arg(r.value(0).toInt())
                                .arg(r.value(1).toInt())
                                .arg(pesos[r.value(0).toInt()])));
    // LIKE takes as the same letter exactly what the sort takes as equal.
    QCOMPARE(
        AmbienteTeste::valor(
            cat, letras + QStringLiteral("select count(*) from l a, l b where b.i not in (32, 37, 95) and "
                                         "((a.s like b.s) <> (a.s = b.s))"))
            .toInt(),
        0);
}

void TstNucleoCopiaCatalogo::pesquisaComoOComando_data() {
    QTest::addColumn<QString>("texto");
    QTest::newRow("começo, maiúsculas com acento") << "CAFÉ";
    QTest::newRow("sem acento") << "CAFE";
    QTest::newRow("minúsculas") << "café";
    QTest::newRow("cedilha e til digitados") << "MAÇÃ";
    QTest::newRow("cedilha e til não") << "MACA";
    QTest::newRow("palavra do meio") << "TORRADO MO";
    QTest::newRow("uma letra além do mínimo") << "AÇÚCA";
    QTest::newRow("nenhum") << "ZZZZQ";
    QTest::newRow("dois brancos") << "CAFE  ";
    QTest::newRow("branco no fim") << "ARROZ ";
    QTest::newRow("Æ como A") << "ASIR";
    QTest::newRow("ß como S") << "STRASE";
    QTest::newRow("¼ como 1") << "1 KG";
    QTest::newRow("algarismos") << "500G";
    QTest::newRow("sinais") << "C/ S";
    QTest::newRow("º e °") << "NO 1";
    QTest::newRow("por cento é curinga") << "CAF%ADO";
    QTest::newRow("sublinhado é curinga") << "C_FE";
    QTest::newRow("só curingas") << "____";
    QTest::newRow("por cento só") << "%%%%";
    QTest::newRow("letras além do Latin-1") << "ŒUVRE";
    QTest::newRow("Ÿ e ÿ") << "YVES";
    QTest::newRow("Ð e Þ") << "D T T";
    QTest::newRow("hífen") << "-ZERO-";
    QTest::newRow("euro") << "€5 A";
}

void TstNucleoCopiaCatalogo::pesquisaComoOComando() {
    QFETCH(QString, texto);
    // The copy's rows must match the statement's rows and order for each typed text, wildcards
    // included.
    compararCom(*m_copia, DMImp->FDConnection1, texto);
}

void TstNucleoCopiaCatalogo::pesquisasAleatorias() {
    // Pieces of real descriptions, typed in upper case as the field does, now and then without accents.
    std::mt19937 g(7);
    auto semAcento = [](const QString& s) {
        QString r = s.normalized(QString::NormalizationForm_D);
        r.remove(QRegularExpression(QStringLiteral("\\p{Mn}")));
        return r;
    };
    Conexao& cat = DMImp->FDConnection1;
    // The loop makes 1000 tries, but pieces that Catalogo would refuse, or that are shorter than
    // letrasPesquisa, are skipped, so fewer searches are compared.
    for (int i = 0; i < 1000; ++i) {
        const QString& d = m_descricoes[g() % m_descricoes.size()];
        // Pieces are 4 to 9 characters long. When the description is no longer than that, the
        // piece starts at 0 and may come out short enough to be skipped.
        const int tam = 4 + int(g() % 6);
        const int de = d.size() > tam ? int(g() % uint32_t(d.size() - tam + 1)) : 0;
        QString texto = d.mid(de, tam).toUpper();
        // One piece in three is decomposed (NFD) and stripped of combining marks, as if typed
        // without accents.
        if (g() % 3 == 0) texto = semAcento(texto);
        if (!Catalogo(cat).caracteresNaoAceitos(texto).isEmpty() || texto.size() < Catalogo::letrasPesquisa)
            continue;
        compararCom(*m_copia, cat, texto);
        // QFAIL in compararCom only leaves compararCom, so the loop checks for a failure itself
        // and stops at the first one.
        if (QTest::currentTestFailed()) return;
    }
}

void TstNucleoCopiaCatalogo::buscasComoOServidor_data() {
    QTest::addColumn<QString>("codigo");
    QTest::newRow("código do produto do demo") << "123";
    // This is the code generated for i = 1 when it is zero-filled.
    QTest::newRow("código zero-preenchido") << "10000000007919";
    QTest::newRow("código não preenchido") << "900007";
    // The first auxiliary code generated.
    QTest::newRow("código auxiliar") << "7800000000037";
    // An auxiliary code whose product does not exist.
    QTest::newRow("auxiliar sem produto") << "0000000000999";
    QTest::newRow("auxiliar sem produto cobre o código") << "123";
    QTest::newRow("inexistente") << "55555";
    QTest::newRow("longo demais") << "123456789012345";
    QTest::newRow("caractere fora do conjunto") << "12☃";
    QTest::newRow("vazio") << "";
}

void TstNucleoCopiaCatalogo::buscasComoOServidor() {
    QFETCH(QString, codigo);
    Catalogo servidor(DMImp->FDConnection1);
    Produto esperado, achado;
    // The server's answer is the reference and may be anything except an error; the copy must
    // return the same ResultadoBusca.
    const ResultadoBusca r = servidor.buscarProduto(codigo, &esperado);
    QVERIFY(r != ResultadoBusca::Erro);
    QCOMPARE(int(m_copia->buscarProduto(codigo, &achado)), int(r));
    if (r == ResultadoBusca::Encontrado) {
        QCOMPARE(achado.procod, esperado.procod);
        QCOMPARE(achado.prodes, esperado.prodes);
        QCOMPARE(achado.preco.has_value(), esperado.preco.has_value());
        if (esperado.preco) QCOMPARE(achado.preco->bruto(), esperado.preco->bruto());
    }
    // Employees and tenders, with the same codes read as numbers.
    Funcionario fe, fa;
    QCOMPARE(int(m_copia->buscarFuncionario(codigo, &fa)), int(servidor.buscarFuncionario(codigo, &fe)));
    QCOMPARE(fa.nome, fe.nome);
    bool numero = false;
    // Tenders are checked only when the code parses as an int. "123456789012345" exceeds the int
    // range and "" does not parse, so both skip this part.
    const int n = codigo.toInt(&numero);
    if (numero) {
        FormaPagamento ze, za;
        QCOMPARE(int(m_copia->buscarFormaPagamento(n, &za)), int(servidor.buscarFormaPagamento(n, &ze)));
        QCOMPARE(za.nome, ze.nome);
        QCOMPARE(za.cartao, ze.cartao);
    }
}

void TstNucleoCopiaCatalogo::arquivoIdaEVolta() {
    QTemporaryDir pasta;
    // The subfolder does not exist yet, and gravar must still succeed.
    const QString arquivo = pasta.filePath(QStringLiteral("catalogo/catalogo.bin"));
    QString erro;
    QVERIFY2(m_copia->gravar(arquivo, &erro), qPrintable(erro));
    const auto lida = CopiaCatalogo::carregar(arquivo, &erro);
    QVERIFY2(lida, qPrintable(erro));
    QCOMPARE(lida->atualizadoEm(), m_copia->atualizadoEm());
    QCOMPARE(lida->produtos(), m_copia->produtos());
    for (const QString& texto :
         {QStringLiteral("CAFE"), QStringLiteral("C_FE%MOIDO"), QStringLiteral("STRASE")}) {
        const auto a = m_copia->pesquisar(texto), b = lida->pesquisar(texto);
        QCOMPARE(b.size(), a.size());
        for (size_t i = 0; i < a.size(); ++i)
            QCOMPARE(mostrar(lida->linha(b[i])), mostrar(m_copia->linha(a[i])));
    }
    Produto p;
    // Auxiliary codes whose product is missing must still find nothing after the copy has been
    // saved and loaded.
    QCOMPARE(lida->buscarProduto(QStringLiteral("0000000000999"), &p), ResultadoBusca::NaoEncontrado);
    QCOMPARE(lida->buscarProduto(QStringLiteral("123"), &p), ResultadoBusca::NaoEncontrado);
    FormaPagamento f;
    // Tender 1 must survive the round trip.
    QCOMPARE(lida->buscarFormaPagamento(1, &f), ResultadoBusca::Encontrado);
}

void TstNucleoCopiaCatalogo::arquivoDanificadoRecusado_data() {
    QTest::addColumn<QString>("dano");
    QTest::newRow("cortado ao meio") << "cortado";
    QTest::newRow("um byte trocado") << "byte";
    QTest::newRow("outra versão") << "versao";
    QTest::newRow("vazio") << "vazio";
}

void TstNucleoCopiaCatalogo::arquivoDanificadoRecusado() {
    QFETCH(QString, dano);
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("catalogo.bin"));
    QString erro;
    QVERIFY2(m_copia->gravar(arquivo, &erro), qPrintable(erro));
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 tam = f.size();
    // The damage is either truncation to half the size, one byte 1000 from the end with bit 0x10
    // flipped, byte 8 overwritten with 99, or truncation to nothing.
    if (dano == QLatin1String("cortado")) {
        QVERIFY(f.resize(tam / 2));
    } else if (dano == QLatin1String("byte")) {
        f.seek(tam - 1000);
        char c;
        f.getChar(&c);
        f.seek(tam - 1000);
        f.putChar(char(c ^ 0x10));
    } else if (dano == QLatin1String("versao")) {
        f.seek(8);
        f.putChar(char(99));
    } else {
        QVERIFY(f.resize(0));
    }
    f.close();
    erro.clear();
    // Each kind of damage must make carregar return nothing and fill erro.
    QVERIFY(!CopiaCatalogo::carregar(arquivo, &erro));
    QVERIFY(!erro.isEmpty());
}

// A program closing while the copy is read from Telvo does not wait for the rest of the rows, and leaves the
// copy on disk as it was.
void TstNucleoCopiaCatalogo::leituraInterrompidaAoFechar() {
    Conexao& cat = DMImp->FDConnection1;
    {
        Conexao leitura(QStringLiteral("leitura_parada"));
        leitura.definir(cat.servidor(), cat.banco());
        // The stop flag is already set before the read begins, so ler must give up and return
        // nothing with this exact message.
        const std::atomic<bool> parar{true};
        QString erro;
        QVERIFY(!LeituraCatalogo::ler(leitura, &erro, &parar));
        QCOMPARE(erro, QStringLiteral("leitura interrompida"));
    }
    // The default file is removed first, so its absence at the end shows that the interrupted
    // update wrote nothing.
    const QString arquivo = ServicoCatalogo::arquivoPadrao();
    QFile::remove(arquivo);
    {
        ServicoCatalogo servico;
        servico.definirOrigem(cat.servidor(), cat.banco());
        // Leaving this block destroys the service while atualizando() still reports an update in
        // progress.
        QVERIFY(servico.atualizar());
        QVERIFY(servico.atualizando());
    }
    QVERIFY(!QFile::exists(arquivo));
}

// The test class is declared in this source file, so its moc output is included right after the
// main.
QTEST_GUILESS_MAIN(TstNucleoCopiaCatalogo)
#include "tst_nucleo_copia_catalogo.moc"
