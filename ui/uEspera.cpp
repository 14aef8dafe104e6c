#include "ui/uEspera.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

EsperaTrabalho::EsperaTrabalho(std::function<bool()> aoEsc) : m_aoEsc(std::move(aoEsc)) {}

EsperaTrabalho::~EsperaTrabalho() {
    if (m_esperando) qApp->removeEventFilter(this);
    // A key caught at the window goes back to the window, which hands it to whatever has the focus by now.
    for (Tecla& t : m_teclas) {
        QObject* destino = t.destino ? t.destino.data() : QApplication::focusWidget();
        if (destino) QCoreApplication::postEvent(destino, t.evento.release());
    }
}

EsperaTrabalho::Fim EsperaTrabalho::aguardar() {
    m_fim = Fim::Interrompida;
    m_esperando = true;
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Ends with terminar(), with an Esc, or with QCoreApplication::exit(), which stops every loop.
    m_laco.exec();
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(this);
    m_esperando = false;
    return m_fim;
}

void EsperaTrabalho::terminar() {
    m_fim = Fim::Terminou;
    m_laco.quit();
}

bool EsperaTrabalho::entradaIgnorada(QEvent::Type tipo) {
    switch (tipo) {
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

bool EsperaTrabalho::eventFilter(QObject* objeto, QEvent* evento) {
    switch (evento->type()) {
    case QEvent::ShortcutOverride:
        // Taken here, a key cannot reach a shortcut: it comes as a key press, to be held.
        evento->accept();
        return true;
    case QEvent::KeyPress: {
        const auto* tecla = static_cast<QKeyEvent*>(evento);
        if (tecla->key() == Qt::Key_Escape) {
            if (!tecla->isAutoRepeat() && !m_pedido) {
                m_pedido = true;
                if (m_aoEsc && m_aoEsc()) {
                    m_fim = Fim::Cancelou;
                    m_laco.quit();
                }
            }
            evento->accept();
            return true;
        }
        m_teclas.push_back({objeto, std::unique_ptr<QEvent>(tecla->clone())});
        evento->accept();
        return true;
    }
    case QEvent::Close:
        // The window stays while the work it waits for runs.
        if (objeto->isWidgetType()) {
            evento->ignore();
            return true;
        }
        break;
    default:
        if (entradaIgnorada(evento->type())) return true;
        break;
    }
    return QObject::eventFilter(objeto, evento);
}
