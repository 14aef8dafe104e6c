/*
 * Defines the main window's opening, supply and closing handlers with empty bodies.
 */
#include "sale/uPrincipal.h"

#include "ui_uPrincipal.h"

void TfrmPrincipal::aberturaCaixa() {}
void TfrmPrincipal::acessasuprimentos(int) {}
void TfrmPrincipal::fechamentoDoCaixa() {}
