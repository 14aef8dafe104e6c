#pragma once

#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

// While work runs on another thread the windows keep painting but take no input: Esc asks the work to stop,
// every other key is held and delivered, in order, where it was going once the wait is over (when this
// object goes), clicks are dropped. The wait cursor shows meanwhile.
class EsperaTrabalho : public QObject {
  public:
    // aoEsc: true ends the wait at once (the work will change nothing more); false keeps waiting.
    explicit EsperaTrabalho(std::function<bool()> aoEsc);
    ~EsperaTrabalho() override;
    EsperaTrabalho(const EsperaTrabalho&) = delete;
    EsperaTrabalho& operator=(const EsperaTrabalho&) = delete;

    enum class Fim { Terminou, Cancelou, Interrompida };
    // Runs the event loop until terminar(), an Esc that ends the wait, or the program stopping
    // (Interrompida). Input flows normally again when it returns; the held keys wait for the destructor.
    Fim aguardar();
    void terminar();
    // Esc was pressed and the work was asked to stop, whether or not the wait ended there.
    bool cancelamentoPedido() const { return m_pedido; }

    // Clicks, the wheel, touches and key releases: what a window that waits drops without a look.
    static bool entradaIgnorada(QEvent::Type tipo);

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    std::function<bool()> m_aoEsc;
    QEventLoop m_laco;
    Fim m_fim = Fim::Interrompida;
    bool m_esperando = false;
    bool m_pedido = false;
    struct Tecla {
        QPointer<QObject> destino;
        std::unique_ptr<QEvent> evento;
    };
    std::vector<Tecla> m_teclas;
};
