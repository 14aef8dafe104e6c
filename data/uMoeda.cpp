#include "data/uMoeda.h"

#include "data/uErro.h"

#include <cmath>

namespace {

__extension__ using i128 = __int128;

// Rounds n / d to the nearest integer, halves to even. d > 0.
int64_t divideParaPar(i128 n, i128 d) {
    i128 q = n / d;
    i128 r = n % d;
    if (r < 0) {
        r += d;
        q -= 1;
    }
    const i128 dobro = r * 2;
    if (dobro > d || (dobro == d && (q % 2 != 0)))
        q += 1;
    return static_cast<int64_t>(q);
}

// Rounds n / d to the nearest integer, halves away from zero. d > 0.
int64_t divideLongeDoZero(int64_t n, int64_t d) {
    const int64_t a = n < 0 ? -n : n;
    int64_t q = a / d;
    if ((a % d) * 2 >= d)
        q += 1;
    return n < 0 ? -q : q;
}

} // namespace

Moeda Moeda::deDouble(double v) { return Moeda(static_cast<int64_t>(std::llround(v * 10000.0))); }

std::optional<Moeda> Moeda::deVariant(const QVariant& v) {
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return deDouble(v.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return deInteiro(v.toLongLong());
    default:
        return lerTexto(v.toString());
    }
}

std::optional<Moeda> Moeda::lerTexto(const QString& textoBruto) {
    const QString texto = textoBruto.trimmed();
    if (texto.isEmpty())
        return std::nullopt;
    int i = 0;
    bool negativo = false;
    if (texto[0] == '-' || texto[0] == '+') {
        negativo = texto[0] == '-';
        i = 1;
    }
    int64_t inteiro = 0;
    int64_t fracao = 0;
    int casas = 0;
    bool viuDigito = false;
    bool viuSeparador = false;
    bool arredondaCima = false;
    for (; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c.isDigit() && c.unicode() < 128) {
            viuDigito = true;
            const int d = c.unicode() - '0';
            if (!viuSeparador) {
                if (inteiro > 92233720368546LL) // keeps the count of ten-thousandths inside 64 bits
                    return std::nullopt;
                inteiro = inteiro * 10 + d;
            } else if (casas < 4) {
                fracao = fracao * 10 + d;
                ++casas;
            } else if (casas == 4) {
                arredondaCima = d >= 5;
                ++casas;
            }
        } else if ((c == ',' || c == '.') && !viuSeparador) {
            viuSeparador = true;
        } else {
            return std::nullopt;
        }
    }
    if (!viuDigito)
        return std::nullopt;
    for (int k = std::min(casas, 4); k < 4; ++k)
        fracao *= 10;
    int64_t v = inteiro * 10000 + fracao + (arredondaCima ? 1 : 0);
    return Moeda(negativo ? -v : v);
}

Moeda Moeda::converte(const QString& texto) {
    const auto v = lerTexto(texto);
    if (!v)
        throw ErroSistema(QStringLiteral("'%1' não é um valor válido").arg(texto));
    return *v;
}

Moeda Moeda::operator*(Moeda o) const { return Moeda(divideParaPar(static_cast<i128>(m_v) * o.m_v, 10000)); }

Moeda Moeda::operator/(Moeda o) const {
    if (o.m_v == 0)
        throw ErroSistema(QStringLiteral("Divisão por zero"));
    i128 n = static_cast<i128>(m_v) * 10000;
    i128 d = o.m_v;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    return Moeda(divideParaPar(n, d));
}

QString Moeda::formataCasas(int casas, QChar separador) const {
    int64_t escala = 1;
    for (int k = casas; k < 4; ++k)
        escala *= 10;
    const int64_t r = divideLongeDoZero(m_v, escala);
    int64_t fator = 1;
    for (int k = 0; k < casas; ++k)
        fator *= 10;
    const int64_t a = r < 0 ? -r : r;
    QString s = r < 0 ? QStringLiteral("-") : QString();
    s += QString::number(a / fator);
    if (casas > 0)
        s += separador + QStringLiteral("%1").arg(a % fator, casas, 10, QChar('0'));
    return s;
}

QString Moeda::formata2() const { return formataCasas(2, ','); }
QString Moeda::formata3() const { return formataCasas(3, ','); }
QString Moeda::sql2() const { return formataCasas(2, '.'); }

QString Moeda::textoCurto() const {
    QString s = formataCasas(4, ',');
    while (s.endsWith('0'))
        s.chop(1);
    if (s.endsWith(','))
        s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString Moeda::sqlCurto() const { return textoCurto().replace(',', '.'); }
