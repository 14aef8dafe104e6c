#include "windows/uPrincipal.h"

#include "data/uDM.h"
#include "ui_uPrincipal.h"
#include "windows/uAutorizacao.h"
#include "windows/uConfig.h"

#include <memory>

void TfrmPrincipal::acessaConfig() {
    if (!autorizarEAnotar(DM->DbvConnection, AcaoGuardada::AbrirConfiguracao, this)) return;
    // Created for one showing and freed whatever happened in it; nothing of this window is refreshed.
    {
        std::unique_ptr<TfrmConfig> frmConfig(new TfrmConfig(DM->DbvConnection, this));
        frmConfig->exec();
    }
    // The catalogue tab's settings take effect at once.
    aplicarConfigCatalogo();
    ui->edtValor->setFocus();
}
