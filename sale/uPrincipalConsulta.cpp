/*
 * TfrmPrincipal's product lookups by description, code and price, with key handlers for the lookup
 * fields and list; each returns at once.
 */
#include "sale/uPrincipal.h"

#include "ui_uPrincipal.h"

void TfrmPrincipal::ConsultaPorDescricao() {}
void TfrmPrincipal::abreConsultaCodigo() {}
void TfrmPrincipal::abreConsultaPreco() {}
// Reached from eventFilter, which swallows the key only when both arguments come back cleared.
void TfrmPrincipal::edtConsultaProdutoKeyDown(int&, QString&, Qt::KeyboardModifiers) {}
void TfrmPrincipal::edtConsulta2KeyDown(int&, QString&, Qt::KeyboardModifiers) {}
void TfrmPrincipal::edtPesqDescChangeTracking() {}
void TfrmPrincipal::edtPesqDescKeyDown(int&, QString&, Qt::KeyboardModifiers) {}
void TfrmPrincipal::ListViewPesqDescKeyDown(int&, QString&, Qt::KeyboardModifiers) {}
void TfrmPrincipal::tmAcessoTimer() {}
