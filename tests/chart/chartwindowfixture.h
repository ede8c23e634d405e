#pragma once

// Chart windows on a host page, offscreen, with a window list as the window manager will keep it,
// history files of a world symbol in a temporary app folder and the real history loader.

#include "../core/historyfiles.h"
#include "chart/chartbody.h"
#include "chart/chartheader.h"
#include "chart/chartwindow.h"
#include "chart/resizehandle.h"
#include "core/appdata.h"
#include "core/symbol.h"
#include "core/symbolservices.h"
#include "core/translations.h"
#include "core/windowregistry.h"
#include "net/symbolloader.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Hovers the point of the window. Qt drops a move to where the pointer already is, and an earlier
// test may have left it there, so the pointer comes from a point beside it.
inline void hoverAt(QWindow *window, QPoint at) {
    QTest::mouseMove(window, at - QPoint(5, 5));
    QTest::mouseMove(window, at);
}

inline const QString WORLD = QStringLiteral("EUR-USD");
inline const QString WORLD2 = QStringLiteral("GBP-USD");

class WindowList : public WindowRegistry {
public:
    WindowList() { appData.mMdiController = this; }

    ~WindowList() override { appData.mMdiController = nullptr; }

    WindowList(const WindowList &) = delete;
    WindowList &operator=(const WindowList &) = delete;

    [[nodiscard]] std::vector<SymbolWindow *> windows() const override {
        std::vector<SymbolWindow *> list;
        for (const QPointer<ChartWindow> &window : mWindows) {
            if (window) {
                list.push_back(window.data());
            }
        }
        return list;
    }

    std::vector<QPointer<ChartWindow>> mWindows;
};

class ChartWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        appData.mAppDocDir = mDir.path();
        appData.mFxSymsName = {WORLD, WORLD2};
        appData.mServer = QStringLiteral("127.0.0.1:1"); // nothing to download from
        appData.mTick = 1000;
        appData.mSymHistory.clear();
        symbolServices() = SymbolServices{};
        installSymbolLoader();
        allTranslations().setNewLanguage(QStringLiteral("en"));
        const std::vector<Bar> minutes = minutesOfDays(daysEndingAt(QDate::currentDate(), 3), true);
        for (const QString &name : {WORLD, WORLD2}) {
            ASSERT_TRUE(writeHistory(mDir.path(), name, minutes, true));
        }
        mHost.resize(1400, 900);
        mHost.show();
    }

    void TearDown() override {
        for (const QPointer<ChartWindow> &window : mList.mWindows) {
            delete window.data();
        }
        symbolServices() = SymbolServices{};
        appData.mFxSymsName.clear();
        appData.mAppDocDir.clear();
        appData.mSymHistory.clear();
    }

    // A window on the symbol in the timeframe, once its history has loaded.
    ChartWindow &open(const QString &name, const QString &tf = QStringLiteral("m1"), bool master = false) {
        ChartWindowSetting setting;
        setting.sym = name;
        setting.tf = tf;
        setting.isMaster = master;
        setting.x = 100;
        setting.y = 100;
        setting.hBarsRatio = 0.6;
        auto *window = new ChartWindow(setting, &mHost);
        window->show();
        mList.mWindows.emplace_back(window);
        EXPECT_TRUE(QTest::qWaitFor([window] { return !window->mLoading && !window->symbol()->mT1Bars.empty(); }));
        return *window;
    }

    QTemporaryDir mDir;
    WindowList mList;
    QWidget mHost;
};
