/*
 * Turns each key of the sale page into a Comando and holds everything the page shows, which the
 * window repaints after every call. tecla edits the typed code and the next quantity and says what
 * to run; the outcome methods then record what the window did with it. m_limpaEntrada links the
 * two: after a sale, a function or a refusal, the next key that types a character first wipes the
 * code through novoCodigo.
 */
#include "sale/uEntradaVenda.h"

#include "data/uTeclas.h"
#include "sale/uCalculoVenda.h"

QString EntradaVenda::textoQuantidadeInvalida() {
    return QStringLiteral("Quantidade inválida! A quantidade vai até %1.")
        .arg(CalculoVenda::quantidadeMaxima.formata3());
}

// Leaves m_limpaEntrada to the caller and drops a quantity set with "*", so "3*", a refused code
// and then a digit sells 1 again.
void EntradaVenda::novoCodigo() {
    m_codigo.clear();
    m_quantidade = Moeda::deInteiro(1);
    m_linhaNaTela = false;
}

EntradaVenda::Comando EntradaVenda::tecla(int codigoVirtual, const QString& caractere) {
    using T = Comando::Tipo;
    // Only keys that type a character wipe the spent code, so an F-key after a sale keeps it.
    if (m_limpaEntrada && !caractere.isEmpty()) novoCodigo();
    if (caractere.size() == 1 && caractere[0] >= QLatin1Char('0') && caractere[0] <= QLatin1Char('9')) {
        m_limpaEntrada = false;
        m_linhaNaTela = false;
        m_codigo += caractere;
        return {};
    }
    if (codigoVirtual == Teclado::Control) return {};
    // Both "." and "," mark decimals, and letters are upper-cased to match the bound keys
    // "A".."Z".
    const QString c = (caractere == QLatin1String(".") ? QStringLiteral(",") : caractere).toUpper();

    if (c == QLatin1String(",")) {
        if (m_codigo.isEmpty()) {
            m_limpaEntrada = false;
            // A leading comma becomes "0,", so ",5" reads as 0,5.
            m_codigo = QStringLiteral("0,");
        } else if (!temVirgula()) {
            m_codigo += QLatin1Char(',');
        }
        m_linhaNaTela = false;
        return {};
    }
    // The number typed so far becomes the quantity of the next line.
    if (c == QLatin1String("*")) {
        if (m_codigo.isEmpty()) return {};
        const Moeda q = Moeda::lerTexto(m_codigo).value_or(Moeda());
        if (q.zero()) return {T::Aviso, QStringLiteral("Valor incorreto para quantidade!")};
        // A barcode typed before "*" is no quantity.
        if (!CalculoVenda::quantidadeValida(q)) return {T::Aviso, textoQuantidadeInvalida()};
        m_quantidade = CalculoVenda::arredondaQuantidade(q);
        m_linhaNaTela = false;
        m_codigo.clear();
        // The previous line's price and total would not match the new quantity.
        m_preco = m_total = Moeda();
        return {};
    }
    if (c == QLatin1String("/")) {
        // A code with a comma names no function, so "2,5/" does nothing, while "119/" sends what
        // F2 sends.
        if (m_codigo.isEmpty() || temVirgula()) return {};
        const QString codigo = m_codigo;
        m_codigo.clear();
        m_limpaEntrada = true;
        return {T::Funcao, codigo};
    }
    if (codigoVirtual == Teclado::Esc) return {T::Sair, {}};
    if (codigoVirtual == Teclado::Backspace) {
        m_codigo.chop(1);
        m_limpaEntrada = false;
        return {};
    }
    if (codigoVirtual == Teclado::Enter) {
        // The code is not cleared here: it stays until the window answers with linhaVendida or
        // vendaRecusada, and a code with a comma is never sold.
        if (m_codigo.isEmpty() || temVirgula()) return {};
        return {T::Vender, m_codigo};
    }
    if (c.size() == 1 && c[0] >= QLatin1Char('A') && c[0] <= QLatin1Char('Z')) return {T::TeclaLigada, c};
    // F2 is always the subtotal; F1 runs nothing.
    if (codigoVirtual == Teclado::F1) return {T::Funcao, QStringLiteral("F1")};
    if (codigoVirtual == Teclado::F2) return {T::Funcao, QStringLiteral("119")};
    // The name counts from F1, so with the key codes in order F7 sends "F7".
    if (codigoVirtual > Teclado::F2 && codigoVirtual <= Teclado::F12)
        return {T::TeclaLigada, QStringLiteral("F%1").arg(codigoVirtual - Teclado::F1 + 1)};
    return {};
}

void EntradaVenda::linhaVendida(const QString& descricao, Moeda quantidade, Moeda preco, Moeda total) {
    m_codigo.clear();
    m_limpaEntrada = true;
    m_quantidade = Moeda::deInteiro(1);
    // Kept apart from m_quantidade, already back to 1, so the box still shows the sold quantity
    // until the next digit.
    m_quantidadeLinha = quantidade;
    m_linhaNaTela = true;
    m_preco = preco;
    m_total = total;
    m_faixa = m_faixaVenda = descricao;
}

void EntradaVenda::vendaRecusada(bool manter) {
    if (!manter) m_codigo.clear();
    // Even when the code is kept, the next key that types a character replaces it.
    m_limpaEntrada = true;
}

void EntradaVenda::produtoEscolhido(const QString& codigo, const QString& descricao, Moeda preco) {
    m_codigo = codigo;
    m_limpaEntrada = false;
    m_linhaNaTela = false;
    m_preco = preco;
    // What Enter will sell, at the quantity already set.
    m_total = preco * m_quantidade;
    m_faixa = descricao;
}

void EntradaVenda::quantidadeDaEtiqueta(Moeda quantidade) {
    m_quantidade = quantidade;
}

void EntradaVenda::subTotal(Moeda valor) {
    m_subTotal = valor;
    m_legenda = legendaSubTotal();
}

void EntradaVenda::paginaPagamento() {
    m_faixa = faixaPagamento();
}

void EntradaVenda::voltouDoPagamento() {
    m_faixa = m_faixaVenda;
}

void EntradaVenda::novaVenda(Moeda troco, const QString& ficha) {
    novoCodigo();
    m_limpaEntrada = true;
    m_preco = m_total = Moeda();
    m_faixaVenda = faixaVazia();
    m_faixa = ficha.isEmpty() ? faixaVazia() : ficha;
    m_subTotal = troco;
    m_legenda = troco.zero() ? legendaSubTotal() : legendaTroco();
}

void EntradaVenda::informar(const QString& texto) {
    m_faixa = texto;
}
