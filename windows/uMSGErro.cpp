#include "windows/uMSGErro.h"

#include "ui/uTeclado.h"
#include "ui_uMSGErro.h"

#include <QFontMetrics>
#include <QKeyEvent>

// The pictures live in a static library; register them before the first window uses them.
static void registrarImagens() {
    Q_INIT_RESOURCE(uMSGErro);
}

// The whole text shows: the designed size comes down, a point at a time, until the text fits its label.
static void caberNoRotulo(QLabel* rotulo) {
    QFont fonte = rotulo->font();
    const int largura = rotulo->contentsRect().width() - 2 * rotulo->margin();
    while (fonte.pointSizeF() > 8 && QFontMetrics(fonte).horizontalAdvance(rotulo->text()) > largura)
        fonte.setPointSizeF(fonte.pointSizeF() - 1);
    rotulo->setFont(fonte);
}

TfrmMSGErro::TfrmMSGErro(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TfrmMSGErro>()) {
    registrarImagens();
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(610, 151);
    setModal(true);
    caberNoRotulo(ui->lbProdutoNaoEncontrado);
    caberNoRotulo(ui->lbPrecioneEsc);
}

TfrmMSGErro::~TfrmMSGErro() = default;

void TfrmMSGErro::FormKeyDown(int& key, QString& keyChar, Qt::KeyboardModifiers) {
    if (key == Teclado::Esc) close();
    key = 0;
    keyChar.clear();
}

void TfrmMSGErro::keyPressEvent(QKeyEvent* evento) {
    int key = Teclado::codigoVirtual(evento);
    QString keyChar = Teclado::caractere(evento);
    FormKeyDown(key, keyChar, evento->modifiers());
    evento->accept();
}

// The meta-object code in this object, beside the constructor its type information refers to.
#include "moc_uMSGErro.cpp"
