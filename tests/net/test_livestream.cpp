/*
 * Tests how the live stream handles frames passed straight to onBinaryFrame and onTextFrame, with
 * fake chart windows and a recording presenter but no connection. SetUp points the document
 * directory at a temporary directory, sets the tick and installs the presenter. TearDown
 * uninstalls the presenter, resets the session hooks and clears the process-wide appData lists the
 * tests fill. waiting() builds a window whose symbol holds one stored minute and an uncompleted
 * StopHandle. block() builds a frame of a name line and two serialized bars. The tests then cover
 * bar-block plausibility, world blocks, error reports, analytics alerts, signals and market depth.
 */
#include "../core/fakewindows.h"
#include "../logcapture.h"
#include "core/barfile.h"
#include "core/compression.h"
#include "core/stophandle.h"
#include "core/translations.h"
#include "net/livestream.h"
#include "net/presenter.h"
#include "net/sessionhooks.h"
#include "sessionfixture.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <functional>

namespace {

// Frames handed to the stream as they would arrive, with chart windows but no connection.
class LiveStream : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        appData.mAppDocDir = mDir.path();
        // The error-report test expects mLastDataTick to become this value.
        appData.mTick = 500;
        installPresenter(mPresenter);
    }

    void TearDown() override {
        installPresenter({});
        sessionHooks() = SessionHooks{};
        appData.mAppDocDir.clear();
        appData.mAnalytics.clear();
        appData.mSymHistory.clear();
        appData.mGenSigs.clear();
        appData.mFxSymsName.clear();
    }

    // A window whose symbol holds one minute closing at the price (its history file too), waiting
    // for the rest of its history.
    FakeWindow &waiting(const QString &name, int64_t dateTime, double close) {
        FakeWindow &window = mRegistry.add(name);
        // dateTime packs the date and time as one number, so 20240105100000 splits into 20240105
        // by division and 100000 by remainder.
        window.mSymbol->mT1Bars = {Bar(dateTime / 1000000, dateTime % 1000000, close, close, close, close, 10)};
        QFile file(mDir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The history file holds the same bar, so whether a save happened can be measured by the
        // file size.
        file.write(serialize(window.mSymbol->mT1Bars));
        // The handle stands for the symbol's running update loop; tests expect it to complete once
        // a block is accepted or an error report stops the loop.
        window.mSymbol->mUpdaterScheduler = std::make_shared<StopHandle>();
        window.mStatusText = QStringLiteral("waiting");
        return window;
    }

    static QByteArray block(const char *name, int64_t dateTime, double close) {
        // The second bar's time is 100 more, so 100000 becomes 100100, the next minute in hhmmss.
        const std::vector<Bar> bars{Bar(dateTime / 1000000, dateTime % 1000000, close, close, close, close, 5),
                                    Bar(dateTime / 1000000, dateTime % 1000000 + 100, close, close, close, close, 5)};
        // The symbol name and a newline come before the serialized bars.
        return QByteArray(name) + '\n' + serialize(bars);
    }

    QTemporaryDir mDir;
    FakeRegistry mRegistry;
    std::shared_ptr<RecordingPresenter> mPresenter = std::make_shared<RecordingPresenter>();
};

struct PlausibilityCase {
    double close;
    int64_t firstDateTime;
    bool accepted;
};

TEST_F(LiveStream, BarBlockFarFromTheStoredPriceIsRejectedUnlessItRestatesTheLastMinute) {
    // The stored close is 10.0, so 30.0 is three times it and 4.0 is below half. A far close is
    // accepted only when the block's first bar restates the stored minute 100000.
    const PlausibilityCase cases[] = {
        {30.0, 20240105100100, false}, // three times the last close, a later minute
        {30.0, 20240105100000, true},  // the same minute restated
        {12.0, 20240105100100, true},  // an ordinary move
        {4.0, 20240105100100, false},  // below half
    };
    for (const auto &c : cases) {
        // Clearing the registry gives each case one fresh window.
        mRegistry.mWindows.clear();
        FakeWindow &window = waiting(QStringLiteral("VNM"), 20240105100000, 10.0);
        LogCapture log;
        // This block is zlib-compressed, while the world-block test sends one uncompressed, and
        // both are expected to be accepted.
        onBinaryFrame(zlibCompress(block("VNM", c.firstDateTime, c.close)));
        EXPECT_EQ(window.mSymbol->mUpdaterScheduler->isCompleted(), c.accepted) << c.close;
        EXPECT_EQ(window.mStatusText.isEmpty(), c.accepted);
        EXPECT_EQ(log.contains("history bar datetime is NOT valid"), !c.accepted);
        // An accepted block leaves its close on the last bar; a rejected one leaves the stored
        // 10.0.
        EXPECT_EQ(window.mSymbol->mT1Bars.back().mClose == c.close, c.accepted);
    }
}

TEST_F(LiveStream, WorldBlockReachesItsSymbolAndIsSavedOnce) {
    // Listing EURUSD as a forex name lets a frame named 1EURUSD reach the EURUSD windows.
    appData.mFxSymsName = {QStringLiteral("EURUSD")};
    FakeWindow &one = waiting(QStringLiteral("EURUSD"), 20240105100000, 1.1);
    FakeWindow &two = waiting(QStringLiteral("EURUSD"), 20240105100000, 1.1);
    onBinaryFrame(block("1EURUSD", 20240105100100, 1.12));
    // One stored bar plus the block's two makes three for each window.
    EXPECT_EQ(one.mSymbol->mT1Bars.size(), 3U);
    EXPECT_EQ(two.mSymbol->mT1Bars.size(), 3U);
    EXPECT_TRUE(two.mSymbol->mUpdaterScheduler->isCompleted());
    // Saved once, by the first symbol of the name: the file holds the three minutes once.
    EXPECT_EQ(QFileInfo(mDir.filePath(QStringLiteral("EURUSD"))).size(), 3 * BAR_RECORD_SIZE);
}

TEST_F(LiveStream, ErrorReportsStopTheLoopOfTheSymbolTheyName) {
    FakeWindow &window = waiting(QStringLiteral("VNM"), 20240105100000, 10.0);
    LogCapture log;
    // This report names VNM but leaves the loop running; it is only logged.
    onTextFrame(QStringLiteral("error VNM no data for 03"));
    EXPECT_FALSE(window.mSymbol->mUpdaterScheduler->isCompleted());
    onTextFrame(QStringLiteral("error FPT a b c d")); // six tokens, a symbol not shown
    EXPECT_FALSE(window.mSymbol->mUpdaterScheduler->isCompleted());
    onTextFrame(QStringLiteral("error VNM a b c d"));
    EXPECT_TRUE(window.mSymbol->mUpdaterScheduler->isCompleted());
    EXPECT_TRUE(window.mStatusText.isEmpty());
    // Stopping the loop also clears the status and redraws the window exactly once.
    EXPECT_EQ(window.mRedraws, 1);
    EXPECT_TRUE(log.contains("error VNM no data for 03"));
    // Handling the report stamps mLastDataTick with the current tick, 500 here.
    EXPECT_EQ(appData.mLastDataTick, appData.mTick);
}

TEST_F(LiveStream, AnalyticsLinesAreTakenAndAnnounced) {
    QStringList taken;
    sessionHooks().addAna = [&taken](const QStringList &lines) { taken += lines; };
    // A line already in mAnalytics is logged as old and is not passed to addAna.
    appData.mAnalytics = {QStringLiteral("20240105|mk;VNM")};
    LogCapture log;
    onTextFrame(QStringLiteral("ana20240105|mk;VNM"));
    EXPECT_TRUE(log.contains("old analytics"));
    EXPECT_TRUE(taken.isEmpty());

    // The dialog lists the line's own symbols in their order, here VNM, FPT and SSI.
    appData.mSymHistory = {QStringLiteral("VNM"), QStringLiteral("FPT"), QStringLiteral("HPG"), QStringLiteral("SSI")};
    onTextFrame(QStringLiteral("ana20240108|mw;VNM;FPT;SSI"));
    EXPECT_EQ(taken, QStringList{QStringLiteral("20240108|mw;VNM;FPT;SSI")});
    ASSERT_EQ(mPresenter->mDialogs.size(), 1);
    EXPECT_TRUE(mPresenter->mDialogs[0].contains(text(u"msg", u"mk_detail")));
    EXPECT_TRUE(mPresenter->mDialogs[0].contains(text(u"msg", u"ana_sym") + QStringLiteral("VNM, FPT, SSI")));
}

// Runs the event loop until the condition holds or the time is up; its last value.
bool runUntil(const std::function<bool()> &condition, int ms = 2000) {
    // Events run in slices of up to 20 ms, with the condition checked between slices.
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The condition is checked once more, so a condition that becomes true right at the timeout
    // still counts.
    return condition();
}

// Dialogs that stay open until the test answers them, the oldest first.
class HoldingPresenter : public RecordingPresenter {
public:
    QCoro::Task<int> showDialog(QString title, QString text, QStringList) override {
        // Each dialog keeps its index and sleeps in 5 ms steps until mAnswered passes it, so
        // dialogs close in the order they opened.
        const qsizetype index = mDialogs.size();
        mDialogs << title + QStringLiteral(": ") + text;
        mMostOpen = std::max(mMostOpen, ++mOpen);
        while (mAnswered <= index) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
        --mOpen;
        co_return 0;
    }

    // Answers the oldest open dialog and waits until it has closed.
    bool answer() {
        // answer() waits until the open count drops below its earlier value, or until a further
        // dialog has been recorded.
        const int open = mOpen;
        ++mAnswered;
        return runUntil([this, open] { return mOpen < open || mDialogs.size() > mAnswered; });
    }

    // mOpen counts dialogs shown but not yet answered, mMostOpen records its peak, and mAnswered
    // counts dialogs released.
    int mOpen = 0;
    int mMostOpen = 0;
    qsizetype mAnswered = 0;
};

// A server that repeats its lines, as a reconnect replays them: each line is alerted once, in one
// box at a time.
TEST_F(LiveStream, RepeatedAnalyticsLinesOpenOneDialogAtATime) {
    auto holding = std::make_shared<HoldingPresenter>();
    installPresenter(holding);
    // The hook appends each taken line to mAnalytics, so replays of a line already alerted count
    // as old.
    sessionHooks().addAna = [](const QStringList &lines) { appData.mAnalytics += lines; };
    appData.mSymHistory = {QStringLiteral("ACB"), QStringLiteral("GAS"), QStringLiteral("MSN")};
    const QString first = QStringLiteral("20240110|b;ACB;GAS;MSN|ds");
    const QString second = QStringLiteral("20240111|s;GAS|mk");
    // Five frames carry only two distinct lines, so exactly two dialogs should ever appear.
    for (const QString &line : {first, second, first, second, first}) {
        onTextFrame(QStringLiteral("ana") + line);
    }
    ASSERT_EQ(holding->mDialogs.size(), 1) << "the second line waits for the first box";
    ASSERT_TRUE(holding->answer());
    ASSERT_TRUE(runUntil([&] { return holding->mDialogs.size() == 2; }));
    ASSERT_TRUE(holding->answer());
    EXPECT_EQ(holding->mOpen, 0);
    // A peak of one open dialog shows the second line waited for the first box to close.
    EXPECT_EQ(holding->mMostOpen, 1);
    ASSERT_EQ(holding->mDialogs.size(), 2);
    EXPECT_TRUE(holding->mDialogs[0].contains(text(u"msg", u"ds_detail")));
    // GAS is the only symbol in the second line.
    EXPECT_TRUE(holding->mDialogs[1].endsWith(text(u"msg", u"ana_sym") + QStringLiteral("GAS")));
    // Replaying the first line after both boxes have closed must add no dialog.
    onTextFrame(QStringLiteral("ana") + first);
    EXPECT_EQ(holding->mDialogs.size(), 2) << "a line alerted before, after its box closed";
}

TEST_F(LiveStream, NewSignalsAreCountedAndToldAndTheStoreWritesTheirFile) {
    // The hook returns 1 for each line containing "new", so the frame's three lines give the toast
    // a count of 2.
    sessionHooks().addGenSignal = [](const QString &line) -> int64_t {
        appData.mGenSigs << line;
        return line.contains(u"new") ? 1 : 0;
    };
    onTextFrame(QStringLiteral("siggennew|VNM|20240105-100000|x\nnew|FPT|20240105-100000|x\nold|HPG|1-2|x"));
    EXPECT_EQ(mPresenter->mToasts, QStringList{text(u"msg", u"received_sig") + QStringLiteral("2")});
    EXPECT_FALSE(QFile::exists(mDir.filePath(QStringLiteral("gensigs.md5")))) << "not once per frame";
}

TEST_F(LiveStream, DepthGoesToEveryWindowOfTheSymbolAndMalformedDepthChangesNothing) {
    FakeWindow &one = waiting(QStringLiteral("VN30F2401"), 20240105100000, 1200);
    FakeWindow &two = waiting(QStringLiteral("VN30F2401"), 20240105100000, 1200);
    // The text after the bracket holds eight fields split by "|"; two rows come out, and the price
    // 1.2 is shown as 1200.0.
    onTextFrame(QStringLiteral("VN30F2401[1.2|1.19|10|20|1.21|1.22|30|40"));
    ASSERT_EQ(one.mSymbol->mMarketDepth.size(), 2);
    EXPECT_EQ(one.mSymbol->mMarketDepth[0][1], QStringLiteral("1200.0"));
    EXPECT_EQ(two.mSymbol->mMarketDepth, one.mSymbol->mMarketDepth);
    EXPECT_EQ(one.mRedraws, 1);
    const auto before = one.mSymbol->mMarketDepth;
    // With only three fields, the depth stays as it was.
    onTextFrame(QStringLiteral("VN30F2401[1.2|1.19|10"));
    EXPECT_EQ(one.mSymbol->mMarketDepth, before);
}

} // namespace
