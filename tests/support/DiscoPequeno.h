#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <sys/mount.h>
#include <unistd.h>

// A small file system of the test's own on a folder (tmpfs, so root only), to make that folder full or
// read-only the way a real disk would be, whoever runs the program: root passes over permission bits, not
// over these. Unmounted when it goes, with what was written in it.
class DiscoPequeno {
  public:
    // pasta is created when missing. montado() is false when not root or the mount failed: the case skips.
    explicit DiscoPequeno(const QString& pasta, const char* opcoes = "size=256k,mode=0755") : m_pasta(pasta) {
        QDir().mkpath(pasta);
        m_montado = ::geteuid() == 0 && ::mount("tmpfs", caminho(), "tmpfs", 0, opcoes) == 0;
    }
    ~DiscoPequeno() {
        if (m_montado) ::umount2(caminho(), MNT_DETACH);
    }
    DiscoPequeno(const DiscoPequeno&) = delete;
    DiscoPequeno& operator=(const DiscoPequeno&) = delete;

    bool montado() const { return m_montado; }

    // Fills it to the last block, straight to the file system (no buffer hides the last short write).
    bool encher() {
        QFile cheio(QDir(m_pasta).filePath(QStringLiteral("enchimento")));
        if (!cheio.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
        const QByteArray bloco(512, 'x');
        while (cheio.write(bloco) == bloco.size()) {
        }
        return true;
    }
    bool esvaziar() { return QFile::remove(QDir(m_pasta).filePath(QStringLiteral("enchimento"))); }

    bool somenteLeitura(bool sim) {
        return ::mount("tmpfs", caminho(), "tmpfs", MS_REMOUNT | (sim ? MS_RDONLY : 0), nullptr) == 0;
    }

  private:
    const char* caminho() {
        m_nativo = QFile::encodeName(m_pasta);
        return m_nativo.constData();
    }
    QString m_pasta;
    QByteArray m_nativo;
    bool m_montado = false;
};
