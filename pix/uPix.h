#pragma once

#include "data/uMoeda.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <optional>

// The static PIX QR code (BR Code): the receiver's key, checked; the texts as the code wants them; the
// payload with its lengths and CRC; the QR matrix. Nothing here draws or prints.
namespace Pix {

// Field limits of the BR Code.
constexpr int limiteChave = 77;
constexpr int limiteNome = 25;
constexpr int limiteCidade = 15;
constexpr int limiteTxid = 25;
constexpr int limiteValor = 13;

enum class TipoChave { Cpf, Cnpj, Email, Telefone, Aleatoria };

struct Chave {
    TipoChave tipo = TipoChave::Cpf;
    QString texto; // as it goes into the code: CPF/CNPJ digits only, e-mail and random key in lower case
};

// A typed key, classified and checked; erro says why it is refused (for the operator).
struct ResultadoChave {
    std::optional<Chave> chave;
    QString erro;
};

// CPF and CNPJ may come with their usual dots, dashes and slash; a phone only as +55, area code and number.
ResultadoChave validarChave(const QString& digitada);
QString descreverTipo(TipoChave tipo);

bool conferirCpf(const QString& digitos);
bool conferirCnpj(const QString& digitos);

// Upper case, no accents, only the printable characters of ASCII, blanks collapsed, cut to `limite`.
QString normalizarTexto(const QString& texto, int limite);

// Letters and digits only, at most 25: the terminal, the sale and the payment's number. A long terminal
// name loses its left end first, so the sale and payment always fit.
QString montarTxid(const QString& terminal, qint64 venda, int pagamento);

// CRC16-CCITT-FALSE (polynomial 1021, initial FFFF, no reflection, no final xor).
quint16 calcularCrc16(const QByteArray& dados);

struct Cobranca {
    QString chave;
    QString nome;
    QString cidade;
    QString txid;
    Moeda valor;
};

struct ResultadoPayload {
    QString payload;
    QString erro;
    bool ok() const { return erro.isEmpty(); }
};

// The "copia e cola" text. The key is checked again, name and city are normalised and cut; a value that is
// not positive or does not fit its field, an empty name or city and a txid that is not letters and digits
// within its limit are refused.
ResultadoPayload montarPayload(const Cobranca& cobranca);

// A QR code as modules: true is dark. No quiet zone: the drawing adds it.
struct MatrizQr {
    int lado = 0;
    QVector<bool> modulos; // row after row
    bool escuro(int x, int y) const { return modulos.at(y * lado + x); }
};

// Error-correction level Q (about a quarter of the code may be lost), 8-bit, case kept. Empty when the text
// does not fit a QR code.
std::optional<MatrizQr> gerarQr(const QString& texto);

} // namespace Pix
