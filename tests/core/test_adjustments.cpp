/*
 * Tests how adjustment records load into appData and how a symbol's history files are rewritten
 * when a stock goes ex-date. RecordLines feeds lines to loadAdjInfo and compares the records and
 * dates it leaves behind. The fixture writes four days of Vietnamese-session minutes into a
 * temporary app folder, as a one-minute file and a .m15 file. It keeps the bars as read back
 * before any rewrite. The remaining tests check four things about rescaleHistory: it scales every
 * bar before the ex-date exactly once, it resumes from a .adj journal, it completes an older
 * journal first, and it leaves files untouched when it refuses its input.
 */
#include "../logcapture.h"
#include "core/adjustments.h"
#include "core/appdata.h"
#include "core/historyrescale.h"
#include "historyfiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// loadAdjInfo writes into the global appData, so each case starts from empty records and zero
// dates. The final reset keeps later tests from seeing leftovers.
void resetAdjustmentState() {
    appData.mSymAdjInfo.clear();
    appData.mYmdAdj = 0;
    appData.mAdjUpdatedYmd = 0;
}

struct RecordCase {
    const char *what;
    QStringList lines;
    bool ok;
    std::map<QString, std::pair<int, double>> records; // name -> ex-date, reference price
    int ymdAdj;
    int updatedYmd;
};

TEST(LoadAdjInfo, RecordLines) {
    // In these rows, one bad line makes the whole call return false and leaves no record, with
    // both dates at zero. Ignored short lines still move the updated date, to 20240616.
    const std::vector<RecordCase> cases{
        {"both item forms; a world symbol loses its 1",
         {QStringLiteral("20240615;VNM,45.0;1AAPL,180,0,182")},
         true,
         {{QStringLiteral("VNM"), {20240615, 45.0}}, {QStringLiteral("AAPL"), {20240615, 181.0}}},
         20240615,
         20240615},
        {"a newer record replaces an older one, never the reverse",
         {QStringLiteral("20240601;VNM,40"), QStringLiteral("20240615;VNM,45"), QStringLiteral("20240610;VNM,42")},
         true,
         {{QStringLiteral("VNM"), {20240615, 45.0}}},
         20240615,
         20240615},
        {"short lines and items of three parts are ignored",
         {QStringLiteral("20240615"), QStringLiteral("20240616;VNM,1,2"), QString()},
         true,
         {},
         0,
         20240616},
        {"a price that is not a number changes nothing",
         {QStringLiteral("20240615;VNM,45.0"), QStringLiteral("20240616;FPT,abc")},
         false,
         {},
         0,
         0},
        {"a date that is not a date changes nothing", {QStringLiteral("2024x615;VNM,45.0")}, false, {}, 0, 0},
        {"a non-positive price changes nothing", {QStringLiteral("20240615;VNM,-3")}, false, {}, 0, 0},
    };
    for (const RecordCase &c : cases) {
        resetAdjustmentState();
        // The return value must match ok, and each line is checked separately through its what
        // text.
        EXPECT_EQ(loadAdjInfo(c.lines), c.ok) << c.what;
        std::map<QString, std::pair<int, double>> records;
        for (const auto &[name, info] : appData.mSymAdjInfo) {
            records[name] = {info.mAdjYmd, info.mAdjPrice};
        }
        EXPECT_EQ(records, c.records) << c.what;
        EXPECT_EQ(appData.mYmdAdj, c.ymdAdj) << c.what;
        EXPECT_EQ(appData.mAdjUpdatedYmd, c.updatedYmd) << c.what;
    }
    resetAdjustmentState();
}

// The two history files of a Vietnamese stock around an ex-date, and the rewrite of them.
class HistoryRescaleTest : public ::testing::Test {
protected:
    // The days 20240612 and 20240613 fall before this date and get scaled. 20240614 and 20240617
    // stay as they are.
    static constexpr int EX_DATE = 20240614;
    static constexpr double FACTOR = 0.9;

    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        appData.mAppDocDir = mDir.path();
        // isFx is false, so only the 09:00–11:30 and 13:00–14:45 minutes are written, and the .m15
        // file is folded by the Vietnamese session rules.
        ASSERT_TRUE(
            writeHistory(mDir.path(), NAME, minutesOfDays({20240612, 20240613, EX_DATE, 20240617}, false), false));
        // The bars are read back from disk, so the expectations use the values the files actually
        // hold, not the doubles that were written.
        mM1 = readHistoryFile(path());
        mM15 = readHistoryFile(path(M15));
    }

    // Clears the folder path so later tests do not write into the deleted temporary directory.
    void TearDown() override { appData.mAppDocDir.clear(); }

    [[nodiscard]] QString path(const QString &suffix = {}) const { return mDir.filePath(NAME + suffix); }

    // The close of the last bar before the day, as the file stores it.
    static double closeBefore(const std::vector<Bar> &bars, int ymd) {
        // Each bar before ymd overwrites the result, so with bars in time order it ends as the
        // last such close. It is 0 when no bar comes before ymd.
        double close = 0;
        for (const Bar &bar : bars) {
            close = bar.mDateTime / 1000000 < ymd ? bar.mClose : close;
        }
        return close;
    }

    // The bars as a file stores them (prices in single precision).
    static std::vector<Bar> stored(const std::vector<Bar> &bars) { return byteToBars(serialize(bars)); }

    void expectScaledOnce(const char *what) const {
        // Comparing bytes catches a second scaling (0.81 instead of 0.9) as well as any other
        // factor. A finished rewrite must also have removed its journal.
        EXPECT_EQ(readBytes(path()), serialize(scaledBefore(mM1, EX_DATE, FACTOR))) << what;
        EXPECT_EQ(readBytes(path(M15)), serialize(scaledBefore(mM15, EX_DATE, FACTOR))) << what;
        EXPECT_FALSE(QFile::exists(path(JOURNAL))) << what;
    }

    const QString NAME = QStringLiteral("VNM");
    const QString M15 = QStringLiteral(".m15");
    const QString JOURNAL = QStringLiteral(".adj");
    QTemporaryDir mDir;
    std::vector<Bar> mM1; // the files as they were before any rewrite
    std::vector<Bar> mM15;
};

// Every point where a crash can stop the rewrite, built as the files and journal it leaves, then
// resumed by the next call: each file ends scaled exactly once, with the journal's factor.
TEST_F(HistoryRescaleTest, ACrashAtAnyStepIsResumedWithoutScalingTwice) {
    // These closes come from the unscaled files. They are the values the journals below record.
    const double c1 = closeBefore(mM1, EX_DATE);
    const double c15 = closeBefore(mM15, EX_DATE);

    struct CrashPoint {
        const char *what;
        std::optional<RescaleJournal> journal;
        bool m1Written;
        bool m15Written;
    };

    // Each entry is a file state a crash could leave: which journal exists, and which of the two
    // files is already scaled.
    const std::vector<CrashPoint> points{
        {"before anything", std::nullopt, false, false},
        {"after the first journal", RescaleJournal{EX_DATE, FACTOR, c1, std::nullopt}, false, false},
        {"after the one-minute file", RescaleJournal{EX_DATE, FACTOR, c1, std::nullopt}, true, false},
        {"after the second journal", RescaleJournal{EX_DATE, FACTOR, c1, c15}, true, false},
        {"after the fifteen-minute file", RescaleJournal{EX_DATE, FACTOR, c1, c15}, true, true},
    };
    for (const CrashPoint &point : points) {
        // Both files are rebuilt and the journal removed on every pass, so one crash point cannot
        // leak into the next.
        ASSERT_TRUE(writeBytes(path(), serialize(point.m1Written ? scaledBefore(mM1, EX_DATE, FACTOR) : mM1)));
        ASSERT_TRUE(writeBytes(path(M15), serialize(point.m15Written ? scaledBefore(mM15, EX_DATE, FACTOR) : mM15)));
        QFile::remove(path(JOURNAL));
        if (point.journal) {
            ASSERT_TRUE(writeRescaleJournal(NAME, *point.journal));
        }
        // A resumed rewrite keeps the journal's factor, whatever the caller computed from half-scaled files.
        const double asked = point.journal ? 0.95 : FACTOR;
        // Without a journal the call starts fresh with FACTOR. With one, the 0.95 must give way to
        // the journal's 0.9.
        EXPECT_TRUE(rescaleHistory(NAME, EX_DATE, asked)) << point.what;
        expectScaledOnce(point.what);
    }
}

TEST_F(HistoryRescaleTest, AFailedReadWritesNothingAndTheNextCallFinishes) {
    // A zero-filled .m15 that the reader cannot read in full.
    const QByteArray garbage(28 * 40, '\0');
    ASSERT_TRUE(writeBytes(path(M15), garbage));
    LogCapture log;
    // The call fails and logs why. It leaves the unreadable file as it was and keeps the journal.
    EXPECT_FALSE(rescaleHistory(NAME, EX_DATE, FACTOR));
    EXPECT_TRUE(log.contains("could not be read whole"));
    EXPECT_EQ(readBytes(path(M15)), garbage) << "never rewritten from a failed read";
    EXPECT_TRUE(QFile::exists(path(JOURNAL))) << "the journal waits for the next call";

    // Once the .m15 is readable again, the new factor 0.97 is ignored and the waiting journal's
    // 0.9 completes the rewrite.
    ASSERT_TRUE(writeBytes(path(M15), serialize(mM15)));
    EXPECT_TRUE(rescaleHistory(NAME, EX_DATE, 0.97));
    expectScaledOnce("resumed after the failed read");
}

TEST_F(HistoryRescaleTest, AnUnfinishedOlderAdjustmentIsCompletedFirst) {
    // Builds the state a crash leaves partway through an older 0.8 rewrite: the one-minute file is
    // scaled, its journal is still there, and the .m15 file is not yet scaled.
    constexpr int OLDER = 20240613;
    const std::vector<Bar> m1Older = stored(scaledBefore(mM1, OLDER, 0.8));
    ASSERT_TRUE(writeBytes(path(), serialize(m1Older)));
    ASSERT_TRUE(writeRescaleJournal(NAME, RescaleJournal{OLDER, 0.8, closeBefore(mM1, OLDER), std::nullopt}));

    // The old journal is finished first, giving the .m15 its 0.8, and then the 0.9 is applied.
    // stored() rounds to file precision in between, just as the second rewrite reads the first
    // one's output.
    EXPECT_TRUE(rescaleHistory(NAME, EX_DATE, FACTOR));
    EXPECT_EQ(readBytes(path()), serialize(scaledBefore(m1Older, EX_DATE, FACTOR)));
    EXPECT_EQ(readBytes(path(M15)), serialize(scaledBefore(stored(scaledBefore(mM15, OLDER, 0.8)), EX_DATE, FACTOR)));
    EXPECT_FALSE(QFile::exists(path(JOURNAL)));
}

TEST_F(HistoryRescaleTest, RefusedInputsChangeNoFile) {
    const QByteArray m1 = readBytes(path());
    ASSERT_TRUE(writeBytes(path(JOURNAL), "not a journal"));
    // A journal that does not parse is refused rather than replaced.
    EXPECT_FALSE(rescaleHistory(NAME, EX_DATE, FACTOR)) << "a malformed journal";
    QFile::remove(path(JOURNAL));
    EXPECT_FALSE(rescaleHistory(NAME, EX_DATE, std::nan(""))) << "a factor that is not a number";
    // A name that leads out of the app folder is refused.
    EXPECT_FALSE(rescaleHistory(QStringLiteral("../VNM"), EX_DATE, FACTOR)) << "a name outside the app folder";
    // None of the refused calls touched the one-minute file.
    EXPECT_EQ(readBytes(path()), m1);
}

} // namespace
