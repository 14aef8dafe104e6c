/*
 * Decides what each request prints and hands it to the FilaImpressao it owns, turning queue
 * results into impresso or falhou. aposExportar and reimprimir build inside the job: they pass the
 * local connection's server and database, so reads go through a connection of the queue's thread.
 * The other requests read settings on the caller's thread through m_store and queue bytes already
 * made. Results return through aoConcluir, which logs each failure before emitting it.
 */
#include "printer/uServicoImpressora.h"

#include "data/uConexao.h"
#include "data/uLog.h"

// m_fila is a child of this object, so the queue and its thread end with the service.
ServicoImpressora::ServicoImpressora(Conexao& local, QObject* parent)
    : QObject(parent), m_local(local), m_store(local), m_fila(new FilaImpressao(this)) {
    connect(m_fila, &FilaImpressao::concluido, this, &ServicoImpressora::aoConcluir);
}

// Enviado has no text; the trailing return covers a value outside the enum.
QString ServicoImpressora::textoPedido(Pedido p) {
    switch (p) {
    case Pedido::Enviado:
        return {};
    case Pedido::SemImpressora:
        return QStringLiteral("Nenhuma impressora configurada (Configurações, aba Impressora).");
    case Pedido::SemVenda:
        return QStringLiteral("Nenhuma venda finalizada para imprimir.");
    case Pedido::ErroBanco:
        return QStringLiteral("Cupom não impresso: o banco de dados local não respondeu.");
    }
    return {};
}

void ServicoImpressora::aposExportar(int venda, int ficha) {
    m_fila->enfileirarMontagem(
        m_local.servidor(), m_local.banco(),
        [venda, ficha](Conexao* local) {
            ImpressoraStore store(*local);
            // Recorded even without a printer: a reprint later carries the ficha.
            store.gravarUltimoCupom(venda, ficha);
            // Settings are read after the ficha is written, on the same connection.
            const std::optional<ConfigImpressora> c = store.ler();
            if (!c) return FilaImpressao::Montagem{{}, {}, textoPedido(Pedido::ErroBanco)};
            // With no printer, or automatic printing off, the empty Montagem makes the queue count
            // the job as done without telling anyone.
            if (!c->ativa() || !c->automatico) return FilaImpressao::Montagem{};
            std::optional<DadosCupom> d = store.lerCupom(venda, *c);
            if (!d) return FilaImpressao::Montagem{{}, {}, textoPedido(Pedido::ErroBanco)};
            // lerCupom leaves ficha unset, so the export's ficha is put in here rather than read
            // back.
            d->ficha = ficha;
            return FilaImpressao::Montagem{
                c->destino, Cupom::codificar(Cupom::montar(*d, c->colunas), c->pagina()), {}};
        },
        QStringLiteral("cupom da venda %1").arg(venda));
}

ServicoImpressora::Pedido ServicoImpressora::reimprimir() {
    // Settings are read twice: here, on the caller's thread, to refuse at once when no printer is
    // set, and again inside the job, which then uses what is current when it runs.
    const std::optional<ConfigImpressora> c = m_store.ler();
    if (!c) return Pedido::ErroBanco;
    if (!c->ativa()) return Pedido::SemImpressora;
    // Read on the queue's thread, after whatever an export just recorded there.
    m_fila->enfileirarMontagem(
        m_local.servidor(), m_local.banco(),
        [](Conexao* local) {
            ImpressoraStore store(*local);
            const std::optional<ConfigImpressora> c = store.ler();
            if (!c) return FilaImpressao::Montagem{{}, {}, textoPedido(Pedido::ErroBanco)};
            const std::optional<DadosCupom> d = store.lerReimpressao(*c);
            // Returned as an error, so the queue reports it and it reaches the operator through
            // falhou.
            if (!d) return FilaImpressao::Montagem{{}, {}, textoPedido(Pedido::SemVenda)};
            return FilaImpressao::Montagem{
                c->destino, Cupom::codificar(Cupom::montar(*d, c->colunas), c->pagina()), {}};
        },
        QStringLiteral("reimpressão do cupom"));
    return Pedido::Enviado;
}

ServicoImpressora::Pedido ServicoImpressora::abrirGaveta() {
    const std::optional<ConfigImpressora> c = m_store.ler();
    if (!c) return Pedido::ErroBanco;
    // Also refused as SemImpressora when a printer exists but the drawer setting is off.
    if (!c->ativa() || !c->gaveta) return Pedido::SemImpressora;
    m_fila->enfileirar(c->destino, Cupom::trabalhoGaveta(), QStringLiteral("abertura da gaveta"));
    return Pedido::Enviado;
}

ServicoImpressora::Pedido ServicoImpressora::imprimirTexto(const QString& texto, const QString& descricao) {
    const std::optional<ConfigImpressora> c = m_store.ler();
    if (!c) return Pedido::ErroBanco;
    if (!c->ativa()) return Pedido::SemImpressora;
    m_fila->enfileirar(c->destino, Cupom::codificar(Cupom::montarTexto(texto, c->colunas), c->pagina()),
                       descricao);
    return Pedido::Enviado;
}

// Uses the settings passed in, not the stored ones, and skips the ativa check; with an empty
// destination the queue treats the job as nothing to send and no signal follows. Returns the
// queue's job number.
int ServicoImpressora::testar(const ConfigImpressora& c) {
    return m_fila->enfileirar(
        c.destino, Cupom::codificar(Cupom::montarTeste(c.cabecalho, c.colunas, c.codepage), c.pagina()),
        QStringLiteral("teste de impressora"));
}

ServicoImpressora::Pedido ServicoImpressora::imprimirBytes(const QByteArray& bytes,
                                                           const QString& descricao) {
    const std::optional<ConfigImpressora> c = m_store.ler();
    if (!c) return Pedido::ErroBanco;
    if (!c->ativa()) return Pedido::SemImpressora;
    m_fila->enfileirar(c->destino, bytes, descricao);
    return Pedido::Enviado;
}

// A job that could not be built shows its reason alone; a transport failure gets the "Impressora
// não respondeu" prefix from textoFalha.
void ServicoImpressora::aoConcluir(int, const QString& descricao, const TransporteImpressora::Resultado& r) {
    if (r.ok) {
        emit impresso(descricao);
        return;
    }
    const QString texto = TransporteImpressora::textoFalha(r);
    Log::registrar(Log::Categoria::Programa, descricao + QStringLiteral(": ") + texto);
    emit falhou(texto);
}
