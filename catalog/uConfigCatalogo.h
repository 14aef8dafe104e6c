#pragma once

#include <optional>

class Conexao;

// The catalogue copy's settings in the local config row.
struct ConfigCatalogo {
    int minutos = 10;    // CATALOGO_MINUTOS: between refreshes; 0 only at start and on its key
    int limiteMs = 300;  // CATALOGO_LIMITE_MS: how long a code waits for Telvo before the copy answers
    bool offline = true; // CATALOGO_OFFLINE 'S': the copy may sell when Telvo cannot

    static std::optional<ConfigCatalogo> ler(Conexao& local);
    bool gravar(Conexao& local) const;
    bool operator==(const ConfigCatalogo&) const = default;
};
