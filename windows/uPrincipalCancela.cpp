#include "windows/uPrincipal.h"

#include "ui/uMensagem.h"
#include "windows/uCancelaItem.h"
#include "ui_uPrincipal.h"

#include <memory>

void TfrmPrincipal::cancela_item() {
    if (!m_venda->temItens() || m_caixa->status() != StatusCaixa::Aberto) return;
    {
        auto janela = std::make_unique<TfrmCancelaItem>(*m_venda, this);
        janela->exec();
    }
    // Whatever happened in the window, the list and the subtotal are read again from the database.
    m_venda->recarregar();
    mostrarSubTotal();
    ui->edtValor->setFocus();
}

namespace {

// The card payments to reverse at the card machine, one per line; empty when there are none.
QString textoEstornos(bool lidos, const QVector<VendaAtual::PagamentoGravado>& cartoes) {
    if (!lidos) return QStringLiteral("Não foi possível ler os pagamentos: confira os estornos de cartão.");
    if (cartoes.isEmpty()) return QString();
    QStringList linhas{QStringLiteral("Estorne na máquina de cartão:")};
    for (const VendaAtual::PagamentoGravado& p : cartoes)
        linhas << QStringLiteral("%1 - %2 R$ %3%4")
                      .arg(QString::number(p.codigo).rightJustified(3, QLatin1Char('0')), p.nome,
                           p.pago.formata2(),
                           p.incerta ? QStringLiteral(" (confira se é cartão)") : QString());
    return linhas.join(QLatin1Char('\n'));
}

} // namespace

void TfrmPrincipal::cancelaVenda() {
    if (!m_venda->temVendaAberta()) return;
    if (m_caixa->status() != StatusCaixa::Aberto) return;
    QVector<VendaAtual::PagamentoGravado> cartoes;
    const bool lidos = m_venda->pagamentosAEstornar(&cartoes);
    const QString estornos = textoEstornos(lidos, cartoes);
    const QString depois = estornos.isEmpty() ? QString() : QLatin1Char('\n') + estornos;
    if (!Mensagem::confirma(QStringLiteral("Cancelar Venda?") + depois, Mensagem::Padrao::Nao)) return;
    if (m_venda->cancelar()) {
        Mensagem::informa(QStringLiteral("Venda Cancelada!") + depois);
        statusvendainicial();
    }
}
