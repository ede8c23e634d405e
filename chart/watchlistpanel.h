#pragma once

// The desktop's watchlist beside the charts: one named list at a time as a table of quotes
// (symbol, short name, last, change, percent, volume, high, low, formations) that sorts by the
// clicked column, moves with Up and Down, opens the current symbol in the active window on Enter
// or a double click, removes it on Delete with a moment to undo, and reorders by drag and drop.
// The lists are added, renamed (edit the list's name and press Enter) and deleted at the top.

#include "chart/watchquotes.h"

#include <QHash>
#include <QTimer>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;

enum class WatchColumn { Symbol, Name, Last, Change, Percent, Volume, High, Low, Formations };
inline constexpr int WATCH_COLUMNS = 9;

class WatchlistPanel : public QWidget {
    Q_OBJECT

public:
    explicit WatchlistPanel(QWidget *parent = nullptr);

    [[nodiscard]] QTableWidget *table() const { return mTable; }

    [[nodiscard]] QComboBox *lists() const { return mLists; }

    [[nodiscard]] QToolButton *undoButton() const { return mUndo; }

    // The symbols of the list shown, in their stored order.
    [[nodiscard]] QStringList shownSymbols() const;

    void addList();
    void renameList(const QString &name);
    void deleteList();

    // Removes the current row's symbol; the undo bar offers it back for a few seconds.
    void removeCurrent();
    void undoRemove();

    // Shows the current row's symbol in the active chart window.
    void openCurrent();

    // A drop of the current row on a row of the table (or below the rows: -1): the dragged symbol
    // moves before the one dropped on, and the table shows the user's order again.
    void dropCurrentOn(int row);

    // Moves a symbol of the list shown before the one at position `before` (the end: its size).
    void moveSymbol(const QString &name, int before);

    // Rebuilds from the stored lists (another view may have changed them).
    void reload();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A hidden panel follows nothing: its ticks stop until it shows again.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void fillListNames();
    void rebuild();
    void showQuote(const QString &name);
    void fitColumns();
    void widenFor(const QTableWidgetItem *cell);
    [[nodiscard]] int rowOf(const QString &name) const;
    void store();

    struct Removed {
        int mList = 0;
        int mPosition = 0;
        QString mName;
    };

    QComboBox *mLists = nullptr;
    QToolButton *mDelete = nullptr;
    QTableWidget *mTable = nullptr;
    QWidget *mUndoBar = nullptr;
    QLabel *mUndoText = nullptr;
    QToolButton *mUndo = nullptr;
    QTimer mUndoTimer;
    QTimer mSync; // the chart's menu and the phone's page change the lists too
    QStringList mShownNames;
    std::optional<Removed> mRemoved;
    int mList = 0;
    WatchQuotes mQuotes;
    QHash<QString, QString> mShortNames;
    QHash<QString, double> mShownLast;
};
