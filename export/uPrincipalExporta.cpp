#include "sale/uPrincipal.h"

#include "export/uExportaConsumo.h"

#include "ui_uPrincipal.h"

// Function code 880, and the automatic export at the end of a card sale when the card rule is on.
void TfrmPrincipal::gerarUltimoConsumoServer() {
    const ExportaConsumo::Resultado r = gerarUltimoConsumo({idVendedor, obrigaPreVendaCartao, vendaCartao});
    if (r.idVendaExportar != 0) idVendaExportar = r.idVendaExportar;
    if (!r.textoFicha.isEmpty()) ui->lbmsgVenda->setText(r.textoFicha);
}
