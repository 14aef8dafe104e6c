/*
 * Builds the main sale window, registers it in the global frmPrincipal and sends key presses from
 * its entry fields and the description list to one handler per widget. The constructor installs
 * the window as event filter on those seven widgets; eventFilter turns each KeyPress into a
 * virtual-key code and a character through Teclado, picks the widget's handler and lets it change
 * both.
 */
#include "sale/uPrincipal.h"

#include "sale/uTeclado.h"
#include "ui_uPrincipal.h"

#include <QKeyEvent>

// Set by the constructor; the destructor clears it only while it still points to that window, so
// destroying an older window leaves a newer one registered.
TfrmPrincipal* frmPrincipal = nullptr;

TfrmPrincipal::TfrmPrincipal(QWidget* parent) : QWidget(parent), ui(new Ui::TfrmPrincipal) {
    ui->setupUi(this);
    frmPrincipal = this;
    for (QWidget* w : {static_cast<QWidget*>(ui->edtValor), static_cast<QWidget*>(ui->edtCodFormaPagament),
                       static_cast<QWidget*>(ui->edtValorPag), static_cast<QWidget*>(ui->edtConsultaProduto),
                       static_cast<QWidget*>(ui->edtConsulta2), static_cast<QWidget*>(ui->edtPesqDesc),
                       static_cast<QWidget*>(ui->ListViewPesqDesc)})
        w->installEventFilter(this);
}

TfrmPrincipal::~TfrmPrincipal() {
    if (frmPrincipal == this)
        frmPrincipal = nullptr;
    delete ui;
}

bool TfrmPrincipal::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() != QEvent::KeyPress)
        return QWidget::eventFilter(objeto, evento);
    auto* e = static_cast<QKeyEvent*>(evento);
    int key = Teclado::codigoVirtual(e);
    QString keyChar = Teclado::caractere(e);
    const Qt::KeyboardModifiers shift = e->modifiers();
    using Handler = void (TfrmPrincipal::*)(int&, QString&, Qt::KeyboardModifiers);
    Handler h = nullptr;
    if (objeto == ui->edtValor)
        h = &TfrmPrincipal::edtValorKeyDown;
    else if (objeto == ui->edtCodFormaPagament)
        h = &TfrmPrincipal::edtCodFormaPagamentKeyDown;
    else if (objeto == ui->edtValorPag)
        h = &TfrmPrincipal::edtValorPagKeyDown;
    else if (objeto == ui->edtConsultaProduto)
        h = &TfrmPrincipal::edtConsultaProdutoKeyDown;
    else if (objeto == ui->edtConsulta2)
        h = &TfrmPrincipal::edtConsulta2KeyDown;
    else if (objeto == ui->edtPesqDesc)
        h = &TfrmPrincipal::edtPesqDescKeyDown;
    else if (objeto == ui->ListViewPesqDesc)
        h = &TfrmPrincipal::ListViewPesqDescKeyDown;
    if (!h)
        return QWidget::eventFilter(objeto, evento);
    (this->*h)(key, keyChar, shift);
    // Clearing both the key code and the character consumes the key.
    return key == 0 && keyChar.isEmpty();
}

void TfrmPrincipal::FormCreate() {}
void TfrmPrincipal::verificaStatusCaixa() {}
void TfrmPrincipal::statusvendainicial() {}
void TfrmPrincipal::Timer1Timer() {}
void TfrmPrincipal::TabControl1Change() {}
void TfrmPrincipal::Button1Click() {}
void TfrmPrincipal::Button2Click() {}
