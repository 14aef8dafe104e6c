#include "bench/apoio_bench.h"
#include "bench/contador_idas.h"
#include "bench/piso_firebird.h"
#include "data/uConexao.h"
#include "data/uDM.h"
#include "data/uDMimport.h"
#include "data/uSql.h"
#include "tests/support/AmbienteJanela.h"
#include "windows/uPrincipal.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPaintEvent>
#include <QStackedWidget>
#include <QtTest>
#include <memory>

// Ringing up a 500-line sale: from Enter on a typed code to the line in the list and the new subtotal on the
// screen, driven through the keys of the real window. After each line the same work runs three more times in
// the same process: as its floor, the program's own database work on the client library with statements
// prepared once (the product by code or auxiliary code in a read-only transaction of its own, then the item
// insert returning its row in a transaction committed at once; the subtotal is summed in memory, as the
// program does); as the least work that still commits each line (the product read in a read-only transaction
// kept open, the insert and its commit); and through the project's data layer. Run on demand:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_venda
// Times in microseconds; idas = round trips to the server.
namespace {

constexpr int linhasPorVenda = 500;
// Product codes and auxiliary codes (EAN) of the demo catalogue.
const QStringList codigos{"131", "124", "7891234567895", "141",   "150",
                          "123", "136", "7891000200117", "12345", "1"};

QByteArray codigo14(const QString& digitado) {
    return digitado.rightJustified(14, QLatin1Char('0')).toUtf8();
}

QString formata2(qint64 centavos) {
    return QStringLiteral("%1,%2").arg(centavos / 100).arg(centavos % 100, 2, 10, QLatin1Char('0'));
}

struct PisoVenda {
    Piso::Banco catalogo;
    Piso::Banco local;
    Piso::Transacao leitura{catalogo, true};
    Piso::Transacao leituraAberta{catalogo, true};
    Piso::Transacao escrita{local};
    std::unique_ptr<Piso::Comando> produto, item, itemMinimo, soma;
    int venda = 0;
    int vendaMinima = 0;
    int itens = 0;
    int itensMinimos = 0;
    qint64 subtotal = 0;

    explicit PisoVenda(const AmbienteTeste& amb)
        : catalogo(QStringLiteral("localhost"), amb.banco(QStringLiteral("telvo_cad.fdb")),
                   AmbienteTeste::senha()),
          local(QStringLiteral("localhost"), amb.banco(QStringLiteral("BD.FDB")), AmbienteTeste::senha()) {
        leitura.iniciar();
        produto = std::make_unique<Piso::Comando>(
            catalogo, leitura,
            "select p.procod, p.prodes, p.proprc1 from produto p where p.procod = "
            "coalesce((select a.procod from produtoaux a where a.procodaux = cast(? as varchar(64))), "
            "cast(? as varchar(64)))");
        leitura.confirmar();
        escrita.iniciar();
        // The program's insert hands back every column of the sale's list (select * from vendaitem).
        Piso::Comando colunas(
            local, escrita,
            "select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = "
            "'VENDAITEM' order by rdb$field_position");
        colunas.abrir(escrita);
        QByteArrayList nomes;
        while (colunas.proxima())
            nomes << '"' + colunas.textoSaida(0) + '"';
        const QByteArray insercao = "insert into vendaitem (vendaid, venda_item_id, prodid, qtdade, valorun, "
                                    "VALORTOTALPROD, prodnome) values (?, ?, ?, ?, ?, ?, ?)";
        item = std::make_unique<Piso::Comando>(local, escrita,
                                               (insercao + " returning " + nomes.join(", ")).constData());
        itemMinimo = std::make_unique<Piso::Comando>(local, escrita, insercao.constData());
        soma = std::make_unique<Piso::Comando>(local, escrita,
                                               "select sum(VALORTOTALPROD) from vendaitem where vendaid = ?");
        Piso::Comando abre(local, escrita,
                           "insert into vendas (data, hora, vdd, idcaixa, statusvenda) values "
                           "(current_date, current_time, 12, 1, 'F') returning vendaid");
        abre.executarUma(escrita);
        venda = int(abre.inteiroSaida(0));
        abre.executarUma(escrita);
        vendaMinima = int(abre.inteiroSaida(0));
        escrita.confirmar();
        leituraAberta.iniciar();
    }

    void gravar(Piso::Comando& c, int idVenda, int numero, Piso::Comando& p) {
        const qint64 preco = p.inteiroSaida(2, -2);
        c.inteiro(0, idVenda);
        c.inteiro(1, numero);
        c.texto(2, p.textoSaida(0));
        c.inteiro(3, 100, -2);
        c.inteiro(4, preco, -2);
        c.inteiro(5, preco, -2);
        c.texto(6, p.textoSaida(1));
    }

    // Microseconds for one line as the program works it; its subtotal in cents.
    double linha(const QString& digitado, qint64* total) {
        const QByteArray codigo = codigo14(digitado);
        QElapsedTimer t;
        t.start();
        leitura.iniciar();
        produto->texto(0, codigo);
        produto->texto(1, codigo);
        if (!produto->executarUma(leitura))
            throw Piso::Erro("produto não encontrado: " + codigo.toStdString());
        leitura.confirmar();
        escrita.iniciar();
        gravar(*item, venda, ++itens, *produto);
        item->executarUma(escrita);
        escrita.confirmar();
        subtotal += produto->inteiroSaida(2, -2);
        *total = subtotal;
        return t.nsecsElapsed() / 1000.0;
    }

    // Microseconds for the least work that still commits the line.
    double linhaMinima(const QString& digitado) {
        const QByteArray codigo = codigo14(digitado);
        QElapsedTimer t;
        t.start();
        produto->texto(0, codigo);
        produto->texto(1, codigo);
        if (!produto->executarUma(leituraAberta))
            throw Piso::Erro("produto não encontrado: " + codigo.toStdString());
        escrita.iniciar();
        gravar(*itemMinimo, vendaMinima, ++itensMinimos, *produto);
        itemMinimo->executar(escrita);
        escrita.confirmar();
        return t.nsecsElapsed() / 1000.0;
    }
};

// The same statements sent through the project's data layer, as the program sent them before it kept
// prepared statements: the auxiliary code, then the product, the insert and the subtotal.
struct CamadaDados {
    int venda = 0;
    int item = 0;

    CamadaDados() {
        AmbienteTeste::executarLocal("insert into vendas (data, hora, vdd, idcaixa, statusvenda) values (" +
                                     Sql::data(QDate::currentDate()) + ", " +
                                     Sql::hora(QTime::currentTime()) + ", 12, 1, 'F')");
        venda = AmbienteTeste::valorLocal("select max(VENDAID) from vendas").toInt();
    }

    // Microseconds for one line; negative on a failed statement.
    double linha(const QString& digitado) {
        QString codigo = QString::fromUtf8(codigo14(digitado));
        QVector<QSqlRecord> aux, prod, soma;
        QElapsedTimer t;
        t.start();
        bool ok = DMImp->FDConnection1.abrir(
            "select PROCODAUX , PROCOD from PRODUTOAUX where PROCODAUX = " + Sql::texto(codigo), &aux);
        if (ok && !aux.isEmpty()) codigo = aux[0].value(1).toString();
        ok = ok &&
             DMImp->FDConnection1.abrir(
                 "select procod, prodes, prounid, proprc1 from produto where PROCOD = " + Sql::texto(codigo),
                 &prod);
        ok = ok && !prod.isEmpty();
        if (ok) {
            const Moeda preco = Moeda::deVariant(prod[0].value(3)).value_or(Moeda());
            ok = DM->DbvConnection.executar(
                "insert into vendaitem (vendaid, venda_item_id, prodid, qtdade, valorun, VALORTOTALPROD, "
                "prodnome) values (" +
                Sql::inteiro(venda) + ", " + Sql::inteiro(++item) + ", " + Sql::texto(codigo) + ", 1.00, " +
                Sql::decimal2(preco) + ", " + Sql::decimal2(preco) + ", " +
                Sql::texto(prod[0].value(1).toString()) + ")");
        }
        ok = ok && DM->DbvConnection.abrir("select sum(VALORTOTALPROD) from vendaitem where vendaid = ?",
                                           &soma, venda);
        const double us = t.nsecsElapsed() / 1000.0;
        return ok ? us : -1;
    }
};

// Rows of the item list repainted, summed from the paint events its viewport receives.
struct PinturaDaLista : QObject {
    int alturaLinha = 18;
    double linhas = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            qint64 area = 0;
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region())
                area += qint64(r.height());
            linhas += double(area) / alturaLinha;
        }
        return false;
    }
};

void BM_VendaDe500Linhas(benchmark::State& state) {
    AmbienteJanela amb;
    AmbienteTeste::abrirCaixa();
    TfrmPrincipal w;
    w.show();
    QCoreApplication::processEvents();
    // From the price-check page to the sale page with the unlock code, as the operator does.
    QTest::keyClicks(parte<QLineEdit>(w, "edtConsultaProduto"), QStringLiteral("9999/"));
    QCoreApplication::processEvents();
    auto* edtValor = parte<QLineEdit>(w, "edtValor");
    auto* edtSubTotal = parte<QLineEdit>(w, "edtSubTotal");
    auto* lista = parte<QAbstractItemView>(w, "GridVendaItem");
    if (parte<QStackedWidget>(w, "TabFundo")->currentIndex() != 0 || w.focusWidget() != edtValor) {
        state.SkipWithError("a página de venda não abriu");
        return;
    }
    auto* grade = qobject_cast<QAbstractScrollArea*>(lista);
    PinturaDaLista pinturaLista;
    if (grade) grade->viewport()->installEventFilter(&pinturaLista);
    std::unique_ptr<PisoVenda> conexoesPiso;
    try {
        conexoesPiso = std::make_unique<PisoVenda>(amb);
    } catch (const Piso::Erro& e) {
        state.SkipWithError(e.what());
        return;
    }
    PisoVenda& piso = *conexoesPiso;
    CamadaDados camada;

    QVector<double> tela, pintura, semPintura, chao, minimo, dados, idasTela, idasPiso, idasMinimo, idasDados,
        linhasPintadas;
    int n = 0;
    for (auto _ : state) {
        const QString codigo = codigos[n % codigos.size()];
        QTest::keyClicks(edtValor, codigo);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        qint64 idas = ContadorIdas::total();
        pinturaLista.linhas = 0;
        QElapsedTimer t;
        t.start();
        QTest::keyClick(edtValor, Qt::Key_Return);
        const double ateTecla = t.nsecsElapsed() / 1000.0;
        // Paint what changed, as the event loop does before it takes the next key.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const double us = t.nsecsElapsed() / 1000.0;
        idasTela << double(ContadorIdas::total() - idas);
        linhasPintadas << pinturaLista.linhas;
        state.SetIterationTime(us / 1e6);
        tela << us;
        pintura << us - ateTecla;
        semPintura << ateTecla;
        ++n;
        if (lista->model()->rowCount() != n) state.SkipWithError("a linha não apareceu na lista");

        qint64 subtotal = 0;
        idas = ContadorIdas::total();
        try {
            chao << piso.linha(codigo, &subtotal);
        } catch (const Piso::Erro& e) {
            state.SkipWithError(e.what());
            break;
        }
        idasPiso << double(ContadorIdas::total() - idas);

        idas = ContadorIdas::total();
        try {
            minimo << piso.linhaMinima(codigo);
        } catch (const Piso::Erro& e) {
            state.SkipWithError(e.what());
            break;
        }
        idasMinimo << double(ContadorIdas::total() - idas);

        idas = ContadorIdas::total();
        const double d = camada.linha(codigo);
        if (d < 0) state.SkipWithError("comando da camada de dados falhou");
        dados << d;
        idasDados << double(ContadorIdas::total() - idas);
    }
    // The sales hold the same lines: the subtotal on the screen must be the floor's, summed and stored.
    qint64 somaPiso = -1;
    try {
        piso.escrita.iniciar();
        piso.soma->inteiro(0, piso.venda);
        piso.soma->executarUma(piso.escrita);
        somaPiso = piso.soma->inteiroSaida(0, -2);
        piso.escrita.confirmar();
    } catch (const Piso::Erro& e) {
        state.SkipWithError(e.what());
    }
    if (edtSubTotal->text() != formata2(somaPiso) || somaPiso != piso.subtotal)
        state.SkipWithError("o subtotal na tela difere do piso");

    informar(state, QStringLiteral("tela_us"), tela);
    informar(state, QStringLiteral("tela_sem_pintura_us"), semPintura);
    informar(state, QStringLiteral("pintura_us"), pintura);
    informar(state, QStringLiteral("piso_us"), chao);
    informar(state, QStringLiteral("piso_minimo_us"), minimo);
    informar(state, QStringLiteral("camada_us"), dados);
    state.counters["tela_por_piso"] = mediana(tela) / mediana(chao);
    state.counters["camada_por_piso"] = mediana(dados) / mediana(chao);
    state.counters["tela_p95_por_mediana"] = percentil(tela, 95) / mediana(tela);
    state.counters["tela_fim_por_inicio"] = mediana(tela.mid(tela.size() - 20)) / mediana(tela.mid(0, 20));
    state.counters["piso_fim_por_inicio"] = mediana(chao.mid(chao.size() - 20)) / mediana(chao.mid(0, 20));
    state.counters["idas_tela_mediana"] = mediana(idasTela);
    state.counters["idas_tela_max"] = percentil(idasTela, 100);
    state.counters["idas_piso_mediana"] = mediana(idasPiso);
    state.counters["tela_por_piso_minimo"] = mediana(tela) / mediana(minimo);
    state.counters["idas_piso_minimo_mediana"] = mediana(idasMinimo);
    state.counters["idas_camada_mediana"] = mediana(idasDados);
    state.counters["linhas_pintadas_mediana"] = mediana(linhasPintadas);
    std::fprintf(
        stderr,
        "venda de %lld linhas (µs)        mediana     p95  20 prim.  20 últ.  idas/linha\n"
        "  programa (tecla→tela)       %8.0f %8.0f %8.0f %8.0f  %4.0f (1ª linha %0.f)\n"
        "    sem pintura               %8.0f %8.0f\n"
        "  camada de dados             %8.0f %8.0f %8.0f %8.0f  %4.0f\n"
        "  piso (cliente direto)       %8.0f %8.0f %8.0f %8.0f  %4.0f\n"
        "  piso mínimo (commit/linha)  %8.0f %8.0f %8.0f %8.0f  %4.0f\n"
        "  programa ÷ piso %.2f   camada ÷ piso %.2f   p95 ÷ mediana %.2f\n"
        "  linhas da lista repintadas por item: mediana %.1f, maior %.1f\n",
        qint64(tela.size()), mediana(tela), percentil(tela, 95), mediana(tela.mid(0, 20)),
        mediana(tela.mid(tela.size() - 20)), mediana(idasTela), idasTela.value(0), mediana(semPintura),
        percentil(semPintura, 95), mediana(dados), percentil(dados, 95), mediana(dados.mid(0, 20)),
        mediana(dados.mid(dados.size() - 20)), mediana(idasDados), mediana(chao), percentil(chao, 95),
        mediana(chao.mid(0, 20)), mediana(chao.mid(chao.size() - 20)), mediana(idasPiso), mediana(minimo),
        percentil(minimo, 95), mediana(minimo.mid(0, 20)), mediana(minimo.mid(minimo.size() - 20)),
        mediana(idasMinimo), mediana(tela) / mediana(chao), mediana(dados) / mediana(chao),
        percentil(tela, 95) / mediana(tela), mediana(linhasPintadas), percentil(linhasPintadas, 100));
}

BENCHMARK(BM_VendaDe500Linhas)->Iterations(linhasPorVenda)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return executarBenchmarks(argc, argv);
}
