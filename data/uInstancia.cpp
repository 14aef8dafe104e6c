#include "data/uInstancia.h"

#include "data/uGravacao.h"
#include "data/uPlataforma.h"

#include <QDir>
#include <QFile>

namespace {
QString caminhoTrava(const QString& pasta) {
    return QDir(pasta.isEmpty() ? Plataforma::pastaWindows() : pasta)
        .filePath(QStringLiteral("prevenda.lock"));
}
} // namespace

Instancia::Instancia(const QString& pasta) : m_arquivo(caminhoTrava(pasta)), m_trava(m_arquivo) {}

Instancia::Resultado Instancia::travar() {
    if (m_trava.tryLock(0)) {
        // Made with the process's umask (0644 as a rule): kept from other accounts; the folder's group, when
        // the folder passes it on, reads it to judge a lock left by a copy that died.
        QFile::setPermissions(m_arquivo,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        return Resultado::Obtida;
    }
    if (m_trava.error() == QLockFile::LockFailedError) return Resultado::OutraAberta;
    const Gravacao::Motivo motivo = Gravacao::diagnosticar(m_arquivo);
    m_erro = QStringLiteral("Não foi possível criar a trava %1: %2. O prevenda não abre sem ela, para que "
                            "dois terminais nunca usem a mesma venda. %3")
                 .arg(m_arquivo, motivo.causa, motivo.oQueFazer);
    return Resultado::SemTrava;
}

QString Instancia::mensagemOutraAberta() {
    return QStringLiteral("O prevenda já está aberto neste computador.");
}
