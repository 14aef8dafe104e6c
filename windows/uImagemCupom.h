#pragma once

#include "printer/uCupom.h"

#include <QImage>
#include <QVector>

// A slip as it comes out of the printer, for the pictures of the manual: monospace text, large type twice
// as wide and tall, the CODE128 barcode drawn with its bars, on a strip as wide as the paper's columns.
QImage desenharCupom(const QVector<ElementoCupom>& elementos, int colunas);

// The bars and spaces of a CODE128 symbol (quiet zones left out), as module widths from the first bar: code
// set C for digits of even length, B otherwise, with the check character and the stop.
QVector<int> modulosCode128(const QString& dados);
