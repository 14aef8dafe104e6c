#pragma once

#include <optional>

// prevenda --definir-supervisor CODIGO and --remover-supervisor CODIGO, for installers: no display needed.
// nullopt when the command line holds neither; otherwise the exit status.
std::optional<int> executarOpcoesSupervisor(int argc, char** argv);
