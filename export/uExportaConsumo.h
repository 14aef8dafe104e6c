#pragma once

#include "data/uMoeda.h"
#include "export/uDiarioExportacao.h"
#include "export/uGravadorConsumo.h"

#include <QDate>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVector>
#include <functional>
#include <mutex>
#include <optional>

class Conexao;
class TransacaoDireta;

// Turns a finished sale into a Telvo consumption ticket, all or nothing: the last finished sale (F11) or any
// sale still waiting for export (the list of pending sales), by the same path. Kept apart from the main
// window so that another terminal (a second set of connections, even on another thread) can run the same
// export.
// Exactly once: the ticket is written in an open transaction on Telvo and read back; its intent (sale,
// number, ficha, a digest of what Telvo holds) goes to a journal on disk, synced; only then is Telvo's commit
// sent, and only after the local sale is marked is the entry dropped. An entry found at the next export or
// start means the outcome is unknown: Telvo is asked whether that number holds that ticket, and the sale is
// either marked exported or written anew under the same number (a commit still pending on the server then
// holds its key), never twice. A sale Telvo cannot be asked about waits, with a message.
class ExportaConsumo {
  public:
    // Where the export reads and writes. The default is the terminal's own data modules.
    struct Ligacoes {
        Conexao* local = nullptr;
        Conexao* servidor = nullptr;
        QString diario; // the journal's file; empty: its place in the Windows folder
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
        struct Ficha {
            int idVenda = 0;
            int ficha = 0;
        };
        QVector<Ficha> fichas; // the sales this run exported, in order, each with its ticket's ficha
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
    // now (and their entries dropped). Entries written before a commit whose outcome is unknown are asked of
    // Telvo only when perguntarAoTelvo (it may take seconds when Telvo is away); otherwise the sale's next
    // export asks. Returns how many entries are still unresolved.
    int reconciliar(bool perguntarAoTelvo = false);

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

    // Named points of an export where tests inject faults (a kill, a lost reply, a database taken away).
    enum class Ponto {
        DepoisDaAbertura, // the closing committed, the highest number and the open fichas read; no ticket yet
        DepoisDaReserva,  // the ticket and its lines are written in Telvo's open transaction; nothing else is
        AntesDaIntencao,  // the ticket is written in Telvo's open transaction; its intent is not on disk yet
        NaFila,           // the intent is on disk while the ticket below is still being written
        DepoisDaFicha,    // the ticket below is committed and this one's ficha chosen again past it
        DepoisDaIntencao, // the intent is on disk; Telvo's commit comes next
        DepoisDaConfirmacao, // Telvo committed (or a ticket found there was taken as this sale's)
        DepoisDaMarcacao,    // the local sale reads exported; its journal entry is still there
    };
    void definirPontoDeFalha(std::function<void(Ponto, const Resultado&)> f) {
        m_pontoDeFalha = std::move(f);
    }
    // The point after Telvo's commit, before the local marking.
    void definirAntesDeMarcar(std::function<void(const Resultado&)> f);

  private:
    enum class Origem { UltimaVenda, Lista };
    enum class Gravacao {
        Gravado,
        NumeroOcupado,   // a number another terminal holds or took: read and numbered again
        NumeroTomado,    // the number asked for is taken by a committed ticket
        NumeroDisputado, // a fresh number taken first, or whose predecessor was given up: numbered again at
                         // once
        NumeroLivre,     // the number of an earlier attempt was free: that attempt never committed
        Falhou,
        ConexaoPerdida, // the session was gone before anything was committed
        SemFichas,
        Cancelada,
        DiarioFalhou, // the intent could not be put on disk: nothing was committed
        Incerto,      // the commit was sent and its reply never came
    };

    Resultado exportar(int idVenda, const Entrada& entrada, Origem origem, bool avisarSucesso);
    Resultado exportarLida(int idVenda, const Entrada& entrada, Origem origem, bool avisarSucesso);
    struct VendaLida;
    enum class Leitura { Lida, Nenhuma, Falha };
    // The sale and its lines, together, as the server has them now.
    Leitura lerVenda(int idVenda, VendaLida* venda);
    // config's GEROUULTIMAVENDA and ULTIMAVENDA, trimmed and upper-cased, empty when null; false on failure.
    bool lerConfig(QString* gerou, QString* ultima);
    // Ficha, number, ticket and items in one transaction on Telvo, its intent on disk, then the commit.
    // numeroFixo: the number of an earlier attempt whose outcome is unknown, taken only to learn it (0: the
    // next free one). relogio: started with the export, for its limit.
    // fechar: the closing is still to run; false once it has.
    Gravacao gravarTicket(Resultado& r, const ConsumoTelvo& consumo, int numeroFixo,
                          const QElapsedTimer& relogio, ConsumoGravado& intencao, bool& fechar);
    bool marcarExportada(int idVenda);
    QString chaveBanco() const;
    QString chaveServidor() const;
    DiarioExportacao diario() const;
    void avisar(const QString& texto);
    void ponto(Ponto p, const Resultado& r) {
        if (m_pontoDeFalha) m_pontoDeFalha(p, r);
    }
    bool cancelada() const { return m_cancelamento && m_cancelamento->pedido(); }

    Ligacoes m_lig;
    Aviso m_aviso;
    QStringList m_avisos;
    std::function<void(Ponto, const Resultado&)> m_pontoDeFalha;
    Cancelamento* m_cancelamento = nullptr;
};
