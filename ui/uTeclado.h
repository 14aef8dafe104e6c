#pragma once

#include "data/uTeclas.h"

#include <QKeyEvent>
#include <QString>

class QLineEdit;

// Qt's keys are translated once, where the event arrives, into the codes of data/uTeclas.h.
namespace Teclado {

int codigoVirtual(const QKeyEvent* e);
// The typed character of the event, empty when the key carries none. Keypad keys give the same
// characters as the main keys.
QString caractere(const QKeyEvent* e);

// What the field holds comes from its keys alone: no pasting of any kind (the middle-button paste of the
// X11 selection included), no dropping, no context menu. The field's key handler never sees a paste, so a
// pasted text would skip what the handler does on each key.
void recusarColagem(QLineEdit* campo);
} // namespace Teclado
