#pragma once

#include "catalog/uModeloPesquisaCopia.h"
#include "data/uDataset.h"
#include "export/uExportacaoAssincrona.h"
#include "register/uCaixa.h"
#include "sale/uCatalogo.h"
#include "sale/uEntradaVenda.h"
#include "sale/uVendaAtual.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class ServicoImpressora;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;

struct ConfigPix;

namespace Ui {
class TfrmPrincipal;
} // namespace Ui

// The main window: it shows the register (Caixa) and the open sale (VendaAtual), and turns keys into their
// routines. The rules live in those core classes; the routines here read the key, call them and show the
// result. One source file per concern:
//   uPrincipal.cpp          start-up, register status, sale-panel reset, focus keeper, key routing
//   uPrincipalTeclas.cpp    function keys and the command dispatcher
//   uPrincipalEntrada.cpp   product entry and scale labels
//   uPrincipalItens.cpp     registering a sale item
//   uPrincipalPagamento.cpp subtotal and payments
//   uPrincipalFinaliza.cpp  finishing a sale and the receipt mirror
//   uPrincipalCancela.cpp   item and sale cancellation
//   uPrincipalConsulta.cpp  the look-up pages
//   uPrincipalCaixa.cpp     opening, supply/withdrawal and closing of the register
//   uPrincipalExporta.cpp   exporting the last sale to Telvo, and the list of sales waiting for it
//   uPrincipalConfig.cpp    opening the settings window
//   uPrincipalImpressao.cpp the slip printer: slips after exports, the reprint, the drawer
class TfrmPrincipal : public QWidget {
    Q_OBJECT
  public:
    // Pages of TabFundo and of TabControl1.
    enum class PaginaFundo { Principal = 0, Consulta = 1, ConsultaCodigo = 2, PesquisaDescricao = 3 };
    enum class PaginaVenda { Vendas = 0, Pagamentos = 1 };

    // What the code field is doing between two keys.
    struct EstadoEntrada {
        int limpaEntrada = 0;   // 1: the next typed character starts a new code
        int temVirgula = 0;     // the code field holds a comma
        int contadorAcesso = 0; // presses of the unlock digit within one tick of tmAcesso
    };

    explicit TfrmPrincipal(QWidget* parent = nullptr);
    ~TfrmPrincipal() override;

    // What the window shows, read-only.
    const Caixa& caixa() const { return *m_caixa; }
    const VendaAtual& venda() const { return *m_venda; }
    EstadoEntrada entrada() const {
        return {m_entradaVenda.limpaEntrada() ? 1 : 0, m_entradaVenda.temVirgula() ? 1 : 0, m_contadorAcesso};
    }
    // The sale page's entry: what its boxes, band and subtotal show.
    const EntradaVenda& entradaVenda() const { return m_entradaVenda; }
    bool menuVisivel() const { return m_menuVisivel; }
    // The sale the last export took (0 until one ran).
    int idVendaExportar() const { return m_idVendaExportar; }
    // Receipt mirror: the finished sale's lines and payments.
    const TDataset& espelho() const { return MemEspelho; }

    // --- start-up and status (uPrincipal.cpp)
    void FormCreate();
    void verificaStatusCaixa();
    void statusvendainicial();
    void Timer1Timer();
    void TabControl1Change();
    void Button1Click();
    void Button2Click();

    // --- keys and dispatch (uPrincipalTeclas.cpp)
    // Key handlers take the virtual-key code and the typed character, both in-out; clearing both
    // consumes the key.
    void edtValorKeyDown(int& key, QString& keyChar, Qt::KeyboardModifiers shift);
    void monitoraTeclas(const QString& key, int wKey);
    void funcaoSistema(const QString& codigo);
    void colocarDescricaoBotoes();
    // Function code 100: opens or closes the side menu.
    void alternarMenu();

    // --- product entry (uPrincipalEntrada.cpp)
    void buscaEVendeProduto();
    void verificaCodigoBalanca();

    // --- sale items (uPrincipalItens.cpp)
    void vendeOProduto();

    // --- subtotal and payments (uPrincipalPagamento.cpp)
    void executaSubTotal();
    void edtCodFormaPagamentKeyDown(int& key, QString& keyChar, Qt::KeyboardModifiers shift);
    void edtValorPagKeyDown(int& key, QString& keyChar, Qt::KeyboardModifiers shift);
    // The PIX window's "Imprimir" prints through this (the code and the amount); without it the button is
    // hidden.
    void definirImpressaoPix(std::function<void(const QString& payload, Moeda valor)> imprimir);

    // --- finishing (uPrincipalFinaliza.cpp)
    void finalizaVenda();
    void MantenUltimoCupom();
    // A finished sale: the mirror, the export of a card sale, the panel for the next sale.
    void aposFinalizar(const VendaAtual::Finalizacao& f);

    // --- cancellation (uPrincipalCancela.cpp)
    void cancela_item();
    void cancelaVenda();

    // --- look-up pages (uPrincipalConsulta.cpp)
    void ConsultaPorDescricao();
    void abreConsultaCodigo();
    void abreConsultaPreco();
    void edtConsultaProdutoKeyDown(int& key, QString& keyChar, Qt::KeyboardModifiers shift);
    void edtConsulta2KeyDown(int& key, QString& keyChar, Qt::KeyboardModifiers shift);
    void edtPesqDescChangeTracking();
    void edtPesqDescKeyDown(int& key, QString& keyChar, Qt::KeyboardModifiers shift);
    void ListViewPesqDescKeyDown(int& key, QString& keyChar, Qt::KeyboardModifiers shift);
    void tmAcessoTimer();

    // --- register shift (uPrincipalCaixa.cpp)
    void aberturaCaixa();
    void acessasuprimentos(int aCod);
    void fechamentoDoCaixa();

    // --- export (uPrincipalExporta.cpp)
    void gerarUltimoConsumoServer();
    // Function code 890: the finished sales that have not reached Telvo.
    void abrirVendasPendentes();
    // Where exports run, off this thread: made at the first export, a child of the window.
    ExportacaoAssincrona& exportacao();

    // --- settings (uPrincipalConfig.cpp)
    void acessaConfig();
    // Leaving the program, after its question and the supervisor when one is needed.
    void sairDoSistema();

    // --- slip printer (uPrincipalImpressao.cpp)
    // Made at the first use, a child of the window.
    ServicoImpressora& impressora();
    // Function code 150: the last slip again.
    void reimprimeCupom();
    // A cash payment, a supply or a withdrawal.
    void abreGaveta();

    // --- the catalogue copy (uPrincipalCatalogo.cpp)
    // Function 160: a refresh from Telvo now, on its own thread.
    void atualizarCatalogo();
    // The copy's settings as stored: the limit and permission of selling from it, the refresh interval.
    void aplicarConfigCatalogo();

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    std::unique_ptr<Ui::TfrmPrincipal> ui;
    std::unique_ptr<Caixa> m_caixa;
    std::unique_ptr<VendaAtual> m_venda;
    std::unique_ptr<Catalogo> m_catalogo;
    // Where the product of the last look-up came from.
    Catalogo::Origem m_origemProduto;
    // The description search answered by the copy, when there is one that searches as Telvo does.
    ModeloPesquisaCopia* m_pesquisaCopia = nullptr;
    QLabel* m_lbCatalogo = nullptr;
    void prepararCatalogo();
    void mostrarHoraCatalogo();
    bool pesquisaNaCopia() const;
    int contagemPesquisa() const;
    TLinhaProd linhaPesquisa(int i) const;
    void fecharPesquisa();
    void usarModeloPesquisa(QAbstractItemModel* modelo);

    EntradaVenda m_entradaVenda;
    // Presses of the unlock digit within one tick of tmAcesso.
    int m_contadorAcesso = 0;
    // The ficha of the sale exported last, kept in the band into the next sale; empty when the export failed.
    QString m_fichaExportada;
    bool m_menuVisivel = false;
    int m_idVendaExportar = 0;
    ExportacaoAssincrona* m_exportacao = nullptr;
    ServicoImpressora* m_impressora = nullptr;
    void aoConcluirExportacao(const ExportacaoAssincrona::Conclusao& c);
    // A scale label cut by verificaCodigoBalanca: the code to look up and the price it carries ("0": none).
    QString codigoBalanca;
    QString valorBalanca;
    // The product the last look-up found, for vendeOProduto.
    Produto m_produto;

    QTimer* Timer1 = nullptr;
    QTimer* tmAcesso = nullptr;
    TDataset MemEspelho{nullptr};

    // The trail row of a guarded action when it may run (see pedirAutorizacao).
    std::optional<RegistroAuditoria> autorizar(AcaoGuardada acao);

    PaginaFundo paginaFundo() const;
    void mostrarPaginaFundo(PaginaFundo pagina);
    PaginaVenda paginaVenda() const;
    void mostrarPaginaVenda(PaginaVenda pagina);
    bool naPaginaDeVenda() const;
    // The register's status and operator on screen.
    void mostrarCaixa();
    // The sum of the lines in the subtotal box.
    void mostrarSubTotal();
    // The sale page's boxes, band and subtotal as the entry holds them.
    void mostrarEntrada();
    void mostrarValoresPagamento();
    // "Pendentes: N" beside the register status, hidden while no finished sale waits for export.
    void mostrarPendentes();

    // uPrincipal.cpp / uPrincipalTeclas.cpp / uPrincipalConsulta.cpp
    TModeloDataset* m_modeloItens = nullptr;
    void prepararVisual();
    void prepararAcoes();
    void prepararItens();
    // The widths of the item and mirror lists' columns, and their captions over them.
    static void colocarColunas(QTableView* lista, const QList<QLabel*>& cabecalho);
    void prepararConsultas();
    void aoMudarPaginaFundo(int pagina);
    void aoCarregarPesquisa();
    static QString textoDicaPesquisa();
    void mostrarProdutoConsulta(QLineEdit* campo, QLabel* descricao, QLabel* preco);
    // uPrincipalItens.cpp: the sale row could not be written, so Enter keeps the code for another try.
    bool m_manterEntrada = false;
    // uPrincipalItens.cpp: the last Enter stored its line.
    bool m_linhaGravada = false;
    // uPrincipalPagamento.cpp
    TModeloDataset* m_modeloPagamentos = nullptr;
    void prepararPagamento();
    void limparFormaPagamento();
    // The chosen tender is the PIX one: its QR code for this amount until the operator says it is paid.
    // True when the payment may be recorded (another tender, or "Pago").
    void imprimePix(const QString& payload, Moeda valor, const QString& recebedor);
    bool confirmarPix(const ConfigPix& config, Moeda valor);
    std::function<void(const QString&, Moeda)> m_imprimirPix;
    // uPrincipalFinaliza.cpp
    TModeloDataset* m_modeloEspelho = nullptr;
    void prepararEspelho();
};

extern TfrmPrincipal* frmPrincipal;
