#pragma once

#include "data/uConexao.h"
#include "data/uMoeda.h"
#include "supervisor/uSupervisor.h"

#include <QDateTime>
#include <QString>
#include <optional>

// One row of AUDITORIA: a guarded action done, or an authorisation refused.
struct RegistroAuditoria {
    static constexpr char Autorizado = 'A';
    static constexpr char Recusado = 'R';
    static constexpr char Livre = 'L'; // no supervisor was needed

    AcaoGuardada acao = AcaoGuardada::CancelarItem;
    QDateTime quando; // the clock's when left empty
    QString terminal;
    int idCaixa = 0; // 0: no shift
    int operador = 0;
    std::optional<int> supervisor;
    std::optional<qint64> venda;
    std::optional<qint64> item;
    std::optional<Moeda> valor;
    QString detalhe;
    char resultado = Livre;
};

namespace Auditoria {
// Appends the row inside the caller's transaction, so it stands or falls with the action it records.
bool anexar(Conexao::Lote& lote, const RegistroAuditoria& r);
// Appends the row on its own: for refusals and for actions that write nothing themselves.
bool anexar(Conexao& local, const RegistroAuditoria& r);
} // namespace Auditoria
