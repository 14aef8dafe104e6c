/*
 * Exercises the slip-printing core with Qt Test data-driven slots: each *_data slot adds rows that
 * QFETCH hands to the slot of the same name. The slip tests build a sale with vendaDeTeste, lay it
 * out with Cupom::montar and turn it into bytes with Cupom::codificar. lerEscPos then reads those
 * bytes back into an Impresso, so lines, barcodes, large type, cuts and drawer pulses can be
 * checked from the bytes alone. The transport tests send the same job through TransporteImpressora
 * to an ImpressoraRede or a file and time each send, while the queue test watches FilaImpressao's
 * concluido signal. The database tests create an AmbienteTeste and check pronto before building
 * ImpressoraStore on DM->DbvConnection.
 */
#include "data/uDM.h"
#include "printer/uCupom.h"
#include "printer/uEscPos.h"
#include "printer/uFilaImpressao.h"
#include "printer/uImpressoraStore.h"
#include "printer/uServicoImpressora.h"
#include "printer/uTransporteImpressora.h"
#include "tests/support/AmbienteTeste.h"
#include "tests/support/ImpressoraTeste.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Registers the code-page enum with Qt's meta-type system so QTest::addColumn and QFETCH can carry
// it as a column in codificacao_data.
Q_DECLARE_METATYPE(EscPos::PaginaCodigo)

// The slip printer without a window: the code pages, the slip's layout read back from its bytes, the
// transports against a test printer, the queue's deadline and the settings and reprint against the real
// local database.
class TstNucleoImpressora : public QObject {
    Q_OBJECT
  private slots:
    void codificacao_data();
    void codificacao();
    void cupom_data();
    void cupom();
    void qrCode();
    void destino_data();
    void destino();
    void transporte_data();
    void transporte();
    void filaNuncaPrendeQuemChama();
    void configuracaoGravada();
    void reimpressao_data();
    void reimpressao();
};

namespace {

// Builds one sale whose figures are all wide. The first item is 9999,999 × 12,90, given as
// 128999,99, and the second is 9999999,99. Their sum, 10128999,98, is the subtotal, and
// 10129000,00 paid in cash leaves 0,02 change. colunasDescricao cuts the accented description to
// that many characters. ficha, when present, is the number the tests expect as a ten-digit
// zero-padded barcode and in large type.
DadosCupom vendaDeTeste(int colunasDescricao, std::optional<int> ficha) {
    DadosCupom d;
    d.cabecalho = {QStringLiteral("Padaria São João"), QStringLiteral("Rua da Conceição, 123 - Centro")};
    d.terminal = QStringLiteral("01");
    d.turno = 7;
    d.operador = QStringLiteral("12 - José Antônio");
    d.quando = QDateTime(QDate(2024, 3, 25), QTime(18, 30, 5));
    // The source text has 41 characters, so left(40) drops only its last letter; cupom checks that
    // the result is 40 long.
    const QString descricao =
        QStringLiteral("PÃO FRANCÊS ESPECIAL AÇÚCAR MASCAVO ÓTIMO").left(colunasDescricao);
    d.itens << DadosCupom::Item{
        QStringLiteral("00000000000123"), descricao, Moeda::converte(QStringLiteral("9999,999")),
        Moeda::converte(QStringLiteral("12,90")), Moeda::converte(QStringLiteral("128999,99"))};
    d.itens << DadosCupom::Item{
        QStringLiteral("7"), QStringLiteral("Café"), Moeda::converte(QStringLiteral("1")),
        Moeda::converte(QStringLiteral("9999999,99")), Moeda::converte(QStringLiteral("9999999,99"))};
    d.subtotal = Moeda::converte(QStringLiteral("10128999,98"));
    d.pagamentos << DadosCupom::Pagamento{QStringLiteral("Dinheiro"),
                                          Moeda::converte(QStringLiteral("10129000,00"))};
    d.troco = Moeda::converte(QStringLiteral("0,02"));
    d.venda = 4321;
    d.ficha = ficha;
    return d;
}

} // namespace

void TstNucleoImpressora::codificacao_data() {
    QTest::addColumn<EscPos::PaginaCodigo>("pagina");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("lido");     // what the printer shows
    QTest::addColumn<QByteArray>("bytes"); // empty: not checked
    const auto cp860 = EscPos::PaginaCodigo::CP860;
    const auto cp850 = EscPos::PaginaCodigo::CP850;
    // The phrase uses only letters and symbols both tables carry, so it must come back unchanged
    // through either page.
    const QString frase = QStringLiteral("Pão de Açúcar, AÇAÍ, Ótimo, Ênfase, à vista, nº 5, 1ª via, 30°");
    QTest::newRow("860 frase") << cp860 << frase << frase << QByteArray();
    QTest::newRow("850 frase") << cp850 << frase << frase << QByteArray();
    // The same letter is another byte in each table: a table swapped prints the wrong letter.
    QTest::newRow("860 ã Ã õ Õ") << cp860 << QStringLiteral("ãÃõÕ") << QStringLiteral("ãÃõÕ")
                                 << QByteArray("\x84\x8e\x94\x99");
    QTest::newRow("850 ã Ã õ Õ") << cp850 << QStringLiteral("ãÃõÕ") << QStringLiteral("ãÃõÕ")
                                 << QByteArray("\xc6\xc7\xe4\xe5");
    QTest::newRow("860 ç Ç é") << cp860 << QStringLiteral("çÇé") << QStringLiteral("çÇé")
                               << QByteArray("\x87\x80\x82");
    // A letter the table lacks loses its accent; a symbol it lacks is '?'; control characters never pass.
    QTest::newRow("860 sem ä") << cp860 << QStringLiteral("Mäe") << QStringLiteral("Mae")
                               << QByteArray("Mae");
    // ESC (0x1b) is a control character, so it becomes '?' like the euro sign, while the '@' after
    // it stays plain text. Had ESC passed, ESC @ would reach the printer as the ESC/POS initialise
    // command in the middle of the text.
    QTest::newRow("€ e controle") << cp860 << QStringLiteral("5€\x1b@") << QStringLiteral("5??@")
                                  << QByteArray("5??@");
}

// Each input character must give exactly one byte, so nothing is dropped or expanded. The bytes
// are compared only when the row supplies them, and decoding with the same page must give what the
// printer shows.
void TstNucleoImpressora::codificacao() {
    QFETCH(EscPos::PaginaCodigo, pagina);
    QFETCH(QString, texto);
    QFETCH(QString, lido);
    QFETCH(QByteArray, bytes);
    const QByteArray codificado = EscPos::codificar(texto, pagina);
    QCOMPARE(codificado.size(), texto.size());
    if (!bytes.isEmpty()) QCOMPARE(codificado, bytes);
    QCOMPARE(EscPos::decodificar(codificado, pagina), lido);
}

// Eight rows: both paper widths, both code pages, with and without a ficha.
void TstNucleoImpressora::cupom_data() {
    QTest::addColumn<int>("colunas");
    QTest::addColumn<int>("codepage");
    QTest::addColumn<bool>("exportada");
    for (int colunas : {48, 32})
        for (int cp : {860, 850})
            for (bool exportada : {true, false})
                QTest::addRow("%d colunas, %d, %s", colunas, cp, exportada ? "exportada" : "não exportada")
                    << colunas << cp << exportada;
}

void TstNucleoImpressora::cupom() {
    QFETCH(int, colunas);
    QFETCH(int, codepage);
    QFETCH(bool, exportada);
    // Exported is modelled by ficha 123 being present; without it the slip must carry the
    // not-exported notice and no barcode.
    const DadosCupom d = vendaDeTeste(40, exportada ? std::optional<int>(123) : std::nullopt);
    QCOMPARE(d.itens.first().descricao.size(), 40);
    const Impresso p =
        lerEscPos(Cupom::codificar(Cupom::montar(d, colunas), EscPos::paginaDoNumero(codepage)));
    QVERIFY2(p.desconhecidos.isEmpty(), qPrintable(p.desconhecidos.join(QLatin1Char(' '))));
    QCOMPARE(p.paginaCodigo, codepage);
    // Every line must fit the paper, and lines printed in large type count double, so at 32
    // columns a large line may hold at most 16 characters.
    for (const QString& l : p.linhas) {
        const int largura = p.grandes.contains(l) ? 2 * int(l.size()) : int(l.size());
        QVERIFY2(largura <= colunas,
                 qPrintable(QStringLiteral("%1 > %2: [%3]").arg(largura).arg(colunas).arg(l)));
    }
    const QString texto = p.texto();
    // Accents as typed, the header, every figure whole.
    for (const QString& trecho :
         {QStringLiteral("Padaria São João"), QStringLiteral("José Antônio"),
          QStringLiteral("25/03/2024 18:30:05"), QStringLiteral("9999,999 x 12,90"),
          QStringLiteral("128999,99"), QStringLiteral("9999999,99"), QStringLiteral("10128999,98"),
          QStringLiteral("10129000,00"), QStringLiteral("0,02"), QStringLiteral("Dinheiro"),
          QStringLiteral("Turno 7"), QStringLiteral("Venda nº 4321")})
        QVERIFY2(texto.contains(trecho), qPrintable(trecho + QStringLiteral(" em:\n") + texto));
    // The 40-character description is all there, wrapped at blanks.
    for (const QString& palavra : d.itens.first().descricao.split(QLatin1Char(' ')))
        QVERIFY2(texto.contains(palavra), qPrintable(palavra));
    // Exactly one cut and no drawer pulse for every slip in these rows.
    QCOMPARE(p.cortes, 1);
    QCOMPARE(p.gavetas, 0);
    if (exportada) {
        QCOMPARE(p.codigosBarras, QStringList{QStringLiteral("0000000123")});
        QVERIFY(!p.grandes.isEmpty());
        QVERIFY(p.grandes.first().contains(QLatin1String("123")));
        QVERIFY(!texto.contains(QStringLiteral("NÃO EXPORTADA")));
    } else {
        QVERIFY(p.codigosBarras.isEmpty());
        QVERIFY(p.grandes.isEmpty());
        QVERIFY(texto.contains(QStringLiteral("VENDA NÃO EXPORTADA")));
    }
}

void TstNucleoImpressora::qrCode() {
    // The 28-character prefix plus 300 filler bytes gives 328 bytes, more than 255. The QR command
    // must therefore carry a length wider than one byte, and the reader must still return the data
    // intact.
    const QByteArray dados = QByteArray("00020126580014br.gov.bcb.pix") + QByteArray(300, 'x');
    // Builds the job in print order: initialise, QR, drawer pulse, cut. The reader must recognise
    // each command, so desconhecidos stays empty.
    const Impresso p = lerEscPos(EscPos::Construtor().iniciar().qrCode(dados).abrirGaveta().cortar().bytes());
    QVERIFY(p.desconhecidos.isEmpty());
    QCOMPARE(p.qrs, QVector<QByteArray>{dados});
    QCOMPARE(p.gavetas, 1);
    QCOMPARE(p.cortes, 1);
}

void TstNucleoImpressora::destino_data() {
    using T = TransporteImpressora::Destino::Tipo;
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("caminho");
    QTest::addColumn<int>("porta");
    // A blank text means no printer at all, with an empty path and port 0.
    QTest::newRow("vazio") << " " << int(T::Nenhum) << "" << 0;
    QTest::newRow("usb") << "/dev/usb/lp0" << int(T::Arquivo) << "/dev/usb/lp0" << 0;
    QTest::newRow("rede") << "192.168.0.50:9100" << int(T::Rede) << "192.168.0.50" << 9100;
    QTest::newRow("rede por nome") << "termica.loja:9100" << int(T::Rede) << "termica.loja" << 9100;
    // The brackets keep the IPv6 address's own colons apart from the port separator, and they are
    // stripped from caminho.
    QTest::newRow("ipv6") << "[::1]:9100" << int(T::Rede) << "::1" << 9100;
    // 70000 is above the 65535 limit for TCP ports, so the text is not taken as host and port and
    // stays a file path, verbatim.
    QTest::newRow("porta inválida") << "host:70000" << int(T::Arquivo) << "host:70000" << 0;
    // Everything after the cups: prefix is the queue name, kept verbatim.
    QTest::newRow("cups") << "cups:Termica_Balcao" << int(T::Cups) << "Termica_Balcao" << 0;
    // A queue name with shell characters is only ever an argument of lp.
    QTest::newRow("cups com ;") << "cups:x; rm -rf /" << int(T::Cups) << "x; rm -rf /" << 0;
}

void TstNucleoImpressora::destino() {
    QFETCH(QString, texto);
    QFETCH(int, tipo);
    QFETCH(QString, caminho);
    QFETCH(int, porta);
    const TransporteImpressora::Destino d = TransporteImpressora::interpretar(texto);
    QCOMPARE(int(d.tipo), tipo);
    QCOMPARE(d.caminho, caminho);
    QCOMPARE(int(d.porta), porta);
}

void TstNucleoImpressora::transporte_data() {
    QTest::addColumn<QString>("impressora"); // pronta, sem papel, muda, fechada, arquivo, pasta inexistente
    QTest::addColumn<bool>("ok");
    // motivo is matched as a substring of the failure text, so an empty motivo always matches.
    QTest::addColumn<QString>("motivo");
    QTest::newRow("rede pronta") << "pronta" << true << "";
    QTest::newRow("arquivo") << "arquivo" << true << "";
    QTest::newRow("rede sem papel") << "sem papel" << false << "sem papel";
    QTest::newRow("aceita e não responde") << "muda" << false << "não respondeu";
    // A refused connection must be reported with the address that was tried.
    QTest::newRow("porta fechada") << "fechada" << false << "127.0.0.1";
    QTest::newRow("pasta inexistente") << "pasta" << false << "/nao/existe";
}

void TstNucleoImpressora::transporte() {
    QFETCH(QString, impressora);
    QFETCH(bool, ok);
    QFETCH(QString, motivo);
    // The directory lives for the whole test so the file destination can still be read back after
    // sending.
    QTemporaryDir pasta;
    std::unique_ptr<ImpressoraRede> rede;
    QString destino;
    if (impressora == QLatin1String("pronta") || impressora == QLatin1String("sem papel") ||
        impressora == QLatin1String("muda")) {
        // The three network modes share one test printer, whose destino() gives the host:port to
        // send to.
        rede = std::make_unique<ImpressoraRede>(
            impressora == QLatin1String("pronta")      ? ImpressoraRede::Modo::Pronta
            : impressora == QLatin1String("sem papel") ? ImpressoraRede::Modo::SemPapel
                                                       : ImpressoraRede::Modo::Muda);
        destino = rede->destino();
    } else if (impressora == QLatin1String("fechada")) {
        // portaFechada gives a local port with nothing listening, so the connection is refused.
        destino = QStringLiteral("127.0.0.1:%1").arg(AmbienteTeste::portaFechada());
    } else if (impressora == QLatin1String("arquivo")) {
        destino = pasta.filePath(QStringLiteral("impressora.prn"));
    } else {
        // A path under a directory that does not exist, so opening it as a file fails.
        destino = QStringLiteral("/nao/existe/lp0");
    }
    const QByteArray trabalho =
        Cupom::codificar(Cupom::montar(vendaDeTeste(40, 77), 48), EscPos::PaginaCodigo::CP860);
    QElapsedTimer relogio;
    relogio.start();
    // enviar returns only once the job is sent or has failed, so the timer spans the connect, the
    // write and any wait for the printer.
    const TransporteImpressora::Resultado r = TransporteImpressora::enviar(destino, trabalho);
    const qint64 ms = relogio.elapsed();
    QVERIFY2(r.ok == ok, qPrintable(r.motivo));
    QVERIFY2(r.motivo.contains(motivo), qPrintable(r.motivo));
    // Whatever the printer does, the deadline holds.
    QVERIFY2(ms < 3300, qPrintable(QString::number(ms)));
    // Failed sends stop here; only successful ones are compared byte for byte.
    if (!ok) return;
    QByteArray recebido;
    if (rede) {
        // The test printer receives the job asynchronously, so the test waits for it before
        // reading what arrived.
        QVERIFY(rede->esperarTrabalhos(1));
        recebido = rede->trabalhos().first();
    } else {
        QFile f(destino);
        QVERIFY(f.open(QIODevice::ReadOnly));
        recebido = f.readAll();
    }
    QCOMPARE(recebido, trabalho);
    // The ficha 77 given to vendaDeTeste must come back as the ten-digit barcode.
    QCOMPARE(lerEscPos(recebido).codigosBarras, QStringList{QStringLiteral("0000000077")});
}

// A printer that accepts and never answers: the caller's event loop keeps turning, and the failure arrives
// within the deadline.
void TstNucleoImpressora::filaNuncaPrendeQuemChama() {
    ImpressoraRede muda(ImpressoraRede::Modo::Muda);
    FilaImpressao fila;
    QSignalSpy concluidos(&fila, &FilaImpressao::concluido);
    QElapsedTimer relogio, desdeUltimo;
    qint64 maiorIntervalo = 0;
    // A 5 ms timer records the longest gap between its ticks. If sending blocked this thread, that
    // gap would grow towards the printer's deadline.
    QTimer tique;
    tique.setInterval(5);
    QObject::connect(&tique, &QTimer::timeout,
                     [&] { maiorIntervalo = qMax(maiorIntervalo, desdeUltimo.restart()); });
    relogio.start();
    desdeUltimo.start();
    tique.start();
    // Two drawer jobs go to the silent printer back to back, and each enfileirar call must return
    // without waiting for the send.
    fila.enfileirar(muda.destino(), Cupom::trabalhoGaveta(), QStringLiteral("gaveta"));
    fila.enfileirar(muda.destino(), Cupom::trabalhoGaveta(), QStringLiteral("gaveta"));
    QVERIFY(concluidos.wait(3500));
    QVERIFY2(relogio.elapsed() < 3300, qPrintable(QString::number(relogio.elapsed())));
    // concluido's third argument carries the Resultado; the first signal reports the first job's
    // failure.
    const auto r = concluidos.first().at(2).value<TransporteImpressora::Resultado>();
    QVERIFY(!r.ok);
    QVERIFY(TransporteImpressora::textoFalha(r).startsWith(QStringLiteral("Impressora não respondeu: ")));
    // Gaps under 100 ms show that the event loop kept turning while the jobs waited.
    QVERIFY2(maiorIntervalo < 100, qPrintable(QString::number(maiorIntervalo)));
    // The second job has its own deadline.
    QTRY_COMPARE_WITH_TIMEOUT(concluidos.size(), 2, 3500);
}

void TstNucleoImpressora::configuracaoGravada() {
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    // The store reads and writes the local database that AmbienteTeste prepared, through
    // DM->DbvConnection.
    ImpressoraStore store(DM->DbvConnection);
    // A new database: no printer, 48 columns, the Portuguese table, nothing automatic.
    const std::optional<ConfigImpressora> padrao = store.ler();
    QVERIFY(padrao);
    QVERIFY(!padrao->ativa());
    QCOMPARE(padrao->colunas, 48);
    QCOMPARE(padrao->codepage, 860);
    QVERIFY(!padrao->automatico);
    QVERIFY(!padrao->gaveta);
    ConfigImpressora c;
    c.destino = QStringLiteral("cups:Térmica");
    c.colunas = 32;
    c.codepage = 850;
    c.cabecalho = {QStringLiteral("Mercearia D'Ávila"), QStringLiteral("Av. Brasil, 10")};
    c.automatico = true;
    c.gaveta = true;
    QVERIFY(store.gravar(c));
    const std::optional<ConfigImpressora> lida = store.ler();
    QVERIFY(lida);
    QCOMPARE(lida->destino, c.destino);
    QCOMPARE(lida->colunas, 32);
    QCOMPARE(lida->codepage, 850);
    QCOMPARE(lida->cabecalho, c.cabecalho);
    QVERIFY(lida->automatico);
    QVERIFY(lida->gaveta);
    // The header lines are stored in one config column joined by '|', and the test checks that
    // column directly rather than only through ler.
    QCOMPARE(AmbienteTeste::valorLocal(QStringLiteral("select IMPRESSORA_CABECALHO from config")).toString(),
             QStringLiteral("Mercearia D'Ávila|Av. Brasil, 10"));
}

void TstNucleoImpressora::reimpressao_data() {
    QTest::addColumn<int>("ultimaFinalizada");
    // ultimaFinalizada is the sale config records as last finished, and ultimoCupom is the sale
    // recorded as last printed, with ficha 55. Every row reprints sale 2. The barcode appears only
    // when the recorded slip is for sale 2.
    QTest::addColumn<int>("ultimoCupom"); // 0: none recorded
    QTest::addColumn<int>("vendaImpressa");
    QTest::addColumn<QString>("codigoBarras"); // empty: none
    QTest::newRow("última exportada") << 2 << 2 << 2 << "0000000055";
    QTest::newRow("última ainda não exportada") << 2 << 1 << 2 << "";
    QTest::newRow("nada exportado") << 2 << 0 << 2 << "";
    QTest::newRow("anterior exportada da lista") << 1 << 2 << 2 << "0000000055";
}

void TstNucleoImpressora::reimpressao() {
    QFETCH(int, ultimaFinalizada);
    QFETCH(int, ultimoCupom);
    QFETCH(int, vendaImpressa);
    QFETCH(QString, codigoBarras);
    AmbienteTeste amb;
    QVERIFY(amb.pronto());
    // The till id from abrirCaixa goes into both sales, and the reprint must report it as turno.
    const int caixa = AmbienteTeste::abrirCaixa();
    // Two finished sales, 1 and 2, identical apart from their id, each with one item and one cash
    // payment leaving 4,20 change.
    for (int v : {1, 2}) {
        AmbienteTeste::executarLocal(
            QStringLiteral(
                "insert into vendas (VENDAID, DATA, HORA, VDD, IDCAIXA, STATUSVENDA, TOTALVENDA, TROCO) "
                "values (%1, '03/25/2024', '18:30:00', 12, %2, 'F', 25.80, 4.20)")
                .arg(v)
                .arg(caixa));
        AmbienteTeste::executarLocal(
            QStringLiteral(
                "insert into vendaitem (VENDA_ITEM_ID, VENDAID, PRODID, PRODNOME, QTDADE, VALORUN, "
                "VALORTOTALPROD) values (1, %1, '123', 'Café Torrado e Moído', 2, 12.90, 25.80)")
                .arg(v));
        AmbienteTeste::executarLocal(
            QStringLiteral("insert into formapag (VENDAID, COD_PAG, NOME_PAG, VALOR_PAG, "
                           "TROCO, VALOR_LIQ) values (%1, 1, 'Dinheiro', 30, 4.20, 25.80)")
                .arg(v));
    }
    // ULTIMAVENDA is set after the inserts and names the sale that counts as last finished.
    AmbienteTeste::executarLocal(QStringLiteral("update config set ULTIMAVENDA = %1").arg(ultimaFinalizada));
    ImpressoraStore store(DM->DbvConnection);
    // With 0 no slip is recorded, so the reprint has no ficha to show.
    if (ultimoCupom) QVERIFY(store.gravarUltimoCupom(ultimoCupom, 55));
    ConfigImpressora c;
    c.destino = QStringLiteral("x");
    // lerReimpressao returns a DadosCupom, the same type a live sale fills, so it goes through
    // montar and codificar like any other slip.
    const std::optional<DadosCupom> d = store.lerReimpressao(c);
    QVERIFY(d);
    QCOMPARE(d->venda, vendaImpressa);
    QCOMPARE(d->itens.size(), 1);
    QCOMPARE(d->itens.first().descricao, QStringLiteral("Café Torrado e Moído"));
    QCOMPARE(d->troco, Moeda::converte(QStringLiteral("4,20")));
    QCOMPARE(d->turno, caixa);
    const Impresso p = lerEscPos(Cupom::codificar(Cupom::montar(*d, 48), EscPos::PaginaCodigo::CP860));
    // An empty expected code means no barcode at all.
    QCOMPARE(p.codigosBarras, codigoBarras.isEmpty() ? QStringList{} : QStringList{codigoBarras});
    QVERIFY(p.texto().contains(QStringLiteral("Café Torrado e Moído")));
}

// QTEST_GUILESS_MAIN gives main a QCoreApplication, so the queue and network tests have an event
// loop without a window system.
QTEST_GUILESS_MAIN(TstNucleoImpressora)
#include "tst_nucleo_impressora.moc"
