#pragma once

// The topic sections of the packaged configuration, a small symbol list and the English texts,
// and a push service that records what the device was asked to join and leave.

#include "core/appdata.h"
#include "core/translations.h"
#include "platform/pushservice.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

class RecordingPushService : public PushService {
public:
    QCoro::Task<QString> requestToken() override { co_return mToken; }

    QCoro::Task<bool> subscribe(QString topic) override {
        mCalls << QStringLiteral("+") + topic;
        co_return !mRefuse.contains(topic);
    }

    QCoro::Task<bool> unsubscribe(QString topic) override {
        mCalls << QStringLiteral("-") + topic;
        co_return true;
    }

    // Hands a message to the listeners as the platform would.
    void arrive(const PushData &data, bool opened) { deliver(data, opened); }

    QString mToken = QStringLiteral("token-of-this-device");
    QStringList mCalls;
    QStringList mRefuse; // topics refused every time
};

class TopicFixture : public ::testing::Test {
protected:
    void SetUp() override {
        allTranslations().setNewLanguage(QStringLiteral("en"));
        // A configuration loaded by an earlier test would add its sections and their order.
        appData.mTopicConfig.clear();
        appData.mTopicOrder.clear();
        const std::pair<const char *, QStringList> sections[] = {
            {"MACD(9,12,26)", {QStringLiteral("MACD_Signal"), QStringLiteral("MACD_0")}},
            {"RSI(20)", {QStringLiteral("RSI_70"), QStringLiteral("RSI_30"), QStringLiteral("RSI_Number")}},
            {"ADX(20)", {QStringLiteral("ADX_25"), QStringLiteral("DMPlus_DMMinus")}},
            {"Standard Deviation(40)", {QStringLiteral("STD_Number")}},
            {"Trend", {QStringLiteral("Trend")}},
            {"Parabolic SAR", {QStringLiteral("SAR")}},
            {"Pivot Point(10)", {QStringLiteral("Pivot")}},
            {"Cloud(9,26,52)", {QStringLiteral("Cloud"), QStringLiteral("Cloud_Price")}},
            {"MA20x2", {QStringLiteral("MA20_MA50")}},
        };
        for (const auto &[name, lines] : sections) {
            appData.mTopicConfig[QString::fromLatin1(name)] = lines;
            appData.mTopicOrder << QString::fromLatin1(name);
        }
        appData.mSymsName = {QStringLiteral("ABC.D"), QStringLiteral("BAD_NAME"), QStringLiteral("FPT"),
                             QStringLiteral("VNM")};
        appData.mSymInfo = {{u'a', 0}, {u'b', 1}, {u'f', 2}, {u'v', 3}};
        auto service = std::make_unique<RecordingPushService>();
        mPush = service.get();
        installPushService(std::move(service));
    }

    void TearDown() override {
        installPushService({});
        appData.mTopicConfig.clear();
        appData.mTopicOrder.clear();
        appData.mSymsName.clear();
        appData.mSymInfo.clear();
        appData.mSymHistory.clear();
        appData.mTopics.reset();
        appData.mFirebaseToken.reset();
        appData.mSignalsNotiOption = true;
        appData.mVNSignalsNotiOption = true;
    }

    RecordingPushService *mPush = nullptr;
};
