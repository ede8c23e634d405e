// The alert book over real files in a temporary app folder: firing on live minutes, expiry, the
// gap of "every", a line's level, and what a restart and a damaged or hand-edited file keep.

#include "../logcapture.h"
#include "../net/sessionfixture.h"
#include "core/appdata.h"
#include "core/translations.h"
#include "signals/alertbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The sample day as yyyymmdd; mNow is set to 10:00 on the same day.
constexpr int64_t DAY = 20261216;

Bar minute(int64_t hhmm, double low, double high, double close) {
    // hhmm * 100 gives hhmmss, so minute(1001, ...) is a bar at 100100.
    return Bar(DAY, hhmm * 100, close, high, low, close, 100);
}

class AlertBookTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        appData.mAppDocDir = mDir.path();
        allTranslations().setNewLanguage(QStringLiteral("en"));
        installPresenter(mPresenter);
        // The book reads mNow through setClock, so a test moves time by changing mNow.
        mNow = QDateTime(QDate(2026, 12, 16), QTime(10, 0));
        fresh(mBook);
    }

    void TearDown() override {
        installPresenter(nullptr);
        appData.mAppDocDir.clear();
    }

    // A book as the program has it at a start: the files read, firings recorded.
    void fresh(AlertBook &book) {
        // The clock and the fired connection are set before load. Every book set up here pushes
        // into the same mFired, so a restarted book's firings add to the first one's.
        book.setClock([this] { return mNow; });
        QObject::connect(&book, &AlertBook::fired, [this](const AlertFiring &f) { mFired.push_back(f); });
        book.load();
    }

    static PriceAlert alertAt(AlertCondition condition, double price, AlertMode mode = AlertMode::Once) {
        PriceAlert alert;
        alert.mSymbol = QStringLiteral("VNM");
        alert.mCondition = condition;
        alert.mPrice = price;
        alert.mMode = mode;
        return alert;
    }

    void feed(AlertBook &book, const std::vector<Bar> &bars) {
        for (const Bar &bar : bars) {
            // One bar per call, as live minutes arrive.
            book.onLiveBars(QStringLiteral("VNM"), std::span(&bar, 1));
        }
    }

    void writeFile(const QString &name, const QByteArray &text) {
        QFile file(QDir(mDir.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    [[nodiscard]] QByteArray readFile(const QString &name) const {
        QFile file(QDir(mDir.path()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir mDir;
    std::shared_ptr<RecordingPresenter> mPresenter = std::make_shared<RecordingPresenter>();
    QDateTime mNow;
    AlertBook mBook;
    std::vector<AlertFiring> mFired;
};

TEST_F(AlertBookTest, AOnceAlertFiresOnceWithItsPriceAndSwitchesOff) {
    const int id = mBook.add(alertAt(AlertCondition::CrossesUp, 102));
    // 100 is under 102 and the 10:01 bar is wholly over it, so it fires at its close of 105. The
    // later fall and rise fire nothing because a Once alert switches itself off.
    feed(mBook, {minute(1000, 99, 100, 100), minute(1001, 104, 106, 105), minute(1002, 99, 100, 99),
                 minute(1003, 104, 106, 105)});
    ASSERT_EQ(mFired.size(), 1U);
    EXPECT_EQ(mFired[0].mAlertId, id);
    EXPECT_EQ(mFired[0].mSymbol, QStringLiteral("VNM"));
    EXPECT_DOUBLE_EQ(mFired[0].mPrice, 105);
    // mBar is DAY * 1000000 plus hhmmss: 20261216100100.
    EXPECT_EQ(mFired[0].mBar, DAY * 1000000 + 100100);
    EXPECT_FALSE(mBook.find(id)->mEnabled);
    ASSERT_EQ(mBook.log().entries().size(), 1U);
}

TEST_F(AlertBookTest, AnEveryAlertWaitsOneBarOfItsTimeframe) {
    PriceAlert alert = alertAt(AlertCondition::Crosses, 102, AlertMode::Every);
    alert.mTf = 5;
    mBook.add(alert);
    // Crossings at 10:01, 10:03 (too soon), 10:06 and 10:07 (too soon again).
    feed(mBook, {minute(1000, 100, 100, 100), minute(1001, 103, 103, 103), minute(1002, 100, 101, 101),
                 minute(1003, 103, 103, 103), minute(1005, 101, 101, 101), minute(1006, 103, 103, 103),
                 minute(1007, 100, 100, 100)});
    // With a 5-minute timeframe, 10:03 is only two minutes after the 10:01 firing and is skipped.
    // 10:06 is five minutes after and fires, and 10:07 is again too soon.
    ASSERT_EQ(mFired.size(), 2U);
    EXPECT_EQ(mFired[0].mBar % 1000000, 100100);
    EXPECT_EQ(mFired[1].mBar % 1000000, 100600);
}

TEST_F(AlertBookTest, AnExpiredAlertNeverFires) {
    PriceAlert alert = alertAt(AlertCondition::Above, 102, AlertMode::Every);
    // The alert expires at 10:01. The 10:00 bar fires, and once the clock reaches the expiry time
    // the 10:01 bar fires nothing.
    alert.mExpires = mNow.addSecs(60);
    mBook.add(alert);
    feed(mBook, {minute(1000, 103, 103, 103)});
    mNow = mNow.addSecs(60);
    feed(mBook, {minute(1001, 104, 104, 104)});
    EXPECT_EQ(mFired.size(), 1U);
}

// A trend line rising one point a minute (100 at 10:00): the level follows the line at each bar's
// time, whatever timeframe the alert was set on.
TEST_F(AlertBookTest, ALineAlertFollowsASlopedLineAcrossTimeframes) {
    mBook.setLineLevel([](const PriceAlert &alert, int64_t dateTime) -> std::optional<double> {
        if (alert.mDrawing != u"7") {
            return std::nullopt;
        }
        // The minutes of hhmmss: 20261216100400 / 100 % 100 is 4, a level of 104. Only drawing "7"
        // has a line.
        return 100.0 + static_cast<double>(dateTime / 100 % 100);
    });
    for (const int tf : {1, 60, 1440}) {
        for (const AlertCondition condition : {AlertCondition::CrossesUp, AlertCondition::CrossesDown}) {
            // Each of the six rounds clears the firings, and afterwards removes its alert and
            // reloads, so no round sees another's alert.
            mFired.clear();
            PriceAlert alert = alertAt(condition, 0);
            alert.mDrawing = QStringLiteral("7");
            alert.mTf = tf;
            const int id = mBook.add(alert);
            // A flat 103.5 over the line (103 at 10:03) is under it at 10:04 (104): the line
            // overtook the price, a cross down. At 10:06 a jump to 107 meets the line at 106.
            feed(mBook,
                 {minute(1003, 103.5, 103.5, 103.5), minute(1004, 103.5, 103.5, 103.5), minute(1006, 103.5, 107, 107)});
            ASSERT_EQ(mFired.size(), 1U) << "tf " << tf;
            // Crosses-down fires at 10:04, when the line (104) passes the flat 103.5. Crosses-up
            // fires at 10:06, when the high of 107 passes the line at 106. mLevel reports the
            // line's value there.
            EXPECT_EQ(mFired[0].mBar % 1000000, condition == AlertCondition::CrossesUp ? 100600 : 100400);
            EXPECT_DOUBLE_EQ(mFired[0].mLevel, condition == AlertCondition::CrossesUp ? 106 : 104);
            mBook.remove(id);
            mBook.load();
        }
    }
}

TEST_F(AlertBookTest, ALineAlertWhoseDrawingIsGoneDoesNotFire) {
    PriceAlert alert = alertAt(AlertCondition::Crosses, 0);
    alert.mDrawing = QStringLiteral("99");
    mBook.add(alert);
    // No line level is set here, so even a jump from 1 to 1000 gives the alert no level to cross.
    feed(mBook, {minute(1000, 1, 1, 1), minute(1001, 1, 1000, 1000)});
    EXPECT_TRUE(mFired.empty());
}

TEST_F(AlertBookTest, ARestartNeitherLosesAnAlertNorFiresTheSameBarTwice) {
    const int id = mBook.add(alertAt(AlertCondition::CrossesUp, 102));
    feed(mBook, {minute(1000, 100, 100, 100), minute(1001, 103, 103, 103)});
    ASSERT_EQ(mFired.size(), 1U);
    // As if the program stopped before writing the alert switched off: only the log says so.
    PriceAlert enabled = *mBook.find(id);
    enabled.mEnabled = true;
    // Enabling it again through update leaves the file saying enabled, while the log still holds
    // the firing.
    mBook.update(enabled);

    AlertBook restarted;
    fresh(restarted);
    ASSERT_EQ(restarted.alerts().size(), 1U);
    EXPECT_EQ(restarted.alerts()[0].mId, id);
    EXPECT_DOUBLE_EQ(restarted.alerts()[0].mPrice, 102);
    // The same 10:01 crossing is refused because the restarted book read that firing from the log
    // at load.
    feed(restarted, {minute(1000, 100, 100, 100), minute(1001, 103, 103, 103)});
    EXPECT_EQ(mFired.size(), 1U);
    // A later bar is another bar.
    feed(restarted, {minute(1002, 100, 100, 100), minute(1003, 103, 103, 103)});
    EXPECT_EQ(mFired.size(), 2U);
}

TEST_F(AlertBookTest, ADamagedFileIsSetAsideAndTheUserToldOnce) {
    // Truncated JSON for the alerts and non-JSON for the log. Both are renamed to .bad, and a
    // single toast covers the two.
    writeFile(QStringLiteral("alerts.json"), "{\"version\": 1, \"alerts\": [ {\"symbol\": ");
    writeFile(QStringLiteral("alertlog.json"), "not json");
    LogCapture log;
    mBook.load();
    EXPECT_TRUE(mBook.alerts().empty());
    EXPECT_TRUE(QFile::exists(QDir(mDir.path()).filePath(QStringLiteral("alerts.json.bad"))));
    EXPECT_TRUE(QFile::exists(QDir(mDir.path()).filePath(QStringLiteral("alertlog.json.bad"))));
    EXPECT_FALSE(QFile::exists(QDir(mDir.path()).filePath(QStringLiteral("alerts.json"))));
    EXPECT_EQ(mPresenter->mToasts.size(), 1);
    EXPECT_TRUE(log.contains("alerts.json is damaged"));
    // The program goes on with alerts of its own.
    mBook.add(alertAt(AlertCondition::Below, 90));
    AlertBook restarted;
    fresh(restarted);
    EXPECT_EQ(restarted.alerts().size(), 1U);
}

TEST_F(AlertBookTest, HandWrittenAlertsAreReadAndABadEntryCostsOnlyItself) {
    writeFile(QStringLiteral("alerts.json"), R"({"version": 1, "alerts": [
        {"symbol": "VNM", "condition": "crosses_down", "price": 61.5, "mode": "every", "enabled": true,
         "created": "2026-12-15T09:30:00+07:00", "note": "support"},
        {"symbol": "FPT", "condition": "sideways", "price": 90, "mode": "once", "enabled": true,
         "created": "2026-12-15T09:30:00+07:00"},
        {"symbol": "HPG", "condition": "above", "price": 30, "mode": "once", "enabled": false,
         "created": "2026-12-15T09:31:00+07:00", "tf": "H1", "expires": "2027-01-15T15:00:00+07:00"},
        {"symbol": "VNM", "condition": "crosses", "drawing": "3", "mode": "once", "enabled": true,
         "created": "2026-12-15T09:32:00+07:00"},
        {"symbol": "VNM", "condition": "crosses", "drawing": "the trend line", "mode": "once", "enabled": true,
         "created": "2026-12-15T09:32:00+07:00"}
    ]})");
    LogCapture log;
    mBook.load();
    // Of five entries, the "sideways" condition and the drawing that is not a number are refused.
    // The rest keep their file order: VNM, HPG and drawing 3.
    ASSERT_EQ(mBook.alerts().size(), 3U);
    EXPECT_EQ(mBook.alerts()[2].mDrawing, QStringLiteral("3"));
    EXPECT_TRUE(log.contains("drawing is not the number of a drawing"));
    EXPECT_EQ(mBook.alerts()[0].mCondition, AlertCondition::CrossesDown);
    EXPECT_EQ(mBook.alerts()[0].mNote, QStringLiteral("support"));
    // "H1" reads as a 60-minute timeframe, and the expiry text parses to a valid time.
    EXPECT_EQ(mBook.alerts()[1].mTf, 60);
    EXPECT_TRUE(mBook.alerts()[1].mExpires.isValid());
    // The file gave no ids, so load hands out distinct ones.
    EXPECT_NE(mBook.alerts()[0].mId, mBook.alerts()[1].mId);
    EXPECT_TRUE(log.contains("condition is not one of"));
    EXPECT_TRUE(mPresenter->mToasts.isEmpty());
    // The ids given are written, and the entry in error stays in the file for the user to mend.
    const QByteArray text = readFile(QStringLiteral("alerts.json"));
    // Refused entries are written back as they were, alongside the ids given, so the user can mend
    // them.
    EXPECT_TRUE(text.contains("\"sideways\""));
    EXPECT_TRUE(text.contains("\"id\": 2"));
    EXPECT_TRUE(text.contains("\"the trend line\""));
}

} // namespace
