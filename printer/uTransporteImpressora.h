#pragma once

#include <QByteArray>
#include <QString>

// How a job reaches the printer the settings name. Blocking, bounded by a deadline: run it off the window's
// thread (FilaImpressao does).
namespace TransporteImpressora {

struct Destino {
    enum class Tipo { Nenhum, Arquivo, Rede, Cups };
    Tipo tipo = Tipo::Nenhum;
    QString caminho; // Arquivo: the device or file; Rede: the host; Cups: the queue
    quint16 porta = 0;
};

// "" none; "cups:NOME" a queue of the print service, sent raw; "host:porta" a network printer spoken to raw;
// anything else a device or file path.
Destino interpretar(const QString& texto);

struct Resultado {
    bool ok = false;
    QString motivo;          // why not, in Portuguese, for the band and the log
    bool naoMontado = false; // the job could not be made (its data unread): the printer was never asked
};

// The whole job, or why not, within prazoMs from the call. A network printer is asked for its state first
// (DLE EOT): one that accepts the connection and never answers, is off line or has no paper fails before the
// job is sent.
Resultado enviar(const QString& destino, const QByteArray& bytes, int prazoMs = 2500);

// The text the band shows for a failure: "Impressora não respondeu: <motivo>", or the motivo alone for a job
// that could not be made.
QString textoFalha(const Resultado& r);

} // namespace TransporteImpressora
