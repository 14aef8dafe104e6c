#pragma once

#include "printer/uFilaImpressao.h"
#include "printer/uImpressoraStore.h"

#include <QObject>
#include <QString>

class Conexao;

// What the terminal prints and when: the slip after an export, the reprint, the drawer, the closing report
// and the test slip, each read from the settings at the moment it is asked for, so that a change made in the
// settings window counts at once. Every job goes through the queue: nothing here waits on the printer. A
// failure is logged and told through falhou(); the sale and its export never depend on it.
class ServicoImpressora : public QObject {
    Q_OBJECT
  public:
    explicit ServicoImpressora(Conexao& local, QObject* parent = nullptr);

    enum class Pedido { Enviado, SemImpressora, SemVenda, ErroBanco };

    // A sale exported with its ficha: recorded for the reprint, printed when the settings say so. Its reads
    // and writes run on the queue's thread, with a connection of their own: the caller waits for nothing.
    void aposExportar(int venda, int ficha);
    // The last slip again (or the last finished sale, with a note that it is not exported yet), made on the
    // queue's thread after what an export before it recorded. "Nenhuma venda…" comes through falhou().
    Pedido reimprimir();
    // A cash payment, a supply or a withdrawal: the drawer opens when the settings say so.
    Pedido abrirGaveta();
    // The closing report's text as a slip.
    Pedido imprimirTexto(const QString& texto, const QString& descricao);
    // A test slip with settings not saved yet.
    int testar(const ConfigImpressora& config);
    // Any job (a QR code, say) to the configured printer.
    Pedido imprimirBytes(const QByteArray& bytes, const QString& descricao);

    // The text the operator is told for a request that sent nothing; empty for Enviado.
    static QString textoPedido(Pedido p);

    FilaImpressao& fila() { return *m_fila; }

  signals:
    // "Impressora não respondeu: …".
    void falhou(const QString& texto);
    void impresso(const QString& descricao);

  private:
    void aoConcluir(int numero, const QString& descricao, const TransporteImpressora::Resultado& r);
    Conexao& m_local;
    ImpressoraStore m_store;
    FilaImpressao* m_fila;
};
