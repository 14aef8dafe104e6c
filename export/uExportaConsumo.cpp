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
#include "export/uDiarioExportacao.h"
#include "export/uVendasPendentesStore.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <algorithm>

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

const QString textoFicha = QStringLiteral("Ficha numero : ");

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
    struct Item {
        QString produto;
        std::optional<Moeda> quantidade;
        std::optional<Moeda> preco;
    };
    QVector<Item> itens;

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

int ExportaConsumo::calcularFicha(const QStringList& ficcodsAbertos) {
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

QString ExportaConsumo::sqlConsumo(int numero, const QString& ficcod, const QString& funcod,
                                   const QDate& data, const QTime& hora, const std::optional<Moeda>& valor) {
    return QStringLiteral(
               "insert into consumo (cso_numero, ficcod, funcod, cso_data_emissao, cso_hora_emissao, "
               "cso_valor, cso_status) values (") +
           Sql::inteiro(numero) + QStringLiteral(", ") + Sql::texto(ficcod) + QStringLiteral(", ") +
           Sql::texto(funcod) + QStringLiteral(", ") + Sql::data(data) + QStringLiteral(", ") +
           Sql::horaCurta(hora) + QStringLiteral(", ") +
           (valor ? Sql::decimalCurto(*valor) : QStringLiteral("null")) + QStringLiteral(", 'A') ");
}

QString ExportaConsumo::sqlItem() {
    return QStringLiteral(
        "insert into consumo_item (cso_numero, Procod, funcod, csi_qtd_venda, CSI_PRECO_VENDA, "
        "csi_tipo_preco, csi_status,csi_ficha_origem, csihorlanc, CSO_ORIGEM) values (?, ?, ?, ?, ?, "
        "'1','1', ?, ?, ?)");
}

QStringList ExportaConsumo::valoresItem(int numero, const QString& procod, const QString& funcod,
                                        Moeda quantidade, const std::optional<Moeda>& preco,
                                        const QString& ficcod, const QTime& hora) {
    return {Sql::inteiro(numero),
            procod,
            funcod,
            Sql::decimalCurto(quantidade),
            preco ? Sql::decimalCurto(*preco) : QString(),
            ficcod,
            Sql::textoHoraCurta(hora),
            Sql::inteiro(numero)};
}

// Ficha, ticket number, ticket and items in one transaction on the Telvo server.
QString ExportaConsumo::sqlFecharConsumos() {
    // Closed tickets are left alone: rewriting them all on every export took seconds on a long history and
    // locked every row against the other terminals.
    return QStringLiteral(
        "update  consumo set cso_status = 'F' where cso_status <> 'A' and cso_status <> 'F'");
}

// Ficha, ticket number, ticket and items in one transaction on the Telvo server. A row another terminal
// holds counts as a number taken: the ticket is read and numbered again.
ExportaConsumo::Gravacao ExportaConsumo::gravarTicket(Resultado& r, const VendaLida& venda,
                                                      const QString& funcod, const QDate& data,
                                                      const QTime& hora, int esperaSegundos) {
    TransacaoDireta transacao(*m_lig.servidor, esperaSegundos);
    if (!transacao.aberta()) return Gravacao::Falhou;
    const auto falha = [&transacao](Gravacao outra) {
        const TransacaoDireta::Falha f = transacao.falha();
        return f == TransacaoDireta::Falha::Trava || f == TransacaoDireta::Falha::ChaveDuplicada
                   ? Gravacao::NumeroOcupado
                   : outra;
    };

    QVector<QStringList> linhas;
    if (!transacao.consultar(
            QStringLiteral("select ficcod from consumo where cso_status = 'A' order by ficcod"), &linhas))
        return falha(Gravacao::SemFichas);
    QStringList ficcods;
    for (const QStringList& l : linhas)
        ficcods << l.value(0);
    r.ficha = calcularFicha(ficcods);

    // The highest ticket number is all that is needed of the table: same value as the last row of
    // "select * from consumo order by cso_numero". Read through the key's index from the highest number last
    // seen on this server, so that a long history is not read on every export; while that ticket is there no
    // lower number can be the highest, and when none is found at or above it the whole table is read.
    const QString servidor = m_lig.servidor->servidor() + QLatin1Char(':') + m_lig.servidor->banco();
    const int visto = maiorNumeroVisto(servidor);
    QStringList maximo;
    bool lido = false;
    if (visto > 0) {
        if (!transacao.consultarUma(
                QStringLiteral("select max(cso_numero) from consumo where cso_numero >= ") +
                    Sql::inteiro(visto),
                &maximo) ||
            maximo.isEmpty())
            return falha(Gravacao::Falhou);
        lido = !maximo.first().isNull();
    }
    if (!lido && (!transacao.consultarUma(QStringLiteral("select max(cso_numero) from consumo"), &maximo) ||
                  maximo.isEmpty()))
        return falha(Gravacao::Falhou);
    const int maior = maximo.first().toInt();
    guardarMaiorNumero(servidor, maior);
    r.numero = maior + 1;

    const QString ficcod = zeroEsquerda(QString::number(r.ficha), 10);
    if (!transacao.executar(sqlConsumo(r.numero, ficcod, funcod, data, hora, venda.total)))
        return falha(Gravacao::Falhou);

    // Prepared once for all the items: a long sale costs one exchange with the server per item.
    const int item = transacao.preparar(sqlItem());
    if (item < 0) return falha(Gravacao::Falhou);
    for (const VendaLida::Item& i : venda.itens) {
        if (!i.quantidade) return Gravacao::Falhou;
        if (!transacao.executarPreparado(item, valoresItem(r.numero, zeroEsquerda(i.produto, 14), funcod,
                                                           *i.quantidade, i.preco, ficcod, hora)))
            return falha(Gravacao::Falhou);
    }

    if (m_cancelamento && !m_cancelamento->liberarConfirmacao()) return Gravacao::Cancelada;
    const bool confirmou = transacao.confirmar();
    if (m_cancelamento) m_cancelamento->confirmacaoTerminada(confirmou);
    return confirmou ? Gravacao::Gravado : Gravacao::Falhou;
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

int ExportaConsumo::reconciliar() {
    if (!m_lig.local) return 0;
    DiarioExportacao diario;
    const QString banco = chaveBanco();
    int restantes = 0;
    for (const ConsumoGravado& c : diario.doBanco(banco)) {
        VendaLida venda;
        const Leitura lida = lerVenda(c.idVenda, &venda);
        if (lida == Leitura::Falha) {
            ++restantes;
            continue;
        }
        if (lida == Leitura::Nenhuma || venda.assinatura() != c.assinatura) {
            descartarEntrada(diario, banco, c);
            continue;
        }
        const bool exportada = venda.status == QLatin1String("E");
        if (exportada || marcarExportada(c.idVenda)) {
            if (!exportada)
                Log::registrar(
                    Log::Categoria::Exportacao,
                    QStringLiteral("venda %1 marcada exportada ao iniciar: consumo %2, ficha %3 já "
                                   "estava no Telvo")
                        .arg(c.idVenda)
                        .arg(c.numero)
                        .arg(c.ficha));
            diario.remover(banco, c.idVenda);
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

    DiarioExportacao diario;
    const QString banco = chaveBanco();
    std::optional<ConsumoGravado> gravado = diario.buscar(banco, idVenda);
    const QString& status = venda.status;
    if (status == QLatin1String("E")) {
        if (gravado) diario.remover(banco, idVenda);
        return recusar(origem == Origem::UltimaVenda
                           ? QStringLiteral("Ultima Venda Já Foi Exportada")
                           : QStringLiteral("A venda %1 já foi exportada.").arg(idVenda));
    }
    if (origem == Origem::Lista && status != QLatin1String("F"))
        return recusar(QStringLiteral("A venda %1 não está aguardando exportação.").arg(idVenda));

    const QString assinatura = venda.assinatura();
    if (gravado && gravado->assinatura != assinatura) {
        descartarEntrada(diario, banco, *gravado);
        gravado.reset();
    }

    if (gravado) {
        // Telvo already has this sale's ticket: only the marking is left.
        r.ficha = gravado->ficha;
        r.numero = gravado->numero;
    } else {
        QString erro;
        if (!m_lig.servidor->tentarConectar(&erro))
            return recusar(QStringLiteral("Servidor Telvo inacessível: a venda não foi exportada.\n") + erro);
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
        // Everything done on Telvo from here on, lock waits included, ends within prazoGravacaoMs.
        QElapsedTimer relogio;
        relogio.start();
        {
            TransacaoDireta fechar(*m_lig.servidor, 1);
            if (fechar.executar(sqlFecharConsumos())) fechar.confirmar();
        }

        if (cancelada()) return desistir();
        if (venda.itens.isEmpty()) return recusar(QStringLiteral("Nenhum item para exportar para Venda"));

        int vendedor = entrada.idVendedor;
        if (origem == Origem::Lista) {
            const int daVenda = venda.vendedor;
            if (daVenda > 0) vendedor = daVenda;
        }
        const QString funcod = zeroEsquerda(QString::number(vendedor), 6);
        const QDate data = QDate::currentDate();
        const QTime hora = QTime::currentTime();
        for (;;) {
            // A lock wait of n seconds ends within n seconds: no attempt outlasts what is left.
            const int espera =
                std::clamp((prazoGravacaoMs - int(relogio.elapsed())) / 1000, 1, esperaTravaSegundos);
            const Gravacao g = gravarTicket(r, venda, funcod, data, hora, espera);
            if (g == Gravacao::Gravado) break;
            if (g == Gravacao::Cancelada || cancelada()) return desistir();
            if (g == Gravacao::SemFichas) {
                Log::exportacaoFalhou(idVenda, QStringLiteral("fichas abertas não lidas"));
                return r;
            }
            if (g == Gravacao::NumeroOcupado) {
                ++r.tentativas;
                // A terminal that keeps losing waits longer each time, so a busy neighbour cannot starve it.
                const int teto = 40 * std::min(r.tentativas, 8);
                const int pausa = QRandomGenerator::global()->bounded(5, teto);
                // Another attempt may wait a whole second on a lock: it must still end within the limit.
                if (r.tentativas <= maximoTentativas && relogio.elapsed() + pausa + 1000 <= prazoGravacaoMs) {
                    QThread::msleep(pausa);
                    continue;
                }
                r.ficha = r.numero = 0;
                return recusar(QStringLiteral("Telvo ocupado por outro terminal: a venda não foi exportada.\n"
                                              "Tente de novo em instantes."));
            }
            r.ficha = r.numero = 0;
            // A server that went away mid-export is reconnected for the next attempt.
            m_lig.servidor->verificarPerda();
            return recusar(QStringLiteral("Erro ao gravar consumo"));
        }
        // Before anything else can fail: from here on this sale must never be written to Telvo again.
        ConsumoGravado c;
        c.banco = banco;
        c.idVenda = idVenda;
        c.ficha = r.ficha;
        c.numero = r.numero;
        c.assinatura = assinatura;
        c.servidor = m_lig.servidor->servidor() + QLatin1Char(':') + m_lig.servidor->banco();
        c.gravadoEm = QDateTime::currentDateTime();
        diario.registrar(c);
        Log::exportacaoGravada(idVenda, r.numero, r.ficha);
    }
    r.exportado = true;
    r.textoFicha = textoFicha + QString::number(r.ficha);

    if (m_antesDeMarcar) m_antesDeMarcar(r);
    if (!marcarExportada(idVenda)) {
        avisar(QStringLiteral(
                   "Consumo gravado no Telvo (ficha %1), mas a venda não foi marcada como exportada.\n"
                   "Exporte de novo para concluir: o consumo não será gravado outra vez.")
                   .arg(r.ficha));
        return r;
    }
    diario.remover(banco, idVenda);
    r.marcadoLocal = true;

    if (avisarSucesso && !(entrada.obrigaPreVendaCartao && entrada.vendaCartao))
        avisar(QStringLiteral("Exportado Consumo com Sucesso!"));
    return r;
}
