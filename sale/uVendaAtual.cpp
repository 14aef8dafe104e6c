#include "sale/uVendaAtual.h"

#include "data/uConexao.h"
#include "data/uDM.h"
#include "data/uDataset.h"
#include "data/uFuncao.h"
#include "data/uLog.h"
#include "data/uSql.h"
#include "data/uTransacao.h"
#include "settings/uConfiguracao.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// A value of the row just written, as the driver hands such a column over (the rows already in the list show
// which type that is).
QVariant comoNaLista(const QVariant& modelo, Moeda valor, bool quantidade = false) {
    // The column keeps what the statement wrote: two decimals, three for a quantity.
    const Moeda gravado = Moeda::converte(quantidade ? Sql::decimal3(valor) : Sql::decimal2(valor));
    if (modelo.typeId() == QMetaType::Double || modelo.typeId() == QMetaType::Float)
        return double(gravado.bruto()) / 10000.0;
    return gravado.sqlCurto();
}

// Puts the line just written at the end of the list from the values of its insert, so a long sale neither
// re-reads all its lines nor sends one more statement per item. Falls back (false) whenever the list is not
// the plain list of this sale up to the line before.
bool acrescentaLinha(TDataset& itens, int venda, int item, const QString& procod, const QString& prodes,
                     const CalculoVenda::Linha& linha) {
    if (!itens.ativo() || itens.vazio()) return false;
    const QSqlRecord& modelo = itens.linhas().constFirst();
    if (modelo.value(QStringLiteral("VENDAID")).toInt() != venda ||
        itens.campo(itens.contagem() - 1, QStringLiteral("VENDA_ITEM_ID")).toInt() >= item)
        return false;
    QSqlRecord nova = modelo;
    nova.clearValues();
    nova.setValue(QStringLiteral("VENDA_ITEM_ID"), item);
    nova.setValue(QStringLiteral("VENDAID"), venda);
    // CHAR columns come back padded with blanks.
    nova.setValue(QStringLiteral("PRODID"),
                  procod.leftJustified(modelo.value(QStringLiteral("PRODID")).toString().size(), QChar(' ')));
    nova.setValue(QStringLiteral("PRODNOME"), prodes);
    nova.setValue(QStringLiteral("QTDADE"),
                  comoNaLista(modelo.value(QStringLiteral("QTDADE")), linha.quantidade, true));
    nova.setValue(QStringLiteral("VALORUN"),
                  comoNaLista(modelo.value(QStringLiteral("VALORUN")), linha.preco));
    nova.setValue(QStringLiteral("VALORTOTALPROD"),
                  comoNaLista(modelo.value(QStringLiteral("VALORTOTALPROD")), linha.total));
    itens.acrescentarLinha(nova);
    return true;
}

} // namespace

VendaAtual::Ligacoes VendaAtual::ligacoesPadrao() {
    Ligacoes l;
    if (DM) {
        l.local = &DM->DbvConnection;
        l.venda = &DM->qryVenda;
        l.itens = &DM->qryItemVenda;
        l.pagamentos = &DM->qryPagamento;
    }
    return l;
}

VendaAtual::VendaAtual(Ligacoes ligacoes) : m_lig(ligacoes) {}

bool VendaAtual::temVendaAberta() const {
    return m_lig.venda && m_lig.venda->ativo() && !m_lig.venda->vazio();
}

bool VendaAtual::temItens() const {
    return m_lig.itens && m_lig.itens->ativo() && !m_lig.itens->vazio();
}

std::optional<Moeda> VendaAtual::subTotal() const {
    const TDataset& itens = *m_lig.itens;
    if (!itens.ativo() || itens.vazio()) return std::nullopt;
    // Asked after every line: only the lines appended since the last sum are read, unless the list was read
    // again in between.
    if (itens.versao() != m_soma.versao || itens.contagem() < m_soma.linhas)
        m_soma = Soma{itens.versao(), 0, Moeda()};
    const int coluna = itens.linhas().constFirst().indexOf(QStringLiteral("VALORTOTALPROD"));
    if (coluna < 0) itens.campo(0, QStringLiteral("VALORTOTALPROD")); // raises the missing-field error
    Moeda soma = m_soma.valor;
    for (int i = m_soma.linhas; i < itens.contagem(); ++i)
        soma += Moeda::deVariant(itens.linhas().at(i).value(coluna)).value_or(Moeda());
    m_soma.valor = soma;
    m_soma.linhas = itens.contagem();
    return soma;
}

bool VendaAtual::retomar() {
    TDataset& venda = *m_lig.venda;
    TDataset& itens = *m_lig.itens;
    // Read again: the sale may have been opened or closed since the last look (another window, a restart).
    if (!(venda.ativo() ? venda.atualizar() : venda.abrir())) return false;
    if (!itens.ativo()) itens.abrir();
    if (venda.vazio()) return true;
    // The sale left open before the start goes on where it stopped.
    itens.ultimo();
    m_proximoItem = itens.vazio() ? 1 : int(itens.inteiro(QStringLiteral("VENDA_ITEM_ID"))) + 1;
    m_idVenda = int(venda.inteiro(QStringLiteral("VENDAID")));
    return true;
}

bool VendaAtual::cancelarVendaPendente() {
    TDataset& venda = *m_lig.venda;
    if (!venda.ativo()) venda.abrir();
    if (!venda.ativo() || venda.vazio()) return false;
    const qint64 id = venda.inteiro(QStringLiteral("VENDAID"));
    if (!m_lig.local->executar(QStringLiteral("update vendas set STATUSVENDA = 'C' where vendaid = ") +
                               Sql::inteiro(id)))
        return false;
    Log::vendaCancelada(int(id), subTotal().value_or(Moeda()));
    // The cancelled sale must not stay in the open-sale query, or the next shift would resume it.
    venda.atualizar();
    return true;
}

VendaAtual::Item VendaAtual::registrarItem(const Produto& produto, const QString& valorBalanca,
                                           const QString& modo, const QString& quantidade, int vendedor,
                                           int idCaixa, const QDateTime& agora) {
    Item r;
    const bool porPreco = valorBalanca != QLatin1String("0") && modo != QLatin1String("K");
    if (!porPreco) {
        const std::optional<Moeda> q = Moeda::lerTexto(quantidade);
        if (!q || !CalculoVenda::quantidadeValida(*q)) {
            r.resultado = ResultadoItem::QuantidadeInvalida;
            return r;
        }
    }
    const auto linha =
        CalculoVenda::calculaLinha(produto.preco.value_or(Moeda()), valorBalanca, modo, quantidade);
    if (!linha) {
        r.resultado = ResultadoItem::SemPreco;
        return r;
    }
    r.linha = *linha;
    if (!CalculoVenda::quantidadeValida(linha->quantidade)) {
        r.resultado = ResultadoItem::QuantidadeInvalida;
        return r;
    }

    TDataset& venda = *m_lig.venda;
    TDataset& itens = *m_lig.itens;
    if (!venda.ativo()) venda.abrir();
    // Without an open sale the line opens one, in the same transaction: a line never hangs under a number
    // that names no sale, and a sale is never opened without its first line.
    const bool abrir = venda.vazio();
    if (!abrir) {
        m_idVenda = static_cast<int>(venda.inteiro(QStringLiteral("VENDAID")));
        // A sale found open after its row was written but not read back starts at line 1 too.
        if (m_proximoItem < 1) m_proximoItem = 1;
    }

    const int item = abrir ? 1 : m_proximoItem;
    int idVenda = m_idVenda;
    bool gravou = m_lig.local->executarEmTransacao([&](Conexao::Lote& lote) {
        if (abrir) {
            Conexao::Linha nova;
            if (!lote.executar(
                    QStringLiteral("insert into vendas (data, hora, vdd, idcaixa, statusvenda) values "
                                   "(?, ?, ?, ?, 'A') returning VENDAID"),
                    {Sql::textoData(agora.date()), Sql::textoHora(agora.time()), vendedor, idCaixa}, &nova) ||
                nova.isEmpty())
                return false;
            idVenda = nova.at(0).toInt();
        }
        // The values go as the texts the columns keep (three decimals for the quantity, two for money), so
        // the server stores exactly what the list shows.
        return lote.executar(
            QStringLiteral("insert into vendaitem (vendaid, venda_item_id, prodid, qtdade, valorun, "
                           "VALORTOTALPROD, prodnome) values (?, ?, ?, ?, ?, ?, ?)"),
            {idVenda, item, produto.procod, Sql::decimal3(linha->quantidade), Sql::decimal2(linha->preco),
             Sql::decimal2(linha->total), produto.prodes});
    });

    if (abrir) {
        // Read back in every case: a commit whose answer was lost may still have opened the sale with its
        // line.
        venda.atualizar();
        if (!venda.ativo() || venda.vazio()) {
            r.resultado = ResultadoItem::VendaNaoAberta;
            return r;
        }
        r.abriuVenda = true;
        m_idVenda = static_cast<int>(venda.inteiro(QStringLiteral("VENDAID")));
        Log::vendaAberta(m_idVenda);
        // A list already open followed its sale and holds the first line; otherwise it is read now.
        if (!itens.ativo()) itens.abrir();
        gravou = itens.localizar(QStringLiteral("VENDA_ITEM_ID"), item);
        m_proximoItem = item + 1;
        r.resultado = gravou ? ResultadoItem::Gravado : ResultadoItem::ItemNaoGravado;
        return r;
    }
    // The number is spent even when the insert failed: its outcome may be unknown.
    ++m_proximoItem;

    if (!gravou || !acrescentaLinha(itens, m_idVenda, item, produto.procod, produto.prodes, *linha)) {
        if (itens.ativo())
            itens.atualizar();
        else
            itens.abrir();
        // After a failure the list read from the database tells whether the line is there after all.
        if (!gravou) gravou = itens.localizar(QStringLiteral("VENDA_ITEM_ID"), item);
    }
    r.resultado = gravou ? ResultadoItem::Gravado : ResultadoItem::ItemNaoGravado;
    return r;
}

bool VendaAtual::excluirItem(qint64 venda, qint64 item) {
    return m_lig.local->executar(QStringLiteral("delete from vendaitem where VENDA_ITEM_ID =") +
                                 Sql::inteiro(item) + QStringLiteral(" and VENDAID = ") +
                                 Sql::inteiro(venda));
}

void VendaAtual::recarregar() {
    TDataset& itens = *m_lig.itens;
    if (!itens.ativo()) itens.abrir();
    itens.atualizar();
    m_lig.venda->atualizar();
}

Moeda VendaAtual::pagoGravado() const {
    Moeda soma;
    const TDataset& pagamentos = *m_lig.pagamentos;
    for (int i = 0; i < pagamentos.contagem(); ++i)
        soma += Moeda::deVariant(pagamentos.campo(i, QStringLiteral("VALOR_LIQ"))).value_or(Moeda());
    return soma;
}

bool VendaAtual::iniciarPagamento() {
    if (!temItens()) return false;
    m_forma.reset();
    m_vendaCartao = false;
    TDataset& pagamentos = *m_lig.pagamentos;
    if (pagamentos.ativo())
        pagamentos.atualizar();
    else
        pagamentos.abrir();
    const Moeda subtotal = subTotal().value_or(Moeda());
    m_valorPago = pagoGravado();
    // Lines taken off after a payment can leave more stored than the sale now costs: the difference is
    // change.
    m_pagamentoCoberto = !m_valorPago.zero() && m_valorPago >= subtotal;
    m_faltaPagar = m_pagamentoCoberto ? Moeda() : subtotal - m_valorPago;
    m_troco = m_pagamentoCoberto ? m_valorPago - subtotal : Moeda();
    return true;
}

void VendaAtual::escolherForma(const FormaPagamento& forma) {
    if (forma.cartao) m_vendaCartao = true;
    m_forma = forma;
}

void VendaAtual::esquecerForma() {
    m_forma.reset();
}

VendaAtual::ResultadoPagamento VendaAtual::registrarPagamento(Moeda valor) {
    const Moeda falta = m_faltaPagar;
    if (m_forma->cartao && valor > falta) return ResultadoPagamento::CartaoAcimaDoDevido;
    const bool cobre = valor >= falta;
    const Moeda troco = cobre ? valor - falta : Moeda();
    const Moeda resta = cobre ? Moeda() : falta - valor;
    const Moeda liquido = cobre ? falta : valor;
    if (!m_lig.local->executar(
            QStringLiteral(
                "insert into formapag (COD_PAG, NOME_PAG, VENDAID, VALOR_PAG, TROCO, VALOR_LIQ) values (") +
            Sql::inteiro(m_forma->codigo) + QStringLiteral(", ") + Sql::texto(m_forma->nome) +
            QStringLiteral(", ") + Sql::inteiro(m_idVenda) + QStringLiteral(", ") + Sql::decimal2(valor) +
            QStringLiteral(", ") + Sql::decimal2(cobre ? troco : resta) + QStringLiteral(", ") +
            Sql::decimal2(liquido) + QStringLiteral(")")))
        return ResultadoPagamento::NaoGravado;
    m_lig.pagamentos->atualizar();
    m_valorPago = pagoGravado();
    if (cobre) {
        m_pagamentoCoberto = true;
        m_troco = troco;
        m_faltaPagar = Moeda();
        return ResultadoPagamento::Cobriu;
    }
    m_faltaPagar = resta;
    m_forma.reset();
    return ResultadoPagamento::Parcial;
}

VendaAtual::Finalizacao VendaAtual::finalizar() {
    Finalizacao f;
    if (!m_lig.local->tentarConectar()) return f;
    {
        QSqlDatabase db = m_lig.local->db();
        Transacao transacao(db);
        if (!transacao.aberta()) return f;
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("update vendas set TOTALVENDA = ") +
                    Sql::decimal2(subTotal().value_or(Moeda())) + QStringLiteral(" , TROCO = ") +
                    Sql::decimal2(m_troco) + QStringLiteral(" , STATUSVENDA = 'F' where VENDAID = ") +
                    Sql::inteiro(m_idVenda)) ||
            !q.exec(QStringLiteral("update config set GEROUULTIMAVENDA =  'S', ULTIMAVENDA = ") +
                    Sql::inteiro(m_idVenda)) ||
            !transacao.confirmar()) {
            m_lig.local->verificarPerda();
            return f;
        }
    }
    f.finalizada = true;
    m_pagamentoCoberto = false;
    Log::vendaFinalizada(m_idVenda, subTotal().value_or(Moeda()));
    gravaIni(QStringLiteral("CONFIG"), QStringLiteral("ULTIMAVENDA"), QString::number(m_idVenda));
    // The card rule is read anew at every finishing: a change in the settings applies to the next sale.
    const std::optional<Configuracao> config = ConfigStore(*m_lig.local).ler();
    m_obrigaPreVendaCartao = config && config->obrigaPreVendaCartao;
    f.exportarAgora = m_obrigaPreVendaCartao && m_vendaCartao;
    return f;
}

bool VendaAtual::cancelar() {
    if (!m_lig.local->executar(QStringLiteral("update vendas set STATUSVENDA = 'C' where VENDAID = ") +
                               Sql::inteiro(m_idVenda)))
        return false;
    Log::vendaCancelada(m_idVenda, subTotal().value_or(Moeda()));
    return true;
}

bool VendaAtual::reiniciar() {
    m_faltaPagar = Moeda();
    m_valorPago = Moeda();
    m_troco = Moeda();
    m_forma.reset();
    if (m_lig.venda->ativo()) m_lig.venda->atualizar();
    m_proximoItem = 0;
    m_idVenda = -1;
    if (m_obrigaPreVendaCartao && m_vendaCartao) {
        m_vendaCartao = false;
        return true;
    }
    return false;
}
