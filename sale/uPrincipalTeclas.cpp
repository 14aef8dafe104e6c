/*
 * TfrmPrincipal's edtValor key handler, called from eventFilter, and its function-key and
 * button-caption members.
 */
#include "sale/uPrincipal.h"

#include "ui_uPrincipal.h"

void TfrmPrincipal::edtValorKeyDown(int&, QString&, Qt::KeyboardModifiers) {}
void TfrmPrincipal::monitoraTeclas(const QString&, int) {}
void TfrmPrincipal::funcaoSistema(const QString&) {}
void TfrmPrincipal::colocarDescricaoBotoes() {}
