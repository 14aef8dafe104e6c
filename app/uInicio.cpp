#include "app/uInicio.h"

#include "app/uAplicacao.h"
#include "data/uDM.h"
#include "data/uDMimport.h"
#include "data/uDmServer.h"
#include "data/uErro.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// A data module whose creation fails is reported and start-up goes on, as the main window retries.
template <typename F> void criarModulo(F&& criar) {
    try {
        criar();
    } catch (const ErroSistema& e) {
        TAplicacao::mostrarErro(e.texto());
    }
}

} // namespace

int executarPrograma(int argc, char** argv) {
    TAplicacao app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QTranslator traducao;
    if (traducao.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&traducao);

    DM = new TDM(&app);
    criarModulo([] { DM->DataModuleCreate(); });
    DMImp = new TDMImp(&app);
    criarModulo([] { DMImp->DataModuleCreate(); });
    DMServer = new TDMServer(&app);
    criarModulo([] { DMServer->DataModuleCreate(); });

    return app.exec();
}
