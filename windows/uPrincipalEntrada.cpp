#include "windows/uPrincipal.h"

#include "data/uDM.h"
#include "data/uErro.h"
#include "sale/uCalculoVenda.h"
#include "settings/uConfiguracao.h"
#include "ui/uMensagem.h"
#include "ui_uPrincipal.h"
#include "windows/uMSGErro.h"

#include <memory>

void TfrmPrincipal::buscaEVendeProduto() {
    if (ui->RectGridVendasItens1->isHidden()) {
        ui->RectGridVendasItens1->show();
        ui->RectGridEspelho1->hide();
    }
    valorBalanca = QStringLiteral("0");
    codigoBalanca = m_entradaVenda.codigo();
    try {
        verificaCodigoBalanca();
    } catch (const ErroSistema& e) {
        // A label that cannot be cut (bad TAMCODBAL) sells nothing; the operator is told why, and the code
        // stays for another try once the setting is mended.
        Mensagem::informa(e.texto(), Mensagem::Tipo::Aviso);
        m_manterEntrada = true;
        return;
    }
    m_origemProduto = {};
    switch (m_catalogo->buscarProduto(codigoBalanca, &m_produto, &m_origemProduto)) {
    case ResultadoBusca::Encontrado:
        vendeOProduto();
        break;
    case ResultadoBusca::NaoEncontrado: {
        auto alerta = std::make_unique<TfrmMSGErro>(this);
        alerta->exec();
        break;
    }
    case ResultadoBusca::Erro:
        Mensagem::informa(QStringLiteral("Ocorreu um erro na pesquisa!"));
        break;
    }
}

void TfrmPrincipal::verificaCodigoBalanca() {
    const QString codigo = m_entradaVenda.codigo();
    // Only a 13-character code beginning with "2" can be a label; other codes need no setting read.
    if (!CalculoVenda::pareceEtiqueta(codigo)) return;
    const std::optional<Configuracao> config = ConfigStore(DM->DbvConnection).ler();
    if (!config) return;
    const QString& modo = config->etiqPrecoOuPeso;
    if (modo != QLatin1String("K") && modo != QLatin1String("P")) return;
    const CalculoVenda::Etiqueta etiqueta = CalculoVenda::decodificaEtiqueta(codigo, modo, config->tamCodBal);
    if (!etiqueta.ehEtiqueta) return;
    codigoBalanca = etiqueta.codigo;
    if (etiqueta.quantidade)
        m_entradaVenda.quantidadeDaEtiqueta(Moeda::converte(*etiqueta.quantidade));
    else
        valorBalanca = etiqueta.valorBalanca;
}
