#pragma once

#include "supervisor/uSupervisor.h"

#include <QString>

class Conexao;

// Adding, changing and removing supervisors, for the settings window and the command line alike. The employee
// must exist in Telvo's catalogue; the PIN is checked, typed twice, and only its hash is stored.
namespace CadastroSupervisor {

enum class Resultado { Feito, CodigoInvalido, PinInvalido, PinsDiferentes, NaoEncontrado, Falha };
struct Resposta {
    Resultado resultado = Resultado::Falha;
    QString mensagem; // for the operator, in every case; never holds the PIN
    QString nome;     // the employee's, once found
};

// The catalogue code typed ("12", "000012") as a whole number; false when it is none.
bool lerCodigo(const QString& texto, int* codigo);
Resposta definir(Conexao& local, Conexao& catalogo, const QString& codigo, const QString& pin,
                 const QString& repeticao, Pin::Custo custo = Pin::Custo::Interativo);
Resposta remover(Conexao& local, const QString& codigo);

} // namespace CadastroSupervisor
