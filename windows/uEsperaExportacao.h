#pragma once

#include "export/uExportacaoAssincrona.h"
#include "ui/uEspera.h"

#include <QString>
#include <optional>

class QLabel;

// One export run in the background while the window waits for it: the band says what is going on, the
// window repaints, Esc gives the export up as soon as nothing of it can reach Telvo any more, and the keys
// typed meanwhile reach the window when this object goes (after the caller has shown the outcome).
class EsperaExportacao {
  public:
    EsperaExportacao(ExportacaoAssincrona& exportacao, QLabel* faixa);
    ~EsperaExportacao();
    EsperaExportacao(const EsperaExportacao&) = delete;
    EsperaExportacao& operator=(const EsperaExportacao&) = delete;

    // Empty when the program is stopping. A cancelled export comes back with the cancel's text as its only
    // message (Resultado::avisos, or ResultadoTodas::avisos).
    std::optional<ExportacaoAssincrona::Conclusao>
    executar(ExportacaoAssincrona::Pedido pedido, const ExportaConsumo::Entrada& entrada, int idVenda = 0);

  private:
    ExportacaoAssincrona& m_exportacao;
    QLabel* m_faixa;
    QString m_textoAnterior;
    int m_numero = 0;
    std::optional<ExportacaoAssincrona::Conclusao> m_conclusao;
    EsperaTrabalho m_espera;
};
