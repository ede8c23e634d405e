/*
 * Shows the watchlists as a sortable table, with a combo box to pick, add, rename and delete
 * lists. The lists live in appData: place 0 is mWatchList, and places from 1 up are
 * mOtherWatchLists. Every edit writes them back through store() and then rebuilds the table from
 * them. rebuild refills all rows and hands the names to WatchQuotes, and showQuote fills each
 * row's quote cells as quotes arrive, widening columns and flashing a moved price. While the panel
 * is shown, a half-second timer rebuilds when the stored list changed elsewhere. A removal can be
 * undone for six seconds.
 */
#include "watchlistpanel.h"

#include "analysis/chartpalette.h"
#include "analysis/indicatorpainting.h"
#include "chart/quotetext.h"
#include "chart/symbolformations.h"
#include "chart/symbolpick.h"
#include "chart/watchlistpage.h"
#include "core/appdata.h"
#include "core/logging.h"
#include "core/symbolservices.h"
#include "core/translations.h"

#include <QComboBox>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int UNDO_MS = 6000;
constexpr int FLASH_ALPHA = 64;
constexpr int FLASH_MS = 600;
constexpr int SYNC_MS = 500;

// A cell that sorts by the number it shows (kept under Qt::UserRole), not by its text.
class SortItem : public QTableWidgetItem {
public:
    // Cells that hold a number compare numerically, a cell without a number sorts before one with
    // a number, and two text-only cells compare by locale. For example, volumes 900 and 12000
    // order as numbers, where text order would put 12000 first.
    bool operator<(const QTableWidgetItem &other) const override {
        const QVariant mine = data(Qt::UserRole);
        const QVariant theirs = other.data(Qt::UserRole);
        if (mine.isValid() && theirs.isValid()) {
            return mine.toDouble() < theirs.toDouble();
        }
        if (mine.isValid() != theirs.isValid()) {
            return theirs.isValid(); // a cell without a value sorts first
        }
        return text().localeAwareCompare(other.text()) < 0;
    }
};

// The table of the panel: a drop moves the dragged symbol instead of copying cells over.
class WatchTable : public QTableWidget {
public:
    // The panel is the table's parent, so the panel owns the table.
    WatchTable(WatchlistPanel *panel)
        : QTableWidget(0, WATCH_COLUMNS, panel)
        , mPanel(panel) {}

protected:
    void dropEvent(QDropEvent *event) override {
        // IgnoreAction stops QTableWidget from moving cells itself; the panel reorders the stored
        // list and rebuilds instead. rowAt gives -1 below the last row.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        mPanel->dropCurrentOn(rowAt(event->position().toPoint().y()));
    }

private:
    WatchlistPanel *mPanel;
};

// A column number outside WatchColumn gives an empty title.
QString headerText(int column) {
    switch (static_cast<WatchColumn>(column)) {
    case WatchColumn::Symbol:
        return text(u"msg", u"col_symbol");
    case WatchColumn::Name:
        return text(u"msg", u"col_name");
    case WatchColumn::Last:
        return text(u"msg", u"col_last");
    case WatchColumn::Change:
        return text(u"msg", u"col_change");
    case WatchColumn::Percent:
        return text(u"msg", u"col_percent");
    case WatchColumn::Volume:
        return text(u"msg", u"col_volume");
    case WatchColumn::High:
        return text(u"msg", u"col_high");
    case WatchColumn::Low:
        return text(u"msg", u"col_low");
    case WatchColumn::Formations:
        return text(u"msg", u"col_formations");
    }
    return {};
}

QToolButton *toolButton(const QString &label, const QString &tip, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setText(label);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

// The number under Qt::UserRole is what SortItem compares. An empty optional stores an invalid
// QVariant, so that cell sorts first.
void setCell(QTableWidgetItem *cell, const QString &shown, std::optional<double> value, QRgb colour) {
    cell->setText(shown);
    cell->setData(Qt::UserRole, value ? QVariant(*value) : QVariant());
    cell->setForeground(QColor::fromRgba(colour));
}

// The symbols of a list by its place: 0 the first, stored under "watchlist"; a place past the
// lists reads the first.
QStringList &symbols(int list) {
    // Any place outside 1 to the count of other lists, negatives included, falls back to the first
    // list, so an outdated place never indexes past mOtherWatchLists.
    if (list <= 0 || list > static_cast<int>(appData.mOtherWatchLists.size())) {
        return appData.mWatchList;
    }
    return appData.mOtherWatchLists.at(static_cast<size_t>(list - 1)).mSymbols;
}

} // namespace

WatchlistPanel::WatchlistPanel(QWidget *parent)
    : QWidget(parent)
    , mShortNames(symbolShortNames()) {
    setObjectName(QStringLiteral("watchlistPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    auto *top = new QHBoxLayout;
    mLists = new QComboBox(this);
    mLists->setObjectName(QStringLiteral("watchlists"));
    // The combo box's line edit is the rename field. NoInsert keeps Return from adding the typed
    // text as a new item, and renameList handles it instead.
    mLists->setEditable(true);
    mLists->setInsertPolicy(QComboBox::NoInsert);
    top->addWidget(mLists, 1);
    auto *add = toolButton(QStringLiteral("+"), text(u"msg", u"watchlist_add"), this);
    add->setObjectName(QStringLiteral("addList"));
    top->addWidget(add);
    mDelete = toolButton(QString::fromUtf8("\u2212"), text(u"msg", u"watchlist_delete"), this);
    mDelete->setObjectName(QStringLiteral("deleteList"));
    top->addWidget(mDelete);
    column->addLayout(top);

    mTable = new WatchTable(this);
    mTable->setObjectName(QStringLiteral("watchTable"));
    for (int i = 0; i < WATCH_COLUMNS; ++i) {
        mTable->setHorizontalHeaderItem(i, new QTableWidgetItem(headerText(i)));
    }
    mTable->verticalHeader()->hide();
    mTable->setWordWrap(false); // one line a row: a long name is cut with an ellipsis
    mTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    mTable->setSelectionMode(QAbstractItemView::SingleSelection);
    mTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mTable->setDragDropMode(QAbstractItemView::InternalMove);
    mTable->setDragEnabled(true);
    mTable->setDropIndicatorShown(true);
    mTable->viewport()->setAcceptDrops(true);
    mTable->horizontalHeader()->setSectionsClickable(true);
    mTable->horizontalHeader()->setSortIndicatorShown(true);
    // Section -1 means no column is sorted, so the rows stay in the stored order until a header is
    // clicked.
    mTable->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder); // the user's order first
    // The long name gives way first, so the numbers stay readable in a narrow panel. The columns
    // fit their texts at each rebuild and widen for a longer price, but a live price does not
    // make the header measure every row again (that cost more than the rest of a watchlist).
    mTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    mTable->horizontalHeader()->setSectionResizeMode(static_cast<int>(WatchColumn::Name), QHeaderView::Stretch);
    // The filter catches Return, Enter, Delete and Backspace before the table sees them; see
    // eventFilter.
    mTable->installEventFilter(this);
    column->addWidget(mTable, 1);

    mUndoBar = new QWidget(this);
    auto *undoRow = new QHBoxLayout(mUndoBar);
    undoRow->setContentsMargins(4, 0, 4, 0);
    mUndoText = new QLabel(mUndoBar);
    undoRow->addWidget(mUndoText, 1);
    mUndo = toolButton(text(u"msg", u"undo"), QString(), mUndoBar);
    mUndo->setObjectName(QStringLiteral("undoRemove"));
    undoRow->addWidget(mUndo);
    mUndoBar->hide();
    column->addWidget(mUndoBar);
    mUndoTimer.setSingleShot(true);
    mUndoTimer.setInterval(UNDO_MS);

    connect(add, &QToolButton::clicked, this, &WatchlistPanel::addList);
    connect(mDelete, &QToolButton::clicked, this, &WatchlistPanel::deleteList);
    connect(mUndo, &QToolButton::clicked, this, &WatchlistPanel::undoRemove);
    // When the undo time runs out, the removal is forgotten and the bar hides.
    connect(&mUndoTimer, &QTimer::timeout, this, [this] {
        mRemoved.reset();
        mUndoBar->hide();
    });
    // activated fires only on the user's choice, so the setCurrentIndex call in fillListNames does
    // not trigger a rebuild.
    connect(mLists, &QComboBox::activated, this, [this](int index) {
        mList = index;
        rebuild();
    });
    connect(mLists->lineEdit(), &QLineEdit::returnPressed, this, [this] { renameList(mLists->currentText()); });
    connect(mTable, &QTableWidget::cellDoubleClicked, this, [this] { openCurrent(); });
    // The sort is applied directly because rebuild keeps the table's own sorting turned off.
    connect(mTable->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int section, Qt::SortOrder order) { mTable->sortItems(section, order); });
    connect(&mQuotes, &WatchQuotes::changed, this, &WatchlistPanel::showQuote);
    mSync.setInterval(SYNC_MS);
    // Polls the stored list every 500 ms while the panel is shown and rebuilds only when it
    // differs from what the table last showed, which catches edits made elsewhere, such as on the
    // watchlist page.
    connect(&mSync, &QTimer::timeout, this, [this] {
        if (shownSymbols() != mShownNames) {
            rebuild();
        }
    });
    reload();
}

QStringList WatchlistPanel::shownSymbols() const {
    return symbols(mList);
}

void WatchlistPanel::reload() {
    // Brings the list place back into range after lists shrank: with two other lists, place 5
    // becomes 2.
    mList = std::clamp(mList, 0, static_cast<int>(appData.mOtherWatchLists.size()));
    fillListNames();
    rebuild();
}

void WatchlistPanel::fillListNames() {
    mLists->clear();
    // A first list with no name shows the translated default name.
    mLists->addItem(appData.mWatchListName.isEmpty() ? text(u"msg", u"watchlist_default") : appData.mWatchListName);
    for (const NamedList &list : appData.mOtherWatchLists) {
        mLists->addItem(list.mName);
    }
    mLists->setCurrentIndex(mList);
    // Deleting is offered only while at least two lists exist.
    mDelete->setEnabled(mLists->count() > 1);
}

void WatchlistPanel::rebuild() {
    const QStringList names = symbols(mList);
    mShownNames = names;
    // The current symbol is remembered by its text, so the selection follows it through the
    // clearing and the sorting.
    const QTableWidgetItem *currentCell = mTable->item(mTable->currentRow(), 0);
    const QString current = currentCell == nullptr ? QString() : currentCell->text();
    // Sorting stays off while filling, so that setting items cannot reorder the rows in the middle
    // of the loop.
    mTable->setSortingEnabled(false);
    mTable->clearContents();
    mTable->setRowCount(static_cast<int>(names.size()));
    for (int row = 0; row < names.size(); ++row) {
        for (int column = 0; column < WATCH_COLUMNS; ++column) {
            // Every cell is a new SortItem, so showQuote and widenFor can rely on each cell
            // existing.
            mTable->setItem(row, column, new SortItem);
        }
        mTable->item(row, static_cast<int>(WatchColumn::Symbol))->setText(names.at(row));
        mTable->item(row, static_cast<int>(WatchColumn::Name))->setText(mShortNames.value(names.at(row)));
    }
    // With the shown prices cleared, the first quotes after a rebuild set a baseline and do not
    // flash.
    mShownLast.clear();
    mQuotes.setNames(names);
    for (const QString &name : names) {
        showQuote(name);
    }
    fitColumns();
    const QHeaderView *header = mTable->horizontalHeader();
    // Re-applies a chosen header sort to the new rows; with no sorted column the list's own order
    // stays.
    if (header->sortIndicatorSection() >= 0 && header->sortIndicatorSection() < WATCH_COLUMNS) {
        mTable->sortItems(header->sortIndicatorSection(), header->sortIndicatorOrder());
    }
    const int keep = rowOf(current);
    // Keeps the previous symbol selected if it is still listed; otherwise selects the first row,
    // or no row for an empty list.
    mTable->setCurrentCell(keep >= 0 ? keep : (names.isEmpty() ? -1 : 0), 0);
}

void WatchlistPanel::fitColumns() {
    for (int column = 0; column < WATCH_COLUMNS; ++column) {
        if (column != static_cast<int>(WatchColumn::Name)) {
            mTable->resizeColumnToContents(column);
        }
    }
}

// The style's text margins on both sides, the grid line the cell gives up, and the text's
// fractional width rounded up: a text that fits exactly is drawn whole, not elided.
void WatchlistPanel::widenFor(const QTableWidgetItem *cell) {
    const int margins = 2 * (mTable->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, mTable) + 1);
    const int grid = mTable->showGrid() ? 1 : 0;
    const double advance = QFontMetricsF(mTable->font()).horizontalAdvance(cell->text());
    // For example, a text 41.3 pixels wide, with a focus margin of 2 and the grid shown, needs 42
    // + 1 + 6 + 1 = 50 pixels.
    const int needed = static_cast<int>(std::ceil(advance)) + 1 + margins + grid;
    // Columns only grow here; the next rebuild's fitColumns can narrow them again.
    if (needed > mTable->columnWidth(cell->column())) {
        mTable->setColumnWidth(cell->column(), needed);
    }
}

int WatchlistPanel::rowOf(const QString &name) const {
    for (int row = 0; row < mTable->rowCount(); ++row) {
        // Matches the text of column 0, and the first row that matches wins.
        if (const QTableWidgetItem *cell = mTable->item(row, 0); cell != nullptr && cell->text() == name) {
            return row;
        }
    }
    return -1;
}

void WatchlistPanel::showQuote(const QString &name) {
    const int row = rowOf(name);
    if (row < 0) {
        return;
    }
    const WatchQuote quote = mQuotes.quote(name);
    const std::optional<Quote> &q = quote.mQuote;
    // A live quote takes its change colour; a stored one takes the stale text colour.
    const QRgb colour = quote.mLive ? changeColour(q) : chartPalette().mStaleText;
    const auto cell = [this, row](WatchColumn column) { return mTable->item(row, static_cast<int>(column)); };
    setCell(cell(WatchColumn::Last), lastText(q), q ? std::optional(q->mLast) : std::nullopt, colour);
    if (!quote.mLive) {
        // A stored price is no current one: the row says so instead of showing a change.
        setCell(cell(WatchColumn::Change), text(u"msg", u"not_live"), std::nullopt, colour);
        setCell(cell(WatchColumn::Percent), QString(), std::nullopt, colour);
    } else {
        setCell(cell(WatchColumn::Change), changeText(q), q ? q->change() : std::nullopt, colour);
        setCell(cell(WatchColumn::Percent), percentText(q), q ? q->changePercent() : std::nullopt, colour);
    }
    // Volume, high and low are never coloured by the change: they use the plain text colour while
    // live and the stale colour otherwise.
    const QRgb plain = quote.mLive ? chartPalette().mText : chartPalette().mStaleText;
    setCell(cell(WatchColumn::Volume), volumeText(q), q ? std::optional(double(q->mVolume)) : std::nullopt, plain);
    setCell(cell(WatchColumn::High), q ? formatLabel(q->mHigh) : QString(), q ? std::optional(q->mHigh) : std::nullopt,
            plain);
    setCell(cell(WatchColumn::Low), q ? formatLabel(q->mLow) : QString(), q ? std::optional(q->mLow) : std::nullopt,
            plain);
    const QString formations = symbolFormations(name).value_or(QString());
    cell(WatchColumn::Formations)->setText(formations);
    cell(WatchColumn::Formations)->setToolTip(formations); // the column may cut a long text
    for (const WatchColumn column : {WatchColumn::Last, WatchColumn::Change, WatchColumn::Percent, WatchColumn::Volume,
                                     WatchColumn::High, WatchColumn::Low, WatchColumn::Formations}) {
        widenFor(cell(column));
    }
    const auto shown = mShownLast.find(name);
    // Flashes when the live last price moved from the one shown before: the cell background takes
    // the up or down colour at alpha 64 of 255 for 600 ms.
    if (q && quote.mLive && shown != mShownLast.end() && *shown != q->mLast) {
        QColor flash = QColor::fromRgba(q->mLast > *shown ? chartPalette().mPriceUp : chartPalette().mPriceDown);
        flash.setAlpha(FLASH_ALPHA);
        cell(WatchColumn::Last)->setBackground(flash);
        // The row may have moved or gone by the time this runs, so it is looked up again by name.
        QTimer::singleShot(FLASH_MS, this, [this, name] {
            if (const int at = rowOf(name); at >= 0) {
                mTable->item(at, static_cast<int>(WatchColumn::Last))->setBackground(QBrush());
            }
        });
    }
    // Without a quote, the previously shown price stays, so the next real quote is compared
    // against it.
    if (q) {
        mShownLast.insert(name, q->mLast);
    }
}

void WatchlistPanel::addList() {
    // The new list is numbered by its place counting the first list as 1: with two other lists
    // already there, the new one is numbered 4.
    appData.mOtherWatchLists.push_back(
        {text(u"msg", u"watchlist_new").arg(appData.mOtherWatchLists.size() + 2), QStringList()});
    // After the push, the size of mOtherWatchLists equals the new list's place.
    mList = static_cast<int>(appData.mOtherWatchLists.size());
    store();
    reload();
    // The name is selected so typing replaces it right away; Return then renames the list through
    // renameList.
    mLists->lineEdit()->selectAll();
    mLists->setFocus();
}

void WatchlistPanel::renameList(const QString &name) {
    const QString trimmed = name.trimmed();
    // An empty or blank name is refused, and the combo box shows the stored names again.
    if (trimmed.isEmpty()) {
        fillListNames();
        return;
    }
    if (mList == 0) {
        appData.mWatchListName = trimmed;
    } else {
        appData.mOtherWatchLists.at(static_cast<size_t>(mList - 1)).mName = trimmed;
    }
    store();
    fillListNames();
}

void WatchlistPanel::deleteList() {
    if (appData.mOtherWatchLists.empty()) {
        return; // one list always stays
    }
    if (mList == 0) {
        // The next list becomes the first, the one every version reads.
        appData.mWatchList = appData.mOtherWatchLists.front().mSymbols;
        appData.mWatchListName = appData.mOtherWatchLists.front().mName;
        appData.mOtherWatchLists.erase(appData.mOtherWatchLists.begin());
    } else {
        appData.mOtherWatchLists.erase(appData.mOtherWatchLists.begin() + (mList - 1));
        // The list before the deleted one becomes the current list.
        --mList;
    }
    // A pending undo refers to list places that have just shifted, so it is dropped.
    mRemoved.reset();
    mUndoBar->hide();
    store();
    reload();
}

void WatchlistPanel::removeCurrent() {
    const int row = mTable->currentRow();
    if (row < 0) {
        return;
    }
    const QString name = mTable->item(row, 0)->text();
    QStringList &list = symbols(mList);
    // The symbol is looked up in the stored list, because in a sorted table a row number need not
    // match the symbol's place in the list.
    const int position = static_cast<int>(list.indexOf(name));
    if (position < 0) {
        return;
    }
    list.removeAt(position);
    // The list and place are kept so that undo can put the symbol back where it was.
    mRemoved = Removed{mList, position, name};
    mUndoText->setText(text(u"msg", u"watchlist_removed").arg(name));
    mUndoBar->show();
    mUndoTimer.start();
    store();
    rebuild();
    // Selects the row that took the removed one's place, or the new last row when the last row was
    // removed.
    mTable->setCurrentCell(std::min(row, mTable->rowCount() - 1), 0);
}

void WatchlistPanel::undoRemove() {
    if (!mRemoved) {
        return;
    }
    QStringList &list = symbols(mRemoved->mList);
    // A symbol added back in the meantime is not duplicated, and the place is clamped because the
    // list may have shrunk.
    if (!list.contains(mRemoved->mName)) {
        list.insert(std::clamp(mRemoved->mPosition, 0, static_cast<int>(list.size())), mRemoved->mName);
    }
    // Undo returns to the list the symbol came from; reload then fills the names and the table for
    // that list.
    mList = mRemoved->mList;
    const QString name = mRemoved->mName;
    mRemoved.reset();
    mUndoTimer.stop();
    mUndoBar->hide();
    store();
    reload();
    mTable->setCurrentCell(rowOf(name), 0);
}

void WatchlistPanel::openCurrent() {
    const int row = mTable->currentRow();
    if (row >= 0) {
        showInTopWindow(mTable->item(row, 0)->text());
    }
}

void WatchlistPanel::dropCurrentOn(int row) {
    // The current row is taken as the dragged one.
    const QTableWidgetItem *dragged = mTable->item(mTable->currentRow(), static_cast<int>(WatchColumn::Symbol));
    if (dragged == nullptr) {
        return;
    }
    const QStringList order = shownSymbols();
    const QTableWidgetItem *over = mTable->item(row, static_cast<int>(WatchColumn::Symbol));
    // A drop below the rows, or on a row with no symbol cell, appends the symbol; otherwise it
    // goes before the symbol it was dropped on.
    const int before = over == nullptr ? static_cast<int>(order.size()) : static_cast<int>(order.indexOf(over->text()));
    mTable->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder); // the order is the user's again
    moveSymbol(dragged->text(), before);
}

void WatchlistPanel::moveSymbol(const QString &name, int before) {
    QStringList &list = symbols(mList);
    const qsizetype from = list.indexOf(name);
    if (from < 0) {
        return;
    }
    list.removeAt(from);
    // Removing first shifts later places down by one. Moving the symbol at place 1 before the one
    // at 4 inserts it at 3, just before that symbol.
    list.insert(std::clamp<qsizetype>(before > from ? before - 1 : before, 0, list.size()), name);
    store();
    rebuild();
    mTable->setCurrentCell(rowOf(name), 0);
}

bool WatchlistPanel::eventFilter(QObject *watched, QEvent *event) {
    // Return and Enter open the current symbol, and Delete and Backspace remove it; returning true
    // keeps the table from handling those keys as well.
    if (watched == mTable && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openCurrent();
            return true;
        }
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            removeCurrent();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WatchlistPanel::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Rebuilding on show picks up changes made while the panel was hidden and the sync timer was
    // stopped.
    mSync.start();
    rebuild();
}

void WatchlistPanel::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    mSync.stop();
    // While hidden, the panel asks WatchQuotes for no names; the rebuild in showEvent sets them
    // again.
    mQuotes.setNames({});
    mShownNames.clear();
}

void WatchlistPanel::store() {
    // The flag marks the settings as changed. Without a registered writer, the edit lasts only for
    // this run.
    appData.mToSaveSetting = true;
    if (symbolServices().writeSettings) {
        symbolServices().writeSettings();
    } else {
        spdlog::info("watchlist: no settings writer; the change holds for this run");
    }
}
