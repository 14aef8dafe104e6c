#include "printer/uServicoImpressora.h"

#include "data/uLog.h"

ServicoImpressora::ServicoImpressora(Conexao& local, QObject* parent)
    : QObject(parent), m_store(local), m_fila(new FilaImpressao(this)) {
    connect(m_fila, &FilaImpressao::concluido, this, &ServicoImpressora::aoConcluir);
}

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

ServicoImpressora::Pedido ServicoImpressora::aposExportar(int venda, int ficha) {
    // Recorded even without a printer: a reprint later carries the ficha.
    m_store.gravarUltimoCupom(venda, ficha);
    const std::optional<ConfigImpressora> c = m_store.ler();
    if (!c) return Pedido::ErroBanco;
    if (!c->ativa() || !c->automatico) return Pedido::SemImpressora;
    std::optional<DadosCupom> d = m_store.lerCupom(venda, *c);
    if (!d) return Pedido::ErroBanco;
    d->ficha = ficha;
    m_fila->enfileirar(c->destino, Cupom::codificar(Cupom::montar(*d, c->colunas), c->pagina()),
                       QStringLiteral("cupom da venda %1").arg(venda));
    return Pedido::Enviado;
}

ServicoImpressora::Pedido ServicoImpressora::reimprimir() {
    const std::optional<ConfigImpressora> c = m_store.ler();
    if (!c) return Pedido::ErroBanco;
    if (!c->ativa()) return Pedido::SemImpressora;
    const std::optional<DadosCupom> d = m_store.lerReimpressao(*c);
    if (!d) return Pedido::SemVenda;
    m_fila->enfileirar(c->destino, Cupom::codificar(Cupom::montar(*d, c->colunas), c->pagina()),
                       QStringLiteral("reimpressão da venda %1").arg(d->venda));
    return Pedido::Enviado;
}

ServicoImpressora::Pedido ServicoImpressora::abrirGaveta() {
    const std::optional<ConfigImpressora> c = m_store.ler();
    if (!c) return Pedido::ErroBanco;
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

void ServicoImpressora::aoConcluir(int, const QString& descricao, const TransporteImpressora::Resultado& r) {
    if (r.ok) {
        emit impresso(descricao);
        return;
    }
    const QString texto = TransporteImpressora::textoFalha(r);
    Log::registrar(Log::Categoria::Programa, descricao + QStringLiteral(": ") + texto);
    emit falhou(texto);
}
