#pragma once

#include <QString>

// Why a file the terminal keeps (the lock, the log) cannot be created or written, in the operator's words,
// with what to do about it. Looked up after the failure, from the file system itself: Qt's own error text is
// in English and says "unknown error" for a full disk.
namespace Gravacao {

struct Motivo {
    QString causa;     // "o disco está cheio", "a pasta … não existe", …
    QString oQueFazer; // "Rode 'sudo prevenda-setup' na conta do operador.", …
};

// arquivo: the file that could not be created or written; criaPasta: its folder is made when missing (by
// the caller, in the folder above), so a missing folder is the folder above's fault.
Motivo diagnosticar(const QString& arquivo, bool criaPasta = false);

} // namespace Gravacao
