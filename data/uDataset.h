#pragma once

#include "data/uMoeda.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QPointer>
#include <QSqlError>
#include <QSqlRecord>
#include <QVector>
#include <utility>

class Conexao;

// A query of a data module: its rows are read whole when it opens and kept in memory with a current
// row, so the database transaction ends at once. An optional master makes it a detail query whose one
// parameter is the master's key at the master's current row.
class TDataset : public QObject {
    Q_OBJECT
  public:
    TDataset(Conexao* conexao, const QString& sql = {}, QObject* parent = nullptr);

    void setSQL(const QString& sql) { m_sql = sql; }
    QString sql() const { return m_sql; }
    void setParametro(const QVariant& valor) { m_parametro = valor; }
    void definirMestre(TDataset* mestre, const QString& campoMestre);

    // False on failure (the dataset is then closed and empty).
    bool abrir();
    void fechar();
    // Reads the rows again, keeping the current position where possible. False on failure.
    bool atualizar();
    bool ativo() const { return m_ativo; }
    QSqlError ultimoErro() const { return m_erro; }
    // Changes whenever the rows are replaced (opened, closed, read again, set), but not when one is appended:
    // a sum kept over the rows reads only the new ones while it is the same.
    quint64 versao() const { return m_versao; }

    int contagem() const { return m_linhas.size(); }
    bool vazio() const { return m_linhas.isEmpty(); }
    int posicao() const { return m_pos; }
    void posicionar(int linha);
    void primeiro() { posicionar(0); }
    void ultimo() { posicionar(m_linhas.size() - 1); }
    // Moves on; false once past the last row.
    bool proximo();
    bool fim() const { return m_pos < 0 || m_pos >= m_linhas.size(); }
    bool localizar(const QString& campo, const QVariant& valor);

    // Fields of the current row. A field the query does not have raises ErroSistema.
    QVariant campo(const QString& nome) const;
    QVariant campo(int linha, const QString& nome) const;
    // Text with the blanks of fixed-length columns trimmed.
    QString texto(const QString& nome) const;
    QString texto(int linha, const QString& nome) const;
    std::optional<Moeda> moeda(const QString& nome) const;
    qint64 inteiro(const QString& nome) const;
    const QVector<QSqlRecord>& linhas() const { return m_linhas; }
    // Replaces the rows with a copy (in-memory tables).
    void definirLinhas(const QVector<QSqlRecord>& linhas);
    // Adds one row at the end and makes it current, without reading anything again: list views add
    // the one row instead of redrawing every row.
    void acrescentarLinha(const QSqlRecord& linha);
    // Takes rows known from a write (a sale just opened with its first line) in place of a read: its own and
    // those of the given details, which then do not read again. The current row is the first of each.
    using LinhasDoDetalhe = std::pair<TDataset*, QVector<QSqlRecord>>;
    void assumirLinhas(const QVector<QSqlRecord>& linhas, const QVector<LinhasDoDetalhe>& detalhes);

  signals:
    // The rows changed (opened, closed, refreshed).
    void alterado();
    // Only the current row moved.
    void posicaoAlterada();
    // One row is about to be added at the end, at index linha / has been added.
    void linhaAcrescentando(int linha);
    void linhaAcrescentada(int linha);

  private:
    void aoMudarMestre();
    bool ler();

    Conexao* m_conexao;
    QString m_sql;
    QVariant m_parametro;
    QPointer<TDataset> m_mestre;
    QString m_campoMestre;
    QVector<QSqlRecord> m_linhas;
    int m_pos = -1;
    bool m_ativo = false;
    QSqlError m_erro;
    quint64 m_versao = 0;
    // Given its rows with its master's: the master's next change does not read them again.
    bool m_linhasDadas = false;
};

// Table model over a dataset for the list views; follows the dataset whenever it changes.
class TModeloDataset : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum class Formato { Texto, Inteiro, Decimal2, Decimal3 };
    struct Coluna {
        QString campo;
        QString titulo;
        Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter;
        Formato formato = Formato::Texto;
    };
    TModeloDataset(TDataset* dataset, QVector<Coluna> colunas, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    TDataset* dataset() const { return m_dataset; }

  private:
    TDataset* m_dataset;
    QVector<Coluna> m_colunas;
};
