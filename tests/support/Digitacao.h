#pragma once

#include <QString>

class QWidget;

// Types a sequence into whatever has the focus in the window: \b Backspace, \r Enter, \x1b Esc, ↓ Down;
// other characters as typed.
void teclar(QWidget& janela, const QString& sequencia);
