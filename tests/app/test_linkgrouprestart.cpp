// Link groups across a restart: the groups are written with the windows into a real settings
// file, read back, and the windows opened from it follow each other again.

#include "app/settings.h"
#include "appfolderfixture.h"
#include "chart/chartbody.h"
#include "chart/chartwindow.h"
#include "chart/linkgroup.h"
#include "chart/mdicontroller.h"
#include "core/symbol.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using LinkGroupRestartTest = AppFolderTest;

// A window setting with only symbol and timeframe set; everything else keeps its default.
ChartWindowSetting windowOn(const char *sym, const char *tf) {
    ChartWindowSetting setting;
    setting.sym = QString::fromLatin1(sym);
    setting.tf = QString::fromLatin1(tf);
    return setting;
}

TEST_F(LinkGroupRestartTest, GroupsAndTheirTimeframeOptionSurviveARestart) {
    {
        MdiController manager(&mHost, [](bool) {});
        ChartWindow *first = manager.addWindow(windowOn("FPT", "m5"));
        ChartWindow *second = manager.addWindow(windowOn("FPT", "H1"));
        ChartWindow *third = manager.addWindow(windowOn("HPG", "D1"));
        manager.addWindow(windowOn("VNM", "D1"));
        joinLinkGroup(*first, 2);
        joinLinkGroup(*second, 2);
        // Group 2 is set not to link timeframes.
        linkGroupTimeframes(*first, false);
        joinLinkGroup(*third, 5);
        ASSERT_TRUE(writeSettings());
    }
    // readSettings is a coroutine; waitFor blocks until it has read the file.
    const std::vector<ChartWindowSetting> restored = QCoro::waitFor(readSettings());
    ASSERT_EQ(restored.size(), 4U);
    std::vector<int> groups;
    for (const ChartWindowSetting &setting : restored) {
        groups.push_back(setting.linkGroup);
    }
    // The windows come back in the order they were added, and VNM, which never joined a group,
    // reads as 0.
    EXPECT_EQ(groups, (std::vector<int>{2, 2, 5, 0}));

    MdiController again(&mHost, [](bool) {});
    for (const ChartWindowSetting &setting : restored) {
        again.addWindow(setting);
    }
    const std::vector<ChartWindow *> &windows = again.chartWindows();
    ASSERT_EQ(windows.size(), 4U);
    // The first window is linked only to the second, not to the HPG window in group 5.
    ASSERT_EQ(linkedWindows(*windows[0]), (std::vector<ChartWindow *>{windows[1]}));
    // Picking a symbol in the second window moves the first along, while the windows in group 5
    // and in no group keep theirs.
    windows[1]->body()->pickSuggestion(QStringLiteral("MWG"));
    EXPECT_EQ(windows[0]->setting.sym, QStringLiteral("MWG")) << "the restored group follows";
    EXPECT_EQ(windows[2]->setting.sym, QStringLiteral("HPG"));
    EXPECT_EQ(windows[3]->setting.sym, QStringLiteral("VNM"));
}

} // namespace
