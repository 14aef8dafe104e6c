#pragma once

#include "data/uMoeda.h"
#include "register/uCaixa.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <optional>

class Conexao;

// One tender over the finished and exported sales of a shift.
struct TotalFinalizadora {
    int codigo = 0;
    QString descricao;
    int pagamentos = 0;
    Moeda recebido; // VALOR_PAG: what the customer handed over
    Moeda liquido;  // VALOR_LIQ: the part applied to the sales
    Moeda troco() const { return recebido - liquido; }
};

// The guarded actions of a shift, from its trail: done (authorised or needing no supervisor) and refused.
struct OcorrenciaAcao {
    QString acao; // the stored code
    QString nome; // for the operator
    int quantas = 0;
    Moeda valor;
    int recusadas = 0;
};

// Authorisations one supervisor gave in the shift.
struct AutorizacoesSupervisor {
    int supervisor = 0;
    QString nome;
    int quantas = 0;
};

// What the operator found in the drawer, as stored for the shift.
struct ContagemCaixa {
    Moeda valor;
    QDateTime quando;
};

// The closing report of one register shift. Totals come from aggregate statements; the derived
// amounts are computed here so that the window, the PDF and the text never disagree.
struct RelatorioCaixa {
    RegistroCaixa caixa;

    // Finished sales are 'F' (not yet exported) and 'E' (exported to Telvo).
    int exportadas = 0;
    Moeda totalExportadas;
    int naoExportadas = 0;
    Moeda totalNaoExportadas;
    int canceladas = 0;
    Moeda itensCancelados; // value of the items of the cancelled sales
    int abertas = 0;       // sales left open in the shift; they count nowhere else
    int itensVendidos = 0; // item lines of the finished sales

    QVector<TotalFinalizadora> finalizadoras; // by code
    int finalizadoraDinheiro = 1;
    std::optional<ContagemCaixa> contagem;
    QVector<OcorrenciaAcao> ocorrencias;          // by action, in the order of the guarded actions
    QVector<AutorizacoesSupervisor> autorizacoes; // by supervisor code

    int finalizadas() const { return exportadas + naoExportadas; }
    Moeda totalFinalizadas() const { return totalExportadas + totalNaoExportadas; }
    int pagamentos() const;
    Moeda totalRecebido() const;
    Moeda totalLiquido() const;
    Moeda trocoTotal() const;
    // Net received in the cash tender: received minus the change given on it.
    Moeda dinheiroLiquido() const;
    // Change fund and supplies, plus net cash, minus withdrawals.
    Moeda esperadoGaveta() const;
    // Counted minus expected: positive is a surplus ("Sobra"), negative a shortage ("Falta").
    std::optional<Moeda> diferenca() const;
};

enum class FalhaRelatorio { Nenhuma, BancoInacessivel, SemCaixaFechado, CaixaInexistente, Leitura };

struct ResultadoRelatorio {
    std::optional<RelatorioCaixa> relatorio;
    FalhaRelatorio falha = FalhaRelatorio::Nenhuma;
    QString mensagem; // Portuguese, for the operator; empty on success
};

// The report's statements on the local database: the aggregates of a shift and its counted cash.
class RelatorioStore {
  public:
    explicit RelatorioStore(Conexao& local) : m_local(local) {}

    // The shift idCaixa, or without one the shift closed last.
    ResultadoRelatorio gerar(std::optional<int> idCaixa, int finalizadoraDinheiro);
    // Stores the counted cash of a shift; a new count replaces the earlier one.
    bool gravarContagem(int idCaixa, Moeda valor, const QDateTime& quando, QString* erro = nullptr);
    Conexao& conexao() const { return m_local; }

  private:
    bool lerVendas(RelatorioCaixa& r);
    bool lerFinalizadoras(RelatorioCaixa& r);
    bool lerContagem(RelatorioCaixa& r);
    bool lerOcorrencias(RelatorioCaixa& r);
    Conexao& m_local;
};

enum class LayoutRelatorio { A4, Bobina80 };

// [RELATORIO] of <windir>/Config.ini.
struct ConfiguracaoRelatorio {
    int finalizadoraDinheiro = 1;                 // FinalizadoraDinheiro
    LayoutRelatorio layout = LayoutRelatorio::A4; // Layout: A4 or 80mm
    QString impressora;                           // Impressora: empty for the system's default printer
    QString aviso; // a value that was not understood and the default used instead
};

ConfiguracaoRelatorio lerConfiguracaoRelatorio();
// "A4", "80mm", "80", "bobina"; nullopt for anything else.
std::optional<LayoutRelatorio> lerLayout(const QString& texto);
