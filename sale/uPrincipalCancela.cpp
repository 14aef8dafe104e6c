/*
 * TfrmPrincipal's item and sale cancelling members; as shown, each returns at once.
 */
#include "sale/uPrincipal.h"

#include "ui_uPrincipal.h"

void TfrmPrincipal::cancela_item() {}
void TfrmPrincipal::cancelaVenda() {}
