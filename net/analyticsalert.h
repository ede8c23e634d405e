#pragma once

// The alert a single new analytics line deserves, one box at a time: lines that come in a burst
// must not stack boxes the user has to close one by one. A line that arrives while a box is open
// waits for it to close, the newest text replacing one that waited. (A line the program already
// holds is not announced at all: the live stream drops it.)

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class AnalyticsAlert {
public:
    // The box (or the toast) for a new line.
    void announce(const QString &line);

private:
    void show(const QString &message);
    QCoro::Task<> showUntilNoneWaits(QString message);

    std::optional<QString> mWaiting;
    bool mOpen = false;
};

AnalyticsAlert &analyticsAlert();
