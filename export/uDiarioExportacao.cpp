#include "export/uDiarioExportacao.h"

#include "data/uLog.h"
#include "data/uPlataforma.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSaveFile>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QMutex g_trava;
// Entries that could not be written, per journal file: still honoured while the program runs.
QHash<QString, QVector<ConsumoGravado>> g_naMemoria;

bool mesmaVenda(const ConsumoGravado& c, const QString& banco, int idVenda) {
    return c.idVenda == idVenda && c.banco == banco;
}

QJsonObject paraJson(const ConsumoGravado& c) {
    return {{QStringLiteral("banco"), c.banco},
            {QStringLiteral("venda"), c.idVenda},
            {QStringLiteral("ficha"), c.ficha},
            {QStringLiteral("numero"), c.numero},
            {QStringLiteral("assinatura"), c.assinatura},
            {QStringLiteral("servidor"), c.servidor},
            {QStringLiteral("gravadoEm"), c.gravadoEm.toString(Qt::ISODateWithMs)},
            {QStringLiteral("estado"), c.estado == ConsumoGravado::Estado::Intencao
                                           ? QStringLiteral("intencao")
                                           : QStringLiteral("confirmado")},
            {QStringLiteral("conteudo"), c.conteudo}};
}

ConsumoGravado deJson(const QJsonObject& o) {
    ConsumoGravado c;
    c.banco = o.value(QStringLiteral("banco")).toString();
    c.idVenda = o.value(QStringLiteral("venda")).toInt();
    c.ficha = o.value(QStringLiteral("ficha")).toInt();
    c.numero = o.value(QStringLiteral("numero")).toInt();
    c.assinatura = o.value(QStringLiteral("assinatura")).toString();
    c.servidor = o.value(QStringLiteral("servidor")).toString();
    c.gravadoEm = QDateTime::fromString(o.value(QStringLiteral("gravadoEm")).toString(), Qt::ISODateWithMs);
    // Entries of earlier versions were written after the commit only.
    c.estado = o.value(QStringLiteral("estado")).toString() == QLatin1String("intencao")
                   ? ConsumoGravado::Estado::Intencao
                   : ConsumoGravado::Estado::Confirmado;
    c.conteudo = o.value(QStringLiteral("conteudo")).toString();
    return c;
}

const QString sufixoIlegivel = QStringLiteral(".ilegivel-");
const QString formatoIlegivel = QStringLiteral("yyyyMMddHHmmss");

// A file that cannot be read is set aside, never overwritten: it may hold a ticket that must not be written
// twice.
QVector<ConsumoGravado> ler(const QString& arquivo) {
    QVector<ConsumoGravado> r;
    QFile f(arquivo);
    if (!f.exists()) return r;
    QJsonParseError erro{};
    QJsonDocument doc;
    if (f.open(QIODevice::ReadOnly)) doc = QJsonDocument::fromJson(f.readAll(), &erro);
    f.close();
    if (!doc.isObject() || erro.error != QJsonParseError::NoError) {
        const QString aparte =
            arquivo + sufixoIlegivel + QDateTime::currentDateTime().toString(formatoIlegivel);
        QFile::rename(arquivo, aparte);
        Log::registrar(Log::Categoria::Exportacao,
                       QStringLiteral("diário de consumos gravados ilegível, guardado em %1").arg(aparte));
        return r;
    }
    for (const QJsonValue& v : doc.object().value(QStringLiteral("consumos")).toArray())
        r.append(deJson(v.toObject()));
    return r;
}

// The folder's own entry must reach the disk too, or the renamed file may vanish with a power cut.
void sincronizarPasta(const QString& pasta) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(pasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#else
    Q_UNUSED(pasta);
#endif
}

bool gravar(const QString& arquivo, const QVector<ConsumoGravado>& consumos) {
    const QString pasta = QFileInfo(arquivo).absolutePath();
    if (!QDir().mkpath(pasta)) return false;
    // An entry that outlives its removal (a power cut right after) is only looked at once more and dropped,
    // so the removal need not wait for the disk.
    if (consumos.isEmpty()) return !QFile::exists(arquivo) || QFile::remove(arquivo);
    QJsonArray lista;
    for (const ConsumoGravado& c : consumos)
        lista.append(paraJson(c));
    const QByteArray dados =
        QJsonDocument(QJsonObject{{QStringLiteral("consumos"), lista}}).toJson(QJsonDocument::Indented);
#ifdef Q_OS_UNIX
    // A new file, written whole and synced, then put in place of the old one. Every step is checked: on a
    // full disk QSaveFile reports success for an empty file.
    const QByteArray destino = QFile::encodeName(arquivo);
    const QByteArray temporario = destino + ".novo";
    // A leftover of another account (a run as root) could not be reopened: a new file in its place.
    ::unlink(temporario.constData());
    const int fd = ::open(temporario.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
    if (fd < 0) return false;
    // The terminal's group (any operator of this machine) may take over; other accounts never read it.
    bool ok = ::fchmod(fd, 0660) == 0;
    for (qsizetype feito = 0; ok && feito < dados.size();) {
        const ssize_t n = ::write(fd, dados.constData() + feito, size_t(dados.size() - feito));
        if (n > 0)
            feito += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            ok = false;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporario.constData(), destino.constData()) != 0) {
        ::unlink(temporario.constData());
        return false;
    }
#else
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(dados) != dados.size() || !f.commit() || QFileInfo(arquivo).size() != dados.size())
        return false;
#endif
    sincronizarPasta(pasta);
    return true;
}

} // namespace

DiarioExportacao::DiarioExportacao(QString arquivo) : m_arquivo(std::move(arquivo)) {}

QString DiarioExportacao::arquivoPadrao() {
    return QDir(Plataforma::pastaWindows()).filePath(QStringLiteral("consumos_gravados.json"));
}

bool DiarioExportacao::registrar(const ConsumoGravado& consumo) {
    QMutexLocker trava(&g_trava);
    QVector<ConsumoGravado> consumos = ler(m_arquivo);
    consumos.removeIf([&](const ConsumoGravado& c) { return mesmaVenda(c, consumo.banco, consumo.idVenda); });
    consumos.append(consumo);
    QVector<ConsumoGravado>& memoria = g_naMemoria[m_arquivo];
    memoria.removeIf([&](const ConsumoGravado& c) { return mesmaVenda(c, consumo.banco, consumo.idVenda); });
    if (gravar(m_arquivo, consumos)) return true;
    memoria.append(consumo);
    Log::registrar(Log::Categoria::Exportacao,
                   QStringLiteral("não foi possível gravar %1: o consumo da venda %2 fica só na memória")
                       .arg(m_arquivo)
                       .arg(consumo.idVenda));
    return false;
}

std::optional<ConsumoGravado> DiarioExportacao::buscar(const QString& banco, int idVenda) const {
    QMutexLocker trava(&g_trava);
    for (const ConsumoGravado& c : g_naMemoria.value(m_arquivo))
        if (mesmaVenda(c, banco, idVenda)) return c;
    for (const ConsumoGravado& c : ler(m_arquivo))
        if (mesmaVenda(c, banco, idVenda)) return c;
    return std::nullopt;
}

QVector<ConsumoGravado> DiarioExportacao::doBanco(const QString& banco) const {
    QMutexLocker trava(&g_trava);
    QVector<ConsumoGravado> r;
    for (const ConsumoGravado& c : g_naMemoria.value(m_arquivo))
        if (c.banco == banco) r.append(c);
    for (const ConsumoGravado& c : ler(m_arquivo))
        if (c.banco == banco && std::none_of(r.cbegin(), r.cend(),
                                             [&](const ConsumoGravado& m) { return m.idVenda == c.idVenda; }))
            r.append(c);
    return r;
}

bool DiarioExportacao::remover(const QString& banco, int idVenda) {
    QMutexLocker trava(&g_trava);
    const auto daVenda = [&](const ConsumoGravado& c) { return mesmaVenda(c, banco, idVenda); };
    if (g_naMemoria.contains(m_arquivo)) g_naMemoria[m_arquivo].removeIf(daVenda);
    QVector<ConsumoGravado> consumos = ler(m_arquivo);
    if (consumos.removeIf(daVenda) == 0) return true;
    return gravar(m_arquivo, consumos);
}

std::optional<QDateTime> DiarioExportacao::ilegivelDesde() const {
    QMutexLocker trava(&g_trava);
    const QFileInfo info(m_arquivo);
    std::optional<QDateTime> desde;
    const QStringList aparte =
        QDir(info.absolutePath())
            .entryList({info.fileName() + sufixoIlegivel + QLatin1Char('*')}, QDir::Files);
    for (const QString& nome : aparte) {
        QDateTime quando = QDateTime::fromString(nome.mid(info.fileName().size() + sufixoIlegivel.size(), 14),
                                                 formatoIlegivel);
        // A name that does not say when counts from now: every sale so far is in doubt.
        if (!quando.isValid()) quando = QDateTime::currentDateTime();
        // Its name keeps whole seconds: a sale of that same second may be older than the setting aside.
        quando = quando.addSecs(1);
        if (!desde || quando < *desde) desde = quando;
    }
    return desde;
}
