#pragma once

#include <QByteArray>
#include <QString>

// The command set of counter thermal printers (ESC/POS), written from the public command reference. Only
// what the slip, the drawer and the closing report need, plus the QR code for whoever prints one.
namespace EscPos {

// The printer's character table for bytes 0x80..0xFF. The number is what the settings store.
enum class PaginaCodigo { CP860 = 860, CP850 = 850 };

// 860 or 850; anything else is the Portuguese table, the one most counter printers start with.
PaginaCodigo paginaDoNumero(int numero);

// The text in the code page: ASCII as it is, accented letters and common symbols through the table, a letter
// the table lacks without its accent, anything else '?'. Control characters never pass: they would be
// commands.
QByteArray codificar(const QString& texto, PaginaCodigo pagina);
// The way back, for whoever reads a job (the tests, the slip's picture).
QString decodificar(const QByteArray& bytes, PaginaCodigo pagina);

enum class Alinhamento { Esquerda = 0, Centro = 1, Direita = 2 };
// GS ( k error-correction levels.
enum class CorrecaoQr { L = 48, M = 49, Q = 50, H = 51 };

// Builds one job. Each call appends its command; bytes() is the job as sent.
class Construtor {
  public:
    explicit Construtor(PaginaCodigo pagina = PaginaCodigo::CP860);

    // ESC @ then ESC t: a printer left in another state by an earlier job starts clean.
    Construtor& iniciar();
    Construtor& texto(const QString& texto);
    // texto + LF.
    Construtor& linha(const QString& texto = {});
    Construtor& alinhar(Alinhamento a);
    Construtor& negrito(bool ligado);
    // GS !: 1..8 times the normal width and height.
    Construtor& tamanho(int largura, int altura);
    // GS k, CODE128, human-readable text below. Digits of even length go in code set C (half the width).
    Construtor& codigoBarras128(const QByteArray& dados, int altura = 80, int modulo = 2);
    // GS ( k, model 2: store the data, then print it. modulo: dot size 1..16.
    Construtor& qrCode(const QByteArray& dados, int modulo = 6, CorrecaoQr correcao = CorrecaoQr::M);
    // ESC d n.
    Construtor& avancar(int linhas);
    // GS V 66 n: feed to the cutter, then a partial cut.
    Construtor& cortar();
    // ESC p: a pulse on the drawer port (pin 2), 50 ms on, 500 ms off.
    Construtor& abrirGaveta();
    Construtor& bruto(const QByteArray& bytes);

    const QByteArray& bytes() const { return m_bytes; }
    PaginaCodigo pagina() const { return m_pagina; }

  private:
    QByteArray m_bytes;
    PaginaCodigo m_pagina;
};

// DLE EOT 1 and DLE EOT 4: the printer's state and its paper sensor, one byte each in reply.
QByteArray pedidoStatus();
// What those two bytes say: empty when the printer can print, else why not, in Portuguese.
QString lerStatus(const QByteArray& resposta);

} // namespace EscPos
