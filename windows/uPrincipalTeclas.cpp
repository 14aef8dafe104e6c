#include "windows/uPrincipal.h"

#include "data/uDM.h"
#include "data/uFuncao.h"
#include "data/uLog.h"
#include "data/uMoeda.h"
#include "sale/uCalculoVenda.h"
#include "settings/uConfiguracao.h"
#include "ui/uMensagem.h"
#include "ui/uTeclado.h"
#include "windows/uFuncoes.h"
#include "ui_uPrincipal.h"

#include <QAction>
#include <QApplication>

namespace {

// Every function but the catalogue look-ups reads or writes the local database.
bool precisaBancoLocal(Funcoes::Acao acao) {
    switch (acao) {
    case Funcoes::Acao::ConsultaDescricao:
    case Funcoes::Acao::ConsultaCodigo:
    case Funcoes::Acao::ConsultaPreco:
    case Funcoes::Acao::MenuLateral:
        return false;
    case Funcoes::Acao::AberturaCaixa:
    case Funcoes::Acao::FundoCaixa:
    case Funcoes::Acao::Sangria:
    case Funcoes::Acao::CancelaItem:
    case Funcoes::Acao::CancelaVenda:
    case Funcoes::Acao::FechamentoCaixa:
    case Funcoes::Acao::SubTotal:
    case Funcoes::Acao::ExportaVenda:
    case Funcoes::Acao::Configuracao:
    case Funcoes::Acao::VendasPendentes:
        break;
    }
    return true;
}

void avisarBancoIndisponivel() {
    Mensagem::informa(textoBancoLocalIndisponivel(), Mensagem::Tipo::Aviso);
}

// A command that needs the local database runs only when it answers; otherwise the operator is told, instead
// of the command failing half-way or not at all. A register status that could not be read before (the
// database was away at start-up) is read now, so the command meets the register as it is.
bool bancoLocalResponde(TfrmPrincipal& janela) {
    if (!bancoLocalDisponivel()) {
        avisarBancoIndisponivel();
        return false;
    }
    if (!janela.caixa().statusLido()) janela.verificaStatusCaixa();
    return true;
}

} // namespace

void TfrmPrincipal::prepararAcoes() {
    const auto criar = [this](const char* nome, const QString& texto) {
        auto* a = new QAction(texto, this);
        a->setObjectName(QLatin1String(nome));
        addAction(a);
        return a;
    };
    QAction* actSubTotal = criar("actSubTotal", QStringLiteral("Sub-Total"));
    QAction* actExportarUltimaVenda = criar("actExportarUltimaVenda", QStringLiteral("Exportar Venda"));
    QAction* actCancelaItem = criar("actCancelaItem", QStringLiteral("Cancela Item"));
    QAction* actCancelaPreVenda = criar("actCancelaPreVenda", QStringLiteral("Cancela Pré-Venda"));
    // F6 belongs to the window: it acts before the focused field sees the key.
    QAction* actFuncao = criar("actFuncao", QStringLiteral("actFuncao"));
    actFuncao->setShortcut(QKeySequence(Qt::Key_F6));
    actFuncao->setShortcutContext(Qt::WindowShortcut);
    connect(actSubTotal, &QAction::triggered, this, [this] { funcaoSistema(QStringLiteral("119")); });
    connect(actExportarUltimaVenda, &QAction::triggered, this, [this] { funcaoSistema(QStringLiteral("880")); });
    connect(actCancelaItem, &QAction::triggered, this, [this] {
        if (bancoLocalResponde(*this)) cancela_item();
    });
    connect(actCancelaPreVenda, &QAction::triggered, this, [this] {
        if (bancoLocalResponde(*this)) cancelaVenda();
    });
    connect(actFuncao, &QAction::triggered, this, [] { Mensagem::informa(QStringLiteral("Funcao executada")); });

    connect(ui->btnSubTotal, &QPushButton::clicked, actSubTotal, &QAction::trigger);
    connect(ui->btnExportaVenda, &QPushButton::clicked, actExportarUltimaVenda, &QAction::trigger);
    connect(ui->btnCancelaItem, &QPushButton::clicked, actCancelaItem, &QAction::trigger);
    connect(ui->btnCancelaVenda, &QPushButton::clicked, actCancelaPreVenda, &QAction::trigger);
    // The other side-menu buttons run their code as typed.
    for (const Funcoes::Funcao& f : Funcoes::tabela) {
        if (!f.botao) continue;
        auto* botao = findChild<QPushButton*>(QLatin1String(f.botao));
        if (!botao || botao == ui->btnExportaVenda || botao == ui->btnCancelaItem || botao == ui->btnCancelaVenda)
            continue;
        connect(botao, &QPushButton::clicked, this, [this, c = QString::number(f.codigo)] { funcaoSistema(c); });
    }
}

void TfrmPrincipal::edtValorKeyDown(int& key, QString& keyChar, Qt::KeyboardModifiers) {
    if (m_entrada.limpaEntrada == 1 && !keyChar.isEmpty()) {
        ui->edtValor->clear();
        m_entrada.temVirgula = 0;
        ui->edtQtdade->setText(QStringLiteral("1,000"));
    }
    if (keyChar.size() == 1 && keyChar[0] >= QLatin1Char('0') && keyChar[0] <= QLatin1Char('9')) {
        m_entrada.limpaEntrada = 0;
        return; // the digit goes into the field
    }
    if (key == Teclado::Control) return;
    QString caractere = keyChar == QLatin1String(".") ? QStringLiteral(",") : keyChar;
    const int codigo = key;
    // Nothing but digits ever reaches the field itself.
    key = 0;
    keyChar.clear();
    if (naPaginaDeVenda()) monitoraTeclas(caractere.toUpper(), codigo);
}

void TfrmPrincipal::monitoraTeclas(const QString& key, int wKey) {
    QLineEdit* campo = ui->edtValor;

    // Decimal comma.
    if (key == QLatin1String(",")) {
        if (!campo->text().isEmpty()) {
            verificaVirgula();
            if (m_entrada.temVirgula == 0) campo->setText(campo->text() + QLatin1Char(','));
        } else {
            m_entrada.limpaEntrada = 0;
            campo->setText(QStringLiteral("0,"));
            m_entrada.temVirgula = 0;
        }
        campo->end(false);
    }

    // The number typed so far becomes the quantity of the next item.
    if (key == QLatin1String("*") && !campo->text().isEmpty()) {
        const Moeda quantidade = Moeda::lerTexto(campo->text()).value_or(Moeda());
        if (!quantidade.zero() && !CalculoVenda::quantidadeValida(quantidade)) {
            // A barcode typed before "*" is no quantity.
            Mensagem::informa(QStringLiteral("Quantidade inválida!"));
        } else if (!quantidade.zero()) {
            ui->edtQtdade->setText(quantidade.formata3());
            campo->clear();
            ui->edtValorUN->setText(QStringLiteral("0,00"));
            ui->edtValorTotal->setText(QStringLiteral("0,00"));
        } else {
            Mensagem::informa(QStringLiteral("Valor incorreto para quantidade!"));
        }
    }

    // A number followed by "/" runs the function of that number.
    if (key == QLatin1String("/") && !campo->text().isEmpty() &&
        !teclaNoConjunto(QLatin1Char(','), campo->text()))
        funcaoSistema(campo->text());

    if (wKey == Teclado::Esc && naPaginaDeVenda()) {
        if (Mensagem::confirma(QStringLiteral("deseja sair do sistema?"), Mensagem::Padrao::Nao))
            QApplication::quit();
    }

    if (wKey == Teclado::Backspace) {
        QString texto = campo->text();
        texto.chop(1);
        campo->setText(texto);
        m_entrada.limpaEntrada = 0;
    }

    // Sell the product of the typed code.
    if (wKey == Teclado::Enter && !campo->text().isEmpty() && !teclaNoConjunto(QLatin1Char(','), campo->text())) {
        // A status never read says "closed" only because nothing was read; the code stays for another try.
        if (!m_caixa->statusLido() && !bancoLocalResponde(*this)) return;
        const QString aviso = m_caixa->avisoVender();
        if (aviso.isEmpty()) {
            m_manterEntrada = false;
            buscaEVendeProduto();
            if (!m_manterEntrada) campo->clear();
            m_entrada.limpaEntrada = 1;
        } else {
            Mensagem::informa(aviso);
        }
    }

    // Letters run what they are bound to.
    ConfigStore teclas(DM->DbvConnection);
    QString codigo;
    QString ligada;
    if (key.size() == 1 && key[0] >= QLatin1Char('A') && key[0] <= QLatin1Char('Z')) ligada = key;

    // Function keys: F2 is always the subtotal.
    if (wKey == Teclado::F1)
        codigo = QStringLiteral("F1");
    else if (wKey == Teclado::F2)
        codigo = QStringLiteral("119");
    else if (wKey > Teclado::F2 && wKey <= Teclado::F12)
        ligada = QStringLiteral("F%1").arg(wKey - Teclado::F1 + 1);
    if (!ligada.isEmpty()) {
        codigo = teclas.funcaoDaTecla(ligada);
        // No binding found may mean no binding could be read: the key must not just do nothing then.
        if (codigo.isEmpty() && !bancoLocalDisponivel()) {
            avisarBancoIndisponivel();
            m_entrada.limpaEntrada = 1;
            return;
        }
    }

    if (!codigo.isEmpty()) funcaoSistema(codigo);
}

void TfrmPrincipal::funcaoSistema(const QString& codigo) {
    // The code as typed: "0105" is no code.
    bool ok = false;
    const int numero = codigo.toInt(&ok);
    const Funcoes::Funcao* f = ok && QString::number(numero) == codigo ? Funcoes::buscar(numero) : nullptr;
    if (f && precisaBancoLocal(f->acao) && !bancoLocalResponde(*this)) {
        Log::registrar(Log::Categoria::Funcao, QStringLiteral("função %1 (%2) não executada: banco de dados "
                                                              "local indisponível")
                                                   .arg(f->codigo)
                                                   .arg(QString::fromUtf8(f->legenda)));
        f = nullptr;
    }
    if (f) {
        Log::funcaoExecutada(f->codigo, QString::fromUtf8(f->legenda));
        switch (f->acao) {
        case Funcoes::Acao::AberturaCaixa: {
            const QString aviso = m_caixa->avisoAbrir();
            if (aviso.isEmpty())
                aberturaCaixa();
            else
                Mensagem::informa(aviso);
            break;
        }
        case Funcoes::Acao::FundoCaixa:
            acessasuprimentos(0);
            break;
        case Funcoes::Acao::Sangria:
            acessasuprimentos(1);
            break;
        case Funcoes::Acao::CancelaItem:
            cancela_item();
            break;
        case Funcoes::Acao::CancelaVenda:
            cancelaVenda();
            break;
        case Funcoes::Acao::FechamentoCaixa:
            fechamentoDoCaixa();
            break;
        case Funcoes::Acao::SubTotal:
            executaSubTotal();
            break;
        case Funcoes::Acao::ExportaVenda:
            gerarUltimoConsumoServer();
            break;
        case Funcoes::Acao::ConsultaDescricao:
            ConsultaPorDescricao();
            break;
        case Funcoes::Acao::ConsultaCodigo:
            abreConsultaCodigo();
            break;
        case Funcoes::Acao::ConsultaPreco:
            abreConsultaPreco();
            break;
        case Funcoes::Acao::Configuracao:
            acessaConfig();
            break;
        case Funcoes::Acao::VendasPendentes:
            abrirVendasPendentes();
            break;
        case Funcoes::Acao::MenuLateral:
            // The side menu's own handling belongs to the main window's menu work; until then the code is
            // known (and bindable) but opens nothing.
            break;
        }
    }
    m_entrada.limpaEntrada = 1;
}

void TfrmPrincipal::colocarDescricaoBotoes() {
    ConfigStore teclas(DM->DbvConnection);
    for (const Funcoes::Funcao& f : Funcoes::tabela) {
        if (!f.botao) continue;
        auto* botao = findChild<QPushButton*>(QLatin1String(f.botao));
        if (!botao) continue;
        const QStringList nomes = teclas.teclasDaFuncao(QString::number(f.codigo));
        botao->setText((nomes.isEmpty() ? QString() : nomes.first()) + QStringLiteral(" - ") +
                       QString::fromUtf8(f.legenda));
    }
    ui->btnSubTotal->setText(QStringLiteral("F2 - Sub-Total"));
}
