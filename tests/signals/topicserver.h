#pragma once

// A client signed in to the development server, with the sample topic configuration and this
// device's messaging token "tok".

#include "../server/serverharness.h"
#include "topicfixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

// A client signed in to the development server, with the sample topic configuration.
class TopicsServer : public TopicFixture {
protected:
    void SetUp() override {
        TopicFixture::SetUp();
        ASSERT_TRUE(mServer.start());
        mSessionToken = signIn(mServer.port());
        ASSERT_FALSE(mSessionToken.isEmpty());
        appData.mServer = host();
        appData.mToken = QString::fromLatin1(mSessionToken);
        appData.mDeviceID = QStringLiteral("phone-1");
        appData.mFirebaseToken = QStringLiteral("tok");
    }

    void TearDown() override {
        appData.mServer = QString::fromLatin1(DEFAULT_DATA_HOST);
        appData.mRelayList.clear();
        appData.mToken.clear();
        appData.mDeviceID.clear();
        TopicFixture::TearDown();
    }

    [[nodiscard]] QString host() const { return QStringLiteral("127.0.0.1:%1").arg(mServer.port()); }

    // What the server holds, as "/gettopics" answers it.
    QStringList stored() {
        return quotedLines(
            post(mServer.port(), QStringLiteral("/gettopics"), {{"mobile_device_id", "x"}}, mSessionToken).mBody);
    }

    void store(const QString &tokenTopics) {
        ASSERT_EQ(post(mServer.port(), QStringLiteral("/settopics"),
                       {{"deviceid", "x"}, {"token_topics", tokenTopics.toStdString()}}, mSessionToken)
                      .mStatus,
                  200);
    }

    int setTopicsRequests() { return static_cast<int>(mServer.log().count(QStringLiteral("POST /settopics"))); }

    static bool waitUntil(const std::function<bool()> &condition) {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < WAIT_MS) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return condition();
    }

    ServerProcess mServer;
    QByteArray mSessionToken;
};
