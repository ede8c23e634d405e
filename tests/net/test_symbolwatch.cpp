// The watch against the development server: a name it keeps its own copy of keeps its live
// minutes when a window leaves or closes that name (its "unsub" is left out), and the other
// names' "unsub" still goes out.

#include "core/stophandle.h"
#include "core/symbol.h"
#include "net/livestream.h"
#include "net/session.h"
#include "net/symbolloader.h"
#include "net/symbolwatch.h"
#include "sessionfixture.h"

#include <QCoreApplication>

namespace {

class SymbolWatchTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        installSymbolLoader();
    }

    void TearDown() override {
        mHeld.reset(); // the copy goes while its folder exists
        QCoreApplication::processEvents();
        SessionFixture::TearDown();
    }

    std::optional<SymbolWatch::Handle> mHeld;
};

TEST_F(SymbolWatchTest, AWindowLeavingAWatchedNameLeavesItsMinutesOn) {
    startServer();
    chartWith(QStringLiteral("FPT"));
    mHeld = symbolWatch().keepLive(QStringLiteral("VNM"), QStringLiteral("a test"));
    ASSERT_TRUE(mHeld.has_value());
    // Loaded before the sign-in, so no update pass of the sign-in waits on the load.
    ASSERT_TRUE(waitUntil([] {
        const Symbol *copy = symbolWatch().symbol(QStringLiteral("VNM"));
        return copy != nullptr && !copy->mT1Bars.empty();
    }));
    ASSERT_TRUE(QCoro::waitFor(authenTo(host(), {}, QStringLiteral("E"))));
    ASSERT_TRUE(waitUntil([] {
        const Symbol *copy = symbolWatch().symbol(QStringLiteral("VNM"));
        return copy != nullptr && copy->mUpdaterScheduler && copy->mUpdaterScheduler->isCompleted();
    }));
    ASSERT_TRUE(appData.isConnected());
    unsubCmd(QStringLiteral("VNM"));
    unsubCmd(QStringLiteral("FPT"));
    const QString sent = QStringLiteral("ws command unsub");
    ASSERT_TRUE(waitUntil([&] { return serverLogged(sent) >= 1; }));
    // One connection keeps its order: a VNM command would have come before FPT's.
    EXPECT_EQ(serverLogged(sent), 1);
}

} // namespace
