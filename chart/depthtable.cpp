#include "depthtable.h"

#include "chart/chartwindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>

#include <cmath>

namespace {

constexpr int COLUMNS = 4;
constexpr int CELL_FONT = 12;
constexpr double MIN_DRAG = 2.0;
const char *const HEADER_STYLE = "background: #ffccbc; color: black; padding: 1px 3px;";
const char *const CELL_STYLE = "background: rgba(159, 168, 218, 179); color: black; padding: 1px 3px;";
// Stale depth: grey on grey, nothing of the live colours left.
const char *const STALE_HEADER_STYLE = "background: #bdbdbd; color: #616161; padding: 1px 3px;";
const char *const STALE_CELL_STYLE = "background: rgba(224, 224, 224, 200); color: #757575; padding: 1px 3px;";
const char *const STALE_NOTE_STYLE = "background: #e0e0e0; color: #424242; padding: 1px 3px;";

QLabel *cell(const QString &text, const char *style, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(CELL_FONT);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QString::fromLatin1(style));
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
    mStaleLabel = cell(QString(), STALE_NOTE_STYLE, this);
    mStaleLabel->hide();
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("DepthTable { background: #757575; }"));
    setCursor(Qt::OpenHandCursor);
    const QStringList titles{QStringLiteral("KL"), QStringLiteral(" Mua "), QStringLiteral(" Bán "),
                             QStringLiteral("KL")};
    for (int column = 0; column < COLUMNS; ++column) {
        mHeaders.append(cell(titles.at(column), HEADER_STYLE, this));
        mGrid->addWidget(mHeaders.back(), 0, column);
    }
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
    const QString header = QString::fromLatin1(mStale ? STALE_HEADER_STYLE : HEADER_STYLE);
    const QString cells = QString::fromLatin1(mStale ? STALE_CELL_STYLE : CELL_STYLE);
    for (QLabel *label : mHeaders) {
        label->setStyleSheet(header);
    }
    for (const CellRow &row : mCells) {
        for (QLabel *label : row) {
            label->setStyleSheet(cells);
        }
    }
}

void DepthTable::setRows(const QList<QStringList> &rows) {
    if (rows != mShown) {
        while (mCells.size() < rows.size()) {
            addCellRow();
        }
        for (qsizetype row = 0; row < mCells.size(); ++row) {
            const bool used = row < rows.size();
            for (int column = 0; column < COLUMNS; ++column) {
                QLabel *label = mCells.at(row).at(static_cast<size_t>(column));
                if (used) {
                    label->setText(column < rows.at(row).size() ? rows.at(row).at(column) : QString());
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
        cells.at(static_cast<size_t>(column)) = cell(QString(), mStale ? STALE_CELL_STYLE : CELL_STYLE, this);
        mGrid->addWidget(cells.at(static_cast<size_t>(column)), row, column);
    }
    mCells.append(cells);
    // The note on stale depth stays under the last row.
    mGrid->removeWidget(mStaleLabel);
    mGrid->addWidget(mStaleLabel, row + 1, 0, 1, COLUMNS);
}

void DepthTable::place() {
    const ChartWindowSetting &setting = mWindow.setting;
    move(static_cast<int>(setting.tableOffsetX * setting.currentWidth),
         static_cast<int>(setting.tableOffsetY * setting.currentHeight));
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
    setting.tableOffsetX += delta.x() / setting.currentWidth;
    setting.tableOffsetY += delta.y() / setting.currentHeight;
    mWindow.state.mTableAnchor = event->globalPosition();
    place();
    event->accept();
}
