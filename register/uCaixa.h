#pragma once

#include "data/uMoeda.h"
#include "supervisor/uAuditoria.h"

#include <QDateTime>
#include <QString>
#include <optional>

class Conexao;

// The register's gate for the sale and register commands.
enum class StatusCaixa { Fechado, Aberto, FechamentoPendente };

// The text the main window shows for a status.
QString textoStatusCaixa(StatusCaixa status);

// One row of caixa: a register shift from opening to closing.
struct RegistroCaixa {
    int id = 0;
    QString nomeCaixa;
    QDateTime abertura;
    std::optional<QDateTime> fechamento;
    int vendedor = 0;
    QString nomeVendedor;
    QString status; // 'A' open, 'F' closed
    Moeda troco;    // change fund and supplies
    Moeda sangria;  // withdrawals
    // A stored total that is not a number (a column altered by hand) reads as 0 above and is flagged here, so
    // nothing adds to it as if it were 0.
    bool trocoIlegivel = false;
    bool sangriaIlegivel = false;
};

// The register's statements, on the local database. Reads answer nullopt for "no such row" and set *ok to
// false when the statement itself failed.
class CaixaStore {
  public:
    explicit CaixaStore(Conexao& local) : m_local(local) {}

    // The first shift with STATUS 'A'.
    std::optional<RegistroCaixa> aberto(bool* ok = nullptr);
    std::optional<RegistroCaixa> ler(int id, bool* ok = nullptr);
    // The shift closed last (by closing time, then number).
    std::optional<RegistroCaixa> ultimoFechado(bool* ok = nullptr);

    bool abrir(const QDateTime& quando, const QString& nomeCaixa, int vendedor, const QString& nomeVendedor,
               Moeda troco);
    // trilha: the guarded action's trail row, written in the closing's transaction.
    bool fechar(int id, const QDateTime& quando, const RegistroAuditoria* trilha = nullptr);

    Conexao& conexao() const { return m_local; }

  private:
    std::optional<RegistroCaixa> lerUm(const QString& sql, bool* ok);
    Conexao& m_local;
};

enum class TipoSuprimento { Fundo, Sangria };

// An amount typed for the register: the value to record, or why nothing is.
struct ValorCaixa {
    std::optional<Moeda> valor;
    QString recusa; // for the operator; empty when valor is set
};

// The register shift of this terminal as the main screen knows it: status, shift and operator. Only this
// class changes them; the window shows them.
class Caixa {
  public:
    explicit Caixa(Conexao& local) : m_store(local) {}

    StatusCaixa status() const { return m_status; }
    int id() const { return m_id; }
    int vendedor() const { return m_vendedor; }
    const QString& nomeVendedor() const { return m_nomeVendedor; }

    // Reads the open shift: none is FECHADO, one opened today ABERTO, an older one FECHAMENTO PENDENTE.
    // False when the read failed; the status is then left as it was.
    bool verificar(const QDate& hoje = QDate::currentDate());
    // The status was read at least once: until then it is a guess, not the register's.
    bool statusLido() const { return m_statusLido; }

    // The text to show when a command may not run under the current status; empty when it may.
    QString avisoVender() const;
    QString avisoAbrir() const;
    QString avisoSuprimento(TipoSuprimento tipo) const;

    // Opening for an operator whose catalogue code must be a whole number (VENDEDOR is one).
    enum class ResultadoAbertura { Aberto, CodigoInvalido, NaoGravado };
    ResultadoAbertura abrir(const QString& codigoOperador, const QString& nomeOperador, Moeda troco,
                            const QString& nomeCaixa, const QDateTime& quando = QDateTime::currentDateTime());

    // Adds a supply or a withdrawal to the open shift's total. Refused when that total cannot be read.
    // trilha: the guarded action's trail row, written with the amount in the same transaction.
    static bool lancar(Conexao& local, TipoSuprimento tipo, int idCaixa, Moeda valor,
                       const RegistroAuditoria* trilha = nullptr);
    static QString titulo(TipoSuprimento tipo);
    static QString textoSucesso(TipoSuprimento tipo);
    static QString textoFalha(TipoSuprimento tipo);

    // The largest amount one entry may take. Above it the entry is refused whole, never cut to fit.
    static Moeda limite(TipoSuprimento tipo);
    static Moeda limiteTrocoInicial();
    // Reads a typed amount ("1234,56", "1.234,56", "1234.5"); refuses one that is not a number, is negative,
    // has more than two decimals or is above limite. semEfeito ends the refusal: what did not happen.
    static ValorCaixa conferirValor(const QString& texto, Moeda limite, const QString& semEfeito);
    static QString nadaLancado();
    static QString caixaNaoAberto();

    // Closes the shift; the status becomes FECHADO.
    bool fechar(const QDateTime& quando = QDateTime::currentDateTime(),
                const RegistroAuditoria* trilha = nullptr);

    CaixaStore& store() { return m_store; }

  private:
    CaixaStore m_store;
    StatusCaixa m_status = StatusCaixa::Fechado;
    bool m_statusLido = false;
    int m_id = 0;
    int m_vendedor = 0;
    QString m_nomeVendedor;
};
