#include "export/uExportaConsumo.h"

#include "data/uConexao.h"
#include "data/uDM.h"
#include "data/uDmServer.h"
#include "data/uErro.h"
#include "data/uFirebirdCliente.h"
#include "data/uFuncao.h"
#include "data/uLog.h"
#include "data/uSql.h"
#include "data/uTransacaoDireta.h"
#include "export/uConferenciaConsumo.h"
#include "export/uDiarioExportacao.h"
#include "export/uNumeracaoConsumo.h"
#include "export/uVendasPendentesStore.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// Sales being exported right now in this process, per local database: a second export of the same sale
// (another thread, or a key pressed again before the first one ended) is refused instead of racing it to
// Telvo.
QMutex g_travaEmCurso;
QSet<QString> g_emCurso;

class EmCurso {
  public:
    explicit EmCurso(QString chave) : m_chave(std::move(chave)) {
        QMutexLocker trava(&g_travaEmCurso);
        m_obtida = !g_emCurso.contains(m_chave);
        if (m_obtida) g_emCurso.insert(m_chave);
    }
    ~EmCurso() {
        if (!m_obtida) return;
        QMutexLocker trava(&g_travaEmCurso);
        g_emCurso.remove(m_chave);
    }
    EmCurso(const EmCurso&) = delete;
    EmCurso& operator=(const EmCurso&) = delete;
    bool obtida() const { return m_obtida; }

  private:
    QString m_chave;
    bool m_obtida = false;
};

// A journal entry whose sale is no longer the one the ticket was written for (a local database made anew).
void descartarEntrada(DiarioExportacao& diario, const QString& banco, const ConsumoGravado& c) {
    Log::registrar(
        Log::Categoria::Exportacao,
        QStringLiteral("consumo %1 (ficha %2) no diário: a venda %3 não é mais a mesma; entrada descartada")
            .arg(c.numero)
            .arg(c.ficha)
            .arg(c.idVenda));
    diario.remover(banco, c.idVenda);
}

const QString textoFicha = QStringLiteral("Ficha numero : ");

// Whether this process's last export found other terminals' tickets being written above the highest
// committed number: the next one then looks for a free number first.
std::atomic<bool> g_filaVista{false};

} // namespace

bool ExportaConsumo::Cancelamento::pedir() {
    std::lock_guard<std::mutex> trava(m_trava);
    m_pedido = true;
    if (m_confirmando || m_confirmada) return false;
    if (m_sessao) {
        // Cut, not a cancel raised on the session: a raised cancel that arrives between two statements
        // would stop the rollback that follows and leave the ticket's rows locked on Telvo.
        ISC_STATUS_ARRAY status{};
        isc_db_handle h = m_sessao;
        fb_cancel_operation(status, &h, fb_cancel_abort);
    }
    return true;
}

bool ExportaConsumo::Cancelamento::pedido() const {
    std::lock_guard<std::mutex> trava(m_trava);
    return m_pedido;
}

void ExportaConsumo::Cancelamento::iniciarVenda() {
    std::lock_guard<std::mutex> trava(m_trava);
    m_confirmando = m_confirmada = false;
}

void ExportaConsumo::Cancelamento::vigiarSessao(unsigned handle) {
    std::lock_guard<std::mutex> trava(m_trava);
    m_sessao = handle;
}

bool ExportaConsumo::Cancelamento::liberarConfirmacao() {
    std::lock_guard<std::mutex> trava(m_trava);
    if (m_pedido) return false;
    m_confirmando = true;
    return true;
}

void ExportaConsumo::Cancelamento::confirmacaoTerminada(bool confirmou) {
    std::lock_guard<std::mutex> trava(m_trava);
    m_confirmando = false;
    m_confirmada = confirmou;
}

QString ExportaConsumo::textoCancelada() {
    return QStringLiteral("Exportação cancelada: a venda não foi gravada no Telvo.");
}

ExportaConsumo::Ligacoes ExportaConsumo::ligacoesPadrao() {
    Ligacoes l;
    if (DM) {
        l.local = &DM->DbvConnection;
    }
    if (DMServer) l.servidor = &DMServer->ConTelvo;
    return l;
}

ExportaConsumo::ExportaConsumo(Ligacoes ligacoes, Aviso aviso) : m_lig(ligacoes), m_aviso(std::move(aviso)) {}

void ExportaConsumo::avisar(const QString& texto) {
    if (m_aviso)
        m_aviso(texto);
    else
        m_avisos << texto;
}

struct ExportaConsumo::VendaLida {
    QString status;
    QDate data;
    QTime hora;
    std::optional<Moeda> total;
    int vendedor = 0;
    QVector<ConsumoTelvo::Item> itens;

    // What tells this sale from another sale that later got the same number (a local database made anew).
    QString assinatura() const {
        return data.toString(Qt::ISODate) + QLatin1Char(' ') + hora.toString(QStringLiteral("HH:mm:ss.zzz")) +
               QLatin1Char(' ') + (total ? total->sql2() : QStringLiteral("null"));
    }
};

namespace {

std::optional<Moeda> moedaDeTexto(const QString& texto) {
    return texto.isNull() ? std::nullopt : Moeda::deVariant(texto);
}

// The client's text of a TIME: "HH:MM:SS.ssss", read to the millisecond as Qt's driver reads it.
QTime horaDeTexto(const QString& texto) {
    const QTime t = QTime::fromString(texto.left(12), QStringLiteral("HH:mm:ss.zzz"));
    return t.isValid() ? t : QTime::fromString(texto.left(8), QStringLiteral("HH:mm:ss"));
}

} // namespace

// Reads run once more when the connection was lost under them and came back.
ExportaConsumo::Leitura ExportaConsumo::lerVenda(int idVenda, VendaLida* venda) {
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        if (!m_lig.local->tentarConectar()) return Leitura::Falha;
        {
            TransacaoDireta t(*m_lig.local, 1, QStringLiteral("local"));
            QStringList v;
            QVector<QStringList> itens;
            const QString id = Sql::inteiro(idVenda);
            if (t.aberta() &&
                t.consultarUma(
                    QStringLiteral(
                        "select STATUSVENDA, DATA, HORA, TOTALVENDA, VDD from vendas where VENDAID = ") +
                        id,
                    &v) &&
                t.consultar(QStringLiteral("select PRODID, QTDADE, VALORUN from vendaitem where vendaid = ") +
                                id,
                            &itens)) {
                t.confirmar();
                if (v.isEmpty()) return Leitura::Nenhuma;
                venda->status = v.value(0).trimmed().toUpper();
                venda->data = QDate::fromString(v.value(1), Qt::ISODate);
                venda->hora = horaDeTexto(v.value(2));
                venda->total = moedaDeTexto(v.value(3));
                venda->vendedor = v.value(4).toInt();
                venda->itens.clear();
                for (const QStringList& i : itens)
                    venda->itens.append(
                        {i.value(0).trimmed(), moedaDeTexto(i.value(1)), moedaDeTexto(i.value(2))});
                return Leitura::Lida;
            }
        }
        if (!m_lig.local->reconectarSePerdida()) return Leitura::Falha;
    }
    return Leitura::Falha;
}

// buscaValor's rule on this export's own local connection: first row, upper-cased, empty when null.
bool ExportaConsumo::lerConfig(QString* gerou, QString* ultima) {
    Conexao::Linha l;
    if (m_lig.local->lerLinha(QStringLiteral("select first 1 GEROUULTIMAVENDA, ULTIMAVENDA from config"), {},
                              &l) == Conexao::Leitura::Falha)
        return false;
    *gerou = l.value(0).toString().trimmed().toUpper();
    *ultima = l.value(1).toString().trimmed().toUpper();
    return true;
}

void ExportaConsumo::definirAntesDeMarcar(std::function<void(const Resultado&)> f) {
    if (!f) {
        m_pontoDeFalha = {};
        return;
    }
    m_pontoDeFalha = [f = std::move(f)](Ponto p, const Resultado& r) {
        if (p == Ponto::DepoisDaConfirmacao) f(r);
    };
}

// Everything before the commit may fail and leaves nothing in Telvo: the transaction rolls back when it ends.
ExportaConsumo::Gravacao ExportaConsumo::gravarTicket(Resultado& r, const ConsumoTelvo& consumo,
                                                      int numeroFixo, const QElapsedTimer& relogio,
                                                      ConsumoGravado& intencao, bool& fechar) {
    int esperaSegundos = NumeracaoConsumo::esperaDaTentativa(relogio.elapsed());
    // A fresh number is claimed without waiting: one another terminal holds sends this export up the queue
    // at once rather than behind that terminal's whole commit. Read committed, so that once the tickets
    // below are committed their fichas are seen.
    const bool novo = numeroFixo == 0;
    TransacaoDireta transacao(
        *m_lig.servidor, esperaSegundos, QStringLiteral("servidor"),
        novo ? TransacaoDireta::Modo{TransacaoDireta::Isolamento::Confirmado, false, false}
             : TransacaoDireta::Modo{});
    const auto falha = [&transacao](Gravacao outra) {
        switch (transacao.falha()) {
        case TransacaoDireta::Falha::Trava:
            return Gravacao::NumeroOcupado;
        case TransacaoDireta::Falha::ChaveDuplicada:
            return Gravacao::NumeroTomado;
        case TransacaoDireta::Falha::Conexao:
            return Gravacao::ConexaoPerdida;
        default:
            return outra;
        }
    };
    if (!transacao.aberta()) return falha(Gravacao::Falhou);

    if (!novo) {
        // Taken only to learn whether an earlier attempt's commit, still pending, holds it: this insert then
        // waits for it and fails. Once the key is this transaction's, that attempt can never commit, and the
        // sale is numbered in the queue like any other. Never committed, so the ficha does not matter.
        r.numero = numeroFixo;
        ConsumoTelvo ticket = consumo;
        ticket.itens.clear();
        if (!GravadorConsumo::gravar(transacao, r.numero, 0, ticket)) return falha(Gravacao::Falhou);
        return Gravacao::NumeroLivre;
    }
    // The highest number first: each read sees the latest commits, so the fichas then seen include those of
    // every ticket up to it. The export's closing goes ahead of them, in the same exchange.
    QString sqlFechar;
    if (fechar && !GravadorConsumo::sqlFecharConsumos(transacao, chaveServidor(), &sqlFechar))
        return falha(Gravacao::Falhou);
    int maior = 0;
    QStringList ficcods;
    if (!NumeracaoConsumo::abrir(transacao, chaveServidor(), sqlFechar, &maior, &ficcods)) {
        const Gravacao g = falha(Gravacao::SemFichas);
        return g == Gravacao::NumeroTomado ? Gravacao::SemFichas : g;
    }
    fechar = false;
    r.numero = maior + 1;
    ponto(Ponto::DepoisDaAbertura, r);
    r.ficha = NumeracaoConsumo::calcularFicha(ficcods);
    // While other terminals are writing, the first number none of them holds, found by a read that writes
    // nothing: a failed insert must end its transaction, since what it leaves until then makes a wait on
    // that number wait on this transaction instead.
    if ((r.tentativas > 0 || g_filaVista.load()) &&
        !NumeracaoConsumo::sondarLivre(*m_lig.servidor, r.numero, &r.numero))
        return falha(Gravacao::Falhou);
    const bool naFila = r.numero - 1 > maior;
    if (naFila) r.ficha = NumeracaoConsumo::preverFicha(ficcods, r.numero - 1 - maior);
    const int fichaPrevista = r.ficha;
    if (!GravadorConsumo::gravar(transacao, r.numero, r.ficha, consumo)) {
        const Gravacao g = falha(Gravacao::Falhou);
        return g == Gravacao::NumeroTomado || g == Gravacao::NumeroOcupado ? Gravacao::NumeroDisputado : g;
    }
    g_filaVista = naFila;
    ponto(Ponto::DepoisDaReserva, r);
    GravadorConsumo::Linhas linhas;
    if (GravadorConsumo::lerLinhas(transacao, r.numero, &linhas) != GravadorConsumo::Leitura::Achado)
        return falha(Gravacao::Falhou);

    intencao.estado = ConsumoGravado::Estado::Intencao;
    intencao.servidor = chaveServidor();
    DiarioExportacao d = diario();
    bool registrada = false;
    // A commit is sent only with its ticket's number, ficha and rows on disk.
    const auto registrar = [&]() {
        intencao.ficha = r.ficha;
        intencao.numero = r.numero;
        intencao.conteudo = GravadorConsumo::resumir(linhas);
        intencao.gravadoEm = QDateTime::currentDateTime();
        ponto(Ponto::AntesDaIntencao, r);
        registrada = true;
        return d.registrar(intencao);
    };
    // Nothing was sent: an entry written here must not make this run take the sale for a commit in doubt.
    const auto desistir = [&](Gravacao g) {
        if (registrada) d.remover(intencao.banco, intencao.idVenda);
        return g;
    };
    // Ended after this ticket's commit: only that commit is on the path the terminal above waits on.
    std::unique_ptr<TransacaoDireta> espera;
    if (naFila) {
        // Compiled and written while the tickets below are: when the ficha was foreseen, the end of the wait
        // leads straight to one exchange and the commit.
        const int fichaDaFila = NumeracaoConsumo::prepararRefazerFicha(transacao, r.numero);
        if (fichaDaFila < 0) return falha(Gravacao::Falhou);
        if (!registrar()) return desistir(Gravacao::DiarioFalhou);
        ponto(Ponto::NaFila, r);
        // Tickets commit in number order, or a number below this one could still be given up and leave a gap.
        // The claim is kept while the limit allows: dropping it would send every ticket above it back too.
        for (;;) {
            const NumeracaoConsumo::Anterior a =
                NumeracaoConsumo::esperarAnterior(*m_lig.servidor, r.numero - 1, esperaSegundos, &espera);
            if (a == NumeracaoConsumo::Anterior::Confirmado) break;
            if (a == NumeracaoConsumo::Anterior::Ausente) return desistir(Gravacao::NumeroDisputado);
            if (a == NumeracaoConsumo::Anterior::Falha) return desistir(Gravacao::ConexaoPerdida);
            if (relogio.elapsed() + 1000 > NumeracaoConsumo::prazoGravacaoMs)
                return desistir(Gravacao::NumeroOcupado);
            esperaSegundos = NumeracaoConsumo::esperaDaTentativa(relogio.elapsed());
        }
        // The open tickets below are committed now: the ficha is chosen past theirs.
        if (!NumeracaoConsumo::refazerFichaPreparada(transacao, fichaDaFila, &r.ficha))
            return desistir(falha(Gravacao::Falhou));
        if (r.ficha == 0) {
            if (!NumeracaoConsumo::lerFicha(transacao, &r.ficha, r.numero))
                return desistir(falha(Gravacao::Falhou));
            if (r.ficha != fichaPrevista && !GravadorConsumo::trocarFicha(transacao, r.numero, r.ficha))
                return desistir(falha(Gravacao::Falhou));
        }
        if (r.ficha != fichaPrevista) {
            if (!linhas.trocarFicha(fichaPrevista, r.ficha) &&
                GravadorConsumo::lerLinhas(transacao, r.numero, &linhas) != GravadorConsumo::Leitura::Achado)
                return desistir(falha(Gravacao::Falhou));
            if (!registrar()) return desistir(Gravacao::DiarioFalhou);
        }
        ponto(Ponto::DepoisDaFicha, r);
    } else if (!registrar()) {
        return desistir(Gravacao::DiarioFalhou);
    }
    ponto(Ponto::DepoisDaIntencao, r);

    if (m_cancelamento && !m_cancelamento->liberarConfirmacao()) return desistir(Gravacao::Cancelada);
    const bool confirmou = transacao.confirmar();
    // Sent: from here a cancel comes too late, whatever the reply.
    if (m_cancelamento) m_cancelamento->confirmacaoTerminada(true);
    // Sent and not answered: Telvo may have it. The intent stays for the next export to ask.
    return confirmou ? Gravacao::Gravado : Gravacao::Incerto;
}

// The sale and, when it is the one config points at, config's flag, together: a sale is either still waiting
// for export or fully marked exported. A connection lost under it is opened again and the marking, which
// can be repeated, runs once more.
bool ExportaConsumo::marcarExportada(int idVenda) {
    return m_lig.local->executarEmTransacao([idVenda](Conexao::Lote& lote) {
        return lote.executar(QStringLiteral("update vendas set STATUSVENDA =  'E' where VENDAID = ?"),
                             {idVenda}) &&
               lote.executar(
                   QStringLiteral("update config set GEROUULTIMAVENDA =  'N' where ULTIMAVENDA = ?"),
                   {idVenda});
    });
}

QString ExportaConsumo::chaveBanco() const {
    return m_lig.local->servidor() + QLatin1Char(':') + m_lig.local->banco();
}

ExportaConsumo::Resultado ExportaConsumo::executar(const Entrada& entrada) {
    m_avisos.clear();
    Resultado r;
    if (!m_lig.local || !m_lig.servidor)
        throw ErroSistema(QStringLiteral("Bancos de dados não disponíveis para exportar a venda"));

    QString gerou, ultima;
    // Unreadable, it reads as empty, as designed: the last sale then counts as exported.
    lerConfig(&gerou, &ultima);
    if (gerou != QLatin1String("S")) {
        avisar(QStringLiteral("Ultima Venda Já Foi Exportada"));
        r.avisos = m_avisos;
        return r;
    }
    bool ok = false;
    const int idVenda = ultima.toInt(&ok);
    if (!ok) throw ErroSistema(QStringLiteral("'%1' não é um valor inteiro válido").arg(ultima));

    r = exportar(idVenda, entrada, Origem::UltimaVenda, true);
    r.avisos = m_avisos;
    return r;
}

ExportaConsumo::Resultado ExportaConsumo::exportarVenda(int idVenda, const Entrada& entrada) {
    m_avisos.clear();
    if (!m_lig.local || !m_lig.servidor)
        throw ErroSistema(QStringLiteral("Bancos de dados não disponíveis para exportar a venda"));
    Resultado r = exportar(idVenda, entrada, Origem::Lista, true);
    r.avisos = m_avisos;
    return r;
}

ExportaConsumo::ResultadoTodas ExportaConsumo::exportarTodas(const Entrada& entrada) {
    m_avisos.clear();
    ResultadoTodas t;
    if (!m_lig.local || !m_lig.servidor)
        throw ErroSistema(QStringLiteral("Bancos de dados não disponíveis para exportar a venda"));
    const std::optional<QVector<int>> ids = VendasPendentesStore(*m_lig.local).idsEmOrdem();
    if (!ids) {
        avisar(QStringLiteral("Não foi possível ler as vendas pendentes."));
        t.avisos = m_avisos;
        return t;
    }
    t.pendentes = int(ids->size());
    for (int id : *ids) {
        if (cancelada()) {
            t.idVendaFalha = id;
            avisar(textoCancelada());
            t.avisos = m_avisos;
            return t;
        }
        const Resultado r = exportar(id, entrada, Origem::Lista, false);
        if (!r.textoFicha.isEmpty()) t.textoFicha = r.textoFicha;
        if (!r.marcadoLocal) {
            t.idVendaFalha = id;
            t.avisos = m_avisos;
            return t;
        }
        ++t.exportadas;
        t.fichas.append({id, r.ficha});
    }
    if (t.exportadas == 0)
        avisar(QStringLiteral("Nenhuma venda aguardando exportação."));
    else if (t.exportadas == 1)
        avisar(QStringLiteral("1 venda exportada com sucesso!"));
    else
        avisar(QStringLiteral("%1 vendas exportadas com sucesso!").arg(t.exportadas));
    t.avisos = m_avisos;
    return t;
}

QString ExportaConsumo::chaveServidor() const {
    return m_lig.servidor->servidor() + QLatin1Char(':') + m_lig.servidor->banco();
}

DiarioExportacao ExportaConsumo::diario() const {
    return m_lig.diario.isEmpty() ? DiarioExportacao() : DiarioExportacao(m_lig.diario);
}

namespace {

QString textoOcupado() {
    return QStringLiteral(
        "Telvo ocupado por outro terminal: a venda não foi exportada.\nTente de novo em instantes.");
}

QString textoEmDuvida(const ConsumoGravado& c) {
    return QStringLiteral(
               "A venda %1 pode já estar no Telvo (consumo %2, ficha %3): não foi possível conferir.\n"
               "Ela aguarda a resposta do Telvo; exporte de novo quando o servidor responder. "
               "O consumo nunca será gravado duas vezes.")
        .arg(c.idVenda)
        .arg(c.numero)
        .arg(c.ficha);
}

} // namespace

int ExportaConsumo::reconciliar(bool perguntarAoTelvo) {
    if (!m_lig.local) return 0;
    DiarioExportacao d = diario();
    const QString banco = chaveBanco();
    int restantes = 0;
    for (const ConsumoGravado& c : d.doBanco(banco)) {
        VendaLida venda;
        const Leitura lida = lerVenda(c.idVenda, &venda);
        if (lida == Leitura::Falha) {
            ++restantes;
            continue;
        }
        if (lida == Leitura::Nenhuma || venda.assinatura() != c.assinatura) {
            descartarEntrada(d, banco, c);
            continue;
        }
        const bool exportada = venda.status == QLatin1String("E");
        if (!exportada && c.estado == ConsumoGravado::Estado::Intencao) {
            const ConferenciaConsumo::Resposta resposta =
                perguntarAoTelvo && m_lig.servidor ? ConferenciaConsumo::conferir(*m_lig.servidor, c)
                                                   : ConferenciaConsumo::Resposta::SemResposta;
            if (resposta == ConferenciaConsumo::Resposta::Diferente) {
                Log::registrar(
                    Log::Categoria::Exportacao,
                    QStringLiteral("venda %1: o consumo %2 no Telvo é outro; a venda não foi gravada "
                                   "e segue aguardando exportação")
                        .arg(c.idVenda)
                        .arg(c.numero));
                d.remover(banco, c.idVenda);
                continue;
            }
            // Absent may still be a commit the server has not finished: the next export settles it.
            if (resposta != ConferenciaConsumo::Resposta::Igual) {
                ++restantes;
                continue;
            }
        }
        if (exportada || marcarExportada(c.idVenda)) {
            if (!exportada)
                Log::registrar(
                    Log::Categoria::Exportacao,
                    QStringLiteral("venda %1 marcada exportada ao iniciar: consumo %2, ficha %3 já "
                                   "estava no Telvo")
                        .arg(c.idVenda)
                        .arg(c.numero)
                        .arg(c.ficha));
            d.remover(banco, c.idVenda);
            continue;
        }
        ++restantes;
    }
    return restantes;
}

ExportaConsumo::Resultado ExportaConsumo::exportar(int idVenda, const Entrada& entrada, Origem origem,
                                                   bool avisarSucesso) {
    if (m_cancelamento) m_cancelamento->iniciarVenda();
    EmCurso emCurso(chaveBanco() + QLatin1Char('#') + QString::number(idVenda));
    if (!emCurso.obtida()) {
        Resultado r;
        r.idVendaExportar = idVenda;
        avisar(QStringLiteral("A venda %1 já está sendo exportada.").arg(idVenda));
        return r;
    }
    return exportarLida(idVenda, entrada, origem, avisarSucesso);
}

// The whole argument for "never twice" is here: a ticket is committed only with its intent on disk
// (gravarTicket); an entry found means the outcome is unknown until Telvo says whether its number holds that
// very ticket, and only an answer (or a key that a pending commit holds) lets the sale be written.
ExportaConsumo::Resultado ExportaConsumo::exportarLida(int idVenda, const Entrada& entrada, Origem origem,
                                                       bool avisarSucesso) {
    Resultado r;
    r.idVendaExportar = idVenda;
    const auto recusar = [&](const QString& texto) {
        Log::exportacaoFalhou(idVenda, texto);
        avisar(texto);
        return r;
    };

    VendaLida venda;
    switch (lerVenda(idVenda, &venda)) {
    case Leitura::Falha:
        return recusar(QStringLiteral("Erro ao puxar Venda"));
    case Leitura::Nenhuma:
        return recusar(QStringLiteral("Nenhuma Venda Localizada"));
    case Leitura::Lida:
        break;
    }

    DiarioExportacao d = diario();
    const QString banco = chaveBanco();
    std::optional<ConsumoGravado> gravado = d.buscar(banco, idVenda);
    const QString& status = venda.status;
    if (status == QLatin1String("E")) {
        if (gravado) d.remover(banco, idVenda);
        return recusar(origem == Origem::UltimaVenda
                           ? QStringLiteral("Ultima Venda Já Foi Exportada")
                           : QStringLiteral("A venda %1 já foi exportada.").arg(idVenda));
    }
    if (origem == Origem::Lista && status != QLatin1String("F"))
        return recusar(QStringLiteral("A venda %1 não está aguardando exportação.").arg(idVenda));

    const QString assinatura = venda.assinatura();
    if (gravado && gravado->assinatura != assinatura) {
        descartarEntrada(d, banco, *gravado);
        gravado.reset();
    }

    ConsumoGravado entradaDiario;
    entradaDiario.banco = banco;
    entradaDiario.idVenda = idVenda;
    entradaDiario.assinatura = assinatura;
    bool confirmado = false;
    if (gravado && gravado->estado == ConsumoGravado::Estado::Confirmado) {
        // Telvo already has this sale's ticket: only the marking is left.
        entradaDiario = *gravado;
        confirmado = true;
    } else {
        QString erro;
        if (!m_lig.servidor->tentarConectar(&erro))
            return recusar(
                gravado ? textoEmDuvida(*gravado)
                        : QStringLiteral("Servidor Telvo inacessível: a venda não foi exportada.\n") + erro);
        if (cancelada()) return recusar(textoCancelada());
        // From here a cancel cuts this session: whatever it had not committed on Telvo is undone.
        struct Vigiada {
            Cancelamento* c;
            ~Vigiada() {
                if (c) c->vigiarSessao(0);
            }
        } vigiada{m_cancelamento};
        if (m_cancelamento) m_cancelamento->vigiarSessao(Firebird::handleDe(m_lig.servidor->db()));
        const auto desistir = [&] {
            r.ficha = r.numero = 0;
            m_cancelamento->vigiarSessao(0);
            m_lig.servidor->desconectar();
            return recusar(textoCancelada());
        };
        // Everything done on Telvo from here on, lock waits included, ends within the limit.
        QElapsedTimer relogio;
        relogio.start();
        const std::optional<QDateTime> ilegivel = gravado ? std::nullopt : d.ilegivelDesde();
        const bool porConteudo = ilegivel && QDateTime(venda.data, venda.hora) <= *ilegivel;
        // A fresh sale's closing goes to Telvo with its ticket's first read; any other way runs it alone,
        // first.
        bool fechar = !gravado && !porConteudo && !venda.itens.isEmpty();
        const QString textoSemResposta = QStringLiteral(
            "O servidor Telvo não respondeu: a venda não foi exportada.\nTente de novo em instantes.");
        TransacaoDireta::Falha falhaAoFechar = TransacaoDireta::Falha::Nenhuma;
        if (!fechar) {
            TransacaoDireta fechamento(*m_lig.servidor, 1);
            if (GravadorConsumo::fecharConsumos(fechamento, chaveServidor())) fechamento.confirmar();
            falhaAoFechar = fechamento.falha();
        }
        if (falhaAoFechar == TransacaoDireta::Falha::Conexao) {
            // Seen at once, the session died with a restarted server: a new one serves. Seen only after the
            // watch cut it, the server is silent and the time is spent.
            const bool rapido = relogio.elapsed() < 1000;
            if (!rapido || !m_lig.servidor->reconectarSePerdida()) {
                m_lig.servidor->desconectar();
                return recusar(gravado ? textoEmDuvida(*gravado) : textoSemResposta);
            }
        }
        if (cancelada()) return desistir();
        if (venda.itens.isEmpty()) return recusar(QStringLiteral("Nenhum item para exportar para Venda"));

        int vendedor = entrada.idVendedor;
        if (origem == Origem::Lista && venda.vendedor > 0) vendedor = venda.vendedor;
        ConsumoTelvo consumo;
        consumo.funcod = zeroEsquerda(QString::number(vendedor), 6);
        consumo.data = QDate::currentDate();
        consumo.hora = QTime::currentTime();
        consumo.valor = venda.total;
        consumo.itens = venda.itens;

        int numeroFixo = 0;
        const auto conferir = [&]() -> std::optional<Resultado> {
            switch (ConferenciaConsumo::conferir(*m_lig.servidor, *gravado)) {
            case ConferenciaConsumo::Resposta::Igual:
                Log::registrar(
                    Log::Categoria::Exportacao,
                    QStringLiteral("venda %1: o consumo %2 (ficha %3) está no Telvo; não é gravado de novo")
                        .arg(idVenda)
                        .arg(gravado->numero)
                        .arg(gravado->ficha));
                entradaDiario = *gravado;
                confirmado = true;
                break;
            case ConferenciaConsumo::Resposta::Diferente:
                Log::registrar(
                    Log::Categoria::Exportacao,
                    QStringLiteral("venda %1: o consumo %2 no Telvo é outro; a venda é gravada agora")
                        .arg(idVenda)
                        .arg(gravado->numero));
                d.remover(banco, idVenda);
                gravado.reset();
                numeroFixo = 0;
                break;
            case ConferenciaConsumo::Resposta::Ausente:
                // Under the same number: a commit the server has not finished holds that key.
                numeroFixo = gravado->numero;
                break;
            case ConferenciaConsumo::Resposta::SemResposta:
                return recusar(textoEmDuvida(*gravado));
            }
            return std::nullopt;
        };
        if (gravado) {
            if (const std::optional<Resultado> parou = conferir()) return *parou;
        } else if (porConteudo) {
            // The journal of that time is lost: what Telvo holds is the only memory of this sale.
            std::optional<ConferenciaConsumo::Achado> achado;
            if (!ConferenciaConsumo::buscarPorConteudo(*m_lig.servidor, consumo, venda.data, &achado))
                return recusar(
                    QStringLiteral("O diário de exportação ficou ilegível e o Telvo não respondeu: a "
                                   "venda %1 aguarda a conferência no Telvo para não ser gravada "
                                   "duas vezes.")
                        .arg(idVenda));
            if (achado) {
                Log::registrar(
                    Log::Categoria::Exportacao,
                    QStringLiteral("venda %1: consumo %2 (ficha %3) do mesmo conteúdo achado no Telvo; "
                                   "não é gravado de novo")
                        .arg(idVenda)
                        .arg(achado->numero)
                        .arg(achado->ficha));
                entradaDiario.numero = achado->numero;
                entradaDiario.ficha = achado->ficha;
                confirmado = true;
            }
        }

        bool reconectou = false;
        while (!confirmado) {
            const Gravacao g = gravarTicket(r, consumo, numeroFixo, relogio, entradaDiario, fechar);
            if (g == Gravacao::Gravado) {
                Log::exportacaoGravada(idVenda, r.numero, r.ficha);
                confirmado = true;
                break;
            }
            if (g == Gravacao::Cancelada || cancelada()) return desistir();
            switch (g) {
            case Gravacao::SemFichas:
                Log::exportacaoFalhou(idVenda, QStringLiteral("fichas abertas não lidas"));
                r.ficha = r.numero = 0;
                return r;
            case Gravacao::DiarioFalhou:
                r.ficha = r.numero = 0;
                return recusar(
                    QStringLiteral("Não foi possível gravar o diário de exportação em %1 (disco cheio "
                                   "ou sem permissão): a venda não foi exportada.")
                        .arg(d.arquivo()));
            case Gravacao::Incerto:
                m_lig.servidor->desconectar();
                r.exportado = false;
                return recusar(
                    QStringLiteral("O Telvo não respondeu à gravação da venda %1 (consumo %2, ficha "
                                   "%3): ela pode ter sido gravada.\nExporte de novo: a venda será "
                                   "conferida no Telvo e nunca gravada duas vezes.")
                        .arg(idVenda)
                        .arg(r.numero)
                        .arg(r.ficha));
            case Gravacao::ConexaoPerdida:
                // A server restarted since the last command: one new session, when the loss was quick to see
                // (a silent server has already used the time).
                if (!reconectou && relogio.elapsed() < 1000 && m_lig.servidor->reconectarSePerdida()) {
                    reconectou = true;
                    continue;
                }
                m_lig.servidor->desconectar();
                r.ficha = r.numero = 0;
                if (gravado) return recusar(textoEmDuvida(*gravado));
                // Lost at the first exchange, as the closing alone was: the server stopped answering.
                if (fechar) return recusar(textoSemResposta);
                return recusar(QStringLiteral("Erro ao gravar consumo"));
            case Gravacao::NumeroLivre:
                // An earlier attempt's number, found free: that attempt never committed.
                numeroFixo = 0;
                gravado.reset();
                continue;
            case Gravacao::NumeroDisputado:
                // Numbered again at once: the queue, not a pause, orders the terminals.
                ++r.tentativas;
                if (relogio.elapsed() + 1000 <= NumeracaoConsumo::prazoGravacaoMs) continue;
                r.ficha = r.numero = 0;
                return recusar(textoOcupado());
            case Gravacao::NumeroTomado:
                if (gravado) {
                    // Taken since it was asked: by this sale's own pending commit, or by another terminal.
                    if (const std::optional<Resultado> parou = conferir()) return *parou;
                    if (numeroFixo > 0) return recusar(textoEmDuvida(*gravado));
                    continue;
                }
                [[fallthrough]];
            case Gravacao::NumeroOcupado: {
                if (gravado) return recusar(textoEmDuvida(*gravado));
                ++r.tentativas;
                const int pausa = NumeracaoConsumo::pausaAntesDaTentativa(r.tentativas, relogio.elapsed());
                if (pausa >= 0) {
                    QThread::msleep(pausa);
                    continue;
                }
                r.ficha = r.numero = 0;
                return recusar(textoOcupado());
            }
            default:
                r.ficha = r.numero = 0;
                m_lig.servidor->desconectar();
                if (gravado) return recusar(textoEmDuvida(*gravado));
                return recusar(QStringLiteral("Erro ao gravar consumo"));
            }
        }
    }
    r.ficha = entradaDiario.ficha ? entradaDiario.ficha : r.ficha;
    r.numero = entradaDiario.numero ? entradaDiario.numero : r.numero;
    r.exportado = true;
    r.textoFicha = textoFicha + QString::number(r.ficha);

    ponto(Ponto::DepoisDaConfirmacao, r);
    if (!marcarExportada(idVenda)) {
        // Known committed now: the next attempt needs only the local database, not Telvo.
        entradaDiario.estado = ConsumoGravado::Estado::Confirmado;
        entradaDiario.servidor = chaveServidor();
        if (entradaDiario.gravadoEm.isNull()) entradaDiario.gravadoEm = QDateTime::currentDateTime();
        d.registrar(entradaDiario);
        avisar(QStringLiteral(
                   "Consumo gravado no Telvo (ficha %1), mas a venda não foi marcada como exportada.\n"
                   "Exporte de novo para concluir: o consumo não será gravado outra vez.")
                   .arg(r.ficha));
        return r;
    }
    ponto(Ponto::DepoisDaMarcacao, r);
    d.remover(banco, idVenda);
    r.marcadoLocal = true;

    if (avisarSucesso && !(entrada.obrigaPreVendaCartao && entrada.vendaCartao))
        avisar(QStringLiteral("Exportado Consumo com Sucesso!"));
    return r;
}
