/*
 * Paints the row as the standard delegate does, then, when the item has a short name, draws it
 * right-aligned in the space between the end of the name and the row's right edge, elided to that
 * width. Rows without a short name, or without room for it, look like plain items.
 */
#include "suggestiondelegate.h"

#include "analysis/chartpalette.h"

#include <QPainter>

namespace {

constexpr int GAP = 8; // between the name and the short name, and at the row's right end

} // namespace

void SuggestionDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const QString shortName = index.data(SHORT_NAME_ROLE).toString();
    if (shortName.isEmpty()) {
        return;
    }
    // Measured from the row's left edge: the name's text width plus two gaps. Example: a 60-pixel
    // name in a 200-pixel row leaves room from 76 to 192, so 116 pixels.
    const int nameEnd = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 2 * GAP;
    const QRect room = option.rect.adjusted(nameEnd, 0, -GAP, 0);
    if (room.width() <= 0) {
        return;
    }
    painter->save();
    painter->setFont(option.font);
    painter->setPen(QColor::fromRgba(chartPalette().mSuggestionText));
    const QString shown = option.fontMetrics.elidedText(shortName, Qt::ElideRight, room.width());
    painter->drawText(room, Qt::AlignRight | Qt::AlignVCenter, shown);
    painter->restore();
}
