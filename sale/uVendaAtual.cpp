#include "sale/uVendaAtual.h"

#include "data/uConexao.h"
#include "data/uDM.h"
#include "data/uDMimport.h"
#include "data/uDataset.h"
#include "data/uFuncao.h"
#include "data/uLog.h"
#include "data/uSql.h"
#include "data/uTransacao.h"
#include "settings/uConfiguracao.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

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
    if (DMImp) l.catalogo = &DMImp->FDConnection1;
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

bool VendaAtual::cancelarVendaPendente(QString* estornos) {
    TDataset& venda = *m_lig.venda;
    if (!venda.ativo()) venda.abrir();
    if (!venda.ativo() || venda.vazio()) return false;
    const qint64 id = venda.inteiro(QStringLiteral("VENDAID"));
    // Read before the cancel: the operator must know which card payments to give back.
    QVector<PagamentoGravado> todos, cartoes;
    const bool lidos = lerPagamentos(id, &todos);
    for (const PagamentoGravado& p : todos)
        if (p.cartao) cartoes.append(p);
    if (!m_lig.local->executar(QStringLiteral("update vendas set STATUSVENDA = 'C' where vendaid = ") +
                               Sql::inteiro(id)))
        return false;
    Log::vendaCancelada(int(id), subTotal().value_or(Moeda()));
    // The cancelled sale must not stay in the open-sale query, or the next shift would resume it.
    venda.atualizar();
    if (estornos) *estornos = textoEstornos(lidos, cartoes);
    return true;
}

QString VendaAtual::textoEstornos(bool lidos, const QVector<PagamentoGravado>& cartoes) {
    if (!lidos) return QStringLiteral("Não foi possível ler os pagamentos: confira os estornos de cartão.");
    if (cartoes.isEmpty()) return QString();
    QStringList linhas{QStringLiteral("Estorne na máquina de cartão:")};
    for (const PagamentoGravado& p : cartoes)
        linhas << QStringLiteral("%1 - %2 R$ %3%4")
                      .arg(QString::number(p.codigo).rightJustified(3, QLatin1Char('0')), p.nome,
                           p.pago.formata2(),
                           p.incerta ? QStringLiteral(" (confira se é cartão)") : QString());
    return linhas.join(QLatin1Char('\n'));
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
    // A catalogue row without a price, or with a negative one, never becomes a line, whoever calls.
    if (CalculoVenda::situacaoPreco(produto.preco) != CalculoVenda::SituacaoPreco::Valido) {
        r.resultado = ResultadoItem::SemPreco;
        return r;
    }
    const auto linha = CalculoVenda::calculaLinha(*produto.preco, valorBalanca, modo, quantidade);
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

VendaAtual::Exclusao VendaAtual::excluirItem(qint64 venda, qint64 item, const RegistroAuditoria* trilha) {
    Exclusao r;
    QVector<PagamentoGravado> pagamentos;
    if (!lerPagamentos(venda, &pagamentos)) return r;
    for (const PagamentoGravado& p : pagamentos)
        if (p.cartao) {
            r.pagoEmCartao += p.pago;
            r.formaIncerta = r.formaIncerta || p.incerta;
        }
    if (!r.pagoEmCartao.zero()) {
        Conexao::Linha resto;
        if (m_lig.local->lerLinha(
                QStringLiteral("select coalesce(sum(VALORTOTALPROD), 0) from vendaitem where "
                               "VENDAID = ? and VENDA_ITEM_ID <> ?"),
                {venda, item}, &resto) != Conexao::Leitura::Linha)
            return r;
        r.totalSemOItem = Moeda::deVariant(resto.value(0)).value_or(Moeda());
        if (r.pagoEmCartao > r.totalSemOItem) {
            r.resultado = ResultadoExclusao::CartaoAcimaDoDevido;
            return r;
        }
    }
    const QString apaga = QStringLiteral("delete from vendaitem where VENDA_ITEM_ID =") + Sql::inteiro(item) +
                          QStringLiteral(" and VENDAID = ") + Sql::inteiro(venda);
    if (!trilha) {
        if (m_lig.local->executar(apaga)) r.resultado = ResultadoExclusao::Excluido;
        return r;
    }
    const bool ok = m_lig.local->executarEmTransacao([&](Conexao::Lote& lote) {
        Conexao::Linha linha;
        if (!lote.executar(
                QStringLiteral("select PRODID, QTDADE, VALORTOTALPROD from vendaitem where VENDAID = ? "
                               "and VENDA_ITEM_ID = ?"),
                {venda, item}, &linha))
            return false;
        RegistroAuditoria registro = *trilha;
        registro.venda = venda;
        registro.item = item;
        if (!linha.isEmpty()) {
            const Moeda qtd = Moeda::deVariant(linha.value(1)).value_or(Moeda());
            registro.valor = Moeda::deVariant(linha.value(2)).value_or(Moeda());
            registro.detalhe =
                QStringLiteral("produto %1, quantidade %2, valor %3")
                    .arg(linha.value(0).toString().trimmed(), qtd.formata3(), registro.valor->formata2());
        }
        return lote.executar(apaga) && Auditoria::anexar(lote, registro);
    });
    if (ok) r.resultado = ResultadoExclusao::Excluido;
    return r;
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

VendaAtual::Rateio VendaAtual::ratear(const QVector<PagamentoGravado>& pagamentos, Moeda total) {
    Rateio r;
    Moeda entregue;
    for (const PagamentoGravado& p : pagamentos) {
        r.liquidos.append(p.pago);
        entregue += p.pago;
        if (p.cartao) r.cartao += p.pago;
    }
    r.cartaoAcima = r.cartao > total;
    r.cobre = !entregue.zero() && entregue >= total;
    Moeda excesso = r.cobre ? entregue - total : Moeda();
    r.troco = excesso;
    // The change comes out of the last cash handed over: earlier payments keep what they paid.
    for (qsizetype i = pagamentos.size() - 1; i >= 0 && !excesso.zero(); --i) {
        if (pagamentos.at(i).cartao) continue;
        const Moeda corte = std::min(excesso, r.liquidos.at(i));
        r.liquidos[i] = r.liquidos.at(i) - corte;
        excesso = excesso - corte;
    }
    for (const Moeda l : r.liquidos)
        r.pago += l;
    return r;
}

bool VendaAtual::formaSemTroco(int codigo, bool* incerta) {
    *incerta = false;
    const auto conhecida = m_semTroco.constFind(codigo);
    if (conhecida != m_semTroco.constEnd()) return conhecida.value();
    FormaPagamento forma;
    if (m_lig.catalogo &&
        Catalogo(*m_lig.catalogo).buscarFormaPagamento(codigo, &forma) == ResultadoBusca::Encontrado) {
        m_semTroco.insert(codigo, forma.cartao);
        return forma.cartao;
    }
    // Not known: it may be a card, and a card never pays out cash.
    *incerta = true;
    return true;
}

namespace {

Moeda moedaDe(const QSqlRecord& linha, const char* campo) {
    return Moeda::deVariant(linha.value(QLatin1String(campo))).value_or(Moeda());
}

} // namespace

VendaAtual::PagamentoGravado VendaAtual::pagamentoDe(const QSqlRecord& l) {
    PagamentoGravado p;
    p.codigo = l.value(QStringLiteral("COD_PAG")).toInt();
    p.nome = l.value(QStringLiteral("NOME_PAG")).toString().trimmed();
    p.liquido = moedaDe(l, "VALOR_LIQ");
    p.pago = Moeda::deVariant(l.value(QStringLiteral("VALOR_PAG"))).value_or(p.liquido);
    p.troco = moedaDe(l, "TROCO");
    p.cartao = formaSemTroco(p.codigo, &p.incerta);
    return p;
}

bool VendaAtual::lerPagamentos(qint64 venda, QVector<PagamentoGravado>* pagamentos) {
    pagamentos->clear();
    QVector<QSqlRecord> linhas;
    if (!m_lig.local->abrir(
            QStringLiteral("select COD_PAG, NOME_PAG, VALOR_PAG, TROCO, VALOR_LIQ from formapag "
                           "where VENDAID = ") +
                Sql::inteiro(venda),
            &linhas))
        return false;
    for (const QSqlRecord& l : linhas)
        pagamentos->append(pagamentoDe(l));
    return true;
}

QVector<VendaAtual::PagamentoGravado> VendaAtual::pagamentosDaLista() {
    QVector<PagamentoGravado> r;
    const TDataset& lista = *m_lig.pagamentos;
    for (const QSqlRecord& l : lista.linhas())
        r.append(pagamentoDe(l));
    return r;
}

void VendaAtual::calcularPagamento(const QVector<PagamentoGravado>& pagamentos) {
    const Moeda subtotal = subTotal().value_or(Moeda());
    const Rateio r = ratear(pagamentos, subtotal);
    m_cartaoAcima = r.cartaoAcima ? std::optional<Moeda>(r.cartao) : std::nullopt;
    m_valorPago = r.pago;
    // Lines taken off after a payment can leave more handed over than the sale now costs: the difference is
    // change, as is what a covering payment stored before a crash handed over beyond the total.
    m_pagamentoCoberto = r.cobre;
    m_faltaPagar = r.cobre ? Moeda() : subtotal - r.pago;
    m_troco = r.cobre ? r.troco : Moeda();
    for (const PagamentoGravado& p : pagamentos)
        if (p.cartao && !p.incerta) m_vendaCartao = true;
}

bool VendaAtual::iniciarPagamento() {
    if (!temItens()) return false;
    m_forma.reset();
    m_vendaCartao = false;
    m_incerto.reset();
    TDataset& pagamentos = *m_lig.pagamentos;
    if (pagamentos.ativo())
        pagamentos.atualizar();
    else
        pagamentos.abrir();
    calcularPagamento(pagamentosDaLista());
    return true;
}

void VendaAtual::escolherForma(const FormaPagamento& forma) {
    if (forma.cartao) m_vendaCartao = true;
    m_semTroco.insert(forma.codigo, forma.cartao);
    m_forma = forma;
}

void VendaAtual::esquecerForma() {
    m_forma.reset();
}

VendaAtual::ResultadoPagamento VendaAtual::registrarPagamento(Moeda valor) {
    if (!m_forma) return ResultadoPagamento::NaoGravado;
    TDataset& pagamentos = *m_lig.pagamentos;
    if (m_incerto) {
        // The last payment's commit went unanswered: whether it is stored decides what is due now.
        if (!pagamentos.atualizar()) return ResultadoPagamento::NaoGravado;
        const Incerto incerto = *m_incerto;
        m_incerto.reset();
        if (pagamentos.contagem() > incerto.antes) {
            calcularPagamento(pagamentosDaLista());
            // The same Enter again: that payment is the one stored.
            if (incerto.codigo == m_forma->codigo && incerto.valor == valor) {
                m_forma.reset();
                return m_pagamentoCoberto ? ResultadoPagamento::NaoFinalizada : ResultadoPagamento::Parcial;
            }
            if (m_pagamentoCoberto) return ResultadoPagamento::NaoFinalizada;
        }
    }
    const Moeda falta = m_faltaPagar;
    if (m_forma->cartao && valor > falta) return ResultadoPagamento::CartaoAcimaDoDevido;
    const bool cobre = valor >= falta;
    PagamentoGravado novo;
    novo.codigo = m_forma->codigo;
    novo.nome = m_forma->nome;
    novo.pago = valor;
    // As the design keeps it: a partial payment's TROCO is what it left due.
    novo.troco = cobre ? valor - falta : falta - valor;
    novo.liquido = cobre ? falta : valor;
    novo.cartao = m_forma->cartao;
    if (cobre) {
        switch (fechar(novo)) {
        case Fechamento::Fechada:
            return ResultadoPagamento::Cobriu;
        case Fechamento::PagamentoRecusado:
            return ResultadoPagamento::NaoGravado;
        case Fechamento::FechamentoRecusado:
            return ResultadoPagamento::NaoFinalizada;
        case Fechamento::CartaoAcima:
            return ResultadoPagamento::CartaoAcimaDoDevido;
        }
    }
    const int antes = pagamentos.contagem();
    if (!m_lig.local->executar(
            QStringLiteral(
                "insert into formapag (COD_PAG, NOME_PAG, VENDAID, VALOR_PAG, TROCO, VALOR_LIQ) values (") +
            Sql::inteiro(novo.codigo) + QStringLiteral(", ") + Sql::texto(novo.nome) + QStringLiteral(", ") +
            Sql::inteiro(m_idVenda) + QStringLiteral(", ") + Sql::decimal2(novo.pago) + QStringLiteral(", ") +
            Sql::decimal2(novo.troco) + QStringLiteral(", ") + Sql::decimal2(novo.liquido) +
            QStringLiteral(")"))) {
        // Its outcome may be unknown: read back whether it is there.
        const bool lida = pagamentos.atualizar();
        if (!lida) m_incerto = Incerto{antes, novo.codigo, valor};
        if (!lida || pagamentos.contagem() <= antes) return ResultadoPagamento::NaoGravado;
    } else {
        pagamentos.atualizar();
    }
    calcularPagamento(pagamentosDaLista());
    m_forma.reset();
    return ResultadoPagamento::Parcial;
}

VendaAtual::Fechamento VendaAtual::fechar(const std::optional<PagamentoGravado>& novo) {
    const Fechamento recusado = novo ? Fechamento::PagamentoRecusado : Fechamento::FechamentoRecusado;
    const qint64 id = m_idVenda;
    QVector<PagamentoGravado> gravados;
    if (!lerPagamentos(id, &gravados)) return recusado;
    QVector<PagamentoGravado> todos = gravados;
    if (novo) todos.append(*novo);
    const Moeda total = subTotal().value_or(Moeda());
    const Rateio r = ratear(todos, total);
    if (r.cartaoAcima) return Fechamento::CartaoAcima;
    if (!r.cobre) return recusado;

    bool jaFechada = false;
    bool pagamentoGravado = false;
    Moeda trocoGravado;
    const bool ok = m_lig.local->executarEmTransacao([&](Conexao::Lote& lote) {
        // Run again after a lost connection: nothing from the first run counts.
        jaFechada = false;
        pagamentoGravado = false;
        Conexao::Linha venda;
        if (!lote.executar(QStringLiteral("select STATUSVENDA, TROCO from vendas where VENDAID = ?"), {id},
                           &venda))
            return false;
        const QString status = venda.isEmpty() ? QString() : venda.value(0).toString().trimmed();
        if (status != QLatin1String("A")) {
            // Finished by an earlier Enter whose commit went unanswered: nothing is written twice.
            jaFechada = status == QLatin1String("F") || status == QLatin1String("E");
            if (jaFechada) trocoGravado = Moeda::deVariant(venda.value(1)).value_or(Moeda());
            return false;
        }
        if (novo) {
            const Moeda liquido = r.liquidos.constLast();
            if (!lote.executar(QStringLiteral("insert into formapag (COD_PAG, NOME_PAG, VENDAID, VALOR_PAG, "
                                              "TROCO, VALOR_LIQ) values (?, ?, ?, ?, ?, ?)"),
                               {novo->codigo, novo->nome, id, Sql::decimal2(novo->pago),
                                Sql::decimal2(novo->pago - liquido), Sql::decimal2(liquido)}))
                return false;
        }
        pagamentoGravado = true;
        for (qsizetype i = 0; i < gravados.size(); ++i) {
            const PagamentoGravado& g = gravados.at(i);
            const Moeda liquido = r.liquidos.at(i);
            if (liquido == g.liquido) continue;
            if (!lote.executar(
                    QStringLiteral("update formapag set TROCO = ?, VALOR_LIQ = ? where VENDAID = ? and "
                                   "COD_PAG = ? and coalesce(VALOR_PAG, VALOR_LIQ) = ? and "
                                   "coalesce(VALOR_LIQ, 0) = ? rows 1"),
                    {Sql::decimal2(g.pago - liquido), Sql::decimal2(liquido), id, g.codigo,
                     Sql::decimal2(g.pago), Sql::decimal2(g.liquido)}))
                return false;
        }
        // What the sale's payments apply must be its total, or nothing is finished.
        Conexao::Linha liquido;
        if (!lote.executar(
                QStringLiteral("select coalesce(sum(VALOR_LIQ), 0) from formapag where VENDAID = ?"), {id},
                &liquido) ||
            Moeda::deVariant(liquido.value(0)) != std::optional<Moeda>(total))
            return false;
        return lote.executar(QStringLiteral("update vendas set TOTALVENDA = ?, TROCO = ?, STATUSVENDA = 'F' "
                                            "where VENDAID = ?"),
                             {Sql::decimal2(total), Sql::decimal2(r.troco), id}) &&
               lote.executar(QStringLiteral("update config set GEROUULTIMAVENDA = 'S', ULTIMAVENDA = ?"),
                             {id});
    });
    Moeda troco = r.troco;
    if (!ok && !jaFechada) {
        // A commit whose answer was lost may have finished the sale after all.
        Conexao::Linha venda;
        if (m_lig.local->lerLinha(QStringLiteral("select STATUSVENDA, TROCO from vendas where VENDAID = ?"),
                                  {id}, &venda) != Conexao::Leitura::Linha)
            return pagamentoGravado ? Fechamento::FechamentoRecusado : recusado;
        const QString status = venda.value(0).toString().trimmed();
        if (status != QLatin1String("F") && status != QLatin1String("E"))
            return pagamentoGravado ? Fechamento::FechamentoRecusado : recusado;
        jaFechada = true;
        trocoGravado = Moeda::deVariant(venda.value(1)).value_or(Moeda());
    }
    if (jaFechada) troco = trocoGravado;

    m_finalizacao = Finalizacao{};
    m_finalizacao.finalizada = true;
    m_pagamentoCoberto = false;
    m_faltaPagar = Moeda();
    m_valorPago = total;
    m_troco = troco;
    m_forma.reset();
    m_lig.pagamentos->atualizar();
    Log::vendaFinalizada(m_idVenda, total);
    gravaIni(QStringLiteral("CONFIG"), QStringLiteral("ULTIMAVENDA"), QString::number(m_idVenda));
    // The card rule is read anew at every finishing: a change in the settings applies to the next sale.
    const std::optional<Configuracao> config = ConfigStore(*m_lig.local).ler();
    m_obrigaPreVendaCartao = config && config->obrigaPreVendaCartao;
    m_finalizacao.exportarAgora = m_obrigaPreVendaCartao && m_vendaCartao;
    return Fechamento::Fechada;
}

VendaAtual::Finalizacao VendaAtual::finalizar() {
    m_finalizacao = Finalizacao{};
    if (fechar(std::nullopt) != Fechamento::Fechada) return m_finalizacao;
    return m_finalizacao;
}

bool VendaAtual::pagamentosAEstornar(QVector<PagamentoGravado>* cartoes) {
    cartoes->clear();
    QVector<PagamentoGravado> todos;
    if (!lerPagamentos(m_idVenda, &todos)) return false;
    for (const PagamentoGravado& p : todos)
        if (p.cartao) cartoes->append(p);
    return true;
}

bool VendaAtual::cancelar(const RegistroAuditoria* trilha) {
    const QString cancela =
        QStringLiteral("update vendas set STATUSVENDA = 'C' where VENDAID = ") + Sql::inteiro(m_idVenda);
    const bool ok = trilha ? m_lig.local->executarEmTransacao([&](Conexao::Lote& lote) {
        RegistroAuditoria registro = *trilha;
        registro.venda = m_idVenda;
        registro.valor = subTotal().value_or(Moeda());
        return lote.executar(cancela) && Auditoria::anexar(lote, registro);
    })
                           : m_lig.local->executar(cancela);
    if (!ok) return false;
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
