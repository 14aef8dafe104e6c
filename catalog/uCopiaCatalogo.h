#pragma once

#include "data/uMoeda.h"
#include "sale/uCatalogo.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct TLinhaProd;

// Texts as Telvo's catalogue stores them: Windows-1252 bytes.
namespace Cp1252 {
// A character the set cannot hold becomes '?' and clears *completo.
QByteArray deTexto(const QString& texto, bool* completo = nullptr);
QString paraTexto(const char* bytes, qsizetype n);
} // namespace Cp1252

// The catalogue's description collation (WIN_PTBR) as the server applies it: one weight per byte, equal for
// the letters it takes as the same (case, accents, Æ as A, ß as S, ¼ as 1). The statement's LIKE matches on
// these weights and its ORDER BY compares them, blanks at the end counting for nothing; anything still equal
// is left to the next column.
namespace ColacaoPtbr {
const uint8_t* pesos();
// Never a weight: marks the '_' of a pattern, and ends each description in the folded arena.
constexpr uint8_t coringa = 255;
} // namespace ColacaoPtbr

// One immutable copy of Telvo's catalogue: products in the order the description search lists them, their
// auxiliary codes, active employees and tenders. Products are kept as columns of plain arrays and their
// descriptions in two arenas (as stored, and folded to weights), so a million products take a few plain
// blocks of memory and a search is one pass of memmem over the folded arena.
class CopiaCatalogo {
  public:
    // What a refresh reads, one entry per row.
    struct EntradaProduto {
        QString procod;
        std::optional<QString> prodes; // null stays null: LIKE never finds it
        std::optional<Moeda> preco;
    };
    struct EntradaAux {
        QString procodaux;
        QString procod;
    };

    // One row of the description search: a product and one of its auxiliary codes (none: semAux).
    struct LinhaPesquisa {
        uint32_t produto;
        uint32_t aux;
    };
    static constexpr uint32_t semAux = UINT32_MAX;

    static std::shared_ptr<const CopiaCatalogo> montar(std::vector<EntradaProduto> produtos,
                                                       std::vector<EntradaAux> auxiliares,
                                                       std::vector<Funcionario> funcionariosAtivos,
                                                       std::vector<FormaPagamento> formas,
                                                       const QDateTime& quando, bool colacaoConhecida = true);

    // The rows "prodes like '%texto%' order by prodes, procod, procodaux" gives, with '%' and '_' of the
    // text as wildcards as there.
    std::vector<LinhaPesquisa> pesquisar(const QString& texto) const;
    TLinhaProd linha(LinhaPesquisa l) const;

    // The same answers as Catalogo's reads of the server.
    ResultadoBusca buscarProduto(const QString& codigoDigitado, Produto* produto) const;
    ResultadoBusca buscarFormaPagamento(int codigo, FormaPagamento* forma) const;
    ResultadoBusca buscarFuncionario(const QString& codigoDigitado, Funcionario* funcionario) const;

    QDateTime atualizadoEm() const { return m_quando; }
    // The descriptions were read under the collation this copy mimics: only then does it answer the search.
    bool pesquisaExata() const { return m_colacaoConhecida; }
    size_t produtos() const { return m_preco.size(); }
    size_t bytes() const;

    // Written to a file beside it and renamed over it once on disk, so a cut leaves the previous copy whole.
    bool gravar(const QString& arquivo, QString* erro) const;
    // Null (with why) when the file is missing, of another version or damaged.
    static std::shared_ptr<const CopiaCatalogo> carregar(const QString& arquivo, QString* erro);

  private:
    static constexpr int tamCodigo = 14;
    bool confere(uint32_t produto, const std::vector<std::vector<uint8_t>>& trechos) const;
    void indexarCodigos();

    QDateTime m_quando;
    bool m_colacaoConhecida = true;
    std::vector<uint32_t> m_inicio; // descriptions: [m_inicio[i], m_inicio[i + 1] - 1), then the end mark
    std::vector<char> m_bruto;      // as stored
    std::vector<uint8_t> m_dobrado; // weights, same places
    std::vector<uint8_t> m_nulo;    // description null
    std::vector<char> m_procod;     // 14 bytes each, blank-padded
    std::vector<int64_t> m_preco;   // Moeda::bruto(), semPreco when null
    std::vector<uint32_t> m_auxInicio;
    std::vector<char> m_auxCodigo; // 14 bytes each, per product in code order
    std::vector<char> m_orfaos;    // auxiliary codes naming no product, 14 bytes each, sorted
    std::vector<Funcionario> m_funcionarios;
    std::vector<FormaPagamento> m_formas;
    // Look-up by code, built on load: products by procod, auxiliary codes by code.
    std::vector<uint32_t> m_porProcod;
    std::vector<uint32_t> m_porAux;
    std::vector<uint32_t> m_auxDono;
    static constexpr int64_t semPreco = INT64_MIN;
};
