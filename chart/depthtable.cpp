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
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("DepthTable { background: #757575; }"));
    setCursor(Qt::OpenHandCursor);
    const QStringList titles{QStringLiteral("KL"), QStringLiteral(" Mua "), QStringLiteral(" Bán "),
                             QStringLiteral("KL")};
    for (int column = 0; column < COLUMNS; ++column) {
        mGrid->addWidget(cell(titles.at(column), HEADER_STYLE, this), 0, column);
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
        cells.at(static_cast<size_t>(column)) = cell(QString(), CELL_STYLE, this);
        mGrid->addWidget(cells.at(static_cast<size_t>(column)), row, column);
    }
    mCells.append(cells);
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
