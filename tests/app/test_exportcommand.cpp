// The export command, run as a user runs it: the built program with --export-chart, over history
// files written into a temporary app folder.

#include "core/aggregation.h"
#include "core/barfile.h"
#include "platform/childprocess.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

constexpr int WAIT_MS = 30000;

// exitCode keeps -1 when the program was killed for running too long or did not exit normally, so
// a test expecting 0, 1 or 2 fails in those cases.
struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the built program offscreen with the arguments and waits for it to end; a program still
// running after WAIT_MS is killed and gives the default Outcome with empty output.
Outcome run(const QStringList &arguments) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    endWithParent(program);
    program.start(QStringLiteral(TESSARO_BINARY), arguments);
    if (!program.waitForFinished(WAIT_MS)) {
        program.kill();
        program.waitForFinished(WAIT_MS);
        return {};
    }
    // A crash is reported as -1, because the exit code only means something after a normal exit.
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1, program.readAllStandardOutput(),
            program.readAllStandardError()};
}

// Twenty weekdays of one-minute bars in the Vietnamese sessions, a gentle wave.
std::vector<Bar> minuteHistory() {
    // Bars are filled in time order, and each bar's open is the previous close, so the series has
    // no gaps; the first bar opens at 80.0.
    std::vector<Bar> bars;
    double close = 80.0;
    // day counts calendar days from Monday 2021-08-02 and weekdays counts only Monday to Friday,
    // so weekends are skipped without being counted; twenty weekdays run through Friday
    // 2021-08-27.
    for (int day = 0, weekdays = 0; weekdays < 20; ++day) {
        const QDate date = QDate(2021, 8, 2).addDays(day);
        if (date.dayOfWeek() > 5) {
            continue;
        }
        ++weekdays;
        // The date as YYYYMMDD, e.g. 2021-08-02 gives 20210802.
        const int64_t ymd = date.year() * 10000LL + date.month() * 100LL + date.day();
        // m is minutes since midnight, 540 (09:00) to 869 (14:29); the lunch minutes 690 to 779
        // are skipped, leaving 150 + 90 = 240 bars a day and 4800 in all.
        for (int m = 9 * 60; m < 14 * 60 + 30; ++m) {
            if (m >= 11 * 60 + 30 && m < 13 * 60) {
                continue;
            }
            const double open = close;
            // The close follows a sine of the bar index: it stays between 75 and 85 and takes
            // about 565 bars (2π·90) for one full wave.
            close = 80.0 + 5.0 * std::sin(static_cast<double>(bars.size()) / 90.0);
            // The time is HHMMSS, e.g. m = 545 gives 90500 for 09:05; high and low sit 0.1 beyond
            // the body, and the volume cycles from 1000 to 1699.
            bars.emplace_back(ymd, (m / 60) * 10000 + (m % 60) * 100, open, std::max(open, close) + 0.1,
                              std::min(open, close) - 0.1, close, 1000 + static_cast<int64_t>(bars.size() % 700));
        }
    }
    return bars;
}

// An ASSERT here only returns from this helper, so the calling test records the failure and goes
// on.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// An app folder with a symbol list and the history of FPT (one-minute and ".m15" files); VNM is
// listed but has no history.
class ExportCommand : public ::testing::Test {
protected:
    // The symbol list names three symbols, but only FPT gets history files, so VNM is listed
    // without history.
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        writeFile(appFile(QStringLiteral("symlist")), QByteArrayLiteral("FPT,VNM,1EURUSD"));
        const std::vector<Bar> minutes = minuteHistory();
        std::vector<Bar> quarters;
        // The quarter bars are built from the same minutes, combined fifteen at a time, so the
        // ".m15" file agrees with the one-minute file.
        for (const Bar &bar : minutes) {
            addBar2TnBarList(bar, 15, quarters, false);
        }
        writeFile(appFile(QStringLiteral("FPT")), serialize(minutes));
        writeFile(appFile(QStringLiteral("FPT.m15")), serialize(quarters));
    }

    [[nodiscard]] QString appFile(const QString &name) const { return mDir.filePath(name); }

    // The picture goes into an "out" subfolder, which exportChart creates before each run.
    [[nodiscard]] QString out() const { return mDir.filePath(QStringLiteral("out/chart.png")); }

    // The command with the app folder and the output file, then the given arguments.
    Outcome exportChart(const QStringList &arguments) {
        // The folder must exist first, because an output path in a missing folder makes the
        // program fail.
        QDir().mkpath(mDir.filePath(QStringLiteral("out")));
        return run(QStringList{QStringLiteral("--data-dir"), mDir.path(), QStringLiteral("--out"), out()} + arguments);
    }

    QTemporaryDir mDir;
};

// The first case gives no --size, so it checks the default size of 1200x700.
TEST_F(ExportCommand, WritesAPngOfTheRequestedSize) {
    struct Case {
        QStringList arguments;
        QSize size;
        const char *why;
    };

    const Case cases[] = {
        {{"--export-chart", "FPT", "--tf", "m5"}, {1200, 700}, "the default size"},
        {{"--export-chart", "FPT", "--tf", "D1", "--size", "640x360", "--indicators",
          "Moving Average,Bollinger Band,Relative Strength Index,MACD"},
         {640, 360},
         "a daily chart with overlays and panels"},
        {{"--export-chart", "FPT", "--tf", "m1", "--size", "800x500", "--patterns", "all", "--crosshair", "400,200"},
         {800, 500},
         "an intraday chart with patterns and a crosshair"},
    };
    for (const Case &c : cases) {
        // The previous case's picture is removed, so a case that writes nothing cannot pass on an
        // old file.
        QFile::remove(out());
        const Outcome result = exportChart(c.arguments);
        EXPECT_EQ(result.exitCode, 0) << c.why << ": " << result.err.toStdString();
        EXPECT_TRUE(result.err.isEmpty()) << c.why << ": " << result.err.toStdString();
        const QImage image(out());
        ASSERT_FALSE(image.isNull()) << c.why;
        EXPECT_EQ(image.size(), c.size) << c.why;
        // Every third pixel in each direction is sampled, e.g. 400 × 234 samples at 1200x700; more
        // than 200 with a gray below 100 means the picture is not a blank ground.
        int dark = 0;
        for (int y = 0; y < image.height(); y += 3) {
            for (int x = 0; x < image.width(); x += 3) {
                dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
            }
        }
        EXPECT_GT(dark, 200) << c.why << ": candles, frame and labels are painted";
    }
}

// Bad input: one line on stderr, the exit code, and no file written.
TEST_F(ExportCommand, BadInputGivesOneLineAndNoFile) {
    struct Case {
        QStringList arguments;
        int exitCode;
        const char *message;
    };

    // Data errors end with code 1; an unknown indicator name ends with 2, like the usage errors.
    const Case cases[] = {
        {{"--export-chart", "NOSUCH", "--tf", "D1"}, 1, "unknown symbol NOSUCH"},
        {{"--export-chart", "VNM", "--tf", "D1"}, 1, "no history file"},
        {{"--export-chart", "FPT", "--tf", "m7"}, 1, "unknown timeframe m7"},
        {{"--export-chart", "FPT", "--tf", "D1", "--size", "big"}, 1, "bad size big"},
        {{"--export-chart", "FPT", "--tf", "D1", "--size", "0x0"}, 1, "bad size 0x0"},
        {{"--export-chart", "FPT", "--tf", "D1", "--indicators", "Moving Average,Nope"},
         2,
         "unknown indicator \"Nope\""},
    };
    for (const Case &c : cases) {
        const Outcome result = exportChart(c.arguments);
        // The text is trimmed first, so a trailing newline is allowed and only a line break inside
        // the message fails the one-line check.
        const QString text = QString::fromLocal8Bit(result.err).trimmed();
        EXPECT_EQ(result.exitCode, c.exitCode) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.message))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1Char('\n'))) << "one line: " << text.toStdString();
        EXPECT_FALSE(QFile::exists(out())) << c.message;
    }
}

// With a window's stored setting the command paints what that window shows: its body's size, its
// bar width, indicators and first drawn bar; the flags beside it win over the file.
TEST_F(ExportCommand, AWindowSettingPaintsWhatThatWindowShows) {
    // Each export removes the previous picture first; if nothing is written, the QImage comes back
    // null and the size checks fail.
    const auto exported = [&](const QStringList &arguments) {
        QFile::remove(out());
        const Outcome result = exportChart(arguments);
        EXPECT_EQ(result.exitCode, 0) << arguments.join(u' ').toStdString() << ": " << result.err.toStdString();
        return QImage(out());
    };
    const auto settingFile = [&](const QString &name, const QByteArray &json) {
        const QString path = appFile(name);
        writeFile(path, json);
        return path;
    };
    const QString live =
        settingFile(QStringLiteral("live.json"),
                    R"({"sym":"FPT","tf":"m15","currentWidth":700.0,"currentHeight":450.0,"barWidth":3.5,)"
                    R"("idc":{"idc.Moving Average":true,"idc.Relative Strength Index":true}})");
    // This differs from live only by firstBarTime, 09:00 on Monday 2021-08-09, the first minute of
    // the second week.
    const QString back = settingFile(
        QStringLiteral("back.json"),
        R"({"sym":"FPT","tf":"m15","currentWidth":700.0,"currentHeight":450.0,"barWidth":3.5,)"
        R"("firstBarTime":20210809090000,"idc":{"idc.Moving Average":true,"idc.Relative Strength Index":true}})");
    // The symbol argument is left empty, so the symbol comes from the setting's "sym".
    const QImage liveImage = exported({"--export-chart", "", "--setting", live});
    // The stored window is 700x450, but the picture is expected at 700x400, the size of the
    // window's body.
    EXPECT_EQ(liveImage.size(), QSize(700, 400)) << "the window's body";
    const QImage backImage = exported({"--export-chart", "", "--setting", back});
    EXPECT_EQ(backImage.size(), QSize(700, 400));
    EXPECT_NE(liveImage, backImage) << "scrolled back to the stored first bar";
    // The flags give the same symbol, timeframe, size and indicators as live, so only the stored
    // bar width can make the pictures differ.
    const QImage sameFlags = exported({"--export-chart", "FPT", "--tf", "m15", "--size", "700x400", "--indicators",
                                       "Moving Average,Relative Strength Index"});
    EXPECT_NE(liveImage, sameFlags) << "the stored bar width is not the default zoom";

    const QString plain = settingFile(QStringLiteral("plain.json"), R"({"sym":"FPT","tf":"D1"})");
    // The file asks for D1, but the --tf and --size flags decide, so the picture equals the one
    // made from flags alone.
    EXPECT_EQ(exported({"--export-chart", "", "--setting", plain, "--tf", "m5", "--size", "640x360"}),
              exported({"--export-chart", "FPT", "--tf", "m5", "--size", "640x360"}))
        << "flags override the file";

    // barWidth is a string where a number is expected, so the file is not accepted as a window
    // setting.
    const QString bad = settingFile(QStringLiteral("bad.json"), R"({"sym":"FPT","tf":"D1","barWidth":"wide"})");
    // The earlier exports in this test wrote out(), so it is removed before checking that this run
    // writes nothing.
    QFile::remove(out());
    const Outcome result = exportChart({"--export-chart", "", "--setting", bad});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains("no chart window's setting")) << result.err.toStdString();
    EXPECT_FALSE(QFile::exists(out()));
}

// The symbol's drawings file, as a chart window writes it, is painted in; --no-drawings leaves it out.
TEST_F(ExportCommand, TheSymbolsDrawingsArePaintedUnlessLeftOut) {
    // The drawing's colour written as an opaque QRgb, so the level's pixels can be matched
    // exactly.
    constexpr QRgb LEVEL = 0xFF00C853;
    writeFile(appFile(QStringLiteral("FPT.drw")),
              R"({"version":1,"drawings":[{"id":3,"tool":"horizontal","points":[{"time":20210827100000,"price":80.0}],)"
              R"("colour":"0xff00c853","width":2,"style":"solid","extendLeft":false,"extendRight":false,)"
              R"("locked":false,"fibLevels":127,"text":""}]})");
    // Counts the pixels of exactly LEVEL in each row; only rows with at least 300 are kept, so
    // stray pixels of that colour do not count.
    const auto levelRows = [&](const QStringList &arguments) {
        QFile::remove(out());
        const Outcome result = exportChart(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        const QImage image(out());
        std::map<int, int> rows;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                rows[y] += image.pixel(x, y) == LEVEL ? 1 : 0;
            }
        }
        std::erase_if(rows, [](const auto &row) { return row.second < 300; });
        return rows;
    };
    const std::map<int, int> shown = levelRows({"--export-chart", "FPT", "--tf", "m15", "--size", "800x400"});
    ASSERT_FALSE(shown.empty()) << "the level crosses the chart";
    // The first and last kept rows are at most two apart, which fits one horizontal line of width
    // 2.
    EXPECT_LE(shown.rbegin()->first - shown.begin()->first, 2) << "along one row, two pixels wide";
    EXPECT_TRUE(levelRows({"--export-chart", "FPT", "--tf", "m15", "--size", "800x400", "--no-drawings"}).empty());
}

TEST_F(ExportCommand, AFailedExportLeavesAnExistingFileAsItWas) {
    QDir().mkpath(mDir.filePath(QStringLiteral("out")));
    writeFile(out(), QByteArrayLiteral("an earlier picture"));
    // VNM has no history, so the export fails before the picture is written.
    const Outcome result = exportChart(
        {QStringLiteral("--export-chart"), QStringLiteral("VNM"), QStringLiteral("--tf"), QStringLiteral("D1")});
    EXPECT_EQ(result.exitCode, 1);
    QFile file(out());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The earlier bytes are still there after the failed run.
    EXPECT_EQ(file.readAll(), QByteArrayLiteral("an earlier picture"));
}

TEST_F(ExportCommand, AnUnwritableOutputIsAFailure) {
    // Calls run directly, so no "out" folder is made and "missing/folder" does not exist.
    const Outcome result = run({QStringLiteral("--data-dir"), mDir.path(), QStringLiteral("--export-chart"),
                                QStringLiteral("FPT"), QStringLiteral("--tf"), QStringLiteral("D1"),
                                QStringLiteral("--out"), mDir.filePath(QStringLiteral("missing/folder/chart.png"))});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains("cannot write")) << result.err.toStdString();
}

// The same chart in both themes: the ground of each picture is its theme's, the dark one dark.
TEST_F(ExportCommand, TheThemeGivesTheColoursOfTheChart) {
    std::map<QString, QRgb> corners;
    for (const char *theme : {"light", "dark"}) {
        QFile::remove(out());
        const Outcome result =
            exportChart({"--export-chart", "FPT", "--tf", "m5", "--size", "640x360", "--theme", theme});
        ASSERT_EQ(result.exitCode, 0) << theme << ": " << result.err.toStdString();
        const QImage image(out());
        ASSERT_FALSE(image.isNull()) << theme;
        // The pixel three in from the left edge at half height is taken as the picture's ground.
        corners[QString::fromLatin1(theme)] = image.pixel(3, image.height() / 2);
    }
    // A light ground must be brighter than gray 200 and a dark one darker than 50.
    EXPECT_GT(qGray(corners[QStringLiteral("light")]), 200);
    EXPECT_LT(qGray(corners[QStringLiteral("dark")]), 50);
}

TEST_F(ExportCommand, UsageErrorsExitWith2) {
    const QStringList bad[] = {
        {"--export-chart", "FPT", "--tf", "D1"},     // no --out
        {"--export-chart", "FPT", "--out", "x.png"}, // no --tf
        {"--tf", "D1", "--out", "x.png"},            // no --export-chart
        {"--export-chart", "FPT", "--tf", "D1", "--out", "x.png", "--patterns", "some"},
        {"--export-chart", "FPT", "--tf", "D1", "--out", "x.png", "--crosshair", "12"},
        {"--export-chart", "FPT", "--tf", "D1", "--out", "x.png", "--theme", "system"},
        {"--tf", "D1", "--theme", "dark"}, // --theme belongs to the export
    };
    for (const QStringList &arguments : bad) {
        const Outcome result = run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        // The outputs are relative paths, so a wrongly written file would land in the test's
        // working folder.
        EXPECT_FALSE(QFile::exists(QStringLiteral("x.png")));
    }
}

} // namespace
