/*
 * Shows and saves the catalogue settings tab. The constructor loads the stored ConfigCatalogo into
 * the widgets, keeps it as m_gravado, and shows when ServicoCatalogo last refreshed its local
 * copy. gravar() writes the screen values and, only on success, makes them the new m_gravado that
 * alterado() compares against.
 */
#include "windows/uConfigCatalogo.h"

#include "catalog/uServicoCatalogo.h"
#include "ui/uMensagem.h"
#include "ui_uConfigCatalogo.h"

TfrmConfigCatalogo::TfrmConfigCatalogo(Conexao& local, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfrmConfigCatalogo>()), m_local(local) {
    ui->setupUi(this);
    // A failed read shows a default-constructed ConfigCatalogo, and that becomes the value
    // compared for changes.
    m_gravado = ConfigCatalogo::ler(m_local).value_or(ConfigCatalogo());
    ui->edtCatalogoMinutos->setValue(m_gravado.minutos);
    ui->edtCatalogoLimiteMs->setValue(m_gravado.limiteMs);
    ui->chkCatalogoOffline->setChecked(m_gravado.offline);
    // With no service instance, or no valid refresh time, the label says there is no local copy
    // yet.
    const ServicoCatalogo* s = ServicoCatalogo::instancia();
    const QDateTime quando = s ? s->atualizadoEm() : QDateTime();
    ui->lbCatalogoAtualizado->setText(
        quando.isValid()
            ? QStringLiteral("Cópia local de %1.").arg(quando.toString(QStringLiteral("dd/MM/yyyy HH:mm")))
            : QStringLiteral("Ainda não há cópia local do catálogo."));
    connect(ui->btnGravarCatalogo, &QPushButton::clicked, this, [this] { gravar(); });
}

TfrmConfigCatalogo::~TfrmConfigCatalogo() = default;

QPushButton* TfrmConfigCatalogo::botaoGravar() const {
    return ui->btnGravarCatalogo;
}

ConfigCatalogo TfrmConfigCatalogo::valoresNaTela() const {
    ConfigCatalogo c;
    c.minutos = ui->edtCatalogoMinutos->value();
    c.limiteMs = ui->edtCatalogoLimiteMs->value();
    c.offline = ui->chkCatalogoOffline->isChecked();
    return c;
}

bool TfrmConfigCatalogo::alterado() const {
    return !(valoresNaTela() == m_gravado);
}

bool TfrmConfigCatalogo::gravar() {
    const ConfigCatalogo c = valoresNaTela();
    if (!c.gravar(m_local)) {
        Mensagem::informa(QStringLiteral("Não foi possível gravar as configurações do catálogo!"),
                          Mensagem::Tipo::Erro);
        return false;
    }
    m_gravado = c;
    Mensagem::informa(QStringLiteral("Gravação com sucesso!"));
    return true;
}
