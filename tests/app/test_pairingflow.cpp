// The whole pairing of a desktop with a phone account against the development server over
// loopback: a phone-form-factor client and a desktop client, each with its own app folder,
// preferences and device identity, take turns on the one event loop (the application state is
// one per process, so each side's state is put aside while the other acts). The phone signs in by
// e-mail on its account page, the desktop's home timer opens the pairing page, the phone scans the
// desktop's QR code from a saved picture, and the desktop's next retry signs it in. A second start
// of the desktop signs in without the pairing page. Nothing secret reaches a log or a plain file.

#include "../logcapture.h"
#include "accountfixture.h"
#include "app/accountpages.h"
#include "app/desktopapp.h"
#include "app/imagescanner.h"
#include "app/myapp.h"
#include "app/pages.h"
#include "app/pagestack.h"
#include "app/settings.h"
#include "core/detached.h"
#include "net/accountrequests.h"
#include "net/protectedfile.h"
#include "net/session.h"
#include "platform/formfactor.h"
#include "platform/qrscanner.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// What belongs to one of the two programs.
struct Side {
    FormFactor mForm = FormFactor::Desktop;
    QString mFolder;
    QString mDevice;
    QString mToken;
    QString mUserId;
    QString mEmail;
    QString mPsw;
    std::optional<QString> mProvider;
    int64_t mPairTick = -1;
    int mShowDesktopTip = 1;
};

void putAside(Side &side) {
    logOut();
    side.mToken = appData.mToken;
    side.mUserId = appData.mUserId;
    side.mEmail = appData.mEmail;
    side.mPsw = appData.mPsw;
    side.mProvider = appData.mProvider;
    side.mPairTick = appData.mDesktopPairTick;
    side.mShowDesktopTip = appData.mShowDekstopTip;
}

void takeTurn(const Side &side) {
    setFormFactor(side.mForm);
    appData.mAppDocDir = side.mFolder;
    appData.mDeviceID = side.mDevice;
    setPreferencesFile(QDir(side.mFolder).filePath(QStringLiteral("settings.ini")));
    appData.mToken = side.mToken;
    appData.mUserId = side.mUserId;
    appData.mEmail = side.mEmail;
    appData.mPsw = side.mPsw;
    appData.mProvider = side.mProvider;
    appData.mDesktopPairTick = side.mPairTick;
    appData.mShowDekstopTip = side.mShowDesktopTip;
    appData.mBusyAuthenLogin = false;
    appData.mAuthenLoginCounter = 0;
}

template <typename T>
T *pageChild(const char *name) {
    Page *page = topPage();
    return page != nullptr ? page->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

// Every file under the folder whose bytes hold the text.
QStringList filesHolding(const QString &folder, const QString &text) {
    QStringList found;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8())) {
            found << file.fileName();
        }
    }
    return found;
}

class PairingFlow : public AccountFixture {
protected:
    void TearDown() override {
        installPageOpener(QString::fromLatin1(ACCOUNT_PAGE), {});
        installPageOpener(QString::fromLatin1(PAIRING_PAGE), {});
        AccountFixture::TearDown();
    }

    QTemporaryDir mDesktopDir;
    QTemporaryDir mPictures;
};

TEST_F(PairingFlow, APhoneScanPairsTheDesktopWhichThenSignsInByItself) {
    ASSERT_TRUE(mDesktopDir.isValid() && mPictures.isValid());
    const LogCapture log;
    startServer();
    installAccountPages(nullptr);
    Side phone;
    phone.mForm = FormFactor::Phone;
    phone.mFolder = mDir.path();
    phone.mDevice = QStringLiteral("phone-device-5f1e2d4c3b2a");
    Side desktop;
    desktop.mFolder = mDesktopDir.path();
    desktop.mDevice = QStringLiteral("desktop-device-9a8b7c6d5e4f");
    const QString password = QString::fromLatin1(ACCOUNT_PASSWORD);
    QStringList secrets{password, phone.mDevice, desktop.mDevice, generateMd5(desktop.mDevice),
                        generateMd5(phone.mDevice)};

    // The phone signs in by e-mail on its account page, which closes once signed in.
    takeTurn(phone);
    startDetached(openPage(QString::fromLatin1(ACCOUNT_PAGE)), QStringLiteral("account page"));
    ASSERT_TRUE(waitUntil([] { return pageChild<QLineEdit>("email") != nullptr; }));
    QTest::keyClicks(pageChild<QLineEdit>("email"), QString::fromLatin1(ACCOUNT_EMAIL));
    QTest::keyClicks(pageChild<QLineEdit>("password"), password);
    QTest::mouseClick(pageChild<QPushButton>("emailLogin"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return appData.isConnected() && topPage() == nullptr; }));
    startDetached(openPage(QString::fromLatin1(ACCOUNT_PAGE)), QStringLiteral("account page"));
    ASSERT_TRUE(waitUntil([] { return pageChild<QLabel>("userId") != nullptr; }));
    const QString shownUserId = pageChild<QLabel>("userId")->text();
    ASSERT_TRUE(shownUserId.startsWith(QStringLiteral("UserID:12")));
    topPage()->closePage();
    secrets << appData.mToken;
    putAside(phone);

    // The desktop starts without a token: its home timer opens the pairing page.
    takeTurn(desktop);
    auto root = std::make_unique<MyApp>();
    root->resize(900, 700);
    root->show();
    ASSERT_TRUE(waitUntil([] { return pageChild<QLineEdit>("userId") != nullptr; }));
    auto *field = pageChild<QLineEdit>("userId");
    field->selectAll();
    QTest::keyClicks(field, shownUserId.mid(QStringLiteral("UserID:").size()));
    EXPECT_EQ(appData.mUserId, QString::number(ACCOUNT_ID));
    const QString picture = mPictures.filePath(QStringLiteral("desktop-code.png"));
    ASSERT_TRUE(pageChild<QLabel>("qrCode")->pixmap().save(picture));
    secrets << pairingCode();
    // Not paired yet: "done" fails and the page stays.
    QTest::mouseClick(pageChild<QPushButton>("done"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&root] { return AccountFixture::toastOf(*root) == QLatin1String("login failed"); }));
    EXPECT_TRUE(appData.mToken.isEmpty());
    Page *pairing = topPage();
    ASSERT_NE(qobject_cast<DesktopApp *>(pairing), nullptr);
    putAside(desktop);

    // The phone scans the saved picture of the desktop's code.
    takeTurn(phone);
    installQrScanner(imageFileScanner([picture]() -> QCoro::Task<QString> { co_return picture; }));
    startDetached(openPage(QString::fromLatin1(PAIRING_PAGE)), QStringLiteral("phone pairing page"));
    ASSERT_TRUE(waitUntil([] { return pageChild<QPushButton>("scan") != nullptr; }));
    QTest::mouseClick(pageChild<QPushButton>("scan"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([pairing] { return topPage() == pairing; })) << "the phone's page closed after the scan";
    EXPECT_EQ(appData.mShowDekstopTip, 0);
    EXPECT_EQ(serverLogged(QStringLiteral("desktop paired with account %1").arg(ACCOUNT_ID)), 1);
    putAside(phone);

    // The desktop's home timer retries: signed in, the pairing page stores the user id and closes.
    takeTurn(desktop);
    ASSERT_TRUE(waitUntil([] { return appData.isConnected() && topPage() == nullptr; }, 60000));
    secrets << appData.mToken;
    const QString settingsFile = QDir(desktop.mFolder).filePath(QStringLiteral("settings.ini"));
    EXPECT_EQ(QSettings(settingsFile, QSettings::IniFormat).value(QStringLiteral("userId")).toString(),
              QString::number(ACCOUNT_ID));

    // A second start signs in with the stored user id; the pairing page never opens.
    root.reset();
    appData.mToken.clear();
    appData.mUserId.clear();
    appData.mDesktopPairTick = -1;
    root = std::make_unique<MyApp>();
    root->show();
    ASSERT_TRUE(waitUntil([] { return appData.isConnected(); }, 60000));
    EXPECT_EQ(appData.mUserId, QString::number(ACCOUNT_ID));
    EXPECT_EQ(appData.mDesktopPairTick, -1);
    EXPECT_EQ(topPage(), nullptr);
    secrets << appData.mToken;
    root.reset();

    ASSERT_TRUE(log.contains("login success")) << "the log was captured";
    for (const QString &secret : secrets) {
        ASSERT_FALSE(secret.isEmpty());
        EXPECT_FALSE(log.contains(secret.toStdString())) << "a secret in the log";
        EXPECT_EQ(filesHolding(phone.mFolder, secret), QStringList()) << "a secret in the phone's files";
        EXPECT_EQ(filesHolding(desktop.mFolder, secret), QStringList()) << "a secret in the desktop's files";
    }
}

} // namespace
