#pragma once

#include "data/uMoeda.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>
#include <mutex>
#include <optional>

class Conexao;
class TransacaoDireta;

// Turns a finished sale into a Telvo consumption ticket, all or nothing: the last finished sale (F11) or any
// sale still waiting for export (the list of pending sales), by the same path. Kept apart from the main
// window so that another terminal (a second set of connections, even on another thread) can run the same
// export. A ticket Telvo has committed is written to a journal on disk before the local sale is marked, so
// that it is never written twice, whatever happens to the program or the local database afterwards.
class ExportaConsumo {
  public:
    // Where the export reads and writes. The default is the terminal's own data modules.
    struct Ligacoes {
        Conexao* local = nullptr;
        Conexao* servidor = nullptr;
    };
    static Ligacoes ligacoesPadrao();

    struct Entrada {
        int idVendedor = 0;
        // The card rule and a card tender: the export runs at once and stays silent on success.
        bool obrigaPreVendaCartao = false;
        bool vendaCartao = false;
    };

    struct Resultado {
        bool exportado = false;    // the ticket is committed in Telvo
        bool marcadoLocal = false; // and the local sale reads exported
        int idVendaExportar = 0;   // 0 until the sale to export is known
        int ficha = 0;             // N
        int numero = 0;            // M
        int tentativas = 0;        // ticket numbers found taken by another terminal
        QString textoFicha;        // "Ficha numero : " + N, empty when nothing was exported
        QStringList avisos;        // what the operator must be told, in order (when no Aviso was given)
    };

    // "Exportar todas": every waiting sale, oldest first, until the first that fails.
    struct ResultadoTodas {
        int pendentes = 0;    // waiting when it started
        int exportadas = 0;   // marked exported by this run
        int idVendaFalha = 0; // the sale it stopped at; 0 when none
        QString textoFicha;   // of the last sale exported
        QStringList avisos;   // the failure's own texts, or one line saying all went
    };

    // How the operator is told as it happens; without one, the texts come back in Resultado::avisos.
    using Aviso = std::function<void(const QString&)>;

    explicit ExportaConsumo(Ligacoes ligacoes = ligacoesPadrao(), Aviso aviso = {});

    // F11: the sale in config ULTIMAVENDA, when GEROUULTIMAVENDA says it was not exported. A ULTIMAVENDA or
    // ficcod that is not a whole number raises ErroSistema, as designed; a Telvo server that cannot be
    // reached is told to the operator and changes nothing.
    Resultado executar(const Entrada& entrada);

    // One sale of the list of pending sales (STATUSVENDA 'F'). The ticket is credited to the sale's own
    // operator (VDD), or to entrada.idVendedor when the sale has none. Config is touched only when the sale
    // is the one in ULTIMAVENDA: GEROUULTIMAVENDA then becomes 'N', as after F11.
    Resultado exportarVenda(int idVenda, const Entrada& entrada);

    // Every pending sale, oldest first, each with its own ticket; stops at the first failure. Success of each
    // sale is not told one by one: one line at the end says how many went.
    ResultadoTodas exportarTodas(const Entrada& entrada);

    // At start-up: sales whose ticket the journal says Telvo has but which are not marked exported are marked
    // now (and their entries dropped). Returns how many entries are still unresolved (the local database
    // could not be reached or marked).
    int reconciliar();

    // Lets another thread stop an export before Telvo's commit. While the export works on Telvo, a request
    // cuts its session there (the server then rolls back what it had not committed); the commit itself is
    // never cut, so every sale either stops with nothing written or ends written and marked as usual.
    class Cancelamento {
      public:
        // Any thread. True when nothing more of this export will reach Telvo; false when the current sale's
        // ticket is being committed or already is (that sale then ends as usual, and no further one starts).
        bool pedir();
        bool pedido() const;
        // Export thread: a new sale begins / the session to cut while working on Telvo (0: none).
        void iniciarVenda();
        void vigiarSessao(unsigned handle);
        // Export thread: false, with nothing to do, when cancelled; otherwise the commit may run uncut.
        bool liberarConfirmacao();
        void confirmacaoTerminada(bool confirmou);

      private:
        mutable std::mutex m_trava;
        bool m_pedido = false;
        bool m_confirmando = false;
        bool m_confirmada = false;
        unsigned m_sessao = 0;
    };
    // Checked at every step; without one, nothing cancels.
    void definirCancelamento(Cancelamento* c) { m_cancelamento = c; }
    static QString textoCancelada();

    // Called between Telvo's commit (already in the journal) and the local marking; tests inject faults
    // there.
    void definirAntesDeMarcar(std::function<void(const Resultado&)> f) { m_antesDeMarcar = std::move(f); }

    // How many times a ticket number taken by another terminal is read again before giving up.
    static constexpr int maximoTentativas = 30;
    // Longest wait on a row another terminal holds, per attempt, and for the whole writing of one ticket: a
    // terminal that never commits cannot hold this one for longer.
    static constexpr int esperaTravaSegundos = 3;
    static constexpr int prazoGravacaoMs = 4000;

    // The statements as Telvo receives them.
    static QString sqlConsumo(int numero, const QString& ficcod, const QString& funcod, const QDate& data,
                              const QTime& hora, const std::optional<Moeda>& valor);
    // The item insert, prepared once per ticket, and the values of one item for its parameters.
    static QString sqlItem();
    static QStringList valoresItem(int numero, const QString& procod, const QString& funcod, Moeda quantidade,
                                   const std::optional<Moeda>& preco, const QString& ficcod,
                                   const QTime& hora);
    // Closes every ticket that is neither open nor already closed.
    static QString sqlFecharConsumos();

    // First position in ficcod order where the open tickets stop numbering 1, 2, 3, …
    // A ficcod that is not a whole number raises ErroSistema.
    static int calcularFicha(const QStringList& ficcodsAbertos);

  private:
    enum class Origem { UltimaVenda, Lista };
    enum class Gravacao { Gravado, NumeroOcupado, Falhou, SemFichas, Cancelada };

    Resultado exportar(int idVenda, const Entrada& entrada, Origem origem, bool avisarSucesso);
    Resultado exportarLida(int idVenda, const Entrada& entrada, Origem origem, bool avisarSucesso);
    struct VendaLida;
    enum class Leitura { Lida, Nenhuma, Falha };
    // The sale and its lines, together, as the server has them now.
    Leitura lerVenda(int idVenda, VendaLida* venda);
    // config's GEROUULTIMAVENDA and ULTIMAVENDA, trimmed and upper-cased, empty when null; false on failure.
    bool lerConfig(QString* gerou, QString* ultima);
    Gravacao gravarTicket(Resultado& r, const VendaLida& venda, const QString& funcod, const QDate& data,
                          const QTime& hora, int esperaSegundos);
    bool marcarExportada(int idVenda);
    QString chaveBanco() const;
    void avisar(const QString& texto);
    bool cancelada() const { return m_cancelamento && m_cancelamento->pedido(); }

    Ligacoes m_lig;
    Aviso m_aviso;
    QStringList m_avisos;
    std::function<void(const Resultado&)> m_antesDeMarcar;
    Cancelamento* m_cancelamento = nullptr;
};
