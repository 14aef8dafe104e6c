#pragma once

#include "data/uMoeda.h"

#include <QString>

// What the sale page shows and holds between two keys: the code being typed, the quantity set with "*", the
// last line's price and total, the band over them and the subtotal box. The window hands every key and every
// outcome in and paints what this holds afterwards, so no value is ever read back from a box and no box is
// left showing what was true before.
class EntradaVenda {
  public:
    // What a key asks the window to do; the entry has already changed as the key says.
    struct Comando {
        enum class Tipo {
            Nada,
            Vender,      // sell texto (the code typed)
            Funcao,      // run the function whose code is texto
            TeclaLigada, // run what the key named texto ("A".."Z", "F3".."F12") is bound to
            Sair,        // Esc: ask whether to leave the program
            Aviso,       // tell the operator texto; nothing else changed
        };
        Tipo tipo = Tipo::Nada;
        QString texto;
        bool operator==(const Comando&) const = default;
    };

    // The band between sales and when the page has nothing better to say.
    static QString faixaVazia() { return QStringLiteral("..."); }
    static QString faixaPagamento() { return QStringLiteral("FORMA DE PAGAMENTO"); }
    static QString legendaSubTotal() { return QStringLiteral("Sub-Total :"); }
    static QString legendaTroco() { return QStringLiteral("TROCO"); }
    // "Quantidade inválida!" with the limit, as the operator reads it.
    static QString textoQuantidadeInvalida();

    // A key on the sale page: its virtual-key code (data/uTeclas.h) and the typed character (empty for keys
    // that type none).
    Comando tecla(int codigoVirtual, const QString& caractere);

    // --- outcomes the window reports
    // A line was stored: the boxes show it and the next key starts a new code.
    void linhaVendida(const QString& descricao, Moeda quantidade, Moeda preco, Moeda total);
    // The code could not be sold (not found, refused, not stored): it stays in the box for another try
    // when manter, else the next key starts a new code.
    void vendaRecusada(bool manter);
    // A product chosen in the description search: its code waits for Enter.
    void produtoEscolhido(const QString& codigo, const QString& descricao, Moeda preco);
    // A scale label carries its own quantity.
    void quantidadeDaEtiqueta(Moeda quantidade);
    void subTotal(Moeda valor);
    void paginaPagamento();
    // Back from the payment page with the sale still open.
    void voltouDoPagamento();
    // Ready for the next sale; the change (zero: none) stays in the subtotal box until it starts, and so does
    // the ficha of a sale exported on its way out (empty: none).
    void novaVenda(Moeda troco, const QString& ficha);
    // The band says what the terminal did (a ficha exported, an export that failed).
    void informar(const QString& texto);
    // A function ran, a page closed: the code is spent and the next key starts a new one.
    void encerrarCodigo() {
        m_codigo.clear();
        m_limpaEntrada = true;
    }

    // --- what the page shows
    const QString& codigo() const { return m_codigo; }
    // The quantity box: the last line's until a key starts the next code, then the next line's.
    Moeda quantidade() const { return m_linhaNaTela ? m_quantidadeLinha : m_quantidade; }
    // What the next line sells: 1, or what "*" or a weight label set.
    Moeda quantidadeProxima() const { return m_quantidade; }
    Moeda precoUnitario() const { return m_preco; }
    Moeda precoTotal() const { return m_total; }
    const QString& faixa() const { return m_faixa; }
    const QString& legenda() const { return m_legenda; }
    Moeda valorSubTotal() const { return m_subTotal; }
    bool limpaEntrada() const { return m_limpaEntrada; }
    bool temVirgula() const { return m_codigo.contains(QLatin1Char(',')); }

  private:
    void novoCodigo();

    QString m_codigo;
    Moeda m_quantidade = Moeda::deInteiro(1);
    Moeda m_quantidadeLinha;
    bool m_linhaNaTela = false;
    Moeda m_preco;
    Moeda m_total;
    QString m_faixa = faixaVazia();
    // The band of the last line, for the way back from the payment page.
    QString m_faixaVenda = faixaVazia();
    QString m_legenda = legendaSubTotal();
    Moeda m_subTotal;
    bool m_limpaEntrada = true;
};
