// The desktop pairing page on both sides: the desktop's user-id field, its QR code and its back
// rule; the phone's scan checks and the registration of the scanned desktop. Also the QR code
// drawing and reading, and the picture scanner.

#include "accountfixture.h"
#include "app/desktopapp.h"
#include "app/desktoptip.h"
#include "app/imagescanner.h"
#include "app/settings.h"
#include "app/symbollists.h"
#include "core/appfiles.h"
#include "core/translations.h"
#include "net/accountrequests.h"
#include "net/download.h"
#include "net/protectedfile.h"
#include "net/session.h"
#include "platform/formfactor.h"
#include "platform/qrcode.h"
#include "platform/qrscanner.h"

#include <QCoro/QCoroTask>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A scanner whose coroutine reports the given text as read, at once and without a camera.
QrScanner scannerReading(const QString &text) {
    return [text]() -> QCoro::Task<QrScan> { co_return QrScan{QrScan::Outcome::Read, text, {}}; };
}

TEST(QrCode, WhatIsDrawnReadsBack) {
    for (const QString &text :
         {QStringLiteral("0123456789abcdef0123456789abcdeflin"), QStringLiteral("x"), QString(300, u'q')}) {
        // Drawn at four pixels per module.
        const QImage image = qrCodeImage(text, 4);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(decodeQrCode(image), text);
        // Scaled down to two pixels a module and turned into colour, it still reads.
        EXPECT_EQ(decodeQrCode(image.scaled(image.size() / 2).convertToFormat(QImage::Format_RGB32)), text);
    }
    // An all-white picture and a null image both yield no text.
    QImage blank(200, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(decodeQrCode(blank), std::nullopt);
    EXPECT_EQ(decodeQrCode(QImage()), std::nullopt);
}

class PairingPage : public AccountFixture {
protected:
    DesktopApp &open() {
        // The page is a child of the fixture's host and fills it; the host owns it.
        mPage = new DesktopApp(&mHost);
        mPage->setGeometry(mHost.rect());
        mPage->show();
        return *mPage;
    }

    DesktopApp *mPage = nullptr;
};

TEST_F(PairingPage, TheDesktopFieldTakesOnlyThePrefixFollowedByAnInteger) {
    appData.mUserId = QStringLiteral("77");
    appData.mTick = 4321;
    open();
    // Opening the page copies the current tick into the pair tick.
    EXPECT_EQ(appData.mDesktopPairTick, 4321) << "the home timer retries from now on";
    auto *field = mPage->findChild<QLineEdit *>(QStringLiteral("userId"));
    ASSERT_NE(field, nullptr);
    // The field shows the prefix "12" followed by the stored user id.
    EXPECT_EQ(field->text(), QStringLiteral("1277"));
    field->selectAll();
    // Typing "1234" keeps only the integer after the prefix, so "34" is stored. "9934" lacks the
    // prefix and leaves "34" in place.
    QTest::keyClicks(field, QStringLiteral("1234"));
    EXPECT_EQ(appData.mUserId, QStringLiteral("34"));
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("9934"));
    EXPECT_EQ(appData.mUserId, QStringLiteral("34"));
}

TEST_F(PairingPage, TheDesktopShowsItsPairingCodeAsAQrCode) {
    appData.mDeviceID = QStringLiteral("desk-device-0001");
    open();
    const QString code = pairingCode();
    // Thirty-two hex digits of the MD5 plus a three-letter suffix make 35 characters.
    EXPECT_EQ(code.size(), 35);
    EXPECT_EQ(code, generateMd5(appData.mDeviceID) + QStringLiteral("lin"));
    // Both the page's image and the label's pixmap must decode to the same code.
    EXPECT_EQ(decodeQrCode(mPage->qrImage()), code);
    const auto *shown = mPage->findChild<QLabel *>(QStringLiteral("qrCode"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(decodeQrCode(shown->pixmap().toImage()), code);
}

TEST_F(PairingPage, BackWithAWrongUserIdStaysAfterTheToast) {
    startServer();
    appData.mDeviceID = QStringLiteral("desk-device-0002");
    open();
    // An empty id and a non-numeric id are each refused with their own toast; a real but unpaired
    // account gets the server's "login failed" and no token. In every case the page stays open.
    appData.mUserId.clear();
    QCoro::waitFor(mPage->goBack());
    EXPECT_FALSE(mPage->isClosing());
    EXPECT_EQ(toastOf(*mPage), text(u"msg", u"empty_userid"));

    appData.mUserId = QStringLiteral("5x");
    QCoro::waitFor(mPage->goBack());
    EXPECT_FALSE(mPage->isClosing());
    EXPECT_EQ(toastOf(*mPage), text(u"msg", u"invalid_userid"));

    appData.mUserId = QString::number(ACCOUNT_ID); // a real account, but this desktop is not paired
    QCoro::waitFor(mPage->goBack());
    EXPECT_FALSE(mPage->isClosing());
    EXPECT_EQ(toastOf(*mPage), QStringLiteral("login failed"));
    EXPECT_TRUE(appData.mToken.isEmpty());
}

class PhoneScan : public PairingPage {
protected:
    // Every scan test starts with the server running, the phone signed in and the page open.
    void SetUp() override {
        PairingPage::SetUp();
        startServer();
        signInPhone();
        open();
    }
};

TEST_F(PhoneScan, TextsThatAreNoPairingCodeSendNothing) {
    const QString valid = generateMd5(QStringLiteral("some desktop")) + QStringLiteral("win");
    // A code one character short or one too long is refused as invalid. A text that contains
    // "error" in any case is shown unchanged as the toast.
    const std::pair<QString, QString> cases[] = {
        {valid.left(34), QStringLiteral("invalid QR code")},
        {valid + u'x', QStringLiteral("invalid QR code")},
        {QStringLiteral("camera ERROR 7"), QStringLiteral("camera ERROR 7")},
        {QStringLiteral("error") + valid.left(30), QStringLiteral("error") + valid.left(30)},
    };
    for (const auto &[scanned, toast] : cases) {
        installQrScanner(scannerReading(scanned));
        QCoro::waitFor(mPage->scan());
        EXPECT_EQ(toastOf(*mPage), toast) << scanned.toStdString();
        EXPECT_FALSE(mPage->isClosing());
    }
    // None of these texts reaches the server, and the tip flag stays at 1.
    EXPECT_EQ(serverLogged(QStringLiteral("/setdesktopid")), 0);
    EXPECT_EQ(appData.mShowDekstopTip, 1);
}

TEST_F(PhoneScan, ARefusedCameraIsToldAndSendsNothing) {
    // A refused camera permission gets its own toast, and nothing is sent.
    installQrScanner([]() -> QCoro::Task<QrScan> { co_return QrScan{QrScan::Outcome::PermissionRefused, {}, {}}; });
    QCoro::waitFor(mPage->scan());
    EXPECT_EQ(toastOf(*mPage), QStringLiteral("Need camera permission!"));
    EXPECT_EQ(serverLogged(QStringLiteral("/setdesktopid")), 0);
}

TEST_F(PhoneScan, AValidCodePairsTheDesktopAndEndsTheDesktopTip) {
    const QString code = generateMd5(QStringLiteral("desk-device-0003")) + QStringLiteral("lin");
    installQrScanner(scannerReading(code));
    QCoro::waitFor(mPage->scan());
    // A valid code closes the page, ends the desktop tip, and makes the server log the pairing
    // once.
    EXPECT_TRUE(mPage->isClosing());
    EXPECT_EQ(appData.mShowDekstopTip, 0);
    EXPECT_EQ(serverLogged(QStringLiteral("desktop paired with account %1").arg(ACCOUNT_ID)), 1);
}

TEST_F(PhoneScan, ARefusedRegistrationShowsTheReasonAndStays) {
    // The code has the right length but is not hexadecimal, so the server refuses it. Its reason
    // becomes the toast, and the page stays open.
    installQrScanner(scannerReading(QString(32, u'z') + QStringLiteral("lin"))); // not hexadecimal
    QCoro::waitFor(mPage->scan());
    EXPECT_FALSE(mPage->isClosing());
    EXPECT_EQ(toastOf(*mPage), QStringLiteral("Bad Request"));
    EXPECT_EQ(appData.mShowDekstopTip, 1);
}

TEST_F(PhoneScan, AnUnreachableServerIsToldAndThePageStays) {
    // With the server stopped, the page shows some toast, stays open and keeps the tip.
    mServer.stop();
    installQrScanner(scannerReading(generateMd5(QStringLiteral("desk-device-0004")) + QStringLiteral("lin")));
    QCoro::waitFor(mPage->scan());
    EXPECT_FALSE(mPage->isClosing());
    EXPECT_FALSE(toastOf(*mPage).isEmpty());
    EXPECT_EQ(appData.mShowDekstopTip, 1);
}

// A paired desktop keeps no token between runs, so its sign-in is the first moment it can fetch the
// server's configuration and the symbol lists.
class PairedDesktop : public AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        // The configuration and symbol lists are cleared before and after each test, so the
        // desktop's sign-in has to fetch them itself.
        forgetLists();
    }

    void TearDown() override {
        // Download hooks are shared, so they are reset before the fixture's own teardown.
        downloadHooks() = DownloadHooks{};
        forgetLists();
        AccountFixture::TearDown();
    }

    static void forgetLists() {
        appData.mYmdAppv2Conf.reset();
        appData.mTradeKey.clear();
        appData.mTopicConfig.clear();
        appData.mTopicOrder.clear();
        appData.mSymsName.clear();
        appData.mFxSymsName.clear();
        appData.mSymInfo.clear();
    }
};

TEST_F(PairedDesktop, ItsSignInLoadsTheServersConfigurationAndSymbolList) {
    startServer();
    installSymbolListHook();
    appData.mDeviceID = QStringLiteral("desktop-machine-3");
    appData.mUserId = QString::number(ACCOUNT_ID);
    // A phone signs in and registers this desktop by its MD5 id and OS; only then can the
    // desktop's sign-in succeed.
    const QByteArray phone = signIn(mServer.port(), QStringLiteral("phone-pair"));
    nlohmann::ordered_json pair{{"desktop_id", generateMd5(appData.mDeviceID).toStdString()}, {"desktop_os", "lin"}};
    ASSERT_EQ(post(mServer.port(), QStringLiteral("/setdesktopid"), pair, phone).mStatus, 200);
    QCoro::waitFor(authenDesktop());
    ASSERT_FALSE(appData.mToken.isEmpty());
    // The sign-in asks for the app configuration once, parses a positive value into mYmdAppv2Conf,
    // takes a trade key, and writes the configuration's md5 file.
    EXPECT_EQ(serverLogged(QStringLiteral("POST /getappconf ")), 1);
    EXPECT_GT(appData.mYmdAppv2Conf.value_or(0), 0) << "the server's copy was parsed";
    EXPECT_FALSE(appData.mTradeKey.empty());
    EXPECT_TRUE(QFile::exists(mDir.filePath(QStringLiteral("appv2.conf.md5"))));
    // The symbol list download happens after the sign-in returns, so the test waits for it, for
    // the names to be filled and for the file to exist.
    EXPECT_TRUE(waitUntil([this] { return serverLogged(QStringLiteral("download /symlist.gz ")) == 1; }));
    EXPECT_TRUE(waitUntil([] { return !appData.mSymsName.isEmpty(); })) << "the downloaded list is in use";
    EXPECT_TRUE(QFile::exists(mDir.filePath(QStringLiteral("symlist"))));
}

// The user's configuration folder of a fresh start, in a temporary home, while it lives; the
// process's own folders are put back after. Qt takes the user-scope folder of its settings from the
// environment once per process, so this process is told it as a fresh one would find it.
class TemporaryHome {
public:
    // mHome is declared first, so it exists before mConfig is built from its path. The current
    // user-scope folder and the environment are kept for the destructor.
    TemporaryHome()
        : mConfig(mHome.filePath(QStringLiteral(".config")))
        , mUserConfig(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        , mOldHome(qgetenv("HOME"))
        , mOldConfig(qgetenv("XDG_CONFIG_HOME"))
        , mHadConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
        // HOME and XDG_CONFIG_HOME point into the temporary home. setPath is still needed, because
        // Qt has already read the environment for this process.
        qputenv("HOME", mHome.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", mConfig.toLocal8Bit());
        setUserScopeFolder(mConfig);
    }

    // XDG_CONFIG_HOME is restored only if it was set before, and unset otherwise, so the
    // environment ends as it began.
    ~TemporaryHome() {
        qputenv("HOME", mOldHome);
        if (mHadConfig) {
            qputenv("XDG_CONFIG_HOME", mOldConfig);
        } else {
            qunsetenv("XDG_CONFIG_HOME");
        }
        setUserScopeFolder(mUserConfig);
    }

    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;

    [[nodiscard]] QString config() const { return mConfig; }

    // Lists every file under the temporary home, recursively and including hidden ones; an empty
    // list means nothing was written there.
    [[nodiscard]] QStringList files() const {
        QStringList found;
        QDirIterator it(mHome.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            found << it.next();
        }
        return found;
    }

private:
    static void setUserScopeFolder(const QString &folder) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    }

    QTemporaryDir mHome;
    QString mConfig;
    QString mUserConfig;
    QByteArray mOldHome;
    QByteArray mOldConfig;
    bool mHadConfig;
};

// The picture dialog keeps the last folder and file chosen in Qt's own settings, which Qt writes
// into the user's configuration folder unless told otherwise. After a scan from a picture, every
// file the program wrote is in the app folder or is the settings file, and the platform's
// preference store would still be where it always was.
TEST_F(PhoneScan, ThePictureDialogWritesNothingOutsideTheAppFolder) {
    const TemporaryHome home;
    // Qt's own settings are moved into the app folder while the temporary home is in place.
    keepToolkitSettingsInAppFolder();
    QTemporaryDir pictures;
    ASSERT_TRUE(pictures.isValid());
    const QString picture = pictures.filePath(QStringLiteral("code.png"));
    ASSERT_TRUE(qrCodeImage(generateMd5(QStringLiteral("desk-device-0005")) + QStringLiteral("lin"), 5).save(picture));
    // The scanner opens a file dialog on the page and reads the chosen picture.
    installQrScanner(imageFileScanner([this] { return pickImageFile(mPage); }));

    auto *scan = mPage->findChild<QPushButton *>(QStringLiteral("scan"));
    ASSERT_NE(scan, nullptr);
    QTest::mouseClick(scan, Qt::LeftButton);
    QPointer<QFileDialog> dialog;
    // The dialog opens after the click returns, so the test waits for it to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        dialog = mPage->findChild<QFileDialog *>();
        return !dialog.isNull();
    }));
    dialog->selectFile(picture);
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->button(QDialogButtonBox::Open), nullptr);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
    // Pairing from the picture takes the dialog closing, the decode, the server call and the page
    // closing, so the wait allows up to 10000 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull() && mPage->isClosing(); }, 10000))
        << "the picked code pairs the desktop";

    EXPECT_EQ(home.files(), QStringList());
    const QString toolkit = QDir(appData.mAppDocDir).filePath(QString(QT_SETTINGS_FILE));
    ASSERT_TRUE(QFile::exists(toolkit));
    // The dialog's last folder ends up in the app folder's toolkit settings file.
    EXPECT_TRUE(QSettings(toolkit, QSettings::IniFormat)
                    .value(QStringLiteral("FileDialog/lastVisited"))
                    .toString()
                    .contains(pictures.path()));
    // With no preferences file set, the store falls back to the program's own file under the
    // temporary config folder. The test file is set again afterwards.
    setPreferencesFile({});
    EXPECT_EQ(openPreferences()->fileName(), home.config() + QStringLiteral("/Tessaro/Tessaro.conf"));
    setPreferencesFile(mDir.filePath(QStringLiteral("settings.ini")));
}

TEST(ImageScanner, ReadsTheCodeOfAPictureFileAndRefusesOtherFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("code.png"));
    ASSERT_TRUE(qrCodeImage(QStringLiteral("hello pairing"), 5).save(picture));
    const QrScan read = scanImageFile(picture);
    EXPECT_EQ(read.mOutcome, QrScan::Outcome::Read);
    EXPECT_EQ(read.mText, QStringLiteral("hello pairing"));

    const QString text = dir.filePath(QStringLiteral("notes.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    // A text file with a picture name and a missing file both fail.
    EXPECT_EQ(scanImageFile(text).mOutcome, QrScan::Outcome::Failed);
    EXPECT_EQ(scanImageFile(dir.filePath(QStringLiteral("missing.png"))).mOutcome, QrScan::Outcome::Failed);

    const QString empty = dir.filePath(QStringLiteral("blank.png"));
    QImage blank(120, 120, QImage::Format_RGB32);
    blank.fill(Qt::white);
    ASSERT_TRUE(blank.save(empty));
    // A readable picture with no code fails with its own message.
    const QrScan none = scanImageFile(empty);
    EXPECT_EQ(none.mOutcome, QrScan::Outcome::Failed);
    EXPECT_EQ(none.mError, QStringLiteral("no QR code in the picture"));
}

} // namespace

namespace {

TEST(DesktopTip, OfferedToAConnectedPhoneEveryTwoHoursAtTheThirdMinute) {
    const QDate after(2024, 1, 5);

    struct Case {
        int64_t tick;
        bool connected;
        int show;
        QDate today;
        bool due;
    };

    // Ticks are in seconds: 180 is the third minute, and 7380 is two hours (7200) later; 181 is
    // not due. A disconnected phone or a show flag of 0 is never due, and the last two cases show
    // a date bound: the earlier of two consecutive days is not due, the later is.
    const Case cases[] = {
        {180, true, 1, after, true},
        {7380, true, 1, after, true},
        {181, true, 1, after, false},
        {180, false, 1, after, false},
        {180, true, 0, after, false},
        {180, true, 1, QDate(2021, 7, 30), false},
        {180, true, 1, QDate(2021, 7, 31), true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(desktopTipDue(c.tick, c.connected, c.show, c.today), c.due) << c.tick << ' ' << c.show;
    }
}

// Answers every dialog with the given button.
class AnsweringPresenter : public RecordingPresenter {
public:
    explicit AnsweringPresenter(int answer)
        : mAnswer(answer) {}

    QCoro::Task<int> showDialog(QString title, QString text, QStringList buttons) override {
        mDialogs << title + QStringLiteral(": ") + text;
        mButtons = buttons;
        co_return mAnswer;
    }

    int mAnswer;
    QStringList mButtons;
};

TEST(DesktopTip, DontShowAgainEndsItForGoodAndOkKeepsIt) {
    // Answer 0 is the first button, "Ok", which keeps the tip and asks for no save. Answer 1, the
    // don't-show button, sets the flag to 0 and asks for a save.
    for (const int answer : {0, 1}) {
        auto shown = std::make_shared<AnsweringPresenter>(answer);
        installPresenter(shown);
        appData.mShowDekstopTip = 1;
        appData.mToSaveSetting = false;
        QCoro::waitFor(showDesktopTip());
        ASSERT_EQ(shown->mDialogs.size(), 1);
        EXPECT_TRUE(shown->mDialogs.front().startsWith(text(u"caption", u"desktop") + QStringLiteral(": ")));
        EXPECT_TRUE(shown->mDialogs.front().contains(QStringLiteral("<a href=\"https://tessaro.app\">")));
        EXPECT_EQ(shown->mButtons, (QStringList{QStringLiteral("Ok"), text(u"msg", u"dont_show")}));
        EXPECT_EQ(appData.mShowDekstopTip, answer == 1 ? 0 : 1);
        EXPECT_EQ(appData.mToSaveSetting, answer == 1);
    }
    // The presenter is removed and the flags restored, since appData is shared with later tests.
    installPresenter({});
    appData.mShowDekstopTip = 1;
    appData.mToSaveSetting = false;
}

} // namespace
