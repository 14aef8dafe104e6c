#include "windows/uPrincipal.h"

#include "data/uDM.h"
#include "data/uFuncao.h"
#include "data/uLog.h"
#include "data/uMoeda.h"
#include "sale/uCalculoVenda.h"
#include "settings/uConfiguracao.h"
#include "ui/uMensagem.h"
#include "ui/uTeclado.h"
#include "ui_uPrincipal.h"
#include "windows/uFuncoes.h"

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
    case Funcoes::Acao::AtualizaCatalogo:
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
    case Funcoes::Acao::Reimprimir:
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
    connect(actExportarUltimaVenda, &QAction::triggered, this,
            [this] { funcaoSistema(QStringLiteral("880")); });
    connect(actCancelaItem, &QAction::triggered, this, [this] {
        if (bancoLocalResponde(*this)) cancela_item();
    });
    connect(actCancelaPreVenda, &QAction::triggered, this, [this] {
        if (bancoLocalResponde(*this)) cancelaVenda();
    });
    connect(actFuncao, &QAction::triggered, this,
            [] { Mensagem::informa(QStringLiteral("Funcao executada")); });

    connect(ui->btnSubTotal, &QPushButton::clicked, actSubTotal, &QAction::trigger);
    // A function chosen in the menu closes it: what runs is what the operator looks at next.
    for (QPushButton* botao : ui->LayMenu->findChildren<QPushButton*>())
        connect(botao, &QPushButton::clicked, ui->MultiView1, &QWidget::hide);
    connect(ui->btnExportaVenda, &QPushButton::clicked, actExportarUltimaVenda, &QAction::trigger);
    connect(ui->btnCancelaItem, &QPushButton::clicked, actCancelaItem, &QAction::trigger);
    connect(ui->btnCancelaVenda, &QPushButton::clicked, actCancelaPreVenda, &QAction::trigger);
    // The other side-menu buttons run their code as typed.
    for (const Funcoes::Funcao& f : Funcoes::tabela) {
        if (!f.botao) continue;
        auto* botao = findChild<QPushButton*>(QLatin1String(f.botao));
        if (!botao || botao == ui->btnExportaVenda || botao == ui->btnCancelaItem ||
            botao == ui->btnCancelaVenda || botao == ui->btnSubTotal)
            continue;
        connect(botao, &QPushButton::clicked, this,
                [this, c = QString::number(f.codigo)] { funcaoSistema(c); });
    }
}

void TfrmPrincipal::edtValorKeyDown(int& key, QString& keyChar, Qt::KeyboardModifiers) {
    const int codigo = key;
    const QString caractere = keyChar;
    // Nothing reaches the field itself: it shows what the entry holds.
    key = 0;
    keyChar.clear();
    if (naPaginaDeVenda()) monitoraTeclas(caractere, codigo);
}

void TfrmPrincipal::monitoraTeclas(const QString& key, int wKey) {
    // Esc closes the side menu before it asks anything.
    if (wKey == Teclado::Esc && ui->MultiView1->isVisible()) {
        ui->MultiView1->hide();
        return;
    }
    const EntradaVenda::Comando comando = m_entradaVenda.tecla(wKey, key);
    mostrarEntrada();
    using T = EntradaVenda::Comando::Tipo;
    switch (comando.tipo) {
    case T::Nada:
        return;
    case T::Aviso:
        Mensagem::informa(comando.texto);
        return;
    case T::Sair:
        sairDoSistema();
        return;
    case T::Funcao:
        funcaoSistema(comando.texto);
        return;
    case T::Vender: {
        // A status never read says "closed" only because nothing was read; the code stays for another try.
        if (!m_caixa->statusLido() && !bancoLocalResponde(*this)) return;
        const QString aviso = m_caixa->avisoVender();
        if (!aviso.isEmpty()) {
            Mensagem::informa(aviso);
            return;
        }
        m_manterEntrada = false;
        m_linhaGravada = false;
        buscaEVendeProduto();
        // A stored line has painted itself with the subtotal.
        if (!m_linhaGravada) {
            m_entradaVenda.vendaRecusada(m_manterEntrada);
            mostrarEntrada();
        }
        return;
    }
    case T::TeclaLigada: {
        const QString codigo = ConfigStore(DM->DbvConnection).funcaoDaTecla(comando.texto);
        // No binding found may mean no binding could be read: the key must not just do nothing then.
        if (codigo.isEmpty() && !bancoLocalDisponivel()) {
            avisarBancoIndisponivel();
            m_entradaVenda.encerrarCodigo();
            return;
        }
        if (!codigo.isEmpty()) funcaoSistema(codigo);
        return;
    }
    }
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
            alternarMenu();
            break;
        case Funcoes::Acao::Reimprimir:
            reimprimeCupom();
            break;
        case Funcoes::Acao::AtualizaCatalogo:
            atualizarCatalogo();
            break;
        }
    }
    m_entradaVenda.encerrarCodigo();
    mostrarEntrada();
}

void TfrmPrincipal::colocarDescricaoBotoes() {
    // Every binding in one read, not one statement per button.
    const QHash<QString, QStringList> teclasDe =
        ConfigStore(DM->DbvConnection).lerTeclasDasFuncoes().value_or(QHash<QString, QStringList>{});
    for (const Funcoes::Funcao& f : Funcoes::tabela) {
        const QStringList nomes = f.acao == Funcoes::Acao::SubTotal
                                      ? QStringList{QStringLiteral("F2")}
                                      : teclasDe.value(QString::number(f.codigo));
        // A function without a key is still reached by typing its code.
        const QString tecla = nomes.isEmpty() ? QString::number(f.codigo) + QLatin1Char('/') : nomes.first();
        if (f.acao == Funcoes::Acao::MenuLateral) {
            ui->btnMenu->setText(nomes.isEmpty() ? QString() : tecla);
            ui->btnMenu->setToolTip(QStringLiteral("Menu (%1)").arg(tecla));
            continue;
        }
        if (!f.botao) continue;
        auto* botao = findChild<QPushButton*>(QLatin1String(f.botao));
        if (!botao) continue;
        botao->setText(tecla + QStringLiteral(" - ") + QString::fromUtf8(f.legenda));
    }
}

void TfrmPrincipal::alternarMenu() {
    // The shop may keep the menu off; the key then says so rather than do nothing.
    if (!m_menuVisivel) {
        Mensagem::informa(
            QStringLiteral("O menu está desligado nas configurações (\"Menu Tela de Venda Visivel\")."));
        return;
    }
    ui->MultiView1->setVisible(!ui->MultiView1->isVisible());
    if (ui->MultiView1->isVisible()) ui->MultiView1->raise();
}
