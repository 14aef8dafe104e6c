#pragma once

#include "data/uConexao.h"
#include "data/uMoeda.h"
#include "sale/uCalculoVenda.h"
#include "sale/uCatalogo.h"
#include "supervisor/uAuditoria.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>
#include <optional>

class QSqlRecord;
class TDataset;

// The open sale of this terminal: its number, next line number, lines, payments and what is still due. The
// lines and payments are the local data module's datasets (the lists on screen follow them); everything else
// is typed state that only this class changes. Every statement on vendas, vendaitem and formapag is here.
class VendaAtual {
  public:
    struct Ligacoes {
        Conexao* local = nullptr;
        TDataset* venda = nullptr;      // the open sale: vendas with STATUSVENDA 'A'
        TDataset* itens = nullptr;      // its lines, detail of venda
        TDataset* pagamentos = nullptr; // its payments, detail of venda
        Conexao* catalogo = nullptr;    // Telvo's catalogue: which stored tenders give no change
    };
    // The terminal's own data module.
    static Ligacoes ligacoesPadrao();
    explicit VendaAtual(Ligacoes ligacoes = ligacoesPadrao());

    // --- state
    int idVenda() const { return m_idVenda; }
    int proximoItem() const { return m_proximoItem; }
    bool temVendaAberta() const;
    bool temItens() const;
    // Sum of the lines on the list; empty when the sale has none.
    std::optional<Moeda> subTotal() const;
    Moeda faltaPagar() const { return m_faltaPagar; }
    Moeda valorPago() const { return m_valorPago; }
    Moeda troco() const { return m_troco; }
    // A card tender was chosen on the payment page of this sale.
    bool vendaCartao() const { return m_vendaCartao; }
    // The card rule as read at the last finishing.
    bool obrigaPreVendaCartao() const { return m_obrigaPreVendaCartao; }
    const std::optional<FormaPagamento>& formaEscolhida() const { return m_forma; }
    // A covering payment is stored and only the finishing of the sale is still missing.
    bool pagamentoCoberto() const { return m_pagamentoCoberto; }
    TDataset& itens() const { return *m_lig.itens; }
    TDataset& pagamentos() const { return *m_lig.pagamentos; }

    // --- start-up
    // Reads the open sale, if any, and goes on where it stopped. False when it could not be read.
    bool retomar();
    // Prepares on the local session what a line writes, so that the first line of a sale waits for no
    // prepare. Nothing is sent once they are prepared.
    void prepararLinha();
    // A sale left open while the register waits for closing is cancelled. True when one was cancelled;
    // *estornos then says which card payments of it to reverse at the card machine (empty when none).
    bool cancelarVendaPendente(QString* estornos = nullptr);

    // --- lines
    enum class ResultadoItem { Gravado, SemPreco, QuantidadeInvalida, VendaNaoAberta, ItemNaoGravado };
    struct Item {
        ResultadoItem resultado = ResultadoItem::ItemNaoGravado;
        bool abriuVenda = false; // this line opened the sale
        CalculoVenda::Linha linha;
    };
    // One line of a found product: opens the sale with its first line. valorBalanca and modo come from a
    // scale label ("0" and empty otherwise), quantidade is the quantity field's text. A line number is spent
    // even when its insert failed, so that no number is ever given to two lines. agora: when a sale the line
    // opens starts; the clock's when not given (read only then: a local time costs a look at the time zone).
    Item registrarItem(const Produto& produto, const QString& valorBalanca, const QString& modo,
                       const QString& quantidade, int vendedor, int idCaixa, const QDateTime& agora = {});
    // Deletes one line of a sale, unless the sale would then cost less than its cards have paid: a card never
    // pays out cash. trilha: the guarded action's trail row, written in the delete's transaction with the
    // line's product, quantity and value.
    enum class ResultadoExclusao { Excluido, NaoExcluido, CartaoAcimaDoDevido };
    struct Exclusao {
        ResultadoExclusao resultado = ResultadoExclusao::NaoExcluido;
        Moeda pagoEmCartao;        // what the tenders that give no change have paid
        Moeda totalSemOItem;       // what the sale would cost without the line
        bool formaIncerta = false; // a stored tender the catalogue could not tell counted as a card
    };
    Exclusao excluirItem(qint64 venda, qint64 item, const RegistroAuditoria* trilha = nullptr);
    // Reads the sale and its lines again (after another window changed them).
    void recarregar();

    // --- payment
    // One payment of the sale as stored.
    struct PagamentoGravado {
        int codigo = 0;
        QString nome;
        Moeda pago;           // VALOR_PAG: what was handed over
        Moeda troco;          // TROCO as stored
        Moeda liquido;        // VALOR_LIQ: what it paid of the sale
        bool cartao = true;   // gives no change (FZDTRC 'S'), or the catalogue could not say
        bool incerta = false; // the catalogue could not say
    };
    // How the payments handed over pay a sale of this total: every tender counts in full, the amount beyond
    // the total is change and is taken off the last tenders that may give it. A card's part is never cut.
    struct Rateio {
        QVector<Moeda> liquidos; // VALOR_LIQ of each payment, in order
        Moeda pago;              // the sum of liquidos
        Moeda troco;
        Moeda cartao; // what the tenders that give no change have paid
        bool cobre = false;
        bool cartaoAcima = false; // they paid more than the total: no split is right
    };
    static Rateio ratear(const QVector<PagamentoGravado>& pagamentos, Moeda total);
    // The payments of a sale as stored now, each with its tender's kind. False when they could not be read.
    bool lerPagamentos(qint64 venda, QVector<PagamentoGravado>* pagamentos);
    // The payment page opens only for a sale with lines. What is due is the subtotal less what this sale has
    // stored already (payments taken before more lines were added count); when those cover it, the sale only
    // waits for its finishing.
    bool iniciarPagamento();
    // Set by iniciarPagamento when cards have paid more than the sale now costs: what they paid.
    std::optional<Moeda> cartaoAcimaDoTotal() const { return m_cartaoAcima; }
    // Sum of the sale's stored payments as applied to it (VALOR_LIQ).
    Moeda pagoGravado() const;
    void escolherForma(const FormaPagamento& forma);
    void esquecerForma();
    // Cobriu: the payment covered the sale and the sale is finished (finalizacao() says how). NaoGravado and
    // NaoFinalizada store nothing: the payment, or the finishing that goes with it, was refused.
    enum class ResultadoPagamento { Parcial, Cobriu, NaoGravado, NaoFinalizada, CartaoAcimaDoDevido };
    // Stores one payment of the chosen tender. A card pays at most what is due: change comes only from the
    // other tenders. The payment that covers the sale finishes it in the same transaction.
    ResultadoPagamento registrarPagamento(Moeda valor);

    // --- end of the sale
    struct Finalizacao {
        bool finalizada = false;
        bool exportarAgora = false; // card rule on and a card tender chosen
    };
    // Finishes a sale whose stored payments cover it. The covering payment, the change, the payments' net
    // amounts, the sale's status, total and change and the last-sale flags commit together or not at all:
    // a crash leaves the sale either open with what was paid before, or finished and waiting for export.
    Finalizacao finalizar();
    const Finalizacao& finalizacao() const { return m_finalizacao; }
    // The card payments a cancel of the sale leaves to reverse at the card machine.
    bool pagamentosAEstornar(QVector<PagamentoGravado>* cartoes);
    // What the operator is told to reverse, one payment a line; empty when there is nothing.
    static QString textoEstornos(bool lidos, const QVector<PagamentoGravado>& cartoes);
    // trilha: as for excluirItem, with the sale's number and subtotal.
    bool cancelar(const RegistroAuditoria* trilha = nullptr);
    // Back to "no sale": the next line opens a new one. True when the ficha of a card sale's export must
    // stay on screen (once).
    bool reiniciar();

  private:
    // The texts of a line's writes, their RETURNING the columns the lists read; known once asked of the
    // database.
    bool textosDasEscritas(Conexao::Lote& lote);
    // The tender gives no change; *incerta when the catalogue could not say (it then counts as a card).
    bool formaSemTroco(int codigo, bool* incerta);
    // One stored payment, from a row of formapag (the list's or a read of its own).
    PagamentoGravado pagamentoDe(const QSqlRecord& linha);
    QVector<PagamentoGravado> pagamentosDaLista();
    // Due, paid and change from the stored payments and the lines.
    void calcularPagamento(const QVector<PagamentoGravado>& pagamentos);
    // The one transaction that finishes the sale, with the covering payment when there is one.
    enum class Fechamento { Fechada, PagamentoRecusado, FechamentoRecusado, CartaoAcima };
    Fechamento fechar(const std::optional<PagamentoGravado>& novo);

    Ligacoes m_lig;
    QString m_sqlAbreVenda;
    QString m_sqlItem;
    int m_idVenda = 0;
    int m_proximoItem = 0;
    Moeda m_faltaPagar;
    Moeda m_valorPago;
    Moeda m_troco;
    bool m_vendaCartao = false;
    bool m_obrigaPreVendaCartao = false;
    bool m_pagamentoCoberto = false;
    std::optional<FormaPagamento> m_forma;
    std::optional<Moeda> m_cartaoAcima;
    Finalizacao m_finalizacao;
    // Tenders of this session: gives no change.
    QHash<int, bool> m_semTroco;
    // A partial payment whose commit went unanswered: the number of payments before it, its tender and
    // amount.
    struct Incerto {
        int antes = 0;
        int codigo = 0;
        Moeda valor;
    };
    std::optional<Incerto> m_incerto;
    // The sum of the lines as last read: which version of the list, how many of its lines.
    struct Soma {
        quint64 versao = 0;
        int linhas = 0;
        Moeda valor;
    };
    mutable Soma m_soma{~quint64(0), 0, Moeda()};
};
