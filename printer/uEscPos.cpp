/*
 * Converts text to and from one of two printer code pages and builds ESC/POS jobs by appending
 * command bytes to one buffer. codificar looks each non-ASCII character up in the chosen 128-entry
 * table by linear search. When that fails it falls back to the unaccented base letter, then to
 * '?'; decodificar indexes the same table directly. A Construtor fixes its code page at
 * construction, so every texto and linha call encodes with the page that iniciar announces. The
 * status helpers pair a two-command request with a reader for the two reply bytes.
 */
#include "printer/uEscPos.h"

#include <array>

namespace EscPos {

namespace {

// Unicode of each byte 0x80..0xFF, from the code pages' published tables.
constexpr std::array<char16_t, 128> tabela860 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E3, 0x00E0, 0x00C1, 0x00E7, 0x00EA, 0x00CA, 0x00E8, 0x00CD, 0x00D4,
    0x00EC, 0x00C3, 0x00C2, 0x00C9, 0x00C0, 0x00C8, 0x00F4, 0x00F5, 0x00F2, 0x00DA, 0x00F9, 0x00CC, 0x00D5,
    0x00DC, 0x00A2, 0x00A3, 0x00D9, 0x20A7, 0x00D3, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00D2, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr std::array<char16_t, 128> tabela850 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// Any page other than CP850 gets the 860 table, the same two-way choice numeroEscT makes, so the
// page announced by iniciar and the table codificar uses always agree.
const std::array<char16_t, 128>& tabelaDe(PaginaCodigo pagina) {
    return pagina == PaginaCodigo::CP850 ? tabela850 : tabela860;
}

// ESC t numbers of the two tables.
char numeroEscT(PaginaCodigo pagina) {
    return pagina == PaginaCodigo::CP850 ? 2 : 3;
}

// Linear search over the 128 entries that returns 0x80 plus the index of the first match, so a
// character listed twice maps to its lower byte. Example: a match at index 5 gives 0x85. The
// result is -1 when the table lacks the character.
int byteDe(char16_t c, const std::array<char16_t, 128>& tabela) {
    for (int i = 0; i < 128; ++i)
        if (tabela[size_t(i)] == c) return 0x80 + i;
    return -1;
}

} // namespace

// Only the exact number 850 selects CP850; 0, negative values and every other number give CP860.
PaginaCodigo paginaDoNumero(int numero) {
    return numero == 850 ? PaginaCodigo::CP850 : PaginaCodigo::CP860;
}

QByteArray codificar(const QString& texto, PaginaCodigo pagina) {
    const auto& tabela = tabelaDe(pagina);
    QByteArray saida;
    // Every branch below appends exactly one byte, so the output is as long as the input in UTF-16
    // units.
    saida.reserve(texto.size());
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        // Printable ASCII 0x20..0x7E passes unchanged; DEL (0x7F) falls to the '?' branch below
        // with the other controls.
        if (u >= 0x20 && u < 0x7F) {
            saida.append(char(u));
            continue;
        }
        // Tab is the one control character kept, printed as a space.
        if (u == u'\t') {
            saida.append(' ');
            continue;
        }
        // Any other control, '\n' and '\r' included, becomes '?', so a line break inside a text
        // never reaches the printer; linha appends its LF separately.
        if (u < 0x80) {
            saida.append('?');
            continue;
        }
        int b = byteDe(u, tabela);
        if (b < 0) {
            // A letter the table lacks prints without its accent rather than as '?'.
            const QString base = QString(c).normalized(QString::NormalizationForm_D);
            // Form D puts the base letter first and the combining marks after it, so only the
            // first unit is checked, and it is taken only when it is printable ASCII; otherwise b
            // stays -1.
            if (!base.isEmpty() && base.at(0).unicode() < 0x7F && base.at(0).unicode() >= 0x20)
                b = base.at(0).unicode();
        }
        // char(b) of a value 0x80..0xFF is negative as a char but keeps the same byte.
        saida.append(b < 0 ? '?' : char(b));
    }
    return saida;
}

QString decodificar(const QByteArray& bytes, PaginaCodigo pagina) {
    const auto& tabela = tabelaDe(pagina);
    QString saida;
    saida.reserve(bytes.size());
    for (const char b : bytes) {
        // Going through unsigned char keeps high bytes as 128..255; a plain char could be negative
        // and index before the table.
        const auto u = static_cast<unsigned char>(b);
        // Bytes below 0x80, command bytes included, map to the same code point, so decoding a
        // whole job shows commands as control characters rather than dropping them.
        saida.append(u < 0x80 ? QChar(u) : QChar(tabela[u - 0x80]));
    }
    return saida;
}

Construtor::Construtor(PaginaCodigo pagina) : m_pagina(pagina) {}

// ESC @ resets printer modes, so alignment or bold appended before this call would be undone; the
// page byte after ESC t is a single char, 2 or 3.
Construtor& Construtor::iniciar() {
    m_bytes.append("\x1b\x40", 2);
    m_bytes.append("\x1b\x74", 2);
    m_bytes.append(numeroEscT(m_pagina));
    return *this;
}

Construtor& Construtor::texto(const QString& t) {
    m_bytes.append(codificar(t, m_pagina));
    return *this;
}

// Called with the default empty text it appends only the LF, giving a blank line.
Construtor& Construtor::linha(const QString& t) {
    texto(t);
    m_bytes.append('\n');
    return *this;
}

// The enum's value is sent as the parameter byte: 0, 1 or 2.
Construtor& Construtor::alinhar(Alinhamento a) {
    m_bytes.append("\x1b\x61", 2);
    m_bytes.append(char(a));
    return *this;
}

Construtor& Construtor::negrito(bool ligado) {
    m_bytes.append("\x1b\x45", 2);
    m_bytes.append(char(ligado ? 1 : 0));
    return *this;
}

// Both factors are clamped to 1..8 and stored minus one, width in the high nibble and height in
// the low. Example: tamanho(2, 3) sends 0x12; tamanho(0, 20) is clamped to 1 and 8 and sends 0x07.
Construtor& Construtor::tamanho(int largura, int altura) {
    largura = qBound(1, largura, 8);
    altura = qBound(1, altura, 8);
    m_bytes.append("\x1d\x21", 2);
    m_bytes.append(char(((largura - 1) << 4) | (altura - 1)));
    return *this;
}

Construtor& Construtor::codigoBarras128(const QByteArray& dados, int altura, int modulo) {
    QByteArray corpo;
    // Code set C packs two digits per byte, so it needs a non-empty, even-length, all-digit
    // payload; an odd count such as "12345" falls to set B.
    bool soDigitos = !dados.isEmpty() && dados.size() % 2 == 0;
    for (const char c : dados)
        if (c < '0' || c > '9') soDigitos = false;
    if (soDigitos) {
        corpo.append("{C", 2);
        // Each digit pair becomes one byte; example: "0123" becomes the bytes 1 and 23 after the
        // "{C" prefix.
        for (int i = 0; i < dados.size(); i += 2)
            corpo.append(char((dados[i] - '0') * 10 + (dados[i + 1] - '0')));
    } else {
        // Set B takes printable ASCII; any other byte becomes '?'.
        corpo.append("{B", 2);
        for (const char c : dados)
            corpo.append(c >= 0x20 && c < 0x7F ? c : '?');
    }
    // The length below is a single byte, so the body is cut to 255 bytes, the two-byte prefix
    // counted.
    corpo.truncate(255);
    m_bytes.append("\x1d\x68", 2); // height in dots
    // Height is clamped to 1..255 dots and module width to 2..6, each sent as one byte.
    m_bytes.append(char(qBound(1, altura, 255)));
    m_bytes.append("\x1d\x77", 2); // module width
    m_bytes.append(char(qBound(2, modulo, 6)));
    m_bytes.append("\x1d\x48\x02", 3); // text below
    m_bytes.append("\x1d\x6b\x49", 3);
    m_bytes.append(char(corpo.size()));
    m_bytes.append(corpo);
    // The LF ends the line the barcode sits on, so later text starts below it.
    m_bytes.append('\n');
    return *this;
}

Construtor& Construtor::qrCode(const QByteArray& dados, int modulo, CorrecaoQr correcao) {
    // Each GS ( k call carries a two-byte length of its parameters, low byte first. Example:
    // storing 100 bytes of data makes 103 parameter bytes, sent as 0x67 0x00.
    const auto funcao = [this](const QByteArray& parametros) {
        m_bytes.append("\x1d\x28\x6b", 3);
        m_bytes.append(char(parametros.size() & 0xff));
        m_bytes.append(char((parametros.size() >> 8) & 0xff));
        m_bytes.append(parametros);
    };
    // Model, module size and correction level are set before the data is stored, and the print
    // call comes last.
    funcao(QByteArray("\x31\x41\x32\x00", 4)); // model 2
    // Module size is clamped to 1..16.
    funcao(QByteArray("\x31\x43", 2) + char(qBound(1, modulo, 16)));
    // The enum values are themselves the parameter bytes.
    funcao(QByteArray("\x31\x45", 2) + char(correcao));
    // Data is cut to 7089 bytes, so the three prefix bytes plus data stay well inside the 16-bit
    // length.
    funcao(QByteArray("\x31\x50\x30", 3) + dados.left(7089));
    funcao(QByteArray("\x31\x51\x30", 3));
    return *this;
}

// Clamped to 0..255 lines, one byte.
Construtor& Construtor::avancar(int linhas) {
    m_bytes.append("\x1b\x64", 2);
    m_bytes.append(char(qBound(0, linhas, 255)));
    return *this;
}

Construtor& Construtor::cortar() {
    m_bytes.append("\x1d\x56\x42\x03", 4);
    return *this;
}

Construtor& Construtor::abrirGaveta() {
    m_bytes.append("\x1b\x70\x00\x19\xfa", 5);
    return *this;
}

// Appended as is, without encoding or filtering, so control bytes go straight to the printer.
Construtor& Construtor::bruto(const QByteArray& bytes) {
    m_bytes.append(bytes);
    return *this;
}

// Both queries go in one write, and the reply is read as two bytes in the same order: state first,
// then paper sensor.
QByteArray pedidoStatus() {
    return QByteArray("\x10\x04\x01\x10\x04\x04", 6);
}

// Fewer than two bytes reads as no reply. Bit 0x08 of the first byte is checked before the paper
// bits, so a printer showing both reports offline. Both bits of mask 0x60 in the second byte must
// be set for "sem papel". Bytes past the second are ignored.
QString lerStatus(const QByteArray& resposta) {
    if (resposta.size() < 2) return QStringLiteral("sem resposta ao pedido de estado");
    const auto estado = static_cast<unsigned char>(resposta[0]);
    const auto papel = static_cast<unsigned char>(resposta[1]);
    if (estado & 0x08) return QStringLiteral("impressora fora de linha (tampa aberta ou erro)");
    if ((papel & 0x60) == 0x60) return QStringLiteral("sem papel");
    return {};
}

} // namespace EscPos
