#include "data/uConexao.h"
#include "data/uDMimport.h"
#include "data/uSql.h"
#include "sale/uCatalogo.h"
#include "tests/support/AmbienteTeste.h"

#include <QtTest>

// Text the catalogue's character set cannot hold, judged before anything is sent, against the demo
// catalogue as set up (created WIN1252, read through a UTF8 connection): the check must refuse exactly what
// the server refuses, and an accented text it holds must still find its product.
class TstNucleoCatalogo : public QObject {
    Q_OBJECT
  private slots:
    void caracteresDaPesquisa_data();
    void caracteresDaPesquisa();
    void outrosConjuntos_data();
    void outrosConjuntos();
    void codigoNaoAceitoNaoEhEnviado();
    void erroDoServidorReconhecido();
};

void TstNucleoCatalogo::caracteresDaPesquisa_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("recusados");
    QTest::addColumn<int>("produtos"); // distinct products found when nothing is refused
    QTest::newRow("acento maiúsculo") << "CAFÉ"
                                      << "" << 2;
    QTest::newRow("acento minúsculo") << "Café Torrado"
                                      << "" << 1;
    QTest::newRow("cedilha e til") << "MAÇÃ FUJI"
                                   << "" << 1;
    QTest::newRow("só ASCII") << "SUCO"
                              << "" << 1;
    QTest::newRow("sinais do WIN1252") << "€ Š Œ Ž š œ ž Ÿ – — … ™"
                                       << "" << 0;
    QTest::newRow("boneco de neve") << "CAFÉ ☃"
                                    << "☃" << 0;
    QTest::newRow("repetido conta uma vez") << "☃☃ SAL ☃"
                                            << "☃" << 0;
    QTest::newRow("letras de outros alfabetos") << "ŁÓDŹ Ω"
                                                << "ŁŹΩ" << 0;
    QTest::newRow("fora do plano básico") << "CAFÉ 😀"
                                          << "😀" << 0;
}

void TstNucleoCatalogo::caracteresDaPesquisa() {
    QFETCH(QString, texto);
    QFETCH(QString, recusados);
    QFETCH(int, produtos);
    AmbienteTeste amb;
    Conexao& cat = DMImp->FDConnection1;
    QCOMPARE(Catalogo(cat).caracteresNaoAceitos(texto), recusados);

    // The server's own verdict on the same text, through the description search's statement.
    QVector<QSqlRecord> linhas;
    const bool aceitou = cat.abrir(Catalogo::sqlPesquisaDescricao(texto.toUpper()), &linhas);
    QVERIFY2(aceitou == recusados.isEmpty(), qPrintable(cat.ultimoErro().text()));
    if (!aceitou) {
        QVERIFY2(Catalogo::erroDeCaracteres(cat.ultimoErro().text()), qPrintable(cat.ultimoErro().text()));
        return;
    }
    QSet<QString> achados;
    for (const QSqlRecord& r : linhas)
        achados.insert(r.value(0).toString().trimmed());
    QCOMPARE(achados.size(), produtos);
}

// Sets a catalogue may be made with, judged without a server.
void TstNucleoCatalogo::outrosConjuntos_data() {
    QTest::addColumn<QString>("conjunto");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("recusados");
    QTest::newRow("ISO8859_1 não tem o euro") << "ISO8859_1"
                                              << "AÇÚCAR €"
                                              << "€";
    QTest::newRow("WIN1252 tem o euro") << "WIN1252"
                                        << "AÇÚCAR €"
                                        << "";
    QTest::newRow("nome como o servidor o guarda") << "WIN1252   "
                                                   << "Ω"
                                                   << "Ω";
    QTest::newRow("UTF8 aceita tudo") << "UTF8"
                                      << "☃ 😀"
                                      << "";
    QTest::newRow("ASCII recusa acentos") << "ASCII"
                                          << "CAFÉ"
                                          << "É";
}

void TstNucleoCatalogo::outrosConjuntos() {
    QFETCH(QString, conjunto);
    QFETCH(QString, texto);
    QFETCH(QString, recusados);
    QCOMPARE(Catalogo::caracteresNaoAceitos(texto, conjunto), recusados);
}

// A code the catalogue cannot hold names nothing: not found, rather than an error of the server.
void TstNucleoCatalogo::codigoNaoAceitoNaoEhEnviado() {
    AmbienteTeste amb;
    Catalogo cat(DMImp->FDConnection1);
    Produto p;
    QCOMPARE(cat.buscarProduto(QStringLiteral("12☃"), &p), ResultadoBusca::NaoEncontrado);
    Funcionario f;
    QCOMPARE(cat.buscarFuncionario(QStringLiteral("1☃"), &f), ResultadoBusca::NaoEncontrado);
    QCOMPARE(DMImp->FDConnection1.ultimoErro().isValid(), false);
    // The same catalogue still answers for a code it holds.
    QCOMPARE(cat.buscarProduto(QStringLiteral("123"), &p), ResultadoBusca::Encontrado);
    QCOMPARE(p.prodes, QStringLiteral("Café Torrado e Moído 500g"));
}

// What the server says when a text gets past the check anyway is recognised, so it can be told in Portuguese.
void TstNucleoCatalogo::erroDoServidorReconhecido() {
    AmbienteTeste amb;
    Conexao& cat = DMImp->FDConnection1;
    QVector<QSqlRecord> linhas;
    QVERIFY(
        !cat.abrir(QStringLiteral("select procod from produto where prodes = ") + Sql::texto("☃"), &linhas));
    QVERIFY2(Catalogo::erroDeCaracteres(cat.ultimoErro().text()), qPrintable(cat.ultimoErro().text()));
    QVERIFY(!Catalogo::erroDeCaracteres(QStringLiteral("Não foi possível conectar ao banco")));
}

QTEST_GUILESS_MAIN(TstNucleoCatalogo)
#include "tst_nucleo_catalogo.moc"
