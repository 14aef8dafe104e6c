#pragma once

#include "pix/uPix.h"

#include <QWidget>
#include <optional>

// A QR matrix drawn crisp: every module the same whole number of pixels, a quiet zone of four modules
// around it, centred in the widget. Without a matrix it stays blank.
class TDesenhoQr : public QWidget {
    Q_OBJECT
  public:
    static constexpr int zonaQuieta = 4;

    explicit TDesenhoQr(QWidget* parent = nullptr);
    void definirMatriz(const std::optional<Pix::MatrizQr>& matriz);
    // Pixels per module at the widget's size; 0 with no matrix.
    int pixelsPorModulo() const;

  protected:
    void paintEvent(QPaintEvent* evento) override;

  private:
    std::optional<Pix::MatrizQr> m_matriz;
};
