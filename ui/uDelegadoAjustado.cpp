#include "ui/uDelegadoAjustado.h"

#include <QPainter>

namespace {

// The text without the fill that rules its line out to the edge.
QString semPreenchimento(const QString& texto) {
    qsizetype fim = texto.size();
    while (fim > 0 && (texto[fim - 1] == QLatin1Char('_') || texto[fim - 1] == QLatin1Char('-') ||
                       texto[fim - 1] == QLatin1Char('>') || texto[fim - 1] == QLatin1Char(' ')))
        --fim;
    return texto.left(fim);
}

struct Ajuste {
    QFont fonte;
    int largura; // of the text without its fill, in that font
};

// The largest font, from the list's own down to minimo, in which the text fits the width.
Ajuste ajustar(const QFont& base, const QString& texto, int largura, int minimo) {
    Ajuste a{base, QFontMetrics(base).horizontalAdvance(texto)};
    if (a.largura <= largura || base.pixelSize() <= 0) return a;
    for (int px = base.pixelSize() - 1; px >= minimo; --px) {
        a.fonte.setPixelSize(px);
        a.largura = QFontMetrics(a.fonte).horizontalAdvance(texto);
        if (a.largura <= largura) break;
    }
    return a;
}

} // namespace

DelegadoAjustado::DelegadoAjustado(QObject* parent, Qt::TextElideMode corte, int minimoPx)
    : QAbstractItemDelegate(parent), m_corte(corte), m_minimo(minimoPx) {}

void DelegadoAjustado::paint(QPainter* pintor, const QStyleOptionViewItem& opcao,
                             const QModelIndex& indice) const {
    const QRect area = opcao.rect.adjusted(margem, 0, -margem, 0);
    const QString texto = indice.data(Qt::DisplayRole).toString();
    const bool selecionada = opcao.state & QStyle::State_Selected;
    if (selecionada) pintor->fillRect(opcao.rect, opcao.palette.brush(QPalette::Highlight));
    const QString essencial = semPreenchimento(texto);
    const Ajuste a = ajustar(opcao.font, essencial, area.width(), m_minimo);
    pintor->setFont(a.fonte);
    pintor->setPen(
        opcao.palette.color(QPalette::Normal, selecionada ? QPalette::HighlightedText : QPalette::Text));
    const QFontMetrics fm(a.fonte);
    // The fill is drawn to the edge and cut there; the essential part shrank to fit or is elided.
    const QString mostrado = essencial.size() < texto.size() && a.largura <= area.width()
                                 ? fm.elidedText(texto, Qt::ElideNone, area.width())
                                 : fm.elidedText(texto, m_corte, area.width());
    pintor->drawText(area, int(qvariant_cast<Qt::Alignment>(indice.data(Qt::TextAlignmentRole))), mostrado);
}

QSize DelegadoAjustado::sizeHint(const QStyleOptionViewItem& opcao, const QModelIndex& indice) const {
    const QString essencial = semPreenchimento(indice.data(Qt::DisplayRole).toString());
    // Laid out in a cell as wide as the one given (when given), at the size it would be drawn in.
    const int disponivel = opcao.rect.width() > 0 ? opcao.rect.width() - 2 * margem : 0;
    const Ajuste a = disponivel > 0
                         ? ajustar(opcao.font, essencial, disponivel, m_minimo)
                         : Ajuste{opcao.font, QFontMetrics(opcao.font).horizontalAdvance(essencial)};
    return {a.largura + 2 * margem, QFontMetrics(opcao.font).height()};
}
