#pragma once

#include "data/uMoeda.h"
#include "pix/uPix.h"

#include <QString>
#include <optional>

class Conexao;

// The PIX settings of the config row: the receiver's key, name and city, and the Telvo tender (FINALIZADORA)
// that is PIX.
struct ConfigPix {
    QString chave;
    QString nome;
    QString cidade;
    QString finalizadora; // as stored: empty or 0 is no PIX window
    QString terminal;     // NUMEROCAIXA, read only here: it goes into the txid
    // The tender code; nullopt when none is set (empty, 0 or not a number).
    std::optional<int> codigoFinalizadora() const;
    bool ehPix(int codigoForma) const { return codigoFinalizadora() == codigoForma; }
};

// Why a PIX payment of `valor` cannot be taken when `falta` is due (the code carries the amount to the
// customer's bank: no change could come back through it); empty when it can.
QString recusarValorPix(Moeda valor, Moeda falta);

// The drawer opens for a stored payment in cash: neither a card nor PIX brings notes to put away.
bool abreGavetaNoPagamento(bool cartao, bool pix, bool gravado);

// The code of one payment of a sale: the stored key checked again (a key written around the settings
// window never reaches a QR code), the txid from the terminal, the sale and the payment's number.
Pix::ResultadoPayload montarCobranca(const ConfigPix& config, qint64 venda, int pagamento, Moeda valor);

// The config row's PIX_ columns on the local database.
class PixStore {
  public:
    explicit PixStore(Conexao& local) : m_local(local) {}
    // nullopt when the statement failed or the row is missing.
    std::optional<ConfigPix> ler();
    bool gravar(const ConfigPix& config);

  private:
    Conexao& m_local;
};
