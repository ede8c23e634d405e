// The account page: the e-mail form's input rules, the social sign-in outcomes, the buttons each
// platform shows, and the deletion of the account against the development server.

#include "accountfixture.h"
#include "app/account.h"
#include "app/accountinput.h"
#include "core/translations.h"
#include "net/securestore.h"
#include "net/session.h"
#include "platform/formfactor.h"
#include "platform/socialsignin.h"

#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct EmailCase {
    const char *typed;
    bool tooLong;
    const char *kept; // nullptr: mEmail stays
};

TEST(AccountInput, EmailTextsAreTrimmedLowerCasedAndKeptOnlyWhenValid) {
    // 88 letters plus the 12 characters of "@example.com" make exactly 100, one more than is
    // accepted.
    const QString hundred = QString(88, u'a') + QStringLiteral("@example.com");
    ASSERT_EQ(hundred.size(), 100);
    const EmailCase cases[] = {
        {"  Alice.Smith@Example.COM ", false, "alice.smith@example.com"},
        {"bob@mail.example.org", false, "bob@mail.example.org"},
        {"bob@localhost", false, nullptr},
        {"bob@@example.com", false, nullptr},
        {"bob example@x.com", false, nullptr},
        {"", false, nullptr},
    };
    for (const EmailCase &c : cases) {
        const EmailEdit edit = emailEdit(QString::fromUtf8(c.typed));
        EXPECT_EQ(edit.mTooLong, c.tooLong) << c.typed;
        // A null kept means mEmail must stay empty as an optional; otherwise it must hold the
        // trimmed, lower-cased address.
        EXPECT_EQ(edit.mEmail, c.kept ? std::optional<QString>(QString::fromUtf8(c.kept)) : std::nullopt) << c.typed;
    }
    EXPECT_TRUE(emailEdit(hundred).mTooLong);
    EXPECT_FALSE(emailEdit(hundred).mEmail);
    // Dropping one character gives 99, the longest address that is kept.
    EXPECT_EQ(emailEdit(hundred.mid(1)).mEmail, hundred.mid(1)) << "99 characters are taken";
}

TEST(AccountInput, UserIdNeedsThePrefixAndAnInteger) {
    // The typed text is trimmed, must begin with "12", and the rest must be all digits. For
    // example, " 121001 " becomes "1001". "12" alone gives an empty but present string, while a
    // wrong prefix, letters or an inner space give nullopt.
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"1234", QStringLiteral("34")},
        {" 121001 ", QStringLiteral("1001")},
        {"12", QString()},
        {"9934", std::nullopt},
        {"12ab", std::nullopt},
        {"1", std::nullopt},
        {"12 34", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[typed, id] : cases) {
        EXPECT_EQ(userIdEdit(QString::fromLatin1(typed)), id) << typed;
    }
}

class AccountPage : public AccountFixture {
protected:
    // The e-mail and password are cleared so that the form opens empty unless a test fills them
    // first.
    void SetUp() override {
        AccountFixture::SetUp();
        setFormFactor(FormFactor::Phone);
        appData.mEmail.clear();
        appData.mPsw.clear();
    }

    // The page fills the host, as the page opener places it.
    Account &open() {
        mPage = new Account(&mHost);
        mPage->setGeometry(mHost.rect());
        mPage->show();
        return *mPage;
    }

    template <typename T>
    T *child(const char *name) {
        return mPage->findChild<T *>(QString::fromLatin1(name));
    }

    Account *mPage = nullptr;
};

TEST_F(AccountPage, SignInButtonNeedsAValidAddressAndSixPasswordCharacters) {
    open();
    auto *email = child<QLineEdit>("email");
    auto *password = child<QLineEdit>("password");
    auto *button = child<QPushButton>("emailLogin");
    ASSERT_TRUE(email && password && button);
    EXPECT_FALSE(button->isEnabled());
    // keyClicks appends to the field. The field keeps the raw text, while appData gets the
    // trimmed, lower-cased address.
    QTest::keyClicks(email, QStringLiteral("  Alice@Example.COM "));
    EXPECT_EQ(appData.mEmail, QStringLiteral("alice@example.com"));
    QTest::keyClicks(password, QStringLiteral("12345"));
    EXPECT_FALSE(button->isEnabled()) << "5 characters";
    QTest::keyClicks(password, QStringLiteral("6"));
    EXPECT_TRUE(button->isEnabled()) << "6 characters";
    // 6 + 14 = 20 characters sit in the field, but only the first 16 reach appData.mPsw.
    QTest::keyClicks(password, QStringLiteral("78901234567890"));
    EXPECT_EQ(password->text().size(), 20);
    EXPECT_EQ(appData.mPsw, QStringLiteral("1234567890123456")) << "cut to 16";
    // A later invalid text leaves the address that was taken.
    QTest::keyClicks(email, QStringLiteral(" x"));
    EXPECT_EQ(appData.mEmail, QStringLiteral("alice@example.com"));
    // An invalid address refuses silently here; only the over-length case below raises an alert.
    EXPECT_TRUE(mPresenter->mDialogs.isEmpty());
}

TEST_F(AccountPage, AnAddressOverNinetyNineCharactersIsRefusedWithTheAlert) {
    open();
    auto *email = child<QLineEdit>("email");
    ASSERT_NE(email, nullptr);
    // 88 + 11 = 99 characters, the longest that is taken.
    QTest::keyClicks(email, QString(88, u'a') + QStringLiteral("@example.co"));
    EXPECT_EQ(appData.mEmail.size(), 99);
    const QString taken = appData.mEmail;
    // The 100th character is refused and appData keeps the 99-character address.
    QTest::keyClicks(email, QStringLiteral("m"));
    EXPECT_EQ(appData.mEmail, taken);
    // Exactly one alert is shown, and its text joins the error caption and the too-long message.
    ASSERT_EQ(mPresenter->mDialogs.size(), 1);
    EXPECT_EQ(mPresenter->mDialogs.front(),
              QStringLiteral("⚠ ") + text(u"caption", u"error") + QStringLiteral(": ") + text(u"msg", u"too_long"));
}

TEST_F(AccountPage, TheFormIsPrefilledOnlyForAnEmailAccount) {
    appData.mEmail = QStringLiteral("carol@example.com");
    appData.mPsw = QStringLiteral("secret1");
    appData.mProvider = QStringLiteral("E");
    open();
    EXPECT_EQ(child<QLineEdit>("email")->text(), appData.mEmail);
    EXPECT_EQ(child<QLineEdit>("password")->text(), appData.mPsw);
    EXPECT_TRUE(child<QPushButton>("emailLogin")->isEnabled());
    // The first page is deleted before reopening so that findChild finds only the second page's
    // widgets.
    delete mPage;
    // With the Google provider the stored e-mail and password are not put into the form.
    appData.mProvider = QStringLiteral("G");
    open();
    EXPECT_TRUE(child<QLineEdit>("email")->text().isEmpty());
    EXPECT_TRUE(child<QLineEdit>("password")->text().isEmpty());
}

// The fixture's phone form factor is not iOS, so the page has no Apple button.
TEST_F(AccountPage, OffIosThereIsNoAppleButton) {
    open();
    EXPECT_NE(child<QPushButton>("google"), nullptr);
    EXPECT_EQ(child<QPushButton>("apple"), nullptr);
    EXPECT_EQ(child<QLabel>("socialText")->text(), text(u"msg", u"signin_social"));
}

TEST_F(AccountPage, ACancelledGoogleSignInStaysSignedOutAndShowsNothing) {
    // The hook stands in for the platform's sign-in and returns Cancelled with no account or
    // error.
    installSocialSignIn([](QString) -> QCoro::Task<SocialSignIn> {
        co_return SocialSignIn{SocialSignIn::Outcome::Cancelled, {}, {}, {}};
    });
    appData.mEmail = QStringLiteral("carol@example.com");
    appData.mPsw = QStringLiteral("secret1");
    appData.mProvider = QStringLiteral("E");
    open();
    QTest::mouseClick(child<QPushButton>("google"), Qt::LeftButton);
    // The click starts the sign-in in the background, so the test waits until the page is no
    // longer busy.
    ASSERT_TRUE(waitUntil([this] { return !mPage->isBusy(); }));
    EXPECT_TRUE(appData.mToken.isEmpty());
    EXPECT_TRUE(mPresenter->mDialogs.isEmpty());
    EXPECT_TRUE(mPresenter->mToasts.isEmpty());
    EXPECT_EQ(appData.mPsw, QStringLiteral("secret1")) << "the e-mail account keeps its password";
    EXPECT_EQ(appData.mProvider, QStringLiteral("E"));
}

TEST_F(AccountPage, WithoutAProviderTheSignInIsCancelledWithAnAlertSayingSo) {
    // The fixture's TearDown leaves no hook installed, so Google has no provider here. The tests
    // expect 2 for unavailable, 1 for a failure and 0 for success.
    const int result = QCoro::waitFor(signInSocial(QStringLiteral("G")));
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(appData.mToken.isEmpty());
    EXPECT_EQ(mPresenter->mDialogs, QStringList{QStringLiteral("Google: not available on this platform")});
    // "F" is no known provider: it fails with 1.
    EXPECT_EQ(QCoro::waitFor(signInSocial(QStringLiteral("F"))), 1) << "no other provider";
}

TEST_F(AccountPage, ProviderErrorsAreToldAsTheirKindSays) {
    // Only the account-exists platform code gets the same-e-mail message with the code after it.
    // Any other platform error, and OtherError, gets the generic sign-in error followed by the
    // error text from its own field.
    const std::pair<SocialSignIn, QString> cases[] = {
        {SocialSignIn{SocialSignIn::Outcome::PlatformError,
                      {},
                      QStringLiteral("ERROR_ACCOUNT_EXISTS_WITH_DIFFERENT_CREDENTIAL"),
                      {}},
         QStringLiteral("⚠ %1: Google%2\nERROR_ACCOUNT_EXISTS_WITH_DIFFERENT_CREDENTIAL")
             .arg(text(u"caption", u"error"), text(u"msg", u"login_err_same_email"))},
        {SocialSignIn{SocialSignIn::Outcome::PlatformError, {}, QStringLiteral("network_error"), {}},
         QStringLiteral("Google ⚠ %1: %2:\nnetwork_error")
             .arg(text(u"caption", u"error"), text(u"msg", u"login_error"))},
        {SocialSignIn{SocialSignIn::Outcome::OtherError, {}, {}, QStringLiteral("boom")},
         QStringLiteral("Google ⚠ %1: %2:\nboom").arg(text(u"caption", u"error"), text(u"msg", u"login_error"))},
    };
    for (const auto &[outcome, shown] : cases) {
        // The dialogs are cleared so that each case compares only its own alert.
        mPresenter->mDialogs.clear();
        installSocialSignIn([outcome](QString) -> QCoro::Task<SocialSignIn> { co_return outcome; });
        EXPECT_EQ(QCoro::waitFor(signInSocial(QStringLiteral("G"))), 1);
        EXPECT_EQ(mPresenter->mDialogs, QStringList{shown});
    }
}

TEST_F(AccountPage, AnAppleAccountWithoutEmailSignsInByItsUserIdentifier) {
    // The server is needed because a successful social sign-in ends with the data server issuing a
    // token.
    startServer();
    installSocialSignIn([](QString provider) -> QCoro::Task<SocialSignIn> {
        SocialSignIn signedIn{SocialSignIn::Outcome::SignedIn, {}, {}, {}};
        EXPECT_EQ(provider, QStringLiteral("A"));
        // Only a user identifier and names are given, with no e-mail.
        signedIn.mAccount.mUserIdentifier = QStringLiteral("apple.user.001");
        signedIn.mAccount.mGivenName = QStringLiteral("Ann");
        signedIn.mAccount.mFamilyName = QStringLiteral("Lee");
        co_return signedIn;
    });
    // A stale photo URL is set so the test can see it cleared, since this account brings no photo.
    appData.mPhotoUrl = QStringLiteral("http://127.0.0.1:1/old.png");
    EXPECT_EQ(QCoro::waitFor(signInSocial(QStringLiteral("A"))), 0);
    EXPECT_EQ(appData.mEmail, QStringLiteral("apple.user.001"));
    // The given and family names are joined with no space between them.
    EXPECT_EQ(appData.mDisplayName, QStringLiteral("AnnLee"));
    EXPECT_TRUE(appData.mPhotoUrl.isEmpty());
    // The stored password becomes the provider letter.
    EXPECT_EQ(appData.mPsw, QStringLiteral("A"));
    EXPECT_FALSE(appData.mToken.isEmpty()) << "the data server made the account at its first sign-in";
}

TEST_F(AccountPage, DeletionSignsOutForGoodAndOffersOnlySocialSignUp) {
    startServer();
    appData.mEmail = QString::fromLatin1(ACCOUNT_EMAIL);
    appData.mPsw = QString::fromLatin1(ACCOUNT_PASSWORD);
    // signInPhone signs in with the credentials set just above.
    signInPhone();
    open();
    ASSERT_NE(child<QLabel>("userId"), nullptr);
    // The label shows the "12" prefix before the account id, the same prefix userIdEdit requires.
    EXPECT_EQ(child<QLabel>("userId")->text(), QStringLiteral("UserID:12%1").arg(ACCOUNT_ID));
    EXPECT_EQ(child<QLineEdit>("email"), nullptr) << "signed in: no form";
    QTest::mouseClick(child<QPushButton>("deleteAccount"), Qt::LeftButton);
    // Deletion runs in the background, and an empty token marks its end.
    ASSERT_TRUE(waitUntil([] { return appData.mToken.isEmpty(); }));
    // The server's log must show exactly one deletion of this account.
    EXPECT_EQ(serverLogged(QStringLiteral("account %1 deleted").arg(ACCOUNT_ID)), 1);
    EXPECT_FALSE(appData.isConnected());
    EXPECT_TRUE(appData.mManualLogin);
    EXPECT_FALSE(appData.mLegacyAccSupport);
    EXPECT_TRUE(appData.mEmail.isEmpty() && appData.mPsw.isEmpty());
    // The secure store keeps the signed-out state: no password or token, manual sign-in on, legacy
    // accounts off.
    const auto store = secureStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->read(QStringLiteral("psw")), QString());
    EXPECT_EQ(store->read(QStringLiteral("api_token")), QString());
    EXPECT_EQ(store->read(QStringLiteral("manualLogin")), QStringLiteral("1"));
    EXPECT_EQ(store->read(QStringLiteral("legacyAccSupport")), QStringLiteral("0"));
    // After deletion the e-mail form is gone and the page offers only social sign-up.
    EXPECT_EQ(child<QWidget>("emailForm"), nullptr);
    ASSERT_NE(child<QLabel>("socialText"), nullptr);
    EXPECT_EQ(child<QLabel>("socialText")->text(), text(u"msg", u"signup_social"));
    EXPECT_TRUE(mPresenter->mDialogs.isEmpty());
}

TEST_F(AccountPage, ARefusedDeletionKeepsTheAccountAndSaysServerError) {
    startServer();
    appData.mEmail = QString::fromLatin1(ACCOUNT_EMAIL);
    appData.mPsw = QString::fromLatin1(ACCOUNT_PASSWORD);
    signInPhone();
    open();
    // The address is changed after the sign-in so the deletion request names an account other than
    // the signed-in one.
    appData.mEmail = QStringLiteral("someone.else@example.com"); // the server refuses another address
    QTest::mouseClick(child<QPushButton>("deleteAccount"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return !mPresenter->mDialogs.isEmpty(); }));
    EXPECT_EQ(mPresenter->mDialogs.front(), QStringLiteral("Server error 403: Please try again later"));
    // A refused deletion leaves the token and the connection in place.
    EXPECT_FALSE(appData.mToken.isEmpty());
    EXPECT_TRUE(appData.isConnected());
}

} // namespace

namespace {

class ReconnectPage : public AccountPage {
protected:
    void SetUp() override {
        AccountPage::SetUp();
        startServer();
        appData.mEmail = QString::fromLatin1(ACCOUNT_EMAIL);
        appData.mPsw = QString::fromLatin1(ACCOUNT_PASSWORD);
        signInPhone();
        // logOut is taken to close the connection but keep the token, which lets the page offer
        // reconnecting.
        logOut(); // signed out by hand: the token stays, the connection is closed
        // Manual sign-in is set by hand, the state a user's own sign-out leaves.
        appData.mManualLogin = true;
        open();
    }
};

TEST_F(ReconnectPage, SignInReopensTheConnectionAndClosesThePage) {
    auto *button = child<QPushButton>("reconnect");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(child<QLineEdit>("email"), nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    // A successful reconnect closes the page.
    ASSERT_TRUE(waitUntil([this] { return mPage->isClosing(); }));
    EXPECT_TRUE(appData.isConnected());
    EXPECT_FALSE(appData.mManualLogin);
    // The sign-in counter is still 0, and the store's manualLogin becomes "0", along with the
    // in-memory flag.
    EXPECT_EQ(appData.mAuthenLoginCounter, 0);
    EXPECT_EQ(secureStore()->read(QStringLiteral("manualLogin")), QStringLiteral("0"));
    EXPECT_TRUE(mPresenter->mDialogs.isEmpty());
}

TEST_F(ReconnectPage, AFailedReconnectStaysAndSaysSo) {
    // The server is stopped before the click so the reconnect cannot succeed.
    mServer.stop();
    QTest::mouseClick(child<QPushButton>("reconnect"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return !mPresenter->mDialogs.isEmpty(); }));
    EXPECT_EQ(mPresenter->mDialogs.front(), QStringLiteral("⚠ Error: Sign-in failed"));
    EXPECT_FALSE(mPage->isClosing());
    EXPECT_FALSE(appData.isConnected());
    // The manual sign-in flag is cleared even though the reconnect failed.
    EXPECT_FALSE(appData.mManualLogin);
}

} // namespace
