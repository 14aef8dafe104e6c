/*
 * TfrmPrincipal's subtotal member and the key handlers eventFilter calls for both payment fields.
 */
#include "sale/uPrincipal.h"

#include "ui_uPrincipal.h"

void TfrmPrincipal::executaSubTotal() {}
void TfrmPrincipal::edtCodFormaPagamentKeyDown(int&, QString&, Qt::KeyboardModifiers) {}
void TfrmPrincipal::edtValorPagKeyDown(int&, QString&, Qt::KeyboardModifiers) {}
