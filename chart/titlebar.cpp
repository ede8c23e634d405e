/*
 * Gives one page's bar, caption and back button the shared title-bar shape: a fixed height, side
 * margins on the bar's existing layout, a bold caption, and a one-glyph back arrow in the chart
 * palette's icon font.
 */
#include "titlebar.h"

#include "analysis/chartpalette.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>

namespace {

constexpr int TITLE_FONT_PX = 20;
constexpr int BACK_ICON_PX = 26;
constexpr int BAR_LEFT_PX = 8;
constexpr int BAR_RIGHT_PX = 16;
constexpr char32_t BACK_GLYPH = 0xE5C4; // arrow_back

} // namespace

void shapeTitleBar(QWidget &bar, QLabel &caption, QAbstractButton &back) {
    bar.setObjectName(QStringLiteral("titleBar"));
    bar.setFixedHeight(TITLE_BAR_PX);
    // A bar with no layout yet gets no margins, but the height and fonts still apply.
    if (QLayout *row = bar.layout()) {
        row->setContentsMargins(BAR_LEFT_PX, 0, BAR_RIGHT_PX, 0); // the arrow in one place on every page
    }
    QFont font = caption.font();
    font.setPixelSize(TITLE_FONT_PX);
    font.setBold(true);
    caption.setFont(font);
    caption.setObjectName(QStringLiteral("title"));
    const char32_t arrow = BACK_GLYPH;
    back.setText(QString::fromUcs4(&arrow, 1));
    back.setFont(chartPalette().iconFont(BACK_ICON_PX));
}
