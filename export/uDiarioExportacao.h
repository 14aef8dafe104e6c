#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>
#include <optional>

// A ticket for a local sale that may not be marked exported yet: about to be committed in Telvo (its outcome
// unknown until Telvo is asked), or committed.
struct ConsumoGravado {
    enum class Estado {
        Intencao,   // written before Telvo's commit: the ticket may or may not be there
        Confirmado, // Telvo answered the commit
    };
    Estado estado = Estado::Confirmado;
    QString banco; // the local database the sale is in (server:path)
    int idVenda = 0;
    int ficha = 0;
    int numero = 0; // cso_numero in Telvo
    QString
        assinatura; // date, time and total of the sale, so that a sale number used again is not taken for it
    QString servidor; // the Telvo database it went to
    QDateTime gravadoEm;
    // Digest of the ticket and its items as Telvo stores them, read back before the commit: what tells this
    // ticket from another one that later took the same number.
    QString conteudo;
};

// The durable memory of tickets about to be committed or committed in Telvo whose local sale is not marked
// exported yet: a small file in the Windows folder, rewritten whole and flushed to disk before the call
// returns. An entry is written before Telvo's commit, so whatever happens afterwards, the next export of the
// sale (or the next start) finds it and asks Telvo before writing anything. Safe from several threads of one
// process.
class DiarioExportacao {
  public:
    explicit DiarioExportacao(QString arquivo = arquivoPadrao());
    // <windir>/consumos_gravados.json
    static QString arquivoPadrao();
    QString arquivo() const { return m_arquivo; }

    // Replaces any entry of the same sale. False when the file could not be written and flushed: the entry is
    // then kept in memory, so this run still never writes the ticket again.
    bool registrar(const ConsumoGravado& consumo);
    std::optional<ConsumoGravado> buscar(const QString& banco, int idVenda) const;
    // Every entry of one local database.
    QVector<ConsumoGravado> doBanco(const QString& banco) const;
    // False when the file could not be rewritten (the entry then stays in it).
    bool remover(const QString& banco, int idVenda);

    // A journal found unreadable is set aside, never overwritten; from the moment it was first set aside, any
    // sale older than that may have a ticket in Telvo that nothing here remembers. Empty when none was.
    std::optional<QDateTime> ilegivelDesde() const;

  private:
    QString m_arquivo;
};
