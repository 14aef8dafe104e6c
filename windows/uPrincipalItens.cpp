#include "windows/uPrincipal.h"

#include "data/uDM.h"
#include "data/uLog.h"
#include "sale/uCalculoVenda.h"
#include "settings/uConfiguracao.h"
#include "ui/uMensagem.h"
#include "ui_uPrincipal.h"

void TfrmPrincipal::vendeOProduto() {
    // A catalogue row without a price, or with a negative one, is a row to mend, not a line to sell.
    switch (CalculoVenda::situacaoPreco(m_produto.preco)) {
    case CalculoVenda::SituacaoPreco::Ausente:
        Log::produtoRecusado(m_produto.procod, QStringLiteral("sem preço (PROPRC1 nulo)"));
        Mensagem::informa(QStringLiteral("Produto sem preço cadastrado!"), Mensagem::Tipo::Aviso);
        return;
    case CalculoVenda::SituacaoPreco::Negativo:
        Log::produtoRecusado(m_produto.procod,
                             QStringLiteral("preço negativo (R$ %1)").arg(m_produto.preco->formata2()));
        Mensagem::informa(
            QStringLiteral("Produto com preço inválido! Corrija o preço no cadastro de produtos."),
            Mensagem::Tipo::Aviso);
        return;
    case CalculoVenda::SituacaoPreco::Valido:
        break;
    }
    // The setting decides only for a label that carries a price.
    QString modo;
    if (valorBalanca != QLatin1String("0")) {
        const std::optional<Configuracao> config = ConfigStore(DM->DbvConnection).ler();
        if (config) modo = config->etiqPrecoOuPeso;
    }
    const VendaAtual::Item r =
        m_venda->registrarItem(m_produto, valorBalanca, modo, m_entradaVenda.quantidadeProxima().formata3(),
                               m_caixa->vendedor(), m_caixa->id());
    switch (r.resultado) {
    case VendaAtual::ResultadoItem::SemPreco:
        // Quantity = label price / unit price has no value without a price.
        Log::produtoRecusado(m_produto.procod, QStringLiteral("preço zero numa etiqueta de preço"));
        Mensagem::informa(QStringLiteral("Produto sem preço cadastrado! Não é possível vendê-lo por etiqueta "
                                         "de preço."),
                          Mensagem::Tipo::Aviso);
        return;
    case VendaAtual::ResultadoItem::QuantidadeInvalida:
        Mensagem::informa(EntradaVenda::textoQuantidadeInvalida(), Mensagem::Tipo::Aviso);
        m_manterEntrada = true;
        return;
    case VendaAtual::ResultadoItem::VendaNaoAberta:
        // Keep the entry so the product can be passed again.
        Mensagem::informa(QStringLiteral("Não foi possível abrir a venda! Verifique o banco de dados e "
                                         "passe o produto novamente."),
                          Mensagem::Tipo::Aviso);
        m_manterEntrada = true;
        return;
    case VendaAtual::ResultadoItem::Gravado:
    case VendaAtual::ResultadoItem::ItemNaoGravado:
        break;
    }
    if (r.resultado == VendaAtual::ResultadoItem::Gravado) {
        m_linhaGravada = true;
        m_entradaVenda.linhaVendida(m_produto.prodes, r.linha.quantidade, r.linha.preco, r.linha.total);
        // Telvo did not answer in time: the line's price is the copy's, and the operator and the log say so.
        if (m_origemProduto.daCopia) {
            const QString de = m_origemProduto.copiaDe.toString(QStringLiteral("dd/MM HH:mm"));
            m_entradaVenda.informar(m_produto.prodes + QStringLiteral(" — Catálogo local de ") + de);
            Log::registrar(Log::Categoria::Venda,
                           QStringLiteral("Produto %1 vendido pelo catálogo local de %2 a %3 (venda %4)")
                               .arg(m_produto.procod, de, r.linha.preco.formata2())
                               .arg(m_venda->idVenda()));
        }
        // The newest line is the one the operator looks for.
        ui->GridVendaItem->scrollToBottom();
    } else {
        Mensagem::informa(QStringLiteral("Não foi possível registrar o item! Passe o produto novamente."),
                          Mensagem::Tipo::Aviso);
    }
    mostrarSubTotal();
}
