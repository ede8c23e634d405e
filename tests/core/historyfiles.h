#pragma once

// History files for tests: minute bars of whole days, written as a symbol's one-minute and ".m15"
// files in the app folder, and read back.

#include "core/aggregation.h"
#include "core/barfile.h"
#include "core/historyappend.h"
#include "core/savecoalescer.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>
#include <vector>

inline int64_t ymdOf(QDate day) {
    return day.year() * 10000 + day.month() * 100 + day.day();
}

// The local date that many days before today, as yyyymmdd.
inline int64_t ymdDaysAgo(int days) {
    return ymdOf(QDate::currentDate().addDays(-days));
}

// Minute bars of the given days: around the clock, or in the Vietnamese sessions. The close drifts
// gently around price (never by more than 1 % a day), so no series looks corrupted.
inline std::vector<Bar> minutesOfDays(const std::vector<int64_t> &days, bool roundTheClock, double price = 50.0) {
    std::vector<Bar> bars;
    for (const int64_t ymd : days) {
        for (int minute = 0; minute < 24 * 60; ++minute) {
            const int hhmm = (minute / 60) * 100 + minute % 60;
            if (roundTheClock || (hhmm >= 900 && hhmm <= 1130) || (hhmm >= 1300 && hhmm <= 1445)) {
                const double close = price * (1.0 + 0.005 * std::sin(static_cast<double>(bars.size()) / 40.0));
                bars.emplace_back(ymd, hhmm * 100, close, close + 0.05, close - 0.05, close, 100 + minute);
            }
        }
    }
    return bars;
}

// count consecutive calendar days ending with the last one, oldest first.
inline std::vector<int64_t> daysEndingAt(QDate last, int count) {
    std::vector<int64_t> days;
    for (int i = count - 1; i >= 0; --i) {
        days.push_back(ymdOf(last.addDays(-i)));
    }
    return days;
}

inline std::vector<Bar> foldedTo(const std::vector<Bar> &bars, int tf, bool isFx) {
    std::vector<Bar> list;
    for (const Bar &bar : bars) {
        addBar2TnBarList(bar, tf, list, isFx);
    }
    return list;
}

inline bool writeBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the minutes as the symbol's one-minute file and their fifteen-minute bars as its ".m15".
inline bool writeHistory(const QString &dir, const QString &name, const std::vector<Bar> &minutes, bool isFx) {
    return writeBytes(QDir(dir).filePath(name), serialize(minutes)) &&
           writeBytes(QDir(dir).filePath(name + QStringLiteral(".m15")), serialize(foldedTo(minutes, 15, isFx)));
}

inline std::vector<Bar> readHistoryFile(const QString &path) {
    return byteToBars(readBytes(path));
}

// The bars with open, high, low and close before the day ymd multiplied by factor.
inline std::vector<Bar> scaledBefore(std::vector<Bar> bars, int64_t ymd, double factor) {
    for (Bar &bar : bars) {
        if (bar.mDateTime / 1000000 < ymd) {
            bar.mOpen *= factor;
            bar.mHigh *= factor;
            bar.mLow *= factor;
            bar.mClose *= factor;
        }
    }
    return bars;
}

// Live minutes that stand for minutes a minute apart, each long after the save before it: every one
// is written at once, as the once-a-second limit on saves lets real minutes be.
class SaveEveryMinute {
public:
    SaveEveryMinute() { historySaveInterval() = std::chrono::milliseconds(0); }

    ~SaveEveryMinute() { historySaveInterval() = HISTORY_SAVE_INTERVAL; }

    SaveEveryMinute(const SaveEveryMinute &) = delete;
    SaveEveryMinute &operator=(const SaveEveryMinute &) = delete;
};

// A disk with room bytes left: a write that grows a file takes from the room; once it is used up a
// write stops short, and the next one fails with the system's reason, as on a full disk.
class FullDisk {
public:
    explicit FullDisk(qint64 room)
        : mRoom(room) {
        historyWriteCall() = [this](QFile &file, QByteArrayView bytes, QString &why) {
            return write(file, bytes, why);
        };
    }

    ~FullDisk() { historyWriteCall() = writeToDisk; }

    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    qint64 mRoom;

private:
    qint64 write(QFile &file, QByteArrayView bytes, QString &why) {
        const qint64 inPlace = std::max<qint64>(0, file.size() - file.pos());
        const qint64 allowed = std::min<qint64>(bytes.size(), inPlace + mRoom);
        if (allowed == 0) {
            why = QString::fromStdString(std::generic_category().message(ENOSPC));
            return -1;
        }
        const qint64 written = writeToDisk(file, bytes.first(allowed), why);
        mRoom -= std::max<qint64>(0, written - inPlace);
        return written;
    }
};
