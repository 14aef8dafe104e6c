#pragma once

#include <QAbstractItemDelegate>

// Draws a cell's text on one line, straight, in the list's font, or in a smaller one when it does not fit, so
// that no value is cut; only a text too long even at the smallest size is elided (at its start when the cell
// keeps the end of a code). Trailing fill (runs of '_' or '-' that rule a line) is cut to the cell: it only
// marks the line. sizeHint() is the width the text needs at the size it is drawn in, so a cell narrower than
// its hint is a cut value. The style's own item drawing asks the model for a dozen roles and lays each text
// out anew on every paint; a list repainted after every scan cannot afford it.
class DelegadoAjustado : public QAbstractItemDelegate {
  public:
    // minimoPx: the smallest font, in pixels, a text may shrink to.
    explicit DelegadoAjustado(QObject* parent, Qt::TextElideMode corte = Qt::ElideRight, int minimoPx = 9);

    void paint(QPainter* pintor, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override;
    QSize sizeHint(const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override;

    // The margin left on each side of a text.
    static constexpr int margem = 3;

  private:
    Qt::TextElideMode m_corte;
    int m_minimo;
};
