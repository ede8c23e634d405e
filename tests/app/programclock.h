#pragma once

// What the tests that start the built program against the development server share: a market clock
// whose minute turns while the program runs, and a wait that keeps the event loop turning.

#include "../server/serverharness.h"

#include <QElapsedTimer>
#include <QTest>

#include <cstdint>
#include <functional>

// The market clock starts ten seconds before 10:01.
inline constexpr const char *CLOCK = "20240105100050";
inline constexpr int64_t NEXT_MINUTE = 20240105100100;

inline bool waitUntil(const std::function<bool()> &condition, int ms = WAIT_MS) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms) {
            return false;
        }
        QTest::qWait(50);
    }
    return true;
}
