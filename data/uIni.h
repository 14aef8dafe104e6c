#pragma once

#include <QString>

// Minimal Windows INI access: sections and keys compare without case, and a write changes only the
// line of its key, keeping the rest of the file as it was. A value is read without the blanks around it and
// without one pair of surrounding quotes; lines starting with ; or # are comments. The set-up reads the file
// the same way (scripts/comum.sh).
namespace Ini {

// The value, or nullopt-like empty + false when the file, section or key is missing.
bool ler(const QString& arquivo, const QString& secao, const QString& chave, QString* valor);
// Writes only into an existing file. Returns false when the file is missing or cannot be written.
bool gravar(const QString& arquivo, const QString& secao, const QString& chave, const QString& valor);

} // namespace Ini
