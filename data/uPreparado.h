#pragma once

#include "data/uFirebirdCliente.h"

#include <QByteArray>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <vector>

// One statement prepared through the client library on a session's own handle. The layout of its parameters
// and columns is described once, at the prepare, and kept with the buffers: running it again is a single
// exchange with the server. Only the connection that owns it (Conexao) runs it, under its watch.
class Preparado {
  public:
    explicit Preparado(const QString& sql);
    ~Preparado();
    Preparado(const Preparado&) = delete;
    Preparado& operator=(const Preparado&) = delete;

    const QString& sql() const { return m_sql; }
    bool preparado() const { return m_st != 0; }

    bool preparar(isc_db_handle* db, isc_tr_handle* tr, ISC_STATUS* status);
    // Texts go over as UTF-8 text and the server converts them to the column's type, as it does with a
    // literal; whole numbers as 64-bit integers; an invalid or null QVariant is a null. False (with the
    // reason) when the count or a type does not fit.
    bool definirParametros(const QVariantList& valores, QString* erro);
    // A select is read as a singleton: at most one row, in the same exchange. achou tells whether a row
    // came (a statement with RETURNING always has one).
    bool executar(isc_tr_handle* tr, ISC_STATUS* status, bool* achou);
    // The row read: integers as int (qint64 for BIGINT), decimals as exact text ("12.90"), texts as QString
    // with the blanks of CHAR columns, dates and times as QDate/QTime/QDateTime.
    QVector<QVariant> linha() const;
    // The names of the columns it returns, as a read names them (their aliases).
    QStringList colunas() const;
    // The row read as Qt's driver hands a row over: named columns, decimals as double. A row written
    // (RETURNING) can then stand among the rows a dataset read.
    QSqlRecord registro() const;

    // Frees the statement on the server (its session alive).
    void liberar();
    // The session went away and took the statement with it: only the client's handle is left.
    void esquecer() { m_st = 0; }

  private:
    struct Area;
    QString m_sql;
    QByteArray m_texto;
    isc_stmt_handle m_st = 0;
    std::unique_ptr<Area> m_entrada;
    std::unique_ptr<Area> m_saida;
    bool m_consulta = false;
};
