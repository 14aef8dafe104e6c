#pragma once

#include <QLockFile>
#include <QString>

// One terminal per Windows folder: a lock file in that folder, held while the program runs. A lock left by
// a process that no longer runs (killed, crashed) does not count.
class Instancia {
  public:
    enum class Resultado { Obtida, OutraAberta, SemTrava };

    // The lock of <windir> (Plataforma::pastaWindows()) unless another folder is given.
    explicit Instancia(const QString& pasta = {});
    Instancia(const Instancia&) = delete;
    Instancia& operator=(const Instancia&) = delete;

    // Takes the lock without waiting. SemTrava: the lock file cannot be written; erro() says why and what to
    // do, and the terminal must not open, since nothing would keep a second copy off the same sale.
    Resultado travar();
    QString arquivo() const { return m_arquivo; }
    QString erro() const { return m_erro; }

    static QString mensagemOutraAberta();

  private:
    QString m_arquivo;
    QLockFile m_trava;
    QString m_erro;
};
