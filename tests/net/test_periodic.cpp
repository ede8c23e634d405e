/*
 * Tests periodic(), which runs a coroutine pass after pass at an interval and hands each pass its
 * number. The loop ends when the returned StopHandle completes, when the connection is gone, or
 * when failures continue past the third pass. The fixture stands for an open connection by
 * pointing appData.mChannel at a socket that is never opened and storing a live connection in
 * mSubscription. close() clears both.
 */
#include "../logcapture.h"
#include "core/appdata.h"
#include "net/periodic.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;

// An open live connection as the loop sees it: both halves present.
class PeriodicTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }

    void TearDown() override { close(); }

    void open() {
        appData.mChannel = &mChannel;
        // A connection to a slot that does nothing is enough to make mSubscription count as
        // present.
        appData.mSubscription = QObject::connect(&mChannel, &QWebSocket::textMessageReceived, [] {});
    }

    void close() {
        QObject::disconnect(appData.mSubscription);
        appData.mSubscription = {};
        appData.mChannel = nullptr;
    }

    // Waits (bounded) until the handle completes.
    static bool waitFor(const std::shared_ptr<StopHandle> &handle) {
        QSignalSpy spy(handle.get(), &StopHandle::completed);
        // isCompleted is checked first, because completed may have fired before the spy existed.
        return handle->isCompleted() || spy.wait(5000);
    }

    QWebSocket mChannel; // never opened: the loop only asks whether the connection is there
};

TEST_F(PeriodicTest, CompletingBeforeTheFirstPassCallsNothing) {
    static int calls = 0;
    calls = 0;
    // The lambda captures nothing, so the counter is a static that is reset on each run.
    auto handle = periodic(10ms, [](int) -> QCoro::Task<bool> {
        ++calls;
        co_return true;
    });
    EXPECT_EQ(calls, 0) << "the handle comes back before the first pass";
    QSignalSpy completions(handle.get(), &StopHandle::completed);
    handle->complete();
    QTest::qWait(50);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(completions.count(), 1) << "the loop's own completion is skipped";
}

TEST_F(PeriodicTest, PassesRepeatUntilTheHandleCompletes) {
    static std::vector<int> passes;
    static std::shared_ptr<StopHandle> *current = nullptr;
    passes.clear();
    std::shared_ptr<StopHandle> handle;
    current = &handle;
    // current points at the local handle so the pass, which captures nothing, can complete it
    // during pass 2.
    handle = periodic(5ms, [](int pass) -> QCoro::Task<bool> {
        passes.push_back(pass);
        if (pass == 2) {
            (*current)->complete(); // the first bars arrived
        }
        co_return true;
    });
    ASSERT_TRUE(waitFor(handle));
    QTest::qWait(30);
    EXPECT_EQ(passes, (std::vector<int>{0, 1, 2}));
}

TEST_F(PeriodicTest, FailuresEndTheLoopFromTheFourthPassOn) {
    static std::vector<int> passes;
    passes.clear();
    LogCapture log;
    // Odd passes throw and even passes return false; both count as failures.
    auto handle = periodic(1ms, [](int pass) -> QCoro::Task<bool> {
        passes.push_back(pass);
        if (pass % 2 == 1) {
            throw std::runtime_error("server said no");
        }
        co_return false;
    });
    ASSERT_TRUE(waitFor(handle));
    EXPECT_EQ(passes, (std::vector<int>{0, 1, 2, 3})) << "failures at 0, 1 and 2 are forgiven";
    EXPECT_TRUE(log.contains("server said no"));
}

TEST_F(PeriodicTest, AClosedConnectionEndsTheLoopAndCompletesItsHandle) {
    static int calls = 0;
    calls = 0;
    // Closing first means the loop finds no connection, so it completes the handle without running
    // a pass.
    close();
    auto handle = periodic(1ms, [](int) -> QCoro::Task<bool> {
        ++calls;
        co_return true;
    });
    ASSERT_TRUE(waitFor(handle));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(handle->isCompleted()) << "the symbol counts as having no loop";
}

} // namespace
