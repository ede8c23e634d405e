#pragma once

// The trades screen: world and Vietnamese trades on two tabs, the last eight days first, then every
// trade key with its history on demand. Tapping a trade shows it on the front chart window.

#include "tradeview.h"

#include <QDateTime>
#include <QWidget>

#include <array>
#include <optional>

class QScrollArea;
class QTabWidget;
class QVBoxLayout;

class TradesList : public QWidget {
public:
    // now: the current UTC time, which sets the eight-day cut-off.
    explicit TradesList(QDateTime nowUtc = QDateTime::currentDateTimeUtc(), QWidget *parent = nullptr);

    static constexpr int WORLD_TAB = 0;
    static constexpr int VN_TAB = 1;

    QTabWidget *mTabWidget;

private:
    struct Tab {
        bool world = true;
        QScrollArea *area = nullptr;
        std::optional<QString> expanded; // the trade key shown with its trades
    };

    void build(int tab);
    void addRecent(QVBoxLayout &column, bool world);
    void addKeys(QVBoxLayout &column, int tab);
    QWidget *tradeRow(const TradeInfo &info, bool world, bool withTimeframe);
    void tapKey(int tab, const QString &key);
    void tapTrade(const TradeInfo &info);

    int64_t mCutoff;
    std::array<Tab, 2> mTabs;
    bool mSwitching = false;
};
