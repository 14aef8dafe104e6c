#pragma once

#include "supervisor/uAuditoria.h"
#include "supervisor/uSupervisor.h"

#include <QDateTime>
#include <optional>

class Conexao;

// Whether a guarded action needs a supervisor, and the supervisor's PIN checked against the stored hash.
// Wrong PINs in a row lock authorisations on this terminal for a while; the count lives in the local database
// so a restart does not lift the lock.
class Autorizacao {
  public:
    static constexpr int falhasParaBloquear = 5;
    static constexpr int segundosBloqueio = 60;

    explicit Autorizacao(Conexao& local) : m_store(local) {}

    enum class Exigencia { Livre, Supervisor, Falha };
    // Livre with no supervisor configured or the action switched off.
    Exigencia exigencia(AcaoGuardada acao);
    // Until when authorisations are locked; nullopt when they are not (or the read failed: the PIN check
    // reads it again).
    std::optional<QDateTime> bloqueadoAte(const QDateTime& agora = QDateTime::currentDateTime());

    enum class Resultado { Autorizado, Recusado, Bloqueado, Falha };
    struct Resposta {
        Resultado resultado = Resultado::Falha;
        std::optional<QDateTime> bloqueadoAte; // set when this refusal locked, or it was locked already
        QString nome;                          // the supervisor's, when authorised
    };
    // trilha: the action's row. Authorised: it gets the supervisor and 'A', for the caller to write with the
    // action. Refused (a wrong PIN or a code that is no supervisor): a refusal row is appended on its own,
    // together with the count of wrong PINs. Nothing is written while locked.
    Resposta conferir(int funcionario, const QString& pin, RegistroAuditoria* trilha,
                      const QDateTime& agora = QDateTime::currentDateTime());

    // "Autorizações bloqueadas neste terminal até ..." for the operator.
    static QString textoBloqueio(const QDateTime& ate);

    SupervisorStore& store() { return m_store; }

  private:
    // One more wrong PIN and its refusal row, in one transaction. The time it now locks until, if it does.
    bool registrarFalha(RegistroAuditoria trilha, const QDateTime& agora, std::optional<QDateTime>* ate);

    SupervisorStore m_store;
};
