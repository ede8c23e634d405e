#pragma once

// The analytics list: one entry per market day, newest first, with its strength, condition,
// market stage and buy and sell lists. More entries appear when the list is scrolled to its end.

#include "chart/uipalette.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <map>

class QScrollArea;
class QVBoxLayout;
class AnalyticsDetail;

// How an entry looks: its title, icon and subtitle, apart from the widgets.
struct AnalyticsEntry {
    QString title;
    bool redTitle = false;
    QChar glyph;
    Tone iconTone = Tone::Muted;
    QString subtitle; // rich text: the buy list, then the sell list in red
};

// The entry of one line, with the stage labels computed for the list.
AnalyticsEntry analyticsEntry(const QString &line, const std::map<int, QString> &stages);

class AnalyticsList : public QWidget {
public:
    explicit AnalyticsList(QWidget *parent = nullptr);

    static constexpr int FIRST_SHOWN = 22;
    static constexpr int MORE_SHOWN = 20;

    [[nodiscard]] int shownCount() const { return mShown; }

    // Shows more entries; the list calls it when scrolled to its end.
    void showMore();

    // Opens the detail of an entry over the list.
    AnalyticsDetail *openDetail(int entry);

    QScrollArea *mArea;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void addEntries(int upTo);

    QStringList mLines; // newest first, as when the screen opened
    QVBoxLayout *mColumn;
    int mShown = 0;
};
