#pragma once

// The market-stage label of each analytics day, derived from the strength values of the days
// before it.

#include <QString>
#include <QStringList>

#include <map>

// The labels (translations) by day for the strength series of the newest 500 lines; none with 40
// or fewer strength values.
std::map<int, QString> computeMarketStages(const QStringList &analytics);
