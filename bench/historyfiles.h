#pragma once

// History files as a chart finds them on disk: Vietnamese session minutes of whole years, with
// the fifteen-minute file folded from them, written into an app folder.

#include "core/aggregation.h"
#include "core/appdata.h"
#include "core/bar.h"
#include "core/barfile.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <spdlog/spdlog.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int WEEKDAYS_PER_YEAR = 250;

// Vietnamese session minutes of the given number of weekdays, the last one today.
[[maybe_unused]] std::vector<Bar> sessionMinutes(int weekdays) {
    std::vector<QDate> days;
    for (QDate day = QDate::currentDate(); static_cast<int>(days.size()) < weekdays; day = day.addDays(-1)) {
        if (day.dayOfWeek() <= 5) {
            days.push_back(day);
        }
    }
    std::vector<Bar> bars;
    bars.reserve(static_cast<size_t>(weekdays) * 260);
    for (auto it = days.rbegin(); it != days.rend(); ++it) {
        const int64_t ymd = it->year() * 10000 + it->month() * 100 + it->day();
        for (int minute = 9 * 60; minute <= 14 * 60 + 45; ++minute) {
            const int hhmm = (minute / 60) * 100 + minute % 60;
            if (hhmm > 1130 && hhmm < 1300) {
                continue;
            }
            const double price = 50.0 + 5.0 * std::sin(static_cast<double>(bars.size()) / 3000.0);
            bars.emplace_back(ymd, hhmm * 100, price, price + 0.1, price - 0.1, price + 0.02, 100 + minute);
        }
    }
    return bars;
}

// A benchmark without its files measures nothing: a failed write ends the program.
[[maybe_unused]] void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::abort();
    }
}

// The one-minute and ".m15" files of the symbol, years long, in the folder.
[[maybe_unused]] void writeYears(const QDir &folder, const QString &name, int years) {
    const std::vector<Bar> minutes = sessionMinutes(years * WEEKDAYS_PER_YEAR);
    std::vector<Bar> quarters;
    for (const Bar &bar : minutes) {
        addBar2TnBarList(bar, 15, quarters, false);
    }
    writeFile(folder.filePath(name), serialize(minutes));
    writeFile(folder.filePath(name + QStringLiteral(".m15")), serialize(quarters));
}

// A Qt application and a temporary app folder for a benchmark's whole run, with logging off.
struct BenchAppFolder {
    BenchAppFolder() {
        spdlog::set_level(spdlog::level::off);
        appData.mAppDocDir = mDir.path();
    }

    int mArgc = 1;
    char mName[8] = "bench";
    char *mArgv[1] = {mName};
    QCoreApplication mApp{mArgc, mArgv};
    QTemporaryDir mDir;
};

} // namespace
