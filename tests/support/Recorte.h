#pragma once

#include <QStringList>

class QWidget;

// Every visible label, box, button, tab, group title and list cell under raiz that is narrower (or, for
// labels, lower) than the text it holds, one line each: "objeto (classe): «texto» precisa de N px, tem M px".
// Empty when nothing is cut. Fill the window with values at their limits first: the check sees only what is
// there.
QStringList recortes(const QWidget& raiz);
