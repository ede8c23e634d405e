/*
 * Holds the account page and the social sign-in path. The page shows one of three bodies, chosen
 * from appData. When a token exists but the connection is down, it shows a reconnect prompt. When
 * signed out, it shows sign-in buttons, plus an e-mail form while legacy accounts are supported.
 * When connected, it shows the profile, the terms links and account deletion. A half-second timer
 * rebuilds the body whenever that state or the legacy flag changes. Button actions run as detached
 * coroutines that guard the page with QPointer, because the page may be destroyed while they
 * await.
 */
#include "account.h"

#include "app/accountinput.h"
#include "chart/spinner.h"
#include "core/appdata.h"
#include "core/detached.h"
#include "core/logging.h"
#include "core/translations.h"
#include "net/accountrequests.h"
#include "net/presenter.h"
#include "net/securestore.h"
#include "net/session.h"
#include "net/versioncheck.h"
#include "platform/deviceinfo.h"
#include "platform/formfactor.h"
#include "platform/socialsignin.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int SPINNER_RADIUS = 40;
constexpr int PHOTO_SIZE = 72;
constexpr int PHOTO_TIMEOUT_MS = 10000;
constexpr int STATE_WATCH_MS = 500;
constexpr std::chrono::milliseconds OPENING_POLL{100};
// The platform error code for an e-mail already tied to another sign-in method; showSocialFailure
// gives it its own message.
const QString SAME_EMAIL_CODE = QStringLiteral("ERROR_ACCOUNT_EXISTS_WITH_DIFFERENT_CREDENTIAL");

// "G", "A" and "F" get display names; any other code is shown as it is.
QString providerName(const QString &provider) {
    if (provider == QLatin1String("G")) {
        return QStringLiteral("Google");
    }
    if (provider == QLatin1String("A")) {
        return QStringLiteral("Apple");
    }
    return provider == QLatin1String("F") ? QStringLiteral("Facebook") : provider;
}

QString errorTitle() {
    return QStringLiteral("⚠ ") + text(u"caption", u"error");
}

QLabel *addText(QWidget *content, const QString &shown, const QString &name = {}) {
    auto *label = new QLabel(shown, content);
    label->setWordWrap(true);
    label->setObjectName(name);
    content->layout()->addWidget(label);
    return label;
}

QPushButton *addButton(QWidget *content, const QString &caption, const QString &name) {
    auto *button = new QPushButton(caption, content);
    button->setObjectName(name);
    content->layout()->addWidget(button);
    return button;
}

// A failed social sign-in, told the way the platform reported it.
QCoro::Task<> showSocialFailure(const SocialSignIn &outcome, const QString &provider) {
    const QString name = providerName(provider);
    // The same-e-mail case shows the localized message after the provider's name and is not logged
    // as an error.
    if (outcome.mOutcome == SocialSignIn::Outcome::PlatformError && outcome.mCode == SAME_EMAIL_CODE) {
        co_await ackAlert(errorTitle(), name + text(u"msg", u"login_err_same_email") + u'\n' + outcome.mCode);
        co_return;
    }
    // A platform error is described by its code, any other failure by its message.
    const QString detail = outcome.mOutcome == SocialSignIn::Outcome::PlatformError ? outcome.mCode : outcome.mMessage;
    spdlog::error("{} sign-in failed: {}", name, detail);
    co_await ackAlert(name + QStringLiteral(" ⚠ ") + text(u"caption", u"error"),
                      text(u"msg", u"login_error") + QStringLiteral(":\n") + detail);
}

// For "G", the account's e-mail, name and photo are taken as given. For other providers, the
// e-mail falls back to the user identifier when empty, the name joins the given and family names
// without a space, and the photo is cleared.
void takeAccount(const SocialAccount &account, const QString &provider) {
    if (provider == QLatin1String("G")) {
        appData.mEmail = account.mEmail;
        appData.mDisplayName = account.mDisplayName;
        appData.mPhotoUrl = account.mPhotoUrl;
    } else {
        appData.mEmail = account.mEmail.isEmpty() ? account.mUserIdentifier : account.mEmail;
        appData.mDisplayName = account.mGivenName + account.mFamilyName;
        appData.mPhotoUrl.clear();
    }
    // Only a provider's account replaces the stored one: a cancelled sign-in must not leave an
    // e-mail account with a provider code as its password.
    appData.mPsw = provider;
    appData.mProvider = provider;
}

// authenV8 only asks for the opening of the live connection; the reconnect waits for it to end.
QCoro::Task<> waitForOpening() {
    // The wait ends when mBusyAuthenLogin clears or the session's open timeout passes, whichever
    // comes first. Because it polls every 100 ms, it can overrun the timeout by up to one poll.
    QElapsedTimer waited;
    waited.start();
    while (appData.mBusyAuthenLogin && waited.elapsed() < sessionTimings().openTimeout.count()) {
        co_await QCoro::sleepFor(OPENING_POLL);
    }
}

} // namespace

// Returns 1 at once for any code other than "G" or "A". Otherwise it returns 0 once signed in and
// authenticated. It returns 2 for a cancelled Google sign-in or an unavailable service, and 1 for
// a cancelled Apple sign-in or any failure. Callers in this file ignore the value.
QCoro::Task<int> signInSocial(QString provider) {
    if (provider != QLatin1String("G") && provider != QLatin1String("A")) {
        co_return 1;
    }
    const SocialSignIn outcome = co_await socialSignIn(provider);
    switch (outcome.mOutcome) {
    case SocialSignIn::Outcome::SignedIn:
        takeAccount(outcome.mAccount, provider);
        // takeAccount runs first so that authenV8 finds the new account in appData.
        co_await authenV8(SignInUi{true, true}, provider);
        co_return 0;
    case SocialSignIn::Outcome::Cancelled:
        spdlog::info("{} sign-in cancelled", providerName(provider));
        co_return provider == QLatin1String("G") ? 2 : 1;
    case SocialSignIn::Outcome::Unavailable:
        spdlog::info("{} sign-in: {}", providerName(provider), SOCIAL_UNAVAILABLE);
        co_await ackAlert(providerName(provider), QString::fromLatin1(SOCIAL_UNAVAILABLE));
        co_return 2;
    default:
        co_await showSocialFailure(outcome, provider);
        co_return 1;
    }
}

Account::Account(QWidget *parent)
    : Page(text(u"menu", u"account"), parent) {
    setObjectName(QStringLiteral("Account"));
    // rebuild needs the spinner to exist already, because it raises the spinner over the new body.
    mSpinner = new Spinner(SPINNER_RADIUS, this);
    mSpinner->hide();
    rebuild();
    // Sign-ins and the connection change the state without this page's doing.
    mStateWatch.setInterval(STATE_WATCH_MS);
    connect(&mStateWatch, &QTimer::timeout, this, [this] {
        // Comparing against the shown state and flag means a change causes one rebuild, not one
        // per tick.
        if (currentState() != mShownState || appData.mLegacyAccSupport != mShownLegacy) {
            rebuild();
        }
    });
    mStateWatch.start();
}

// Token set and disconnected gives Reconnect. No token and disconnected gives SignIn. Connected
// gives SignedIn whether or not a token is stored.
Account::State Account::currentState() {
    if (!appData.mToken.isEmpty() && !appData.isConnected()) {
        return State::Reconnect;
    }
    return appData.isConnected() ? State::SignedIn : State::SignIn;
}

void Account::rebuild() {
    if (mContent != nullptr) {
        // A button of the old body may be inside its own click.
        mContent->hide();
        // Unparenting removes the old body from the page's layout at once; deleteLater frees it
        // after the current event ends.
        mContent->setParent(nullptr);
        mContent->deleteLater();
    }
    // The pointer belonged to the old body. Clearing it stops updateEmailButton from touching a
    // deleted button when the new body has no form.
    mEmailButton = nullptr;
    mContent = new QWidget(this);
    auto *layout = new QVBoxLayout(mContent);
    layout->setContentsMargins(0, 0, 0, 0);
    // These recorded values are what the watch timer compares against.
    mShownState = currentState();
    mShownLegacy = appData.mLegacyAccSupport;
    switch (mShownState) {
    case State::Reconnect:
        buildReconnect(mContent);
        break;
    case State::SignIn:
        buildSignedOut(mContent);
        if (appData.mLegacyAccSupport) {
            buildEmailForm(mContent);
        }
        break;
    case State::SignedIn:
        buildSignedIn(mContent);
        break;
    }
    layout->addStretch(1);
    body()->addWidget(mContent);
    // The spinner was created before the new body, so it must be raised again to stay on top.
    mSpinner->raise();
}

void Account::buildReconnect(QWidget *content) {
    addText(content, text(u"msg", u"login_back"));
    auto *button = addButton(content, text(u"caption", u"login"), QStringLiteral("reconnect"));
    connect(button, &QPushButton::clicked, this, [this] { startDetached(reconnect(), QStringLiteral("reconnect")); });
}

void Account::buildSignedOut(QWidget *content) {
    addText(content, text(u"msg", u"not_logged_in"));
    addText(content, text(u"msg", appData.mLegacyAccSupport ? u"signin_social" : u"signup_social"),
            QStringLiteral("socialText"));
    auto *google = addButton(content, text(u"msg", u"signin_google"), QStringLiteral("google"));
    connect(google, &QPushButton::clicked, this,
            [this] { startDetached(signInWith(QStringLiteral("G")), QStringLiteral("Google sign-in")); });
    // The Apple button is offered only in the iOS package.
    if (packagePlatform() == PackagePlatform::Ios) {
        auto *apple = addButton(content, text(u"msg", u"signin_apple"), QStringLiteral("apple"));
        connect(apple, &QPushButton::clicked, this,
                [this] { startDetached(signInWith(QStringLiteral("A")), QStringLiteral("Apple sign-in")); });
    }
}

void Account::buildEmailForm(QWidget *content) {
    auto *form = new QWidget(content);
    form->setObjectName(QStringLiteral("emailForm"));
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString provider = appData.mProvider.value_or(QString());
    // An unset provider or "E" means an e-mail account. Only then are the stored e-mail and
    // password put in the fields, so a social account's stored values never appear there.
    const bool emailAccount = provider.isEmpty() || provider == QLatin1String("E");

    addText(form, text(u"caption", u"email"));
    auto *email = new QLineEdit(form);
    email->setObjectName(QStringLiteral("email"));
    email->setPlaceholderText(text(u"msg", u"email_hint"));
    if (emailAccount && isValidEmail(appData.mEmail)) {
        email->setText(appData.mEmail);
    }
    layout->addWidget(email);

    addText(form, text(u"caption", u"psw"));
    auto *password = new QLineEdit(form);
    password->setObjectName(QStringLiteral("password"));
    password->setEchoMode(QLineEdit::Password);
    password->setPlaceholderText(text(u"msg", u"psw_hint"));
    if (emailAccount) {
        password->setText(appData.mPsw);
    }
    layout->addWidget(password);

    mEmailButton = addButton(form, text(u"caption", u"login"), QStringLiteral("emailLogin"));
    // textEdited fires only on user edits, so prefilling the fields with setText writes nothing
    // back into appData.
    connect(email, &QLineEdit::textEdited, this, &Account::onEmailEdited);
    connect(password, &QLineEdit::textEdited, this, &Account::onPasswordEdited);
    connect(mEmailButton, &QPushButton::clicked, this,
            [this] { startDetached(signInWithEmail(), QStringLiteral("e-mail sign-in")); });
    content->layout()->addWidget(form);
    // Sets the button's enabled state from the prefilled values.
    updateEmailButton();
}

void Account::buildSignedIn(QWidget *content) {
    addText(content, QStringLiteral("Welcome"));
    if (!appData.mPhotoUrl.isEmpty()) {
        // The photo loads detached and is inserted later, right after the welcome line.
        startDetached(loadPhoto(appData.mPhotoUrl), QStringLiteral("account photo"));
    }
    if (!appData.mDisplayName.isEmpty()) {
        addText(content, appData.mDisplayName);
    }
    if (isValidEmail(appData.mEmail)) {
        addText(content, appData.mEmail);
    }
    if (!appData.mUserId.isEmpty()) {
        addText(content, QStringLiteral("UserID:12") + appData.mUserId, QStringLiteral("userId"));
    }
    const QString site = QString::fromLatin1(PRODUCT_SITE);
    // Both links share the site base. The captions are HTML-escaped; the base is not. A click
    // passes the full href to the presenter.
    auto *links =
        addText(content, QStringLiteral("<a href=\"%1/terms\">%2</a>%3<a href=\"%1/privacy\">%4</a>")
                             .arg(site, text(u"menu", u"terms").toHtmlEscaped(), text(u"msg", u"and").toHtmlEscaped(),
                                  text(u"menu", u"privacy").toHtmlEscaped()));
    links->setTextFormat(Qt::RichText);
    connect(links, &QLabel::linkActivated, this, [](const QString &link) { presenter()->openUrl(QUrl(link)); });
    addText(content, text(u"msg", u"del_acc"));
    auto *remove = addButton(content, text(u"caption", u"del_acc"), QStringLiteral("deleteAccount"));
    connect(remove, &QPushButton::clicked, this,
            [this] { startDetached(deleteAccount(), QStringLiteral("account deletion")); });
}

void Account::setBusy(bool busy) {
    mBusy = busy;
    // The spinner is centred on the page's size at the moment it is shown; a later resize does not
    // move it.
    mSpinner->move((width() - mSpinner->width()) / 2, (height() - mSpinner->height()) / 2);
    mSpinner->setVisible(busy);
    mSpinner->raise();
}

void Account::onEmailEdited(const QString &edited) {
    // A too-long edit raises an alert and leaves appData.mEmail as it was. Otherwise the parsed
    // e-mail, when present, replaces the stored one.
    const EmailEdit edit = emailEdit(edited);
    if (edit.mTooLong) {
        startDetached(ackAlert(errorTitle(), text(u"msg", u"too_long")), QStringLiteral("e-mail alert"));
        return;
    }
    if (edit.mEmail) {
        appData.mEmail = *edit.mEmail;
    }
    updateEmailButton();
}

void Account::onPasswordEdited(const QString &edited) {
    appData.mPsw = passwordEdit(edited);
    updateEmailButton();
}

void Account::updateEmailButton() {
    if (mEmailButton != nullptr) {
        mEmailButton->setEnabled(emailSignInEnabled(appData.mEmail, appData.mPsw));
    }
}

// With a token, logIn(true) reconnects. Without one, authenV8 starts a full sign-in with the
// stored provider, and waitForOpening waits for the connection to open.
QCoro::Task<> Account::reconnect() {
    const QPointer<Account> self(this);
    if (!appData.mToken.isEmpty()) {
        co_await logIn(true);
    } else {
        co_await authenV8(SignInUi{true, true}, appData.mProvider.value_or(QString()));
        co_await waitForOpening();
    }
    // Manual login is cleared after either path. On mobile, the secure store records "0" when one
    // is available.
    appData.mManualLogin = false;
    if (isMobile()) {
        if (const auto store = secureStore()) {
            store->write(QStringLiteral("manualLogin"), QStringLiteral("0"));
        }
    }
    if (appData.isConnected()) {
        appData.mAuthenLoginCounter = 0;
        // closePage runs only if the page still exists; the appData updates happen either way.
        if (self) {
            closePage();
        }
        co_return;
    }
    co_await ackAlert(errorTitle(), text(u"msg", u"login_error"));
}

QCoro::Task<> Account::signInWith(QString provider) {
    const QPointer<Account> self(this);
    setBusy(true);
    // The result is ignored: the page rebuilds to whatever state the sign-in left, so success and
    // failure both refresh the view.
    co_await signInSocial(provider);
    if (self) {
        setBusy(false);
        rebuild();
    }
}

QCoro::Task<> Account::signInWithEmail() {
    const QPointer<Account> self(this);
    setBusy(true);
    co_await authenV8(SignInUi{true, true}, QStringLiteral("E"));
    if (self) {
        setBusy(false);
        rebuild();
    }
}

QCoro::Task<> Account::deleteAccount() {
    const QPointer<Account> self(this);
    QString failure;
    try {
        const HttpResult reply = co_await requestAccountDeletion();
        // Only status 200 counts as success. Any other status shows its code and leaves the
        // account data untouched.
        if (reply.status == 200) {
            forgetDeletedAccount();
            if (self) {
                rebuild();
            }
            co_return;
        }
        co_await ackAlert(QStringLiteral("Server error ") + QString::number(reply.status),
                          QStringLiteral("Please try again later"));
        co_return;
    } catch (const std::exception &error) {
        spdlog::error("account deletion: {}", error.what());
        failure = QString::fromUtf8(error.what());
    }
    // An alert cannot be awaited inside the handler.
    co_await ackAlert(QStringLiteral("Exception"), failure);
}

QCoro::Task<> Account::loadPhoto(QString url) {
    const QPointer<Account> self(this);
    // The body is guarded too: a rebuild during the download deletes it, and the photo is then
    // dropped.
    const QPointer<QWidget> content(mContent);
    // The address comes from the sign-in provider: only a web address is fetched.
    const QUrl address(url);
    if (address.scheme() != QLatin1String("https") && address.scheme() != QLatin1String("http")) {
        spdlog::info("no account photo: not a web address");
        co_return;
    }
    // The manager lives in the coroutine frame across the await. The reply is owned by the
    // unique_ptr and deleted when the coroutine ends.
    QNetworkAccessManager network;
    QNetworkRequest request(address);
    // Aborts the transfer when no data moves for 10 seconds.
    request.setTransferTimeout(PHOTO_TIMEOUT_MS);
    const std::unique_ptr<QNetworkReply> reply(co_await network.get(request));
    QPixmap photo;
    if (!self || !content || reply->error() != QNetworkReply::NoError || !photo.loadFromData(reply->readAll())) {
        spdlog::info("no account photo");
        co_return;
    }
    auto *label = new QLabel(content);
    label->setObjectName(QStringLiteral("photo"));
    label->setPixmap(photo.scaled(PHOTO_SIZE, PHOTO_SIZE, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Index 1 places the photo right after "Welcome", the first widget of the body.
    static_cast<QVBoxLayout *>(content->layout())->insertWidget(1, label);
}
