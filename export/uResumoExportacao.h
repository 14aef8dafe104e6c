#pragma once

#include "export/uExportaConsumo.h"

#include <QString>

// What "export all" did, short enough for one message box: each sale exported with its ficha (the first
// `maximo`, then how many more), and the sale it stopped at with why. A run that exported nothing and
// stopped nowhere (given up before it began) is its own texts.
QString resumoExportarTodas(const ExportaConsumo::ResultadoTodas& t, int maximo = 10);
// "N de M exportadas; parou na venda V." for a run that stopped; empty for one that did not.
QString paradaExportarTodas(const ExportaConsumo::ResultadoTodas& t);
