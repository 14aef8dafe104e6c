#pragma once

#include "catalog/uCopiaCatalogo.h"

#include <memory>

class Conexao;

// The catalogue copy's store: reads Telvo's products, auxiliary codes, active employees and tenders in one
// snapshot transaction and makes a copy of them. Long: run it on a thread with a connection of its own.
namespace LeituraCatalogo {
std::shared_ptr<const CopiaCatalogo> ler(Conexao& catalogo, QString* erro);
}
