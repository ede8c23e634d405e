#pragma once

// A clean signal, analytics and dashboard state in appData, an app folder of its own and the
// English texts. The stores are written at the end of each test, so that none is written into
// another test's folder.

#include "core/appdata.h"
#include "core/translations.h"
#include "platform/formfactor.h"
#include "signals/delayedstore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

inline void clearSignalState() {
    appData.mGenSigs.clear();
    appData.mTrade.clear();
    appData.mTradeKey.clear();
    appData.mAnalytics.clear();
    appData.mAnaStages.clear();
    appData.mDashboard.reset();
    appData.mFxSymsName.clear();
    appData.mSignalsNotiOption = true;
    appData.mVNSignalsNotiOption = true;
}

class SignalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        appData.mAppDocDir = mDir.path();
        appData.mDeviceID = QStringLiteral("signals-device");
        allTranslations().setNewLanguage(QStringLiteral("en"));
        clearSignalState();
    }

    void TearDown() override {
        // Into this test's folder, not a later test's.
        flushDelayedStores();
        clearSignalState();
        setFormFactor(FormFactor::Desktop);
        appData.mAppDocDir.clear();
        appData.mDeviceID.clear();
    }

    QTemporaryDir mDir;
};
