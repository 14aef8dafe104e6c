#include "bench/apoio_bench.h"
#include "bench/piso_firebird.h"
#include "data/uConexao.h"
#include "data/uDmServer.h"
#include "data/uSql.h"
#include "export/uExportaConsumo.h"
#include "tests/support/AmbienteTeste.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <atomic>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <thread>

// Many terminals exporting into one Telvo server database: N processes (1, 4, 8, 16), each with its own
// Windows folder (its own local database, journal and log), export their sales of 3 items each through the
// project's export code (ExportaConsumo, the F12 list's path), all starting at once. Meanwhile the shop's
// register pays the tabs: it closes the open tickets but the most recent, so the open fichas stay few, and
// before each closing it checks that no two open tickets share a ficha. Next to it in the same run, the
// floor: the same N processes writing the same tickets on the client library, each ticket and its items in a
// transaction of their own, under numbers that never collide (no ficha read, no number read, no journal).
// Both with and without Telvo's indexes on consumo (those prevenda-setup --indices-telvo creates). Run on
// demand:
//   build/bin/bench_terminais
// PREVENDA_BENCH_EXPORTACOES sets the exports per terminal (240). Times in milliseconds.
namespace {

constexpr int itensPorVenda = 3;
const char* const produtos[] = {"00000000000123", "00000000000124", "00000000000131"};

int exportacoesPorTerminal() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("PREVENDA_BENCH_EXPORTACOES", &ok);
    return ok && n > 0 ? n : 240;
}

// What a terminal process hands back: one line "desistencias falhas tentativas ms,ms,...".
struct Relato {
    int desistencias = 0;
    int falhas = 0;
    int tentativas = 0;
    QVector<double> ms;
};

void esperarSinal() {
    std::cout << "pronto" << std::endl;
    std::string linha;
    std::getline(std::cin, linha);
}

void relatar(const Relato& r) {
    QStringList ms;
    for (double v : r.ms)
        ms << QString::number(v, 'f', 3);
    std::cout << "resultado " << r.desistencias << ' ' << r.falhas << ' ' << r.tentativas << ' '
              << ms.join(QLatin1Char(',')).toStdString() << std::endl;
}

// A terminal: its sales, each of 3 items and with a total no other terminal's sale has, finished and waiting
// for export; at the signal, exported one after another.
int rodarTerminal(const QString& servidor, int exportacoes, int terminal) {
    const QString windir = qEnvironmentVariable("PREVENDA_WINDIR");
    const QString bancoLocal = windir + QStringLiteral("/DB/BD.FDB");
    QVector<int> vendas;
    try {
        Piso::Banco local(QStringLiteral("localhost"), bancoLocal, AmbienteTeste::senha());
        Piso::Transacao t(local);
        t.iniciar();
        Piso::Comando venda(local, t,
                            "insert into vendas (data, hora, vdd, idcaixa, statusvenda, totalvenda) values "
                            "(current_date, current_time, 12, 1, 'F', ?) returning vendaid");
        Piso::Comando linha(local, t,
                            "insert into vendaitem (vendaid, venda_item_id, prodid, qtdade, valorun, "
                            "VALORTOTALPROD, prodnome) values (?, ?, ?, 1, 1, 1, 'Produto de teste')");
        for (int k = 0; k < exportacoes; ++k) {
            venda.inteiro(0, qint64(terminal + 1) * 100000 + k, -2);
            venda.executarUma(t);
            const qint64 id = venda.inteiroSaida(0);
            vendas << int(id);
            for (int i = 0; i < itensPorVenda; ++i) {
                linha.inteiro(0, id);
                linha.inteiro(1, i + 1);
                linha.texto(2, produtos[i]);
                linha.executar(t);
            }
        }
        t.confirmar();
    } catch (const Piso::Erro& e) {
        std::cerr << "terminal " << terminal << ": " << e.what() << std::endl;
        return 1;
    }
    Conexao local(QStringLiteral("local"));
    local.definir(QStringLiteral("localhost"), bancoLocal);
    Conexao telvo(QStringLiteral("servidor"));
    telvo.definir(QStringLiteral("localhost"), servidor);
    QString erro;
    if (!local.tentarConectar(&erro) || !telvo.tentarConectar(&erro)) {
        std::cerr << "terminal " << terminal << ": " << erro.toStdString() << std::endl;
        return 1;
    }
    ExportaConsumo exporta({&local, &telvo, {}});
    esperarSinal();
    Relato r;
    for (int id : vendas) {
        QElapsedTimer relogio;
        relogio.start();
        const ExportaConsumo::Resultado e = exporta.exportarVenda(id, {12, false, false});
        r.ms << relogio.nsecsElapsed() / 1e6;
        r.tentativas += e.tentativas;
        if (e.marcadoLocal) continue;
        if (e.avisos.join(QString()).contains(QLatin1String("Telvo ocupado")))
            ++r.desistencias;
        else
            ++r.falhas;
        std::cerr << "terminal " << terminal << ", venda " << id << ": "
                  << e.avisos.join(QStringLiteral("; ")).toStdString() << std::endl;
    }
    relatar(r);
    return 0;
}

// The floor's terminal: the same tickets, each in a transaction of its own, under numbers of its own.
int rodarPiso(const QString& servidor, int exportacoes, int terminal) {
    Relato r;
    try {
        Piso::Banco telvo(QStringLiteral("localhost"), servidor, AmbienteTeste::senha());
        Piso::Transacao t(telvo);
        t.iniciar();
        Piso::Comando consumo(telvo, t,
                              "insert into consumo (cso_numero, ficcod, funcod, cso_data_emissao, "
                              "cso_hora_emissao, cso_valor, cso_status) values (?, '0000000001', '000012', "
                              "current_date, '1200', ?, 'F')");
        Piso::Comando item(telvo, t,
                           "insert into consumo_item (cso_numero, Procod, funcod, csi_qtd_venda, "
                           "CSI_PRECO_VENDA, csi_tipo_preco, csi_status, csi_ficha_origem, csihorlanc, "
                           "CSO_ORIGEM) values (?, ?, '000012', 1, 1, '1', '1', '0000000001', '1200', ?)");
        t.confirmar();
        esperarSinal();
        for (int k = 0; k < exportacoes; ++k) {
            const qint64 numero = -(qint64(terminal + 1) * 1000000 + k);
            QElapsedTimer relogio;
            relogio.start();
            t.iniciar();
            consumo.inteiro(0, numero);
            consumo.inteiro(1, itensPorVenda * 100, -2);
            consumo.executar(t);
            for (int i = 0; i < itensPorVenda; ++i) {
                item.inteiro(0, numero);
                item.texto(1, produtos[i]);
                item.inteiro(2, numero);
                item.executar(t);
            }
            t.confirmar();
            r.ms << relogio.nsecsElapsed() / 1e6;
        }
    } catch (const Piso::Erro& e) {
        std::cerr << "piso " << terminal << ": " << e.what() << std::endl;
        return 1;
    }
    relatar(r);
    return 0;
}

// The register: closes the open tickets it saw but the 32 most recent, after checking that no two of them
// share a ficha. It closes only tickets it read, so one committed in between is checked at the next round.
class Caixa {
  public:
    explicit Caixa(const QString& servidor)
        : m_banco(QStringLiteral("localhost"), servidor, AmbienteTeste::senha()) {
        m_linha = std::thread([this] { rodar(); });
    }
    ~Caixa() { parar(); }
    void parar() {
        m_fim = true;
        if (m_linha.joinable()) m_linha.join();
    }
    int fichasRepetidas() const { return m_repetidas; }
    QString erro() const { return m_erro; }

  private:
    void rodada() {
        Piso::Transacao t(m_banco);
        t.iniciar();
        Piso::Comando abertos(
            m_banco, t,
            "select cso_numero, ficcod from consumo where cso_status = 'A' and cso_numero > 0 "
            "order by cso_numero");
        abertos.abrir(t);
        QVector<qint64> numeros;
        std::set<QByteArray> fichas;
        while (abertos.proxima()) {
            numeros << abertos.inteiroSaida(0);
            if (!fichas.insert(abertos.textoSaida(1)).second) ++m_repetidas;
        }
        if (numeros.size() > 32) {
            QStringList lista;
            for (qsizetype i = 0; i < numeros.size() - 32; ++i)
                lista << Sql::inteiro(numeros[i]);
            const QByteArray sql =
                (QStringLiteral("update consumo set cso_status = 'F' where cso_numero in (") +
                 lista.join(QStringLiteral(", ")) + QStringLiteral(")"))
                    .toUtf8();
            Piso::Comando fechar(m_banco, t, sql.constData());
            fechar.executar(t);
        }
        t.confirmar();
    }
    void rodar() {
        while (!m_fim) {
            try {
                rodada();
            } catch (const Piso::Erro& e) {
                m_erro = QString::fromUtf8(e.what());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    Piso::Banco m_banco;
    std::thread m_linha;
    std::atomic<bool> m_fim{false};
    std::atomic<int> m_repetidas{0};
    QString m_erro;
};

struct Rodada {
    bool ok = true;
    QString erro;
    double segundos = 0;
    Relato soma;
};

// N processes of this program in the given role, each in its own Windows folder, started together once all
// are ready; the wall time from the signal to the last one's end.
Rodada rodarProcessos(const QString& papel, const QStringList& pastas, const QString& servidor,
                      int exportacoes) {
    Rodada r;
    std::vector<std::unique_ptr<QProcess>> processos;
    for (int i = 0; i < pastas.size(); ++i) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PREVENDA_WINDIR"), pastas[i]);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {papel, servidor, QString::number(exportacoes), QString::number(i)});
        processos.push_back(std::move(p));
    }
    for (auto& p : processos) {
        while (!p->canReadLine() && p->state() != QProcess::NotRunning)
            p->waitForReadyRead(1000);
        if (p->readLine().trimmed() != "pronto") {
            r.ok = false;
            r.erro = QStringLiteral("um terminal não ficou pronto");
        }
    }
    QElapsedTimer relogio;
    relogio.start();
    // Written through at once: a QProcess only sends what it buffered while someone waits on it.
    for (auto& p : processos) {
        p->write("vai\n");
        p->waitForBytesWritten(1000);
    }
    for (auto& p : processos) {
        p->waitForFinished(600000);
        const QStringList partes =
            QString::fromUtf8(p->readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        if (partes.size() < 4 || partes[0] != QLatin1String("resultado")) {
            r.ok = false;
            r.erro = QStringLiteral("um terminal não relatou");
            continue;
        }
        r.soma.desistencias += partes[1].toInt();
        r.soma.falhas += partes[2].toInt();
        r.soma.tentativas += partes[3].toInt();
        if (partes.size() > 4)
            for (const QString& v : partes[4].split(QLatin1Char(','), Qt::SkipEmptyParts))
                r.soma.ms << v.toDouble();
    }
    r.segundos = relogio.nsecsElapsed() / 1e9;
    return r;
}

void BM_Terminais(benchmark::State& state) {
    const int n = int(state.range(0));
    const bool indices = state.range(1) != 0;
    const int exportacoes = exportacoesPorTerminal();
    AmbienteTeste amb;
    const QString servidor = amb.banco(QStringLiteral("telvo_srv.fdb"));
    if (indices) AmbienteTeste::criarIndicesTelvo(DMServer->ConTelvo);
    QStringList pastas;
    QString erro;
    for (int i = 0; i < n; ++i) {
        const QString pasta = amb.pasta() + QStringLiteral("/terminal-%1").arg(i);
        bool ok =
            QDir().mkpath(pasta + QStringLiteral("/DB")) &&
            AmbienteTeste::entregarAoServidor(pasta, 0710, &erro) &&
            AmbienteTeste::entregarAoServidor(pasta + QStringLiteral("/DB"), 0710, &erro) &&
            QFile::copy(AmbienteTeste::modelo(QStringLiteral("BD.FDB")),
                        pasta + QStringLiteral("/DB/BD.FDB")) &&
            AmbienteTeste::entregarAoServidor(pasta + QStringLiteral("/DB/BD.FDB"), 0660, &erro) &&
            QFile::copy(amb.pasta() + QStringLiteral("/Config.ini"), pasta + QStringLiteral("/Config.ini"));
        if (!ok) {
            state.SkipWithError(qPrintable(QStringLiteral("pasta do terminal: ") + erro));
            return;
        }
        pastas << pasta;
    }

    Rodada programa, piso;
    int repetidas = 0;
    for (auto _ : state) {
        {
            Caixa caixa(servidor);
            programa = rodarProcessos(QStringLiteral("--terminal"), pastas, servidor, exportacoes);
            caixa.parar();
            repetidas = caixa.fichasRepetidas();
            if (!caixa.erro().isEmpty()) std::fprintf(stderr, "caixa: %s\n", qPrintable(caixa.erro()));
        }
        piso = rodarProcessos(QStringLiteral("--piso"), pastas, servidor, exportacoes);
        state.SetIterationTime(programa.segundos);
    }
    if (!programa.ok || !piso.ok) {
        state.SkipWithError(qPrintable(programa.ok ? piso.erro : programa.erro));
        return;
    }
    Conexao& s = DMServer->ConTelvo;
    const int gravados =
        AmbienteTeste::valor(s, QStringLiteral("select count(*) from consumo where cso_numero > 0")).toInt();
    // A sale's total is its own: two tickets of one total are one sale exported twice.
    const int duasVezes =
        AmbienteTeste::valor(s, QStringLiteral("select count(*) from (select cso_valor from consumo where "
                                               "cso_numero > 0 group by cso_valor having count(*) > 1)"))
            .toInt();
    repetidas +=
        AmbienteTeste::valor(s, QStringLiteral("select count(*) from (select ficcod from consumo where "
                                               "cso_status = 'A' and cso_numero > 0 group by ficcod "
                                               "having count(*) > 1)"))
            .toInt();
    // Numbers skipped between the first and the last ticket.
    const int buracos =
        AmbienteTeste::valor(s, QStringLiteral("select coalesce(max(cso_numero) - min(cso_numero) + 1 - "
                                               "count(*), 0) from consumo where cso_numero > 0"))
            .toInt();
    const int exportadas = int(programa.soma.ms.size()) - programa.soma.desistencias - programa.soma.falhas;
    const int duplicadas = duasVezes + repetidas + (gravados - exportadas);
    const double porSegundo = exportadas / programa.segundos;
    const double pisoPorSegundo = piso.soma.ms.size() / piso.segundos;
    state.counters["exportacoes_por_s"] = porSegundo;
    state.counters["p50_ms"] = percentil(programa.soma.ms, 50);
    state.counters["p99_ms"] = percentil(programa.soma.ms, 99);
    state.counters["tentativas"] = programa.soma.tentativas;
    state.counters["desistencias"] = programa.soma.desistencias;
    state.counters["falhas"] = programa.soma.falhas;
    state.counters["duplicadas"] = duplicadas;
    state.counters["buracos"] = buracos;
    state.counters["piso_por_s"] = pisoPorSegundo;
    state.counters["piso_p99_ms"] = percentil(piso.soma.ms, 99);
    std::fprintf(
        stderr,
        "%2d terminais, %s índices, %d exportações cada: programa %6.1f/s (p50 %6.1f ms, p99 %7.1f ms, "
        "%d tentativas, %d desistências, %d falhas, %d duplicadas, %d buracos)   piso %7.1f/s (p50 %5.1f ms, "
        "p99 %6.1f "
        "ms)\n",
        n, indices ? "com" : "sem", exportacoes, porSegundo, percentil(programa.soma.ms, 50),
        percentil(programa.soma.ms, 99), programa.soma.tentativas, programa.soma.desistencias,
        programa.soma.falhas, duplicadas, buracos, pisoPorSegundo, percentil(piso.soma.ms, 50),
        percentil(piso.soma.ms, 99));
}
BENCHMARK(BM_Terminais)
    ->ArgNames({"terminais", "indices"})
    ->ArgsProduct({{1, 4, 8, 16}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && (qstrcmp(argv[1], "--terminal") == 0 || qstrcmp(argv[1], "--piso") == 0)) {
        QCoreApplication app(argc, argv);
        const QString servidor = QString::fromLocal8Bit(argv[2]);
        const int exportacoes = QByteArray(argv[3]).toInt();
        const int terminal = QByteArray(argv[4]).toInt();
        return qstrcmp(argv[1], "--terminal") == 0 ? rodarTerminal(servidor, exportacoes, terminal)
                                                   : rodarPiso(servidor, exportacoes, terminal);
    }
    return executarBenchmarks(argc, argv);
}
