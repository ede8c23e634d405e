#include "depthtable.h"

#include "analysis/chartpalette.h"
#include "chart/chartwindow.h"
#include "chart/drawingtoolbar.h"
#include "core/appdata.h"
#include "core/translations.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr int COLUMNS = 4;
constexpr int CELL_FONT = 12;
constexpr double MIN_DRAG = 2.0;

QString cellStyle(QRgb ground, QRgb text) {
    return QStringLiteral("background: %1; color: %2; padding: 1px 3px;")
        .arg(QColor::fromRgba(ground).name(QColor::HexArgb), QColor::fromRgba(text).name(QColor::HexArgb));
}

// Stale depth: grey on grey, nothing of the live colours left.
QString headerStyle(bool stale) {
    const ChartPalette &palette = chartPalette();
    return stale ? cellStyle(palette.mDepthStaleHeader, palette.mDepthStaleHeaderText)
                 : cellStyle(palette.mDepthHeader, palette.mDepthHeaderText);
}

QString rowStyle(bool stale) {
    const ChartPalette &palette = chartPalette();
    return stale ? cellStyle(palette.mDepthStaleCell, palette.mDepthStaleCellText)
                 : cellStyle(palette.mDepthCell, palette.mDepthCellText);
}

// The column titles: the interface language's, the Vietnamese ones as they always were.
QStringList headerTitles() {
    return {text(u"msg", u"depth_volume"), text(u"msg", u"depth_bid"), text(u"msg", u"depth_offer"),
            text(u"msg", u"depth_volume")};
}

// A stock's totals row has no prices: its bid-price cell names it.
QString shownText(const QStringList &row, int column) {
    const bool totals = row.size() == COLUMNS && row.at(1).isEmpty() && row.at(2).isEmpty();
    if (totals && column == 1) {
        return text(u"msg", u"depth_total");
    }
    return column < row.size() ? row.at(column) : QString();
}

QLabel *cell(const QString &text, const QString &style, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(CELL_FONT);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(style);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

DepthTable::DepthTable(ChartWindow &window, QWidget *parent)
    : QWidget(parent)
    , mWindow(window)
    , mGrid(new QGridLayout(this)) {
    mGrid->setContentsMargins(1, 1, 1, 1);
    mGrid->setSpacing(1);
    mGrid->setSizeConstraint(QLayout::SetFixedSize);
    mStaleLabel = cell(QString(), QString(), this);
    mStaleLabel->hide();
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::OpenHandCursor);
    const QStringList titles = headerTitles();
    for (int column = 0; column < COLUMNS; ++column) {
        mHeaders.append(cell(titles.at(column), QString(), this));
        mGrid->addWidget(mHeaders.back(), 0, column);
    }
    mClose = new QToolButton(this);
    mClose->setText(QStringLiteral("×"));
    mClose->setToolTip(text(u"msg", u"depth_close"));
    mClose->setAutoRaise(true);
    mClose->setCursor(Qt::ArrowCursor);
    mGrid->addWidget(mClose, 0, COLUMNS);
    restyle();
    connect(mClose, &QToolButton::clicked, this, &DepthTable::hideByUser);
}

void DepthTable::hideByUser() {
    mWindow.setting.depthShown = false;
    appData.mToSaveSetting = true;
    hide();
}

bool DepthTable::syncHeaders() {
    const QStringList titles = headerTitles();
    bool changed = false;
    for (int column = 0; column < COLUMNS; ++column) {
        if (mHeaders.at(column)->text() != titles.at(column)) {
            mHeaders.at(column)->setText(titles.at(column));
            changed = true;
        }
    }
    return changed;
}

void DepthTable::setStale(const std::optional<QString> &lastUpdate) {
    if (lastUpdate == mStale) {
        return;
    }
    const bool restyled = lastUpdate.has_value() != mStale.has_value();
    mStale = lastUpdate;
    mStaleLabel->setText(mStale.value_or(QString()));
    mStaleLabel->setVisible(mStale.has_value() && !mStale->isEmpty());
    if (restyled) {
        restyle();
    }
}

void DepthTable::restyle() {
    const ChartPalette &palette = chartPalette();
    setStyleSheet(QStringLiteral("DepthTable { background: %1; }").arg(QColor::fromRgba(palette.mDepthFrame).name()));
    mStaleLabel->setStyleSheet(cellStyle(palette.mDepthStaleNote, palette.mDepthStaleNoteText));
    const QString header = headerStyle(mStale.has_value());
    const QString cells = rowStyle(mStale.has_value());
    for (QLabel *label : mHeaders) {
        label->setStyleSheet(header);
    }
    mClose->setStyleSheet(header);
    for (const CellRow &row : mCells) {
        for (QLabel *label : row) {
            label->setStyleSheet(cells);
        }
    }
}

void DepthTable::setRows(const QList<QStringList> &rows) {
    if (syncHeaders()) {
        // Another language: the totals row's label changes with the headers.
        mShown.clear();
    }
    if (rows != mShown) {
        while (mCells.size() < rows.size()) {
            addCellRow();
        }
        for (qsizetype row = 0; row < mCells.size(); ++row) {
            const bool used = row < rows.size();
            for (int column = 0; column < COLUMNS; ++column) {
                QLabel *label = mCells.at(row).at(static_cast<size_t>(column));
                if (used) {
                    label->setText(shownText(rows.at(row), column));
                }
                label->setVisible(used);
            }
        }
        mShown = rows;
    }
    place();
}

void DepthTable::addCellRow() {
    CellRow cells{};
    const auto row = static_cast<int>(mCells.size()) + 1;
    for (int column = 0; column < COLUMNS; ++column) {
        cells.at(static_cast<size_t>(column)) = cell(QString(), rowStyle(mStale.has_value()), this);
        // The last cell reaches under the header's close button, so no empty column shows.
        const int span = column == COLUMNS - 1 ? 2 : 1;
        mGrid->addWidget(cells.at(static_cast<size_t>(column)), row, column, 1, span);
    }
    mCells.append(cells);
    // The note on stale depth stays under the last row.
    mGrid->removeWidget(mStaleLabel);
    mGrid->addWidget(mStaleLabel, row + 1, 0, 1, COLUMNS + 1);
}

// At its default place, the divider, the table stands on the divider rather than hanging from it
// over the first panel's caption; a dragged table hangs from its offset.
bool DepthTable::atDivider() const {
    const ChartWindowSetting &setting = mWindow.setting;
    return setting.tableOffsetY < 0.0 || setting.tableOffsetY > 1.0 || setting.tableOffsetY == setting.hBarsRatio;
}

void DepthTable::place() {
    const ChartWindowSetting &setting = mWindow.setting;
    mGrid->activate(); // the height of the rows just set, for standing on the divider
    // The divider lies at hBarsRatio of the body, which the table floats in.
    const double bodyHeight = parentWidget() != nullptr ? parentWidget()->height() : setting.currentHeight;
    const double top =
        atDivider() ? setting.hBarsRatio * bodyHeight - height() : setting.tableOffsetY * setting.currentHeight;
    // Never under the drawing tools along the left edge.
    const int left = mWindow.drawingToolbar() != nullptr ? DRAWING_TOOLBAR_WIDTH : 0;
    move(std::max(left, static_cast<int>(setting.tableOffsetX * setting.currentWidth)),
         static_cast<int>(std::max(0.0, top)));
}

void DepthTable::mousePressEvent(QMouseEvent *event) {
    mWindow.state.mTableAnchor = event->globalPosition();
    event->accept();
}

void DepthTable::mouseMoveEvent(QMouseEvent *event) {
    const QPointF delta = event->globalPosition() - mWindow.state.mTableAnchor;
    if (std::abs(delta.x()) + std::abs(delta.y()) <= MIN_DRAG) {
        return;
    }
    ChartWindowSetting &setting = mWindow.setting;
    if (atDivider()) {
        // Dragged from the divider: the offset becomes the table's top as it shows.
        setting.tableOffsetY = y() / setting.currentHeight;
    }
    setting.tableOffsetX += delta.x() / setting.currentWidth;
    setting.tableOffsetY += delta.y() / setting.currentHeight;
    mWindow.state.mTableAnchor = event->globalPosition();
    place();
    event->accept();
}
