#include "printer/uFilaImpressao.h"

#include <QPointer>
#include <QThread>

FilaImpressao::FilaImpressao(QObject* parent)
    : QObject(parent), m_encerrando(std::make_shared<std::atomic<bool>>(false)) {
    qRegisterMetaType<TransporteImpressora::Resultado>();
    m_linha = new QThread(this);
    m_linha->setObjectName(QStringLiteral("impressora"));
    m_trabalhador = new QObject;
    m_trabalhador->moveToThread(m_linha);
    connect(m_linha, &QThread::finished, m_trabalhador, &QObject::deleteLater);
    m_linha->start();
}

FilaImpressao::~FilaImpressao() {
    m_encerrando->store(true);
    m_linha->quit();
    m_linha->wait();
}

int FilaImpressao::enfileirar(const QString& destino, const QByteArray& bytes, const QString& descricao,
                              int prazoMs) {
    const int numero = ++m_ultimo;
    ++m_pendentes;
    QPointer<FilaImpressao> fila(this);
    auto encerrando = m_encerrando;
    QMetaObject::invokeMethod(
        m_trabalhador,
        [fila, encerrando, numero, destino, bytes, descricao, prazoMs] {
            if (encerrando->load()) return;
            const TransporteImpressora::Resultado r = TransporteImpressora::enviar(destino, bytes, prazoMs);
            if (encerrando->load()) return;
            QMetaObject::invokeMethod(
                fila,
                [fila, numero, descricao, r] {
                    if (!fila) return;
                    --fila->m_pendentes;
                    emit fila->concluido(numero, descricao, r);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return numero;
}
