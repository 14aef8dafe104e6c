#include "app/uInicio.h"

#include "app/uAplicacao.h"
#include "catalog/uConfigCatalogo.h"
#include "catalog/uServicoCatalogo.h"
#include "data/uDM.h"
#include "data/uDMimport.h"
#include "data/uDmServer.h"
#include "data/uErro.h"
#include "data/uLog.h"
#include "pix/uPix.h"
#include "printer/uImpressoraStore.h"
#include "register/uCaixa.h"
#include "sale/uCatalogo.h"
#include "sale/uVendaAtual.h"
#include "ui/uMensagem.h"
#include "windows/uAberturaCaixa.h"
#include "windows/uCancelaItem.h"
#include "windows/uConfig.h"
#include "windows/uImagemCupom.h"
#include "windows/uMSGErro.h"
#include "windows/uPagamentoPix.h"
#include "windows/uPrincipal.h"
#include "windows/uSuprimento.h"
#include "windows/uVendasPendentes.h"

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QDir>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QTranslator>
#include <functional>
#include <memory>

namespace {

// A data module whose creation fails is reported and start-up goes on, as the main window retries.
template <typename F> void criarModulo(F&& criar) {
    try {
        criar();
    } catch (const ErroSistema& e) {
        TAplicacao::mostrarErro(e.texto());
    }
}

void esperar(int ms, const std::function<bool()>& pronto = {}) {
    QDeadlineTimer prazo(ms);
    while (!prazo.hasExpired() && !(pronto && pronto()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void teclarEnter(QWidget* campo) {
    QKeyEvent aperta(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(campo, &aperta);
}

// Renders every page of the window on the data at hand, without writing anything, into PNG files.
int gerarCapturas(TfrmPrincipal& w, const QString& pasta) {
    QDir().mkpath(pasta);
    QTextStream saida(stdout);
    auto salvar = [&](const QString& nome) {
        esperar(150);
        const QString arquivo = QDir(pasta).filePath(nome);
        const bool ok = w.grab().save(arquivo);
        saida << (ok ? "gravado " : "falhou ") << arquivo << Qt::endl;
        return ok;
    };
    const auto campo = [&w](const char* nome) { return w.findChild<QLineEdit*>(QLatin1String(nome)); };
    auto* fundo = w.findChild<QStackedWidget*>(QStringLiteral("TabFundo"));
    auto* venda = w.findChild<QStackedWidget*>(QStringLiteral("TabControl1"));
    auto* menu = w.findChild<QWidget*>(QStringLiteral("MultiView1"));
    bool ok = true;

    campo("edtConsultaProduto")->setText(QStringLiteral("123"));
    teclarEnter(campo("edtConsultaProduto"));
    ok &= salvar(QStringLiteral("captura-consulta.png"));

    fundo->setCurrentIndex(0);
    venda->setCurrentIndex(0);
    ok &= salvar(QStringLiteral("captura-venda.png"));
    menu->show();
    ok &= salvar(QStringLiteral("captura-menu.png"));
    menu->hide();

    venda->setCurrentIndex(1);
    ok &= salvar(QStringLiteral("captura-pagamento.png"));
    venda->setCurrentIndex(0);

    w.abreConsultaCodigo();
    campo("edtConsulta2")->setText(QStringLiteral("7891234567895"));
    teclarEnter(campo("edtConsulta2"));
    ok &= salvar(QStringLiteral("captura-consulta-codigo.png"));

    fundo->setCurrentIndex(0);
    w.ConsultaPorDescricao();
    campo("edtPesqDesc")->setText(QStringLiteral("CAFE"));
    esperar(5000, [] { return DMImp->qryProd.carregado(); });
    ok &= salvar(QStringLiteral("captura-pesquisa.png"));
    fundo->setCurrentIndex(0);

    // The dialogs, as they open over the sale page; none is confirmed, so none writes.
    const auto salvarDialogo = [&](QDialog* d, const QString& nome) {
        std::unique_ptr<QDialog> dono(d);
        d->show();
        esperar(150);
        const QString arquivo = QDir(pasta).filePath(nome);
        const bool gravou = d->grab().save(arquivo);
        saida << (gravou ? "gravado " : "falhou ") << arquivo << Qt::endl;
        d->hide();
        return gravou;
    };
    Catalogo catalogo(DMImp->FDConnection1);
    Caixa caixa(DM->DbvConnection);
    caixa.verificar();
    VendaAtual vendaAtual;
    vendaAtual.retomar();
    ok &= salvarDialogo(new TfrmAberturaCaixa(catalogo, caixa, &w), QStringLiteral("captura-abertura.png"));
    ok &= salvarDialogo(new TfrmSuprimento(TipoSuprimento::Fundo, caixa.id(), &w),
                        QStringLiteral("captura-fundo-de-caixa.png"));
    ok &= salvarDialogo(new TfrmSuprimento(TipoSuprimento::Sangria, caixa.id(), &w),
                        QStringLiteral("captura-sangria.png"));
    ok &= salvarDialogo(new TfrmCancelaItem(vendaAtual, &w), QStringLiteral("captura-cancela-item.png"));
    ok &= salvarDialogo(new TfrmVendasPendentes(caixa.vendedor(), w.exportacao(), &w),
                        QStringLiteral("captura-vendas-pendentes.png"));
    ok &= salvarDialogo(new TfrmMSGErro(&w), QStringLiteral("captura-produto-nao-encontrado.png"));
    {
        // A demo receiver: the shop's own key is not needed for a picture.
        const Moeda valor = Moeda::converte(QStringLiteral("12,90"));
        const Pix::ResultadoPayload demo = Pix::montarPayload(
            {QStringLiteral("pix@prevenda.com.br"), QStringLiteral("Mercado Exemplo"),
             QStringLiteral("São Paulo"), Pix::montarTxid(QStringLiteral("01"), 1, 1), valor});
        ok &= salvarDialogo(
            new TfrmPagamentoPix(demo.payload, valor, QStringLiteral("MERCADO EXEMPLO"), {}, &w),
            QStringLiteral("captura-pix.png"));
    }
    {
        auto* config = new TfrmConfig(DM->DbvConnection, &w);
        auto* abas = config->findChild<QTabWidget*>(QStringLiteral("TabControl1"));
        for (int i = 0; abas && i < abas->count(); ++i) {
            abas->setCurrentIndex(i);
            config->show();
            esperar(150);
            const QString arquivo =
                QDir(pasta).filePath(QStringLiteral("captura-configuracao-%1.png").arg(i + 1));
            const bool gravou = config->grab().save(arquivo);
            saida << (gravou ? "gravado " : "falhou ") << arquivo << Qt::endl;
            ok &= gravou;
        }
        config->hide();
        delete config;
    }

    {
        // The slip as the printer would give it, on an example sale with the shop's own header when it has
        // one.
        const ConfigImpressora impressora =
            ImpressoraStore(DM->DbvConnection).ler().value_or(ConfigImpressora{});
        DadosCupom d;
        d.cabecalho = impressora.cabecalho.isEmpty() ? QStringList{QStringLiteral("MERCEARIA EXEMPLO"),
                                                                   QStringLiteral("Rua das Laranjeiras, 100"),
                                                                   QStringLiteral("São Paulo - SP")}
                                                     : impressora.cabecalho;
        d.terminal = QStringLiteral("01");
        d.turno = 7;
        d.operador = QStringLiteral("12 - Maria");
        d.quando = QDateTime(QDate(2024, 3, 25), QTime(18, 30, 5));
        const auto moeda = [](const char* t) { return Moeda::converte(QString::fromLatin1(t)); };
        d.itens = {{QStringLiteral("123"), QStringLiteral("Café Torrado e Moído 500g"), moeda("2"),
                    moeda("12.90"), moeda("25.80")},
                   {QStringLiteral("7891234567895"), QStringLiteral("Pão Francês"), moeda("0.755"),
                    moeda("14.99"), moeda("11.32")}};
        d.subtotal = moeda("37.12");
        d.pagamentos = {{QStringLiteral("Dinheiro"), moeda("50.00")}};
        d.troco = moeda("12.88");
        d.venda = 1042;
        d.ficha = 358;
        const QString arquivo = QDir(pasta).filePath(QStringLiteral("captura-cupom.png"));
        const bool gravou =
            desenharCupom(Cupom::montar(d, impressora.colunas), impressora.colunas).save(arquivo);
        saida << (gravou ? "gravado " : "falhou ") << arquivo << Qt::endl;
        ok &= gravou;
    }

    for (const QString& t : Mensagem::textos())
        saida << "mensagem: " << t << Qt::endl;
    return ok ? 0 : 1;
}

} // namespace

int executarPrograma(int argc, char** argv) {
    TAplicacao app(argc, argv);
    // Before any database is touched: two terminals on the same Windows folder would share its sale.
    if (!app.travarInstancia()) return 1;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QTranslator traducao;
    if (traducao.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&traducao);

    const QStringList args = QCoreApplication::arguments();
    const int iCapturas = args.indexOf(QStringLiteral("--capturas"));
    const bool capturas = iCapturas >= 0;
    if (capturas && iCapturas + 1 >= args.size()) {
        QTextStream(stderr) << "uso: prevenda --capturas <pasta>" << Qt::endl;
        return 2;
    }
    // The pictures are taken without anyone to answer a message box.
    if (capturas) Mensagem::iniciarRoteiro();

    DM = new TDM(&app);
    criarModulo([] { DM->DataModuleCreate(); });
    DMImp = new TDMImp(&app);
    criarModulo([] { DMImp->DataModuleCreate(); });
    DMServer = new TDMServer(&app);
    criarModulo([] { DMServer->DataModuleCreate(); });
    // The catalogue copy: the one on disk is read and Telvo's read again on threads of their own, so the
    // price-check page shows as soon as before.
    ServicoCatalogo servicoCatalogo;
    ServicoCatalogo::definirInstancia(&servicoCatalogo);
    servicoCatalogo.definirOrigem(DMImp->FDConnection1.servidor(), DMImp->FDConnection1.banco());
    if (!capturas)
        servicoCatalogo.iniciar(ConfigCatalogo::ler(DM->DbvConnection).value_or(ConfigCatalogo()).minutos,
                                1000);

    int resultado;
    {
        // The window reports a database it cannot reach by itself, once it is up.
        TfrmPrincipal principal;
        principal.show();
        // A log that cannot be written (a folder of another account, a full disk) is said once, over the
        // window; stderr has had it from the log itself.
        if (const QString falha = Log::falhaGravacao(); !falha.isEmpty())
            QTimer::singleShot(0, &principal, [falha] { Mensagem::informa(falha, Mensagem::Tipo::Aviso); });
        // Start-up timed from outside (bench/medir_inicio.sh): PREVENDA_PRONTO=<ms> prints a line once the
        // price-check field has the focus and the event loop is about to wait, then quits <ms> later.
        if (qEnvironmentVariableIsSet("PREVENDA_PRONTO"))
            QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                             &principal, [&principal, &app, dito = false]() mutable {
                                 const QWidget* f = dito ? nullptr : principal.focusWidget();
                                 if (!f || !f->isVisible() ||
                                     f->objectName() != QLatin1String("edtConsultaProduto"))
                                     return;
                                 dito = true;
                                 QTextStream(stdout) << "pronto" << Qt::endl;
                                 QTimer::singleShot(qEnvironmentVariableIntValue("PREVENDA_PRONTO"), &app,
                                                    &QCoreApplication::quit);
                             });
        if (capturas) {
            esperar(300);
            resultado = gerarCapturas(principal, args.at(iCapturas + 1));
        } else {
            resultado = app.exec();
        }
    }
    return resultado;
}
