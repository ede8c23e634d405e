#pragma once

// A program's settings store and app folder in a temporary directory, the indicator factory, and
// a host for chart windows; the store and the folder are let go at the end.

#include "analysis/indicatorfactory.h"
#include "app/settings.h"
#include "core/appdata.h"

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

class AppFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        QDir(mDir.path()).mkpath(QStringLiteral("app"));
        appData.mAppDocDir = mDir.filePath(QStringLiteral("app"));
        appData.mServer = QStringLiteral("127.0.0.1:1"); // nothing to download from
        setPreferencesFile(mDir.filePath(QStringLiteral("settings.ini")));
        installIndicatorFactory();
        mHost.resize(1200, 800);
    }

    void TearDown() override {
        appData.mToSaveSetting = false;
        appData.mAppDocDir.clear();
        setPreferencesFile({});
    }

    QTemporaryDir mDir;
    QWidget mHost;
};
