#pragma once

#include "data/uMoeda.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <optional>

class Conexao;

// What the shop may want a supervisor to authorise. The stored code (ACAO) is what scripts and the closing
// report read: keep it stable.
enum class AcaoGuardada {
    CancelarItem,
    CancelarVenda,
    Sangria,
    Suprimento,
    FecharCaixa,
    AbrirConfiguracao,
    ExportarPendentes,
    Reimpressao,
    SairPrograma
};

namespace Acoes {
const QVector<AcaoGuardada>& todas();
QString codigo(AcaoGuardada acao);
std::optional<AcaoGuardada> deCodigo(const QString& codigo);
// The operator's name of the action.
QString nome(AcaoGuardada acao);
} // namespace Acoes

// The PIN is kept only as libsodium's salted Argon2 string; nothing here logs or returns the PIN itself.
namespace Pin {
// Interativo is what the terminal stores. Minimo exists so tests do not spend a second per hash; production
// never asks for it.
enum class Custo { Interativo, Minimo };
// 4 to 8 digits.
bool formatoValido(const QString& pin);
// The hash string, or empty when the library failed (out of memory).
QString gerarHash(const QString& pin, Custo custo = Custo::Interativo);
bool conferir(const QString& hash, const QString& pin);
} // namespace Pin

struct Supervisor {
    int funcionario = 0;
    QString nome;
    QString hash;
};

// The supervisors, their switches per action and the lock of wrong PINs, on the local database.
class SupervisorStore {
  public:
    explicit SupervisorStore(Conexao& local) : m_local(local) {}

    // nullopt when the read failed.
    std::optional<bool> existeAlgum();
    std::optional<QVector<Supervisor>> listar();
    // nullopt with *ok true: no such supervisor.
    std::optional<Supervisor> ler(int funcionario, bool* ok = nullptr);
    bool gravar(int funcionario, const QString& nome, const QString& hash,
                const QDateTime& quando = QDateTime::currentDateTime());
    // False also when there was no such supervisor (*existia says which).
    bool remover(int funcionario, bool* existia = nullptr);

    // An action with no stored switch asks for a supervisor.
    std::optional<bool> exige(AcaoGuardada acao);
    bool definirExige(AcaoGuardada acao, bool exige);

    struct Bloqueio {
        int falhas = 0;
        std::optional<QDateTime> ate;
    };
    std::optional<Bloqueio> lerBloqueio();
    bool zerarFalhas();

    Conexao& conexao() const { return m_local; }

  private:
    Conexao& m_local;
};
