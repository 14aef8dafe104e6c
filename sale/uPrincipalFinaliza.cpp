/*
 * TfrmPrincipal's sale finishing and last-receipt members; as shown, each returns at once.
 */
#include "sale/uPrincipal.h"

#include "ui_uPrincipal.h"

void TfrmPrincipal::finalizaVenda() {}
void TfrmPrincipal::MantenUltimoCupom() {}
