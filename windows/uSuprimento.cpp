/*
 * A frameless dialog takes an amount for a register shift's supply or withdrawal. The amount is
 * checked against the type's limit, then the user must confirm, and the amount is posted with
 * Caixa::lancar on the shared connection, along with the audit trail when one was set. Enter in
 * the amount box or Button1 runs executarTarefa; Esc or Button2 cancels.
 */
#include "windows/uSuprimento.h"

#include "data/uDM.h"
#include "data/uMoeda.h"
#include "ui/uMensagem.h"
#include "ui/uTeclado.h"
#include "ui_uSuprimento.h"

#include <QKeyEvent>
#include <QPushButton>

TfrmSuprimento::TfrmSuprimento(TipoSuprimento tipo, int idCaixa, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), ui(std::make_unique<Ui::TfrmSuprimento>()),
      m_tipo(tipo), IDCaixa(idCaixa) {
    ui->setupUi(this);
    setFixedSize(399, 181);
    ui->lbNomeForm->setText(Caixa::titulo(tipo));
    QPalette cor = ui->lbNomeForm->palette();
    // One title colour for Fundo, another for every other type.
    cor.setColor(QPalette::WindowText,
                 QColor::fromRgba(tipo == TipoSuprimento::Fundo ? 0xFF046B04 : 0xFFFE0101));
    ui->lbNomeForm->setPalette(cor);
    setWindowTitle(ui->lbNomeForm->text());
    ui->edtValor->installEventFilter(this);
    connect(ui->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ui->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

TfrmSuprimento::~TfrmSuprimento() = default;

void TfrmSuprimento::FormShow() {
    ui->edtValor->setFocus();
    ui->edtValor->selectAll();
}

void TfrmSuprimento::falhar(const QString& mensagem) {
    Mensagem::informa(mensagem);
    ui->edtValor->setFocus();
    ui->edtValor->selectAll();
}

void TfrmSuprimento::executarTarefa() {
    // The typed text is interpreted before cleanText is read, so the check sees what the user just
    // typed, without the box's prefix or suffix.
    ui->edtValor->interpretText();
    const ValorCaixa valor =
        Caixa::conferirValor(ui->edtValor->cleanText(), Caixa::limite(m_tipo), Caixa::nadaLancado());
    // A refused amount shows its reason and leaves the dialog open, with the text selected for
    // retyping.
    if (!valor.valor) {
        Mensagem::informa(valor.recusa, Mensagem::Tipo::Aviso);
        ui->edtValor->setFocus();
        ui->edtValor->selectAll();
        return;
    }
    if (!Mensagem::confirma(QStringLiteral("Confirmar ") + Caixa::titulo(m_tipo) + '?',
                            Mensagem::Padrao::Sim))
        return;
    // The trail is passed only when definirTrilha was called. On failure the dialog stays open so
    // the entry can be tried again.
    if (!Caixa::lancar(DM->DbvConnection, m_tipo, IDCaixa, *valor.valor, m_trilha ? &*m_trilha : nullptr)) {
        falhar(Caixa::textoFalha(m_tipo));
        return;
    }
    Mensagem::informa(Caixa::textoSucesso(m_tipo));
    accept();
}

void TfrmSuprimento::FormKeyDown(int& key, QString& keyChar, Qt::KeyboardModifiers) {
    if (key != Teclado::Esc) return;
    key = 0;
    keyChar.clear();
    reject();
}

void TfrmSuprimento::edtValorKeyDown(int& key, QString& keyChar, Qt::KeyboardModifiers) {
    if (key != Teclado::Enter) return;
    key = 0;
    keyChar.clear();
    executarTarefa();
}

void TfrmSuprimento::Button1Click() {
    executarTarefa();
}
void TfrmSuprimento::Button2Click() {
    reject();
}

bool TfrmSuprimento::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() != QEvent::KeyPress || objeto != ui->edtValor)
        return QDialog::eventFilter(objeto, evento);
    // As in the window, FormKeyDown handles each key first. A key that Esc consumed never reaches
    // the amount box.
    auto* e = static_cast<QKeyEvent*>(evento);
    int key = Teclado::codigoVirtual(e);
    QString keyChar = Teclado::caractere(e);
    // The window sees every key before the amount box.
    FormKeyDown(key, keyChar, e->modifiers());
    if (key != 0 || !keyChar.isEmpty()) edtValorKeyDown(key, keyChar, e->modifiers());
    return key == 0 && keyChar.isEmpty();
}

void TfrmSuprimento::keyPressEvent(QKeyEvent* evento) {
    int key = Teclado::codigoVirtual(evento);
    QString keyChar = Teclado::caractere(evento);
    FormKeyDown(key, keyChar, evento->modifiers());
    // Keys that FormKeyDown consumed stop here and never reach QDialog.
    if (key == 0 && keyChar.isEmpty()) return;
    QDialog::keyPressEvent(evento);
}

void TfrmSuprimento::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    FormShow();
}
