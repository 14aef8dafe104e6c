#pragma once

#include "printer/uCupom.h"

#include <QString>
#include <QStringList>
#include <optional>

class Conexao;

// The slip printer's settings, as the config row keeps them.
struct ConfigImpressora {
    QString destino;  // IMPRESSORA: empty = none
    int colunas = 48; // IMPRESSORA_COLUNAS: 48 or 32
    int codepage = 860;
    QStringList cabecalho;   // IMPRESSORA_CABECALHO, lines separated by '|'
    bool automatico = false; // IMPRESSORA_AUTO: print after an export
    bool gaveta = false;     // GAVETA: pulse the drawer on cash, supply and withdrawal
    bool ativa() const { return !destino.trimmed().isEmpty(); }
    EscPos::PaginaCodigo pagina() const { return EscPos::paginaDoNumero(codepage); }
};

// The printer's columns of config, the last slip printed and the reads a slip needs, on the local database.
class ImpressoraStore {
  public:
    explicit ImpressoraStore(Conexao& local) : m_local(local) {}

    // Unknown widths and code pages read as the defaults. nullopt when the row could not be read.
    std::optional<ConfigImpressora> ler();
    bool gravar(const ConfigImpressora& c);

    // After every export, printed or not: the sale and its ficha, so that a reprint carries the ficha.
    bool gravarUltimoCupom(int venda, int ficha);

    // One sale as its slip shows it; ficha is left for the caller. nullopt when it could not be read.
    std::optional<DadosCupom> lerCupom(int venda, const ConfigImpressora& config);

    // What the reprint key prints: the sale finished last, or the one whose slip was last printed when that
    // is the later; with its ficha when the export recorded one. nullopt when there is none or on failure.
    std::optional<DadosCupom> lerReimpressao(const ConfigImpressora& config);

  private:
    Conexao& m_local;
};
