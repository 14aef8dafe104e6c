/*
 * TfrmPrincipal's comma check, product sale and scale-code members; each returns at once.
 */
#include "sale/uPrincipal.h"

#include "ui_uPrincipal.h"

void TfrmPrincipal::verificaVirgula() {}
void TfrmPrincipal::buscaEVendeProduto() {}
void TfrmPrincipal::verificaCodigoBalanca() {}
