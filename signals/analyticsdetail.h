#pragma once

// One analytics day: the strength curve of the days up to it and the day's buy and sell lists,
// from which a symbol opens in the front chart window.

#include "analyticsline.h"

#include <QWidget>

#include <functional>
#include <map>

class QVBoxLayout;
class StrengthCurve;

class AnalyticsDetail : public QWidget {
public:
    // entry: 0 for the newest line; fromAlert: opened directly, not from the list.
    AnalyticsDetail(int entry, bool fromAlert, QWidget *parent = nullptr);

    // Called after a symbol was opened, when the detail was opened from the list.
    std::function<void()> onSymbolOpened;

    StrengthCurve *mCurve = nullptr;
    AnalyticsLine mLine;

private:
    void addSymbols(QVBoxLayout &column, const QStringList &names, bool sell);
    void openSymbol(const QString &name);

    bool mFromAlert;
    bool mOpening = false;
};

// The full names in the local "syminfo" file of the names asked for (stocks only).
std::map<QString, QString> fullNames(const QStringList &names);
