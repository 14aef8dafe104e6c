#pragma once

#include "data/uMoeda.h"

#include <QString>

class QSqlError;

// The terminal's log: <windir>/log/prevenda.log, one line per event ("2024-05-31 14:02:11.482 [VENDA] ..."),
// rotated into prevenda.log.1 … .N once a file reaches its size. Safe from any thread; a line that cannot be
// written never disturbs the caller: stderr is told once when the log stops being written (falhaGravacao()
// says why until it is written again), and the next line written says how many were lost. No line ever holds
// the database password: it is masked wherever it would appear.
namespace Log {

enum class Categoria { Programa, Funcao, Venda, Exportacao, Banco, Conexao };

// Writes one line. Line breaks in the text become " | ", so that one event stays one line.
void registrar(Categoria categoria, const QString& texto);

// Start and stop of the program (motivo: "normal", "sinal SIGTERM", …).
void programaIniciado(const QString& programa);
void programaEncerrado(const QString& motivo);

// A function code run from the keyboard or the side menu.
void funcaoExecutada(int codigo, const QString& descricao = {});

void vendaAberta(int numero);
void vendaFinalizada(int numero, Moeda total);
void vendaCancelada(int numero, Moeda total);
// A catalogue product refused at the counter, and why (a price missing or negative).
void produtoRecusado(const QString& codigo, const QString& motivo);

// One export of a finished sale to Telvo: ticket and ficha when it was written, the reason when it was not.
void exportacaoGravada(int idVenda, int ticket, int ficha);
void exportacaoFalhou(int idVenda, const QString& motivo);

// A failed statement or connection: the server's message and its SQL code (nativeErrorCode()).
void erroBanco(const QString& conexao, const QSqlError& erro, const QString& sql = {});
void conexaoPerdida(const QString& conexao, const QString& motivo);
void conexaoRestabelecida(const QString& conexao);

// Empty while lines are written; else why the last one was not and what to do, in Portuguese.
QString falhaGravacao();

// Where the log is written for the current Windows folder.
QString arquivo();
// Size at which the file is rotated and how many old files are kept (default about 1 MB and 4).
void definirRotacao(qint64 bytes, int arquivosAntigos);

} // namespace Log
