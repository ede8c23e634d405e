/*
 * Checks that pushed titles and bodies are capped at 1000 UTF-16 units with an ellipsis appended
 * past the cap. It checks pushText directly, texts nested under "notification", and the path
 * through messageHandler to the banner.
 */
#include "../core/fakewindows.h"
#include "signals/pushbanner.h"
#include "signals/pushmessages.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A text, what should be shown of it, and a reason printed on failure.
struct CapCase {
    QString mText;
    QString mShown;
    const char *mWhy;
};

TEST(PushText, PushedTitlesAndBodiesAreCutBeforeTheyAreLaidOut) {
    const QString thousand(1000, u'a');
    const QString pair = QString::fromUtf8("\xf0\x9f\x93\x88"); // one character, two UTF-16 units
    // The last case is 999 units plus a pair, 1001 units in all. Cutting at 1000 would split the
    // pair, so it keeps 999 units and the ellipsis.
    const std::vector<CapCase> cases{
        {QStringLiteral("VNM m1: RSI 70"), QStringLiteral("VNM m1: RSI 70"), "a short text"},
        {thousand, thousand, "exactly the limit"},
        {thousand + u'b', thousand + QChar(0x2026), "one past it"},
        {QString(999, u'a') + pair, QString(999, u'a') + QChar(0x2026), "never half of a character"},
    };
    for (const CapCase &c : cases) {
        const PushText texts = pushText({{QStringLiteral("title"), c.mText}, {QStringLiteral("body"), c.mText}});
        EXPECT_EQ(texts.mTitle, c.mShown) << c.mWhy;
        EXPECT_EQ(texts.mBody, c.mShown) << c.mWhy;
    }
    const QVariantMap nested{{QStringLiteral("title"), thousand + thousand}, {QStringLiteral("body"), thousand}};
    // A 2000-unit title under "notification" keeps 1000 units plus the ellipsis, so its size is
    // 1001.
    EXPECT_EQ(pushText({{QStringLiteral("notification"), nested}}).mTitle.size(), 1001) << "under notification";
}

// A message in front with a body of ten megabytes: the banner shows its first thousand characters.
TEST(PushText, AHugeBodyReachesTheBannerCut) {
    FakeRegistry registry;
    registry.add(QStringLiteral("VNM"));
    QWidget home;
    home.resize(800, 600);
    installPushBanner(&home);
    home.show();
    const PushData data{{QStringLiteral("topic"), QStringLiteral("news")},
                        {QStringLiteral("title"), QStringLiteral("News")},
                        {QStringLiteral("body"), QString(10 * 1024 * 1024, u'x')}};
    QCoro::waitFor(messageHandler(data, true));
    ASSERT_NE(pushBanner(), nullptr);
    // 1000 kept units plus one ellipsis.
    EXPECT_EQ(pushBanner()->text().size(), 1001);
    EXPECT_TRUE(pushBanner()->text().endsWith(QChar(0x2026)));
}

} // namespace
