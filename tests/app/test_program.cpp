// The running program end to end: the built program and the development server as real processes
// over loopback, a restart, and the window added in between through the new-chart button of the
// same home page the program builds.

#include "../server/serverharness.h"
#include "analysis/indicatorfactory.h"
#include "app/myapp.h"
#include "app/myhomepage.h"
#include "app/settings.h"
#include "chart/chartbody.h"
#include "chart/chartheader.h"
#include "chart/chartsession.h"
#include "chart/chartwindow.h"
#include "chart/drawingeditor.h"
#include "chart/mdicontroller.h"
#include "core/appdata.h"
#include "core/symbol.h"
#include "core/translations.h"
#include "instanceport.h"
#include "net/symbolloader.h"
#include "platform/childprocess.h"
#include "programclock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

struct WindowLine {
    QString sym;
    QString tf;
    double x = 0, y = 0, width = 0, height = 0;
};

// The windows a start restored, as its log gives them.
std::vector<WindowLine> restoredWindows(const QString &log) {
    static const QRegularExpression line(QStringLiteral(R"(info  window (\S+) (\S+) at (\S+),(\S+) (\S+)x(\S+)\n)"));
    std::vector<WindowLine> windows;
    for (auto it = line.globalMatch(log); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        windows.push_back({match.captured(1), match.captured(2), match.captured(3).toDouble(),
                           match.captured(4).toDouble(), match.captured(5).toDouble(), match.captured(6).toDouble()});
    }
    return windows;
}

class RunningProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_TRUE(mServer.start({QStringLiteral("--demo"), QStringLiteral("--now"), QString::fromLatin1(CLOCK),
                                   QStringLiteral("--live-interval-ms"), QStringLiteral("300")}));
        // The demo server signs in any desktop that has a user id, as a paired desktop would.
        writeSettingsFile(QByteArrayLiteral("[General]\nuserId=1\n"));
    }

    void writeSettingsFile(const QByteArray &content) const {
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    [[nodiscard]] QString settingsPath() const { return mDir.filePath(QStringLiteral("settings.ini")); }

    [[nodiscard]] QString dataDir() const { return mDir.filePath(QStringLiteral("app")); }

    [[nodiscard]] QString log() const {
        QFile file(dataDir() + QStringLiteral("/tessaro.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    void startProgram(QProcess &program) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        endWithParent(program);
        // A guard port of its own: the user's copy may hold the default one.
        program.start(QStringLiteral(TESSARO_BINARY),
                      {QStringLiteral("--server"), QStringLiteral("127.0.0.1:%1").arg(mServer.port()),
                       QStringLiteral("--data-dir"), dataDir(), QStringLiteral("--settings"), settingsPath(),
                       QStringLiteral("--instance-port"), QString::number(freeInstancePort())});
        ASSERT_TRUE(program.waitForStarted(WAIT_MS));
    }

    // The next start is made in this process, on the built program's folder and settings, so that
    // the chart it shows can be read.
    void prepareStartInThisProcess() const {
        appData.mAppDocDir = dataDir();
        appData.mServer = QStringLiteral("127.0.0.1:%1").arg(mServer.port());
        setPreferencesFile(settingsPath());
        installIndicatorFactory();
        installSymbolLoader();
        allTranslations().setNewLanguage(QStringLiteral("en"));
    }

    // Ends the program as a desktop logout does; it must write its settings and exit normally.
    static void terminate(QProcess &program) {
        program.terminate();
        ASSERT_TRUE(program.waitForFinished(WAIT_MS));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    }

    [[nodiscard]] int64_t lastMinute() const {
        QFile file(dataDir() + QStringLiteral("/VN30F1M"));
        if (!file.open(QIODevice::ReadOnly)) {
            return 0;
        }
        const std::vector<Record> records = decodeRecords(file.readAll());
        return records.empty() ? 0 : records.back().dateTime();
    }

    [[nodiscard]] QString storedWindows() const {
        const QSettings store(settingsPath(), QSettings::IniFormat);
        return store.value(QStringLiteral("chartWindows")).toString();
    }

    QTemporaryDir mDir;
    ServerProcess mServer;
};

// The second run happens in this process, so that the new window comes from a click on the
// new-chart button of the home page the program builds.
std::vector<WindowLine> addWindowInProcess(const QString &dataDir, const QString &settingsPath, quint16 port) {
    appData.mAppDocDir = dataDir;
    appData.mServer = QStringLiteral("127.0.0.1:%1").arg(port);
    setPreferencesFile(settingsPath);
    installIndicatorFactory();
    installSymbolLoader();
    allTranslations().setNewLanguage(QStringLiteral("en"));
    std::vector<WindowLine> windows;
    {
        MyApp root;
        root.resize(1400, 900);
        root.show();
        auto *home = qobject_cast<MyHomePage *>(root.centralWidget());
        EXPECT_NE(home, nullptr);
        if (home == nullptr) {
            return windows;
        }
        const auto chartWindows = [home] {
            std::vector<ChartWindow *> list;
            if (home->windowManager() != nullptr) {
                for (SymbolWindow *window : home->windowManager()->windows()) {
                    list.push_back(static_cast<ChartWindow *>(window));
                }
            }
            return list;
        };
        EXPECT_TRUE(waitUntil([&] {
            const auto list = chartWindows();
            return list.size() == 1 && list.front()->symbol() != nullptr &&
                   !list.front()->symbol()->getDrawBars().empty();
        })) << "the restored window shows its bars";
        if (chartWindows().size() != 1) {
            return windows;
        }
        QTest::mouseClick(chartWindows().front()->header()->newChartButton(), Qt::LeftButton);
        EXPECT_EQ(chartWindows().size(), 2U);
        ChartWindow *added = chartWindows().back();
        added->onMove(40, 30);
        EXPECT_TRUE(waitUntil([&] { return added->symbol() != nullptr && !added->symbol()->getDrawBars().empty(); }));
        for (const ChartWindow *window : chartWindows()) {
            windows.push_back({window->setting.sym, window->setting.tf, window->setting.x, window->setting.y,
                               window->setting.currentWidth, window->setting.currentHeight});
        }
    } // closing the main window writes the settings, as quitting does
    setPreferencesFile({});
    appData.mAppDocDir.clear();
    return windows;
}

TEST_F(RunningProgram, StreamsLiveBarsAndComesBackTheSameAfterARestart) {
    {
        QProcess first;
        startProgram(first);
        // History downloaded into the data folder, then live minutes merged and saved after it.
        EXPECT_TRUE(waitUntil([this] { return lastMinute() >= NEXT_MINUTE; }))
            << "last stored minute " << lastMinute() << "\n"
            << log().toStdString();
        EXPECT_TRUE(QFile::exists(dataDir() + QStringLiteral("/VN30F1M.m15")));
        terminate(first);
    }
    const std::vector<WindowLine> firstStart = restoredWindows(log());
    ASSERT_EQ(firstStart.size(), 1U);
    EXPECT_EQ(firstStart.front().sym, QStringLiteral("VN30F1M"));
    EXPECT_FALSE(storedWindows().isEmpty()) << "the default window is stored on the way out";

    const std::vector<WindowLine> expected = addWindowInProcess(dataDir(), settingsPath(), mServer.port());
    ASSERT_EQ(expected.size(), 2U);
    EXPECT_EQ(expected[1].tf, QStringLiteral("m15"));

    QFile::remove(dataDir() + QStringLiteral("/tessaro.log"));
    QProcess second;
    startProgram(second);
    ASSERT_TRUE(waitUntil([this] { return restoredWindows(log()).size() == 2; })) << log().toStdString();
    terminate(second);
    const std::vector<WindowLine> restored = restoredWindows(log());
    ASSERT_EQ(restored.size(), 2U);
    for (size_t i = 0; i < restored.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(restored[i].sym, expected[i].sym);
        EXPECT_EQ(restored[i].tf, expected[i].tf);
        EXPECT_DOUBLE_EQ(restored[i].x, expected[i].x);
        EXPECT_DOUBLE_EQ(restored[i].y, expected[i].y);
        EXPECT_DOUBLE_EQ(restored[i].width, expected[i].width);
        EXPECT_DOUBLE_EQ(restored[i].height, expected[i].height);
    }
}

// Ctrl+Q on the home page the program builds, signed in over loopback: the main window closes and
// the settings hold the windows as they are, also a change no save was asked for.
TEST_F(RunningProgram, CtrlQQuitsWithTheSettingsWritten) {
    {
        QProcess first; // downloads the history, as the first start of a new installation does
        startProgram(first);
        ASSERT_TRUE(waitUntil([this] { return lastMinute() > 0; })) << log().toStdString();
        terminate(first);
    }
    prepareStartInThisProcess();
    {
        MyApp root;
        root.resize(1400, 900);
        root.show();
        auto *home = qobject_cast<MyHomePage *>(root.centralWidget());
        ASSERT_NE(home, nullptr);
        ASSERT_TRUE(waitUntil([home] {
            return home->windowManager() != nullptr && home->windowManager()->activeWindow() != nullptr &&
                   !home->windowManager()->activeWindow()->symbol()->getDrawBars().empty();
        }));
        ChartWindow *window = home->windowManager()->activeWindow();
        window->setting.currentWidth = 777;
        appData.mToSaveSetting = false;
        QTest::keyClick(window->body(), Qt::Key_Q, Qt::ControlModifier);
        EXPECT_FALSE(root.isVisible());
        EXPECT_TRUE(storedWindows().contains(QStringLiteral("777"))) << storedWindows().toStdString();
        EXPECT_TRUE(storedWindows().contains(QStringLiteral("VN30F1M")));
    }
    setPreferencesFile({});
    appData.mAppDocDir.clear();
}

// A window left scrolled back to older bars opens at the same first bar when the program starts
// again, and stores it again on the way out (a live window would store none).
TEST_F(RunningProgram, AWindowScrolledBackReopensAtItsFirstBar) {
    {
        QProcess first; // downloads the history
        startProgram(first);
        ASSERT_TRUE(waitUntil([this] { return lastMinute() > 0; })) << log().toStdString();
        terminate(first);
    }
    QFile minutes(dataDir() + QStringLiteral("/VN30F1M"));
    ASSERT_TRUE(minutes.open(QIODevice::ReadOnly));
    const std::vector<Record> records = decodeRecords(minutes.readAll());
    ASSERT_GT(records.size(), 600U);
    // A five-minute chart of wide bars (so that it cannot show them all) from about the twentieth
    // bar on: the stored time lies inside a bar, so the first bar after it is the one shown.
    const int64_t from = records[100].dateTime();
    const int64_t before = records[110].dateTime();
    const auto storedText = [this] {
        return QJsonDocument::fromJson(storedWindows().toUtf8()).object().value(QStringLiteral("0")).toString();
    };
    // Edited as text: a reading of the whole would write "0.0" as "0", which the window refuses.
    QString window = storedText();
    ASSERT_TRUE(window.startsWith(QLatin1Char('{')) && window.contains(QStringLiteral(R"("tf":"D1")")))
        << storedWindows().toStdString();
    window.replace(QStringLiteral(R"("tf":"D1")"), QStringLiteral(R"("tf":"m5")"));
    window.insert(1, QStringLiteral(R"("barWidth":20.0,"firstBarTime":%1,)").arg(from));
    {
        QSettings store(settingsPath(), QSettings::IniFormat);
        const QJsonObject windows{{QStringLiteral("0"), window}};
        store.setValue(QStringLiteral("chartWindows"),
                       QString::fromUtf8(QJsonDocument(windows).toJson(QJsonDocument::Compact)));
    }
    // The second start in this process, so that the chart it shows can be read.
    prepareStartInThisProcess();
    {
        MyApp root;
        root.resize(1400, 900);
        root.show();
        auto *home = qobject_cast<MyHomePage *>(root.centralWidget());
        ASSERT_NE(home, nullptr);
        ASSERT_TRUE(waitUntil([home] {
            return home->windowManager() != nullptr && home->windowManager()->activeWindow() != nullptr &&
                   !home->windowManager()->activeWindow()->mLoading &&
                   !home->windowManager()->activeWindow()->symbol()->getDrawBars().empty();
        }));
        ChartWindow &shown = *home->windowManager()->activeWindow();
        shown.body()->grab();
        const Symbol &symbol = *shown.symbol();
        ASSERT_GE(symbol.mDrawBarIdx, 0);
        const int64_t first = symbol.getDrawBars().at(static_cast<size_t>(symbol.mDrawBarIdx)).mDateTime;
        EXPECT_FALSE(symbol.mLive);
        EXPECT_GE(first, from);
        EXPECT_LT(first, before) << "the first five-minute bar after the stored time";
    } // closing the main window writes the settings, as quitting does
    setPreferencesFile({});
    appData.mAppDocDir.clear();
    const QJsonObject reopened = QJsonDocument::fromJson(storedText().toUtf8()).object();
    EXPECT_EQ(reopened.value(QStringLiteral("tf")).toString(), QStringLiteral("m5"));
    const auto stored = static_cast<int64_t>(reopened.value(QStringLiteral("firstBarTime")).toDouble());
    EXPECT_GE(stored, from) << storedWindows().toStdString();
    EXPECT_LT(stored, before) << "stored again as shown";
}

TEST_F(RunningProgram, DamagedWindowListStartsWithTheDefaultWindow) {
    writeSettingsFile(QByteArrayLiteral("[General]\nuserId=1\nchartWindows=\"{\\\"0\\\":\\\"{\\\\\\\"sym\"\n"));
    QProcess program;
    startProgram(program);
    ASSERT_TRUE(waitUntil([this] { return !restoredWindows(log()).empty(); })) << log().toStdString();
    terminate(program);
    EXPECT_TRUE(log().contains(QStringLiteral("the default window is used"))) << log().toStdString();
    const std::vector<WindowLine> windows = restoredWindows(log());
    ASSERT_EQ(windows.size(), 1U);
    EXPECT_EQ(windows.front().sym, QStringLiteral("VN30F1M"));
    EXPECT_TRUE(storedWindows().contains(QStringLiteral("VN30F1M"))) << "the damaged list is replaced";
}

// One run of the program's home page in this process on the test's folders: step runs on its
// restored window once that shows its bars; closing the main window ends the run as quitting does.
void runWithWindow(const QString &dataDir, const QString &settingsPath, quint16 port,
                   const std::function<void(ChartWindow &)> &step) {
    appData.mAppDocDir = dataDir;
    appData.mServer = QStringLiteral("127.0.0.1:%1").arg(port);
    setPreferencesFile(settingsPath);
    installIndicatorFactory();
    installSymbolLoader();
    allTranslations().setNewLanguage(QStringLiteral("en"));
    {
        MyApp root;
        root.resize(1400, 900);
        root.show();
        auto *home = qobject_cast<MyHomePage *>(root.centralWidget());
        ASSERT_NE(home, nullptr);
        ChartWindow *window = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            const std::vector<SymbolWindow *> list =
                home->windowManager() != nullptr ? home->windowManager()->windows() : std::vector<SymbolWindow *>();
            window = list.size() == 1 ? static_cast<ChartWindow *>(list.front()) : nullptr;
            return window != nullptr && window->symbol() != nullptr && !window->symbol()->getDrawBars().empty();
        })) << "the restored window shows its bars";
        step(*window);
    }
    setPreferencesFile({});
    appData.mAppDocDir.clear();
}

// A horizontal line placed with Alt+H and a click is there after a restart, at its time and price.
TEST_F(RunningProgram, ADrawingComesBackAfterARestart) {
    {
        QProcess first; // the built program fills the app folder: lists, configuration, history
        startProgram(first);
        ASSERT_TRUE(waitUntil([this] { return lastMinute() > 0; })) << log().toStdString();
        terminate(first);
    }
    Drawing drawn;
    runWithWindow(dataDir(), settingsPath(), mServer.port(), [&drawn](ChartWindow &window) {
        ChartBody *body = window.body();
        window.drawingEditor().setMagnet(false);
        const ChartFrame &frame = window.session().frame(QSizeF(body->size()));
        QTest::keyClick(body, Qt::Key_H, Qt::AltModifier);
        QTest::mouseClick(body, Qt::LeftButton, Qt::NoModifier,
                          QPointF(frame.chartWidth / 2.0, frame.layout.priceHeight / 3.0).toPoint());
        ASSERT_EQ(window.drawingEditor().drawings().size(), 1U);
        drawn = window.drawingEditor().drawings().front();
    });
    ASSERT_EQ(drawn.tool, DrawingTool::Horizontal);
    std::vector<Drawing> restored;
    runWithWindow(dataDir(), settingsPath(), mServer.port(),
                  [&restored](ChartWindow &window) { restored = window.drawingEditor().drawings(); });
    ASSERT_EQ(restored.size(), 1U);
    EXPECT_EQ(restored.front(), drawn);
}

} // namespace
