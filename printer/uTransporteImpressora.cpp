/*
 * Sends one job's bytes to the printer named by a settings string and reports success or a reason.
 * interpretar sorts the string into none, a CUPS queue, a host:port pair or a file or device path,
 * and enviar dispatches to the sender for that kind. Every sender works against one deadline made
 * at the start of enviar. Connecting, the status exchange and writing therefore share prazoMs
 * rather than each getting it whole.
 */
#include "printer/uTransporteImpressora.h"

#include "printer/uEscPos.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace TransporteImpressora {

namespace {

// Never negative: an expired deadline gives 0, so the waits that use it return at once.
int restante(const QDeadlineTimer& prazo) {
    return int(qMax<qint64>(0, prazo.remainingTime()));
}

Resultado falha(const QString& motivo) {
    return {false, motivo};
}

Resultado enviarRede(const Destino& d, const QByteArray& bytes, const QDeadlineTimer& prazo) {
    const QString onde = QStringLiteral("%1:%2").arg(d.caminho).arg(d.porta);
    QTcpSocket s;
    s.connectToHost(d.caminho, d.porta);
    if (!s.waitForConnected(restante(prazo))) {
        if (s.error() == QAbstractSocket::SocketTimeoutError)
            return falha(onde + QStringLiteral(" não atendeu a conexão"));
        return falha(onde + QStringLiteral(": ") + s.errorString());
    }
    // The status is asked before the job is written, so an offline or paperless printer fails the
    // job without receiving any of it.
    s.write(EscPos::pedidoStatus());
    QByteArray resposta;
    // Reads until exactly two bytes have come, in whatever chunks; bytes already buffered are used
    // without waiting.
    while (resposta.size() < 2) {
        if (s.bytesAvailable() == 0 && !s.waitForReadyRead(restante(prazo)))
            return falha(onde + QStringLiteral(" não respondeu ao pedido de estado"));
        resposta += s.read(2 - resposta.size());
    }
    const QString estado = EscPos::lerStatus(resposta);
    if (!estado.isEmpty()) return falha(onde + QStringLiteral(": ") + estado);
    s.write(bytes);
    // Loops because one waitForBytesWritten may flush only part of the buffer.
    while (s.bytesToWrite() > 0)
        if (!s.waitForBytesWritten(restante(prazo)))
            return falha(onde + QStringLiteral(" não recebeu o trabalho a tempo"));
    s.disconnectFromHost();
    // A pending disconnect gets at most 200 ms, less when the deadline is nearer; the job counts
    // as sent either way.
    if (s.state() != QAbstractSocket::UnconnectedState) s.waitForDisconnected(qMin(200, restante(prazo)));
    return {true, {}};
}

Resultado enviarCups(const Destino& d, const QByteArray& bytes, const QDeadlineTimer& prazo) {
    if (d.caminho.isEmpty()) return falha(QStringLiteral("fila de impressão sem nome"));
    // lp gets "-o raw" so that CUPS passes the ESC/POS bytes to the printer unfiltered.
    QProcess lp;
    // Arguments one by one: the queue's name never reaches a shell.
    lp.start(QStringLiteral("lp"),
             {QStringLiteral("-d"), d.caminho, QStringLiteral("-o"), QStringLiteral("raw")});
    if (!lp.waitForStarted(restante(prazo)))
        return falha(QStringLiteral("lp não pôde ser executado (instale o pacote cups-client)"));
    lp.write(bytes);
    // Closing stdin tells lp the job is complete; until then lp would wait for more input.
    lp.closeWriteChannel();
    if (!lp.waitForFinished(restante(prazo))) {
        // A hung lp is killed and given 200 ms to exit before the failure is returned.
        lp.kill();
        lp.waitForFinished(200);
        return falha(QStringLiteral("a fila %1 não respondeu").arg(d.caminho));
    }
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
        // stderr is simplified and cut to 200 characters for the message.
        const QString erro = QString::fromLocal8Bit(lp.readAllStandardError()).simplified();
        return falha(QStringLiteral("fila %1: %2")
                         .arg(d.caminho, erro.isEmpty() ? QStringLiteral("lp falhou") : erro.left(200)));
    }
    return {true, {}};
}

Resultado enviarArquivo(const Destino& d, const QByteArray& bytes, const QDeadlineTimer& prazo) {
    // Non-blocking, so that a device that stops taking bytes is given up at the deadline.
    const QByteArray caminho = d.caminho.toLocal8Bit();
    // O_CREAT and O_APPEND make a plain file path collect jobs one after another; an existing
    // device is opened as it is.
    const int fd = ::open(caminho.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0660);
    if (fd < 0) return falha(d.caminho + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    qsizetype escrito = 0;
    Resultado r{true, {}};
    // Keeps writing the rest after each partial write.
    while (escrito < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + escrito, size_t(bytes.size() - escrito));
        if (n > 0) {
            escrito += n;
            continue;
        }
        // EAGAIN, EWOULDBLOCK, EINTR and a zero-byte write are not failures: the loop waits for
        // the descriptor to become writable and tries again.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            r = falha(d.caminho + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
            break;
        }
        pollfd p{fd, POLLOUT, 0};
        // poll gives 0 on timeout and -1 on error, and both end the job as not received in time;
        // each wait uses what is left of the single deadline.
        if (::poll(&p, 1, restante(prazo)) <= 0) {
            r = falha(d.caminho + QStringLiteral(" não recebeu o trabalho a tempo"));
            break;
        }
    }
    ::close(fd);
    return r;
}

} // namespace

Destino interpretar(const QString& texto) {
    const QString t = texto.trimmed();
    Destino d;
    if (t.isEmpty()) return d;
    // Example: "CUPS: termica" gives a CUPS queue named "termica"; the prefix check ignores case.
    if (t.startsWith(QLatin1String("cups:"), Qt::CaseInsensitive)) {
        d.tipo = Destino::Tipo::Cups;
        d.caminho = t.mid(5).trimmed();
        return d;
    }
    // A host of letters, digits, dots and hyphens, or an IPv6 address in brackets, then a port of
    // one to five digits.
    static const QRegularExpression rede(
        QStringLiteral("^([A-Za-z0-9.\\-]+|\\[[0-9A-Fa-f:]+\\]):(\\d{1,5})$"));
    const QRegularExpressionMatch m = rede.match(t);
    // A '/' anywhere sends the text to the path branch. Example: "termica:9100" is a network
    // printer, while "[::1]:0" or "termica:70000" fail the port check and are taken as a path.
    if (m.hasMatch() && !t.contains(QLatin1Char('/'))) {
        const int porta = m.captured(2).toInt();
        if (porta > 0 && porta < 65536) {
            d.tipo = Destino::Tipo::Rede;
            d.caminho = m.captured(1);
            // The brackets are stripped so that QTcpSocket gets the bare IPv6 address.
            if (d.caminho.startsWith(QLatin1Char('['))) d.caminho = d.caminho.mid(1, d.caminho.size() - 2);
            d.porta = quint16(porta);
            return d;
        }
    }
    // Everything else is a path, written with open and write.
    d.tipo = Destino::Tipo::Arquivo;
    d.caminho = t;
    return d;
}

// The deadline starts before parsing, so prazoMs covers the whole send.
Resultado enviar(const QString& destino, const QByteArray& bytes, int prazoMs) {
    const QDeadlineTimer prazo(prazoMs);
    const Destino d = interpretar(destino);
    switch (d.tipo) {
    case Destino::Tipo::Nenhum:
        return falha(QStringLiteral("nenhuma impressora configurada"));
    case Destino::Tipo::Rede:
        return enviarRede(d, bytes, prazo);
    case Destino::Tipo::Cups:
        return enviarCups(d, bytes, prazo);
    case Destino::Tipo::Arquivo:
        return enviarArquivo(d, bytes, prazo);
    }
    // Reached only with a Tipo value outside the four cases.
    return falha(QStringLiteral("destino desconhecido"));
}

// A job that failed to build shows its reason as is; transport failures get a prefix.
QString textoFalha(const Resultado& r) {
    if (r.naoMontado) return r.motivo;
    return QStringLiteral("Impressora não respondeu: ") + r.motivo;
}

} // namespace TransporteImpressora
