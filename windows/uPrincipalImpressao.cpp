#include "windows/uPrincipal.h"

#include "data/uDM.h"
#include "export/uExportacaoAssincrona.h"
#include "printer/uServicoImpressora.h"
#include "ui/uMensagem.h"
#include "windows/uAutorizacao.h"

ServicoImpressora& TfrmPrincipal::impressora() {
    if (!m_impressora) {
        m_impressora = new ServicoImpressora(DM->DbvConnection, this);
        // A printer that fails is told in the band: the sale goes on, and the slip can be reprinted later.
        connect(m_impressora, &ServicoImpressora::falhou, this, [this](const QString& texto) {
            m_entradaVenda.informar(texto);
            mostrarEntrada();
        });
    }
    return *m_impressora;
}

// Every export ends here, whoever asked for it (F11, the card rule, the list of pending sales).
void TfrmPrincipal::aoConcluirExportacao(const ExportacaoAssincrona::Conclusao& c) {
    if (!c.erroSistema.isEmpty()) return;
    switch (c.pedido) {
    case ExportacaoAssincrona::Pedido::UltimaVenda:
    case ExportacaoAssincrona::Pedido::Venda:
        if (c.venda.exportado && c.venda.idVendaExportar > 0 && c.venda.ficha > 0)
            impressora().aposExportar(c.venda.idVendaExportar, c.venda.ficha);
        break;
    case ExportacaoAssincrona::Pedido::Todas:
        for (const ExportaConsumo::ResultadoTodas::Ficha& f : c.todas.fichas)
            if (f.idVenda > 0 && f.ficha > 0) impressora().aposExportar(f.idVenda, f.ficha);
        break;
    case ExportacaoAssincrona::Pedido::Conferir:
        break;
    }
}

// Function code 150.
void TfrmPrincipal::reimprimeCupom() {
    // A second slip is a second proof of payment: a supervisor is asked for it, but only when it can print.
    const std::optional<ConfigImpressora> config = ImpressoraStore(DM->DbvConnection).ler();
    if (config && !config->ativa()) {
        Mensagem::informa(ServicoImpressora::textoPedido(ServicoImpressora::Pedido::SemImpressora));
        return;
    }
    if (!autorizarEAnotar(DM->DbvConnection, AcaoGuardada::Reimpressao, this)) return;
    const ServicoImpressora::Pedido p = impressora().reimprimir();
    if (p == ServicoImpressora::Pedido::Enviado) {
        m_entradaVenda.informar(QStringLiteral("Imprimindo o cupom…"));
        mostrarEntrada();
        return;
    }
    Mensagem::informa(ServicoImpressora::textoPedido(p));
}

void TfrmPrincipal::abreGaveta() {
    impressora().abrirGaveta();
}
