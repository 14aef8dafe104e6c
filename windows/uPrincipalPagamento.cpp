#include "windows/uPrincipal.h"

#include "data/uDM.h"
#include "data/uFuncao.h"
#include "data/uMoeda.h"
#include "data/uSql.h"
#include "pix/uPixStore.h"
#include "printer/uEscPos.h"
#include "printer/uServicoImpressora.h"
#include "ui/uMensagem.h"
#include "ui/uTeclado.h"
#include "ui_uPrincipal.h"
#include "windows/uPagamentoPix.h"

#include <QHeaderView>
#include <QLocale>
#include <QRegularExpressionValidator>

namespace {

const QString semFormaPagamento = QStringLiteral("...");
const QString valorZero = QStringLiteral("0,00");

// The screens use the comma whatever the machine's locale, and the amount box must read back exactly
// what it shows, so no thousands separator either way.
QLocale localeValores() {
    QLocale l(QLocale::Portuguese, QLocale::Brazil);
    l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return l;
}

void consumir(int& key, QString& keyChar) {
    key = 0;
    keyChar.clear();
}

} // namespace

void TfrmPrincipal::prepararPagamento() {
    // Tender codes are digits only, at most three; the amount box holds two decimals from 0 to 100000.
    ui->edtCodFormaPagament->setMaxLength(3);
    ui->edtCodFormaPagament->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui->edtCodFormaPagament->setInputMethodHints(Qt::ImhDigitsOnly);
    ui->edtCodFormaPagament->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,3}")), ui->edtCodFormaPagament));
    ui->edtValorPag->setLocale(localeValores());
    ui->edtValorPag->setDecimals(2);
    ui->edtValorPag->setRange(0, 100000);
    ui->edtValorPag->setButtonSymbols(QAbstractSpinBox::NoButtons);
    ui->edtValorPag->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    using Col = TModeloDataset::Coluna;
    using F = TModeloDataset::Formato;
    const Qt::Alignment direita = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment esquerda = Qt::AlignLeft | Qt::AlignVCenter;
    m_modeloPagamentos = new TModeloDataset(
        &m_venda->pagamentos(),
        {Col{QStringLiteral("COD_PAG"), QStringLiteral("Código"), direita, F::Inteiro},
         Col{QStringLiteral("NOME_PAG"), QStringLiteral("Descrição"), esquerda, F::Texto},
         Col{QStringLiteral("VALOR_PAG"), QStringLiteral("Valor pago"), direita, F::Decimal2}},
        this);
    QTableView* grade = ui->GridPagamentosEfetuados;
    grade->setModel(m_modeloPagamentos);
    grade->setColumnWidth(0, 78);
    grade->setColumnWidth(1, 241);
    grade->setColumnWidth(2, 89);
    grade->verticalHeader()->hide();
    grade->verticalHeader()->setDefaultSectionSize(18);
    grade->setAlternatingRowColors(true);
    grade->setSelectionMode(QAbstractItemView::NoSelection);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The payment page is worked from the keyboard: the list never takes the focus from the two fields.
    grade->setFocusPolicy(Qt::NoFocus);
}

void TfrmPrincipal::mostrarValoresPagamento() {
    ui->edtFaltaPagar->setText(m_venda->faltaPagar().formata2());
    ui->edtValorPago->setText(m_venda->valorPago().formata2());
    ui->edtTroco->setText(m_venda->troco().formata2());
}

void TfrmPrincipal::limparFormaPagamento() {
    ui->edtCodFormaPagament->clear();
    ui->lbNomeFormaPagament->setText(semFormaPagamento);
    ui->edtValorPag->setValue(0);
    m_venda->esquecerForma();
}

void TfrmPrincipal::executaSubTotal() {
    if (paginaVenda() != PaginaVenda::Vendas) return;
    if (!m_venda->iniciarPagamento()) return;
    if (const std::optional<Moeda> cartao = m_venda->cartaoAcimaDoTotal()) {
        // Stored before this rule held: no split of such payments is right, the card must be reversed.
        Mensagem::informa(
            QStringLiteral("O cartão já pagou R$ %1, mais que o total da venda (R$ %2). Acrescente "
                           "itens ou cancele a venda e estorne o cartão.")
                .arg(cartao->formata2(), m_venda->subTotal().value_or(Moeda()).formata2()),
            Mensagem::Tipo::Aviso);
        return;
    }
    m_entradaVenda.paginaPagamento();
    mostrarEntrada();
    mostrarValoresPagamento();
    mostrarPaginaVenda(PaginaVenda::Pagamentos);
    // Covered already: Enter in the amount box finishes the sale.
    if (m_venda->pagamentoCoberto())
        ui->edtValorPag->setFocus();
    else
        ui->edtCodFormaPagament->setFocus();
}

void TfrmPrincipal::edtCodFormaPagamentKeyDown(int& key, QString& keyChar, Qt::KeyboardModifiers) {
    if (key == Teclado::Esc) {
        if (paginaVenda() == PaginaVenda::Pagamentos) {
            limparFormaPagamento();
            m_entradaVenda.voltouDoPagamento();
            mostrarEntrada();
            mostrarPaginaVenda(PaginaVenda::Vendas);
            ui->edtValor->setFocus();
        }
        consumir(key, keyChar);
        return;
    }
    if (key != Teclado::Enter) return;
    consumir(key, keyChar);
    if (ui->edtCodFormaPagament->text().isEmpty()) return;
    // The field takes digits only; the code still goes into the statement as a number, never as typed text.
    bool ok = false;
    const int codigo = ui->edtCodFormaPagament->text().toInt(&ok);
    if (!ok || codigo < 0) return;
    ui->edtCodFormaPagament->setText(zeroEsquerda(Sql::inteiro(codigo), 3));
    FormaPagamento forma;
    switch (m_catalogo->buscarFormaPagamento(codigo, &forma)) {
    case ResultadoBusca::Erro:
        return;
    case ResultadoBusca::NaoEncontrado:
        Mensagem::informa(QStringLiteral("Forma de Pagamento não encontrada!"));
        ui->edtCodFormaPagament->setFocus();
        ui->edtCodFormaPagament->selectAll();
        return;
    case ResultadoBusca::Encontrado:
        break;
    }
    m_venda->escolherForma(forma);
    ui->lbNomeFormaPagament->setText(forma.nome);
    ui->edtValorPag->setValue(static_cast<double>(m_venda->faltaPagar().bruto()) / 10000.0);
    ui->edtValorPag->setFocus();
    ui->edtValorPag->selectAll();
}

void TfrmPrincipal::edtValorPagKeyDown(int& key, QString& keyChar, Qt::KeyboardModifiers) {
    if (key == Teclado::Esc) {
        if (paginaVenda() == PaginaVenda::Pagamentos) {
            ui->edtCodFormaPagament->setFocus();
            ui->edtCodFormaPagament->selectAll();
        }
        consumir(key, keyChar);
        return;
    }
    // The box reads its text with the comma only: a point would be taken as a thousands separator by the box
    // and as the decimal separator by the money type, and no amount is negative.
    if (keyChar == QLatin1String(".") || keyChar == QLatin1String("-") || keyChar == QLatin1String("+")) {
        consumir(key, keyChar);
        return;
    }
    if (key != Teclado::Enter) return;
    consumir(key, keyChar);

    // The stored payments already cover the sale (lines taken off, or a payment stored before a crash):
    // only the finishing is missing, and no amount is recorded a second time.
    if (m_venda->pagamentoCoberto()) {
        finalizaVenda();
        return;
    }
    const QString textoValor = ui->edtValorPag->cleanText();
    if (textoValor.isEmpty() || textoValor == valorZero) {
        ui->edtValorPag->selectAll();
        return;
    }
    const Moeda valor = Moeda::converte(textoValor);
    // A zero amount written any other way ("0", "0,0") is no payment either.
    if (valor.zero()) {
        ui->edtValorPag->selectAll();
        return;
    }
    // The amount box reached without a tender found (by the mouse): the tender comes first.
    if (!m_venda->formaEscolhida()) {
        ui->edtCodFormaPagament->setFocus();
        ui->edtCodFormaPagament->selectAll();
        return;
    }

    // Read once a payment: a change saved in the settings counts at once.
    const std::optional<ConfigPix> pix = PixStore(DM->DbvConnection).ler();
    const bool ehPix = pix && pix->ehPix(m_venda->formaEscolhida()->codigo);
    if (ehPix && !confirmarPix(*pix, valor)) {
        ui->edtValorPag->setFocus();
        ui->edtValorPag->selectAll();
        return;
    }

    const bool cartao = m_venda->formaEscolhida()->cartao;
    const VendaAtual::ResultadoPagamento resultado = m_venda->registrarPagamento(valor);
    if (abreGavetaNoPagamento(cartao, ehPix,
                              resultado == VendaAtual::ResultadoPagamento::Cobriu ||
                                  resultado == VendaAtual::ResultadoPagamento::Parcial))
        abreGaveta();
    switch (resultado) {
    case VendaAtual::ResultadoPagamento::NaoGravado:
        // Nothing moves on for a payment that is not stored: the amounts stay as they were.
        Mensagem::informa(
            QStringLiteral("Pagamento não gravado! Verifique o banco de dados e tente novamente."));
        ui->edtValorPag->setFocus();
        ui->edtValorPag->selectAll();
        return;
    case VendaAtual::ResultadoPagamento::CartaoAcimaDoDevido:
        Mensagem::informa(
            QStringLiteral("O cartão paga no máximo o que falta: R$ %1. Troco só em dinheiro ou "
                           "outra forma que não seja cartão.")
                .arg(m_venda->faltaPagar().formata2()),
            Mensagem::Tipo::Aviso);
        ui->edtValorPag->setFocus();
        ui->edtValorPag->selectAll();
        return;
    case VendaAtual::ResultadoPagamento::NaoFinalizada:
        // Nothing of the covering payment is stored: Enter tries the payment and the finishing again.
        mostrarValoresPagamento();
        Mensagem::informa(QStringLiteral("Venda não Finalizada!"));
        ui->edtValorPag->setFocus();
        ui->edtValorPag->selectAll();
        return;
    case VendaAtual::ResultadoPagamento::Cobriu:
        mostrarValoresPagamento();
        aposFinalizar(m_venda->finalizacao());
        return;
    case VendaAtual::ResultadoPagamento::Parcial:
        break;
    }
    mostrarValoresPagamento();
    limparFormaPagamento();
    ui->edtCodFormaPagament->setFocus();
}

bool TfrmPrincipal::confirmarPix(const ConfigPix& config, Moeda valor) {
    const QString recusa = recusarValorPix(valor, m_venda->faltaPagar());
    if (!recusa.isEmpty()) {
        Mensagem::informa(recusa, Mensagem::Tipo::Aviso);
        return false;
    }
    const Pix::ResultadoPayload cobranca =
        montarCobranca(config, m_venda->idVenda(), m_venda->pagamentos().contagem() + 1, valor);
    if (!cobranca.ok()) {
        Mensagem::informa(
            QStringLiteral("Sem QR code do PIX: %1 Corrija em Configurações, aba PIX.").arg(cobranca.erro),
            Mensagem::Tipo::Aviso);
        return false;
    }
    std::function<void(const QString&, Moeda)> imprimir = m_imprimirPix;
    const QString recebedor = Pix::normalizarTexto(config.nome, Pix::limiteNome);
    if (!imprimir) {
        // Only a printer that is set gets the button: "Imprimir" never leads to "no printer".
        const std::optional<ConfigImpressora> impressao = ImpressoraStore(DM->DbvConnection).ler();
        if (impressao && impressao->ativa())
            imprimir = [this, recebedor](const QString& payload, Moeda v) {
                imprimePix(payload, v, recebedor);
            };
    }
    TfrmPagamentoPix janela(cobranca.payload, valor, recebedor, imprimir, this);
    return janela.exec() == QDialog::Accepted;
}

void TfrmPrincipal::definirImpressaoPix(std::function<void(const QString&, Moeda)> imprimir) {
    m_imprimirPix = std::move(imprimir);
}

// The same code on paper, for a customer who would rather scan it there; level Q as on the screen.
void TfrmPrincipal::imprimePix(const QString& payload, Moeda valor, const QString& recebedor) {
    const std::optional<ConfigImpressora> config = ImpressoraStore(DM->DbvConnection).ler();
    const EscPos::PaginaCodigo pagina = config ? config->pagina() : EscPos::PaginaCodigo::CP860;
    EscPos::Construtor c(pagina);
    c.iniciar()
        .alinhar(EscPos::Alinhamento::Centro)
        .negrito(true)
        .linha(QStringLiteral("PIX"))
        .negrito(false)
        .tamanho(2, 2)
        .linha(QStringLiteral("R$ ") + valor.formata2())
        .tamanho(1, 1)
        .qrCode(payload.toUtf8(), 6, EscPos::CorrecaoQr::Q)
        .linha(recebedor)
        .avancar(3)
        .cortar();
    const ServicoImpressora::Pedido p = impressora().imprimirBytes(c.bytes(), QStringLiteral("QR do PIX"));
    if (p != ServicoImpressora::Pedido::Enviado)
        Mensagem::informa(ServicoImpressora::textoPedido(p), Mensagem::Tipo::Aviso);
}
