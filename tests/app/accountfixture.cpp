/*
 * Tests of the account pages run on this fixture. SetUp points preferences at settings.ini in mDir
 * and shows a 420×760 host. TearDown empties the social sign-in and QR scanner hooks, drops the
 * preference file and puts back the shared appData fields the pages change, so that no test sees
 * another's state. signInPhone starts an e-mail sign-in in the background and blocks until it has
 * connected.
 */
#include "accountfixture.h"

#include "app/settings.h"
#include "core/detached.h"
#include "core/translations.h"
#include "net/session.h"
#include "platform/formfactor.h"
#include "platform/qrscanner.h"
#include "platform/socialsignin.h"

#include <QCoro/QCoroTask>

void AccountFixture::SetUp() {
    SessionFixture::SetUp();
    // The pages' real texts, so that a test tells two of them apart by what the user reads.
    ASSERT_TRUE(allTranslations().init(QStringLiteral("en")));
    // Preferences go to a file in mDir, so a test never reads or writes the user's own settings.
    setPreferencesFile(mDir.filePath(QStringLiteral("settings.ini")));
    mHost.resize(420, 760);
    mHost.show();
}

void AccountFixture::TearDown() {
    installSocialSignIn({});
    installQrScanner({});
    setPreferencesFile({});
    // These are the values each test expects to find at its start.
    appData.mDesktopPairTick = -1;
    appData.mShowDekstopTip = 1;
    appData.mToSaveSetting = false;
    appData.mLegacyAccSupport = true;
    appData.mDisplayName.clear();
    appData.mPhotoUrl.clear();
    SessionFixture::TearDown();
}

QString AccountFixture::toastOf(QWidget &page) {
    // Only a direct child of the top-level window named "toast" counts, so a label of that name
    // deeper in the page is not found.
    const auto *toast = page.window()->findChild<QLabel *>(QStringLiteral("toast"), Qt::FindDirectChildrenOnly);
    return toast != nullptr ? toast->text() : QString();
}

void AccountFixture::signInPhone() {
    setFormFactor(FormFactor::Phone);
    // Provider "E" signs in with whatever appData.mEmail and appData.mPsw hold, so the caller sets
    // them first. startDetached runs the coroutine without awaiting it.
    startDetached(authenV8(SignInUi{true, true}, QStringLiteral("E")), QStringLiteral("test sign-in"));
    // Being connected is not enough: the wait also needs the sign-in's busy flag to have cleared,
    // and it fails after the default wait.
    ASSERT_TRUE(waitUntil([] { return appData.isConnected() && !appData.mBusyAuthenLogin; }));
}
