#include "../logcapture.h"
#include "core/barfile.h"
#include "core/datetime.h"
#include "core/historyappend.h"
#include "fakewindows.h"
#include "historyfiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

namespace {

// A Vietnamese symbol whose history files live in a temporary app folder.
class HistoryAppendTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        appData.mAppDocDir = mDir.path();
        appData.mFxSymsName = {QStringLiteral("EURUSD")};
    }

    void TearDown() override {
        appData.mAppDocDir.clear();
        appData.mFxSymsName.clear();
    }

    QString m1Path() const { return mDir.filePath(QStringLiteral("VNM")); }

    QString m15Path() const { return mDir.filePath(QStringLiteral("VNM.m15")); }

    static void write(const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static QByteArray read(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Stored history: 09:00..09:19 in the one-minute file and its two fifteen-minute bars.
    void storeHistory() {
        std::vector<Bar> stored;
        for (int m = 0; m < 20; ++m) {
            stored.push_back(minuteBar(900 + m, 100));
        }
        write(m1Path(), serialize(stored));
        write(m15Path(), serialize({aggregate(stored, 0, 15), aggregate(stored, 15, 20)}));
        mSymbol.mT1Bars = stored;
    }

    static Bar aggregate(const std::vector<Bar> &bars, size_t from, size_t to) {
        Bar bar = bars[from];
        for (size_t k = from + 1; k < to; ++k) {
            bar.addBar(bars[k]);
        }
        return bar;
    }

    SaveEveryMinute mSaveEveryMinute;
    QTemporaryDir mDir;
    Symbol mSymbol{QStringLiteral("VNM")};
};

TEST_F(HistoryAppendTest, GrownLastBarIsRewrittenInPlace) {
    storeHistory();
    const QByteArray m1Before = read(m1Path());
    const std::vector<Bar> m15Before = byteToBars(read(m15Path()));
    mSymbol.mT1Bars.setLast(minuteBar(919, 175, 20210802, 10.75));
    mSymbol.mToSave = true;

    ASSERT_TRUE(mSymbol.save2File());
    EXPECT_FALSE(mSymbol.mToSave);
    const QByteArray m1After = read(m1Path());
    EXPECT_EQ(m1After.size(), m1Before.size()) << "the one-minute file keeps its length";
    EXPECT_EQ(m1After.left(19 * BAR_RECORD_SIZE), m1Before.left(19 * BAR_RECORD_SIZE)) << "older records untouched";
    EXPECT_EQ(byteToBars(m1After).back().mVol, 175);

    const std::vector<Bar> m15After = byteToBars(read(m15Path()));
    ASSERT_EQ(m15After.size(), 2U);
    EXPECT_EQ(m15After.back().mVol, m15Before.back().mVol + 75) << "grows by exactly the difference";
    EXPECT_EQ(m15After.back().mClose, 10.75);
    EXPECT_TRUE(m15After.front().compareWith(m15Before.front()).isEmpty());
}

TEST_F(HistoryAppendTest, NewMinutesAreAppendedAndFolded) {
    storeHistory();
    for (int m = 20; m < 32; ++m) {
        mSymbol.mT1Bars.push_back(minuteBar(900 + m, 10));
    }
    mSymbol.mToSave = true;
    ASSERT_TRUE(mSymbol.save2File());
    const std::vector<Bar> m1 = byteToBars(read(m1Path()));
    ASSERT_EQ(m1.size(), 32U);
    EXPECT_EQ(dt::hhmm(m1.back().mDateTime), 931);
    const std::vector<Bar> m15 = byteToBars(read(m15Path()));
    ASSERT_EQ(m15.size(), 3U);
    EXPECT_EQ(m15[1].mVol, 5 * 100 + 10 * 10) << "09:15 slot: five stored minutes and ten new";
    EXPECT_EQ(dt::hhmm(m15[2].mDateTime), 930);
    EXPECT_EQ(m15[2].mVol, 20);
}

TEST_F(HistoryAppendTest, NothingWrittenWhenTheBarsDoNotJoinTheFile) {
    storeHistory();
    const QByteArray before = read(m1Path());
    mSymbol.mT1Bars = {minuteBar(1000), minuteBar(1001)};
    mSymbol.mToSave = true;
    EXPECT_FALSE(mSymbol.save2File());
    EXPECT_EQ(read(m1Path()), before);
    EXPECT_FALSE(mSymbol.mToSave) << "a retry could not help";

    QFile::remove(m1Path());
    mSymbol.mToSave = true;
    EXPECT_FALSE(mSymbol.save2File()) << "no file to append to";
    EXPECT_FALSE(QFile::exists(m1Path()));
}

// Built from the bars in memory, a new ".m15" file would hold a few bars and still count as fresh.
TEST_F(HistoryAppendTest, MissingFifteenMinuteFileIsLeftForTheLoader) {
    storeHistory();
    QFile::remove(m15Path());
    mSymbol.mT1Bars.push_back(minuteBar(920));
    mSymbol.mToSave = true;
    ASSERT_TRUE(mSymbol.save2File());
    EXPECT_FALSE(mSymbol.mToSave);
    EXPECT_EQ(byteToBars(read(m1Path())).size(), 21U);
    EXPECT_FALSE(QFile::exists(m15Path()));
}

// A reader brings a lagging ".m15" file up to date before it reads it; one in step is not written,
// and a missing one is not made.
TEST_F(HistoryAppendTest, CatchingUpFoldsTheMinutesTheFifteenMinuteFileLacks) {
    struct Case {
        const char *what;
        int lagging; // minutes of the one-minute file that the ".m15" file lacks; -1: no ".m15" file
        int writes;  // calls of the write call
    };

    const std::vector<Case> cases{
        {"a quarter cut short and one missing", 17, 1},
        {"in step", 0, 0},
        {"no .m15 file", -1, 0},
    };
    std::vector<Bar> minutes;
    for (int m = 0; m < 50; ++m) { // 09:00 to 09:49: the ".m15" file above ends at 09:32
        minutes.push_back(minuteBar(900 + m, 10 + m));
    }
    for (const Case &c : cases) {
        write(m1Path(), serialize(minutes));
        QFile::remove(m15Path());
        if (c.lagging >= 0) {
            write(m15Path(), serialize(foldedTo({minutes.begin(), minutes.end() - c.lagging}, 15, false)));
        }
        int writes = 0;
        historyWriteCall() = [&writes](QFile &file, QByteArrayView bytes, QString &why) {
            ++writes;
            return writeToDisk(file, bytes, why);
        };
        EXPECT_TRUE(catchUpFifteen(m1Path(), m15Path(), false)) << c.what;
        historyWriteCall() = writeToDisk;
        EXPECT_EQ(writes, c.writes) << c.what;
        EXPECT_EQ(read(m15Path()), c.lagging < 0 ? QByteArray() : serialize(foldedTo(minutes, 15, false))) << c.what;
        EXPECT_EQ(QFile::exists(m15Path()), c.lagging >= 0) << c.what;
    }
}

TEST_F(HistoryAppendTest, DamagedTailsAreReplacedNotTheWholeFile) {
    struct Case {
        const char *why;
        bool damageM1;
        QByteArray damage;
    };

    const Case cases[] = {
        {"zeroed last fifteen-minute record", false, QByteArray(BAR_RECORD_SIZE, '\0')},
        {"torn fifteen-minute record", false, QByteArray(11, '\x7f')},
        {"zeroed last one-minute record", true, QByteArray(BAR_RECORD_SIZE, '\0')},
        {"torn one-minute record", true, QByteArray(5, '\x01')},
    };
    for (const Case &c : cases) {
        storeHistory();
        const QString damaged = c.damageM1 ? m1Path() : m15Path();
        const QByteArray intact = read(damaged);
        write(damaged, intact + c.damage);
        mSymbol.mT1Bars.push_back(minuteBar(920, 10));
        mSymbol.mToSave = true;

        LogCapture log;
        ASSERT_TRUE(mSymbol.save2File()) << c.why;
        EXPECT_TRUE(log.contains("damaged tail")) << c.why;
        const QByteArray after = read(damaged);
        EXPECT_EQ(after.size() % BAR_RECORD_SIZE, 0) << c.why;
        EXPECT_EQ(after.left(intact.size() - BAR_RECORD_SIZE), intact.left(intact.size() - BAR_RECORD_SIZE))
            << c.why << ": older records untouched";
        EXPECT_EQ(byteToBars(read(m1Path())).size(), 21U) << c.why;
        const std::vector<Bar> m15 = byteToBars(read(m15Path()));
        ASSERT_EQ(m15.size(), 2U) << c.why;
        EXPECT_EQ(m15.back().mVol, 5 * 100 + 10) << c.why;
    }
}

TEST_F(HistoryAppendTest, FailedWriteKeepsTheBarsForTheNextSave) {
    storeHistory();
    const QByteArray stored = read(m1Path());
    QFile::remove(m1Path());
    ASSERT_TRUE(QDir(mDir.path()).mkdir(QStringLiteral("VNM"))) << "a folder in the file's place cannot be written";
    mSymbol.mT1Bars.push_back(minuteBar(920));
    mSymbol.mToSave = true;
    EXPECT_FALSE(mSymbol.save2File());
    EXPECT_TRUE(mSymbol.mToSave);

    ASSERT_TRUE(QDir(mDir.path()).rmdir(QStringLiteral("VNM")));
    write(m1Path(), stored);
    EXPECT_TRUE(mSymbol.save2File()) << "the next save writes what the failed one could not";
    EXPECT_EQ(byteToBars(read(m1Path())).size(), 21U);
}

// The records as readable text, volumes included, for comparisons that name the bar that differs.
std::string barsText(const QByteArray &records) {
    std::string text;
    for (const Bar &bar : byteToBars(records)) {
        text += bar.toString().toStdString() + " vol " + std::to_string(bar.mVol) + "\n";
    }
    return text;
}

// A disk that fills while live minutes arrive for six days of sessions (1,541 minutes): every save fails,
// the series grows well past the length at which it is cut, and once space returns the next save
// writes every minute, so the files hold what they would have held without the fault.
TEST_F(HistoryAppendTest, ASaveFailingForHoursWritesEverythingOnceSpaceReturns) {
    const std::vector<Bar> days = minutesOfDays(
        {20210802, 20210803, 20210804, 20210805, 20210806, 20210809, 20210810, 20210811, 20210812}, false, 10.0);
    const size_t storedCount = 3 * days.size() / 9;
    const std::vector<Bar> stored(days.begin(), days.begin() + static_cast<std::ptrdiff_t>(storedCount));
    write(m1Path(), serialize(stored));
    write(m15Path(), serialize(foldedTo(stored, 15, false)));
    mSymbol.mT1Bars.assign(stored.end() - static_cast<std::ptrdiff_t>(TRUNCATED_BARS), stored.end());

    {
        FullDisk disk(100); // a few records' worth: the first saves succeed, then one stops mid-record
        LogCapture log;
        for (size_t k = storedCount; k + 1 < days.size(); ++k) {
            mSymbol.addBars(std::span<const Bar>(&days[k], 1));
        }
        ASSERT_EQ(disk.mRoom, 0);
        EXPECT_TRUE(mSymbol.mToSave) << "the failed save is still pending";
        EXPECT_GT(mSymbol.mT1Bars.size(), MAX_LIVE_BARS) << "the unsaved minutes were not cut away";
        EXPECT_TRUE(log.contains("No space left on device"));
        EXPECT_FALSE(log.contains("Unknown error"));
    }

    mSymbol.addBars(std::span<const Bar>(&days.back(), 1));
    EXPECT_FALSE(mSymbol.mToSave);
    EXPECT_EQ(barsText(read(m1Path())), barsText(serialize(days))) << "every minute is on disk";
    EXPECT_EQ(read(m1Path()).size(), serialize(days).size()) << "each once, without a torn tail";
    EXPECT_EQ(barsText(read(m15Path())), barsText(serialize(foldedTo(byteToBars(read(m1Path())), 15, false))));
    EXPECT_EQ(mSymbol.mT1Bars.size(), TRUNCATED_BARS) << "saved, the series is cut as usual";
}

// On a real full device the write call gives the system's reason, which the failed save logs.
TEST(HistoryWriteCall, AFullDeviceGivesTheSystemsReason) {
    QFile device(QStringLiteral("/dev/full"));
    if (!device.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        GTEST_SKIP() << "this system has no full device";
    }
    QString why;
    EXPECT_EQ(writeToDisk(device, QByteArrayView("a record"), why), -1);
    EXPECT_EQ(why, QString::fromStdString(std::generic_category().message(ENOSPC)));
}

// Kills the writer at every byte of its writes: whatever a crash leaves, older history is intact
// and the next save gives both files what an uninterrupted save would have: the one-minute file,
// and the ".m15" file holding the fold of it, also when the kill came between the two writes.
TEST_F(HistoryAppendTest, CrashAtAnyByteLosesOnlyTheRecordsBeingWritten) {
    storeHistory();
    const QByteArray m1Old = read(m1Path());
    const QByteArray m15Old = read(m15Path());
    mSymbol.mT1Bars.setLast(minuteBar(919, 150));
    for (int m = 20; m < 80; ++m) { // 09:20 to 10:19: the 09:15 slot grows, four slots follow
        mSymbol.mT1Bars.push_back(minuteBar(900 + m / 60 * 100 + m % 60, 10 + m, 20210802, 9.5 + 0.02 * m));
    }
    mSymbol.mToSave = true;
    ASSERT_TRUE(mSymbol.save2File());
    const QByteArray m1New = read(m1Path());
    const QByteArray m15New = read(m15Path());
    const QByteArray m15Folded = serialize(foldedTo(byteToBars(m1New), 15, false));
    ASSERT_EQ(byteToBars(m15New).size(), 6U);
    ASSERT_EQ(barsText(m15New), barsText(m15Folded));
    const qint64 m1Start = m1Old.size() - BAR_RECORD_SIZE;
    const qint64 m15Start = m15Old.size() - BAR_RECORD_SIZE;

    struct CrashState {
        QByteArray m1;
        QByteArray m15;
    };

    std::vector<CrashState> states;
    // During the one-minute write: its first `cut` bytes are on disk, the fifteen-minute file is old.
    for (qint64 cut = 0; cut <= m1New.size() - m1Start; ++cut) {
        QByteArray m1 = m1Old;
        m1.replace(m1Start, std::min<qint64>(cut, m1Old.size() - m1Start), m1New.mid(m1Start, cut));
        states.push_back({m1, m15Old});
    }
    // During the fifteen-minute write.
    for (qint64 cut = 0; cut <= m15New.size() - m15Start; ++cut) {
        QByteArray m15 = m15Old;
        m15.replace(m15Start, std::min<qint64>(cut, m15Old.size() - m15Start), m15New.mid(m15Start, cut));
        states.push_back({m1New, m15});
    }

    const std::vector<Bar> olderM1 = byteToBars(m1Old.left(m1Start));
    for (size_t s = 0; s < states.size(); ++s) {
        write(m1Path(), states[s].m1);
        write(m15Path(), states[s].m15);
        const std::vector<Bar> left = byteToBars(read(m1Path()).left(m1Start));
        ASSERT_EQ(left.size(), olderM1.size()) << "state " << s;

        mSymbol.mToSave = true;
        LogCapture quiet;
        ASSERT_TRUE(mSymbol.save2File()) << "state " << s;
        EXPECT_EQ(read(m1Path()), m1New) << "state " << s;
        // A fifteen-minute record cut mid-write is one of the records being written; the records
        // before it are what must survive.
        const QByteArray m15 = read(m15Path());
        EXPECT_EQ(m15.left(m15Start), m15Old.left(m15Start)) << "state " << s;
        ASSERT_EQ(barsText(m15), barsText(m15Folded)) << "state " << s << ": the values, not only the count";
    }
    EXPECT_EQ(read(m15Path()), m15New) << "after a complete write nothing changes";
}

} // namespace
