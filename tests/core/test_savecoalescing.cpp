// New minutes of a live flood are written to the history files at most once a second, end up on
// disk exactly as a write per minute would leave them, and a waiting save is written at once when
// the symbol changes, its window closes or the timeframe switches.

#include "core/appdata.h"
#include "core/barfile.h"
#include "core/historyappend.h"
#include "core/symbol.h"
#include "historyfiles.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

constexpr int FLOOD_MINUTES = 400;
constexpr int SETTLE_MS = 5000;

// Runs the event loop until the condition holds or ms have passed; the condition's last value.
bool processEventsUntil(const std::function<bool()> &condition, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return condition();
}

// One day around the clock: the first half stored, the second half arriving live, minute by minute.
std::vector<Bar> liveDay() {
    return minutesOfDays({20210802}, true, 10.0);
}

// Counts the writes that reach the one-minute file, passing every write on to the disk.
class CountedWrites {
public:
    explicit CountedWrites(QString m1Path)
        : mM1Path(std::move(m1Path)) {
        historyWriteCall() = [this](QFile &file, QByteArrayView bytes, QString &why) {
            if (file.fileName() == mM1Path) {
                ++mM1Writes;
            }
            return writeToDisk(file, bytes, why);
        };
    }

    ~CountedWrites() { historyWriteCall() = writeToDisk; }

    CountedWrites(const CountedWrites &) = delete;
    CountedWrites &operator=(const CountedWrites &) = delete;

    int mM1Writes = 0;

private:
    QString mM1Path;
};

class SaveCoalescingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        appData.mAppDocDir = mDir.path();
        mDay = liveDay();
        mStoredCount = mDay.size() / 2;
        storeFirstHalf();
    }

    // The stored history and a symbol showing it, as a chart window opens it.
    void storeFirstHalf() {
        const std::vector<Bar> stored(mDay.begin(), mDay.begin() + static_cast<std::ptrdiff_t>(mStoredCount));
        ASSERT_TRUE(writeHistory(mDir.path(), QStringLiteral("VNM"), stored, false));
        mSymbol = std::make_unique<Symbol>(QStringLiteral("VNM"));
        mSymbol->mT1Bars = stored;
        mArrived = 0;
    }

    void TearDown() override {
        mSymbol.reset();
        appData.mAppDocDir.clear();
    }

    [[nodiscard]] QString m1Path() const { return mDir.filePath(QStringLiteral("VNM")); }

    [[nodiscard]] QString m15Path() const { return mDir.filePath(QStringLiteral("VNM.m15")); }

    // The next live minutes, one addBars each, as the bar lines of a flood bring them.
    void flood(size_t minutes) {
        for (size_t k = 0; k < minutes; ++k) {
            mSymbol->addBars(std::span<const Bar>(&mDay[mStoredCount + mArrived++], 1));
        }
    }

    // The files as a write per minute leaves them after the same minutes.
    [[nodiscard]] std::pair<QByteArray, QByteArray> writtenOneByOne() const {
        QTemporaryDir other;
        const std::vector<Bar> stored(mDay.begin(), mDay.begin() + static_cast<std::ptrdiff_t>(mStoredCount));
        writeHistory(other.path(), QStringLiteral("VNM"), stored, false);
        appData.mAppDocDir = other.path();
        {
            const SaveEveryMinute uncoalesced;
            Symbol reference(QStringLiteral("VNM"));
            reference.mT1Bars = stored;
            for (size_t k = 0; k < mArrived; ++k) {
                reference.addBars(std::span<const Bar>(&mDay[mStoredCount + k], 1));
            }
        }
        appData.mAppDocDir = mDir.path();
        return {readBytes(other.filePath(QStringLiteral("VNM"))), readBytes(other.filePath(QStringLiteral("VNM.m15")))};
    }

    QTemporaryDir mDir;
    std::vector<Bar> mDay;
    size_t mStoredCount = 0;
    size_t mArrived = 0;
    std::unique_ptr<Symbol> mSymbol;
};

TEST_F(SaveCoalescingTest, AFloodOfMinutesWritesAtMostOnceASecondAndEndsAsWrittenOneByOne) {
    CountedWrites writes(m1Path());
    QElapsedTimer elapsed;
    elapsed.start();
    flood(FLOOD_MINUTES);
    const auto seconds = static_cast<int>(elapsed.elapsed() / 1000);
    EXPECT_GE(writes.mM1Writes, 1) << "the first minute is written at once";
    EXPECT_LE(writes.mM1Writes, seconds + 1);
    EXPECT_TRUE(mSymbol->mToSave) << "the minutes since the last write are not acknowledged as saved";
    EXPECT_LT(readHistoryFile(m1Path()).size(), mStoredCount + FLOOD_MINUTES);

    ASSERT_TRUE(processEventsUntil([&] { return !mSymbol->mToSave; }, SETTLE_MS)) << "the waiting save is written";
    const auto [m1, m15] = writtenOneByOne();
    EXPECT_EQ(readBytes(m1Path()), m1);
    EXPECT_EQ(readBytes(m15Path()), m15);
    EXPECT_EQ(readHistoryFile(m1Path()).size(), mStoredCount + FLOOD_MINUTES);
}

// Each way a symbol's bars stop being shown, or may stop being saved, writes the waiting save.
TEST_F(SaveCoalescingTest, AWaitingSaveIsWrittenWhenTheSymbolWindowOrTimeframeChanges) {
    struct Case {
        const char *mWhy;
        std::function<void(std::unique_ptr<Symbol> &)> mLeave;
    };

    const Case cases[] = {
        {"window closed", [](std::unique_ptr<Symbol> &symbol) { symbol.reset(); }},
        {"symbol changed", [](std::unique_ptr<Symbol> &symbol) { symbol->changeSymbol(QStringLiteral("HPG")); }},
        {"timeframe switched", [](std::unique_ptr<Symbol> &symbol) { QCoro::waitFor(symbol->setTF(5)); }},
        {"program suspended", [](std::unique_ptr<Symbol> &symbol) { symbol->flushPendingSave(); }},
    };
    for (const Case &c : cases) {
        storeFirstHalf();
        flood(2); // the first minute is written at once, the second waits for its second
        ASSERT_EQ(readHistoryFile(m1Path()).size(), mStoredCount + 1) << c.mWhy;
        c.mLeave(mSymbol);
        const std::vector<Bar> stored = readHistoryFile(m1Path());
        ASSERT_EQ(stored.size(), mStoredCount + 2) << c.mWhy;
        EXPECT_EQ(stored.back().mDateTime, mDay[mStoredCount + 1].mDateTime) << c.mWhy;
        const auto [m1, m15] = writtenOneByOne();
        EXPECT_EQ(readBytes(m1Path()), m1) << c.mWhy;
        EXPECT_EQ(readBytes(m15Path()), m15) << c.mWhy;
        mSymbol.reset();
    }
}

} // namespace
