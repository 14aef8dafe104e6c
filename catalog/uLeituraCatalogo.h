#pragma once

#include "catalog/uCopiaCatalogo.h"

#include <atomic>
#include <memory>

class Conexao;

// The catalogue copy's store: reads Telvo's products, auxiliary codes, active employees and tenders in one
// snapshot transaction and makes a copy of them. Long: run it on a thread with a connection of its own.
// parar: when set, the read gives up between rows (the program is closing) and returns nothing.
namespace LeituraCatalogo {
std::shared_ptr<const CopiaCatalogo> ler(Conexao& catalogo, QString* erro,
                                         const std::atomic<bool>* parar = nullptr);
}
