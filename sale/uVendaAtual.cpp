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

// RETURNING the columns a dataset reads, so the row written can stand in its list as read.
QString devolvendo(const QStringList& colunas) {
    QStringList nomes;
    nomes.reserve(colunas.size());
    for (const QString& c : colunas)
        nomes << QLatin1Char('"') + QString(c).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                     QLatin1Char('"');
    return QStringLiteral(" returning ") + nomes.join(QStringLiteral(", "));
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
    if (venda.vazio()) {
        prepararLinha();
        return true;
    }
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
    // The rows come back from the writes themselves, as the server stored them: the lists take them without
    // reading the sale again.
    QSqlRecord linhaVenda;
    QSqlRecord linhaItem;
    const QDateTime inicio = !abrir || agora.isValid() ? agora : QDateTime::currentDateTime();
    bool gravou = m_lig.local->executarEmTransacao([&](Conexao::Lote& lote) {
        if (!textosDasEscritas(lote)) return false;
        if (abrir) {
            if (!lote.executarComRetorno(
                    m_sqlAbreVenda,
                    {Sql::textoData(inicio.date()), Sql::textoHora(inicio.time()), vendedor, idCaixa},
                    &linhaVenda) ||
                linhaVenda.isEmpty())
                return false;
            idVenda = linhaVenda.value(QStringLiteral("VENDAID")).toInt();
        }
        // The values go as the texts the columns keep (three decimals for the quantity, two for money), so
        // the server stores exactly what the list shows.
        return lote.executarComRetorno(m_sqlItem,
                                       {idVenda, item, produto.procod, Sql::decimal3(linha->quantidade),
                                        Sql::decimal2(linha->preco), Sql::decimal2(linha->total),
                                        produto.prodes},
                                       &linhaItem) &&
               !linhaItem.isEmpty();
    });

    if (abrir) {
        if (gravou) {
            // A sale this moment opened has this one line and no payment yet.
            QVector<TDataset::LinhasDoDetalhe> detalhes{{&itens, {linhaItem}}};
            if (m_lig.pagamentos) detalhes.append(TDataset::LinhasDoDetalhe{m_lig.pagamentos, {}});
            venda.assumirLinhas({linhaVenda}, detalhes);
        } else {
            // Read back: a commit whose answer was lost may still have opened the sale with its line.
            venda.atualizar();
            if (!venda.ativo() || venda.vazio()) {
                r.resultado = ResultadoItem::VendaNaoAberta;
                return r;
            }
            if (!itens.ativo()) itens.abrir();
            gravou = itens.localizar(QStringLiteral("VENDA_ITEM_ID"), item);
        }
        r.abriuVenda = true;
        m_idVenda = static_cast<int>(venda.inteiro(QStringLiteral("VENDAID")));
        Log::vendaAberta(m_idVenda);
        m_proximoItem = item + 1;
        r.resultado = gravou ? ResultadoItem::Gravado : ResultadoItem::ItemNaoGravado;
        return r;
    }
    // The number is spent even when the insert failed: its outcome may be unknown.
    ++m_proximoItem;

    // The list takes the row when it is the list of this sale up to the line before; otherwise it is read.
    const bool seguida = gravou && itens.ativo() && !itens.vazio() &&
                         itens.campo(0, QStringLiteral("VENDAID")).toInt() == m_idVenda &&
                         itens.campo(itens.contagem() - 1, QStringLiteral("VENDA_ITEM_ID")).toInt() < item;
    if (seguida) {
        itens.acrescentarLinha(linhaItem);
    } else {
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

bool VendaAtual::textosDasEscritas(Conexao::Lote& lote) {
    if (!m_sqlItem.isEmpty()) return true;
    QStringList venda;
    QStringList itens;
    if (!lote.colunas(m_lig.venda->sql(), &venda) || !lote.colunas(m_lig.itens->sql(), &itens)) return false;
    m_sqlAbreVenda = QStringLiteral("insert into vendas (data, hora, vdd, idcaixa, statusvenda) values "
                                    "(?, ?, ?, ?, 'A')") +
                     devolvendo(venda);
    m_sqlItem = QStringLiteral("insert into vendaitem (vendaid, venda_item_id, prodid, qtdade, valorun, "
                               "VALORTOTALPROD, prodnome) values (?, ?, ?, ?, ?, ?, ?)") +
                devolvendo(itens);
    return true;
}

void VendaAtual::prepararLinha() {
    Conexao& local = *m_lig.local;
    if (!m_sqlItem.isEmpty() && local.preparadoNaSessao(m_sqlAbreVenda) && local.preparadoNaSessao(m_sqlItem))
        return;
    // Only prepared: the transaction writes nothing.
    local.executarEmTransacao([this](Conexao::Lote& lote) {
        return textosDasEscritas(lote) && lote.preparar(m_sqlAbreVenda) && lote.preparar(m_sqlItem);
    });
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
