#pragma once

// A row of the symbol suggestions: the symbol's name as the item's text, and beside it, right
// aligned and cut to the room left, the short name from the symbol info (the item's
// SHORT_NAME_ROLE), so the list tells companies apart while its items still read as names.

#include <QStyledItemDelegate>

inline constexpr int SHORT_NAME_ROLE = Qt::UserRole + 1;

class SuggestionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
