#pragma once

#include "data/uMoeda.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Conexao;
class CopiaCatalogo;

// A product of Telvo's catalogue as a sale uses it.
struct Produto {
    QString procod; // trimmed
    QString prodes;
    std::optional<Moeda> preco; // PROPRC1; empty when the catalogue has none
};

// A tender of Telvo's FINALIZADORA.
struct FormaPagamento {
    int codigo = 0;
    QString nome;
    bool cartao = false; // FZDTRC 'S': a card, whose sale may be exported at once
};

// An active employee of Telvo's funcionario.
struct Funcionario {
    QString codigo; // as the catalogue holds it (six digits)
    QString nome;
};

enum class ResultadoBusca { Encontrado, NaoEncontrado, Erro };

// Reads of Telvo's catalogue database.
class Catalogo {
  public:
    explicit Catalogo(Conexao& catalogo) : m_cat(catalogo) {}

    // A typed code is tried as an auxiliary code first, then as a product code; both are zero-filled to 14.
    // A code with characters the catalogue cannot hold names nothing, and is not sent.
    // Where an answer came from: Telvo, or the terminal's copy of a given time.
    struct Origem {
        bool daCopia = false;
        QDateTime copiaDe;
    };
    ResultadoBusca buscarProduto(const QString& codigoDigitado, Produto* produto, Origem* origem = nullptr);
    ResultadoBusca buscarFormaPagamento(int codigo, FormaPagamento* forma, Origem* origem = nullptr);
    ResultadoBusca buscarFuncionario(const QString& codigoDigitado, Funcionario* funcionario,
                                     Origem* origem = nullptr);

    // Telvo is still asked first, so prices are today's; when it fails or takes longer than limiteMs, the
    // copy answers (when there is one and the shop allows it).
    struct Reserva {
        std::function<std::shared_ptr<const CopiaCatalogo>()> copia;
        int limiteMs = 300;
        bool permitida = true;
    };
    void definirReserva(Reserva reserva) { m_reserva = std::move(reserva); }

    // The description search: products whose description holds the text, one row per auxiliary code.
    static QString sqlPesquisaDescricao(const QString& texto);
    // Letters the description search needs before it runs: fewer would list most of the catalogue.
    static constexpr int letrasPesquisa = 4;

    // The characters of the text that the catalogue's character set cannot hold (each once, in the order
    // typed); empty when it holds them all. Such a text is never sent: the server would refuse it whole.
    // The set is the catalogue database's own, read once per database and only for text beyond ASCII.
    QString caracteresNaoAceitos(const QString& texto);
    // The same for a named character set (as rdb$character_sets names it); a set this check does not know
    // accepts everything, and the server's refusal is then translated (erroDeCaracteres).
    static QString caracteresNaoAceitos(const QString& texto, const QString& conjunto);
    // A failure whose cause is a character the catalogue's character set cannot hold.
    static bool erroDeCaracteres(const QString& textoDoErro);

  private:
    // Runs the read on Telvo under the limit; the copy, when the read failed or came late and it may answer.
    std::shared_ptr<const CopiaCatalogo> reservaApos(const std::function<ResultadoBusca()>& leitura,
                                                     ResultadoBusca* resultado);
    ResultadoBusca buscarProdutoNoTelvo(const QString& codigoDigitado, Produto* produto);
    ResultadoBusca buscarFormaPagamentoNoTelvo(int codigo, FormaPagamento* forma);
    ResultadoBusca buscarFuncionarioNoTelvo(const QString& codigoDigitado, Funcionario* funcionario);
    Conexao& m_cat;
    Reserva m_reserva;
    QString m_conjunto;   // the catalogue's character set, once read
    QString m_conjuntoDe; // of which server and database
};
