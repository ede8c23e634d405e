// The quoted-text replies: adjustments that repair a real dividend gap, signal lines in both
// forms, analytics lines; and the packaged first-run files, which the generator must reproduce.

#include "platform/childprocess.h"
#include "serverharness.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

// The change of a stock's last close of a day against the last close of the trading day before,
// read from its history file.
std::optional<double> dayChange(const QString &dataDir, const QString &name, uint32_t ymd) {
    QFile file(dataDir + QStringLiteral("/data/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // previous ends as the close of the last record dated before ymd in file order, and current as
    // the last one dated ymd. With no such record on either side the result is nullopt.
    std::optional<double> previous, current;
    for (const Record &r : decodeRecords(file.readAll())) {
        if (r.mDate < ymd) {
            previous = r.mClose;
        } else if (r.mDate == ymd) {
            current = r.mClose;
        }
    }
    if (!previous || !current) {
        return std::nullopt;
    }
    // For example, a close of 100 before and 103 on the day give 0.03; the callers below use only
    // its sign.
    return (*current - *previous) / *previous;
}

class ServerTexts : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets a fresh server with a 45-day history and its own sign-in token, which
        // every request below carries.
        ASSERT_TRUE(mServer.start({QStringLiteral("--days"), QStringLiteral("45")}));
        mToken = signIn(mServer.port());
        ASSERT_FALSE(mToken.isEmpty());
    }

    // Posts date_from and returns the quoted lines of the reply. EXPECT rather than ASSERT lets it
    // still return the lines when the status is wrong.
    QStringList lines(const char *path, int64_t from) {
        const HttpReply reply =
            post(mServer.port(), QString::fromLatin1(path), nlohmann::ordered_json{{"date_from", from}}, mToken);
        EXPECT_EQ(reply.mStatus, 200) << path;
        return quotedLines(reply.mBody);
    }

    ServerProcess mServer;
    QByteArray mToken;
};

TEST_F(ServerTexts, AdjustmentRecordRepairsTheDividendGapOfItsStock) {
    // A date_from of 0 asks for everything; the history holds exactly one adjustment.
    const QStringList records = lines("/getadj", 0);
    ASSERT_EQ(records.size(), 1);
    // Fields are the ex-date, "name,price" and four further comma-separated parts.
    const QStringList fields = records.front().split(QLatin1Char(';'));
    ASSERT_EQ(fields.size(), 3) << records.front().toStdString();
    const int64_t exDate = fields[0].toLongLong();
    const QStringList item = fields[1].split(QLatin1Char(','));
    ASSERT_EQ(item.size(), 2);
    const QStringList fourParts = fields[2].split(QLatin1Char(','));
    ASSERT_EQ(fourParts.size(), 4);

    QFile file(mServer.dataDir() + QStringLiteral("/data/") + item[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::vector<Record> bars = decodeRecords(file.readAll());
    const Record *lastBefore = nullptr;
    const Record *firstOn = nullptr;
    for (const Record &r : bars) {
        // lastBefore keeps moving to each bar before the ex-date, while firstOn is set once and
        // then keeps the first bar on it.
        lastBefore = r.mDate < exDate ? &r : lastBefore;
        firstOn = firstOn == nullptr && r.mDate == exDate ? &r : firstOn;
    }
    ASSERT_NE(lastBefore, nullptr);
    ASSERT_NE(firstOn, nullptr);
    // For example, a close of 100 followed by an open of 92 gives 0.92, under the 0.93 bound.
    const double gap = firstOn->mOpen / lastBefore->mClose;
    // The record's price is measured against the same close: a price of 90 against a close of 100
    // gives 0.9.
    const double factor = item[1].toDouble() / lastBefore->mClose;
    EXPECT_LT(gap, 0.93);            // a real gap in the history
    EXPECT_NEAR(factor, 0.9, 0.002); // and the record that repairs it, below the client's threshold
    // Asking from the ex-date itself returns nothing, so the record is not sent again to a client
    // that already has that date.
    EXPECT_TRUE(lines("/getadj", exDate).isEmpty());
}

TEST_F(ServerTexts, SignalLinesComeInBothFormsAndAResultFollowsItsOpenLine) {
    const QStringList all = lines("/getsiggen", 0);
    ASSERT_GT(all.size(), 10);
    // The second-to-last field is a yyyymmdd-hhmmss time. The last field is N for an open line or
    // a signed number for a result.
    static const QRegularExpression dateTime(QStringLiteral("^\\d{8}-\\d{6}$"));
    static const QRegularExpression result(QStringLiteral("^(N|[+-]\\d+(\\.\\d+)?)$"));
    int threeFields = 0, fiveFields = 0;
    std::map<QString, QString> openLines;
    for (const QString &line : all) {
        const QStringList f = line.split(QLatin1Char('|'));
        ASSERT_TRUE(f.size() == 3 || f.size() == 5) << line.toStdString();
        (f.size() == 3 ? threeFields : fiveFields) += 1;
        ASSERT_TRUE(dateTime.match(f[f.size() - 2]).hasMatch()) << line.toStdString();
        ASSERT_TRUE(result.match(f.back()).hasMatch()) << line.toStdString();
        // The key drops the result field, so an open line and its later result share it. A result
        // whose key has no earlier N line fails.
        const QString key = QStringList(f.mid(0, f.size() - 1)).join(QLatin1Char('|'));
        if (f.back() == QLatin1String("N")) {
            openLines[key] = line;
        } else {
            EXPECT_TRUE(openLines.count(key)) << "result before its open line: " << line.toStdString();
        }
    }
    EXPECT_GT(threeFields, 0);
    EXPECT_GT(fiveFields, 0);
    // Asking from a later date gives a smaller, non-empty set made only of lines from the full
    // list.
    const QStringList recent = lines("/getsiggen", 20240104);
    EXPECT_FALSE(recent.isEmpty());
    EXPECT_LT(recent.size(), all.size());
    for (const QString &line : recent) {
        EXPECT_TRUE(all.contains(line)) << line.toStdString();
    }
}

TEST_F(ServerTexts, AnalyticsLinesCarryListsStrengthAndFlags) {
    const QStringList all = lines("/getana", 0);
    ASSERT_GE(all.size(), 25); // one per trading day of the history
    static const QRegularExpression day(QStringLiteral("^\\d{8}$"));
    int64_t previous = 0;
    for (const QString &line : all) {
        const QStringList f = line.split(QLatin1Char('|'));
        ASSERT_TRUE(day.match(f[0]).hasMatch()) << line.toStdString();
        // Days must rise strictly, one line per day.
        EXPECT_GT(f[0].toLongLong(), previous);
        previous = f[0].toLongLong();
        // Each line has exactly one buy list, one sell list and one ts field. A list may be empty
        // or hold three-letter upper-case names joined by ';'.
        EXPECT_TRUE(f.filter(QRegularExpression(QStringLiteral("^b;([A-Z]{3}(;[A-Z]{3})*)?$"))).size() == 1)
            << line.toStdString();
        EXPECT_TRUE(f.filter(QRegularExpression(QStringLiteral("^s;([A-Z]{3}(;[A-Z]{3})*)?$"))).size() == 1)
            << line.toStdString();
        EXPECT_TRUE(f.filter(QRegularExpression(QStringLiteral("^ts;\\d+$"))).size() == 1) << line.toStdString();
    }
    // A date_from equal to the last day returns just that day's line.
    EXPECT_EQ(lines("/getana", previous), QStringList{all.back()});
    // The lists follow the bars: buys rose on their day, sells fell.
    for (const QString &line : all.mid(all.size() - 3)) {
        const auto lineDay = static_cast<uint32_t>(line.left(8).toUInt());
        for (const char *list : {"|b;", "|s;"}) {
            // Takes the text after the list's marker up to the next '|'; "b;AAA;BBB|s;..." gives
            // "AAA;BBB".
            const QString names = line.section(QString::fromLatin1(list), 1).section(QLatin1Char('|'), 0, 0);
            for (const QString &name : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                const auto move = dayChange(mServer.dataDir(), name, lineDay);
                ASSERT_TRUE(move.has_value()) << name.toStdString();
                // A buy needs a rise on the day; a sell needs a change of zero or less.
                EXPECT_EQ(*move > 0, QByteArray(list) == "|b;") << line.toStdString() << " " << name.toStdString();
            }
        }
    }
    // A stock is never on the buy and the sell list of one day.
    for (const QString &line : all) {
        const QStringList buys =
            line.section(QStringLiteral("|b;"), 1).section(QLatin1Char('|'), 0, 0).split(QLatin1Char(';'));
        const QStringList sells =
            line.section(QStringLiteral("|s;"), 1).section(QLatin1Char('|'), 0, 0).split(QLatin1Char(';'));
        for (const QString &name : buys) {
            EXPECT_TRUE(name.isEmpty() || !sells.contains(name)) << line.toStdString();
        }
    }
}

TEST(ServerPackagedAssets, AreWhatTheGeneratorWritesForTheirDay) {
    QFile conf(QStringLiteral(TESSARO_SOURCE_DIR "/assets/appv2.conf"));
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    const QByteArray committed = conf.readAll();
    // The committed conf starts with its day, so the generator is run at noon (1200) of that day.
    const QString day = QString::fromLatin1(committed.left(8));
    QTemporaryDir out;
    QProcess generator;
    endWithParent(generator);
    generator.start(QStringLiteral(DEVSERVER_BINARY), {QStringLiteral("--write-assets"), out.path(),
                                                       QStringLiteral("--now"), day + QStringLiteral("1200")});
    ASSERT_TRUE(generator.waitForFinished(WAIT_MS));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    for (const char *name : {"appv2.conf", "symlist.gz", "syminfo.gz"}) {
        QFile generated(out.filePath(QString::fromLatin1(name)));
        QFile packaged(QStringLiteral(TESSARO_SOURCE_DIR "/assets/") + QString::fromLatin1(name));
        ASSERT_TRUE(generated.open(QIODevice::ReadOnly) && packaged.open(QIODevice::ReadOnly)) << name;
        // Each of the three files must match the packaged one byte for byte.
        EXPECT_EQ(generated.readAll(), packaged.readAll()) << name;
    }
}

} // namespace
