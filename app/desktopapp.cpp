/*
 * Builds the pairing page in one of two forms, chosen once by the form factor. On a phone the scan
 * button runs scan, which reads a code, classifies it and registers the desktop. On a desktop the
 * page draws the pairing code and copies accepted edits of the user id into appData; both the done
 * button and leaving the page go through attemptSignIn. A timer also closes the desktop page when
 * a sign-in made elsewhere sets the token, and each successful desktop sign-in stores the user id
 * in the preferences.
 */
#include "desktopapp.h"

#include "app/accountinput.h"
#include "app/settings.h"
#include "app/toast.h"
#include "core/appdata.h"
#include "core/detached.h"
#include "core/logging.h"
#include "core/translations.h"
#include "net/accountrequests.h"
#include "net/session.h"
#include "platform/formfactor.h"
#include "platform/qrcode.h"
#include "platform/qrscanner.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {

constexpr int QR_MODULE_PIXELS = 6;
constexpr int SNACK_MILLISECONDS = 5000;
constexpr int TOKEN_WATCH_MS = 500;

QLabel *addText(QVBoxLayout *layout, QWidget *parent, const QString &shown) {
    auto *label = new QLabel(shown, parent);
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
}

// Later starts sign in with the stored user id, without this page.
void storeUserId() {
    // The id written is the one in appData, as last accepted from the field. sync writes it at
    // once, and status reports whether the write failed.
    const std::unique_ptr<QSettings> store = openPreferences();
    store->setValue(QStringLiteral("userId"), appData.mUserId);
    store->sync();
    if (store->status() != QSettings::NoError) {
        spdlog::error("the user id could not be stored");
    }
}

} // namespace

DesktopApp::DesktopApp(QWidget *parent)
    : Page(text(u"caption", u"desktop_app_auth"), parent) {
    setObjectName(QStringLiteral("DesktopApp"));
    if (isMobile()) {
        buildPhone();
    } else {
        buildDesktop();
    }
}

void DesktopApp::buildPhone() {
    addText(body(), this, text(u"msg", u"to_scan"));
    auto *icon = new QLabel(QString(QChar(0xE412)), this); // the icon font's camera glyph
    icon->setObjectName(QStringLiteral("scannerIcon"));
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(96);
    icon->setFont(font);
    icon->setAlignment(Qt::AlignCenter);
    body()->addWidget(icon);
    auto *button = new QPushButton(text(u"msg", u"scan"), this);
    button->setObjectName(QStringLiteral("scan"));
    body()->addWidget(button);
    addText(body(), this, text(u"msg", u"cam_warn"));
    body()->addStretch(1);
    connect(button, &QPushButton::clicked, this, [this] { startDetached(scan(), QStringLiteral("QR scan")); });
}

void DesktopApp::buildDesktop() {
    // From now on the home timer retries the desktop sign-in while there is no token.
    appData.mDesktopPairTick = appData.mTick;
    addText(body(), this, text(u"msg", u"enter_userid"));
    // The field starts as the prefix followed by the stored id. Only edits that userIdEdit accepts
    // change appData.mUserId, so a refused edit leaves the last accepted id in place.
    auto *field = new QLineEdit(QLatin1String(USER_ID_PREFIX) + appData.mUserId, this);
    field->setObjectName(QStringLiteral("userId"));
    field->setPlaceholderText(text(u"msg", u"userid_hint"));
    body()->addWidget(field);
    // textEdited fires only for the user's typing, so the text given in the constructor is not
    // taken as an edit.
    connect(field, &QLineEdit::textEdited, this, [](const QString &edited) {
        if (const std::optional<QString> id = userIdEdit(edited)) {
            appData.mUserId = *id;
        }
    });
    addText(body(), this, text(u"msg", u"scan_qr"));
    // The image is kept in mQrImage so that qrImage can return it after the label has its pixmap.
    mQrImage = qrCodeImage(pairingCode(), QR_MODULE_PIXELS);
    auto *code = new QLabel(this);
    code->setObjectName(QStringLiteral("qrCode"));
    code->setPixmap(QPixmap::fromImage(mQrImage));
    code->setAlignment(Qt::AlignCenter);
    body()->addWidget(code);
    auto *button = new QPushButton(text(u"msg", u"done"), this);
    button->setObjectName(QStringLiteral("done"));
    body()->addWidget(button);
    body()->addStretch(1);
    connect(button, &QPushButton::clicked, this, [this] { startDetached(done(), QStringLiteral("pairing done")); });
    // The home timer's retry may sign the desktop in while the page is open.
    mSignedOutAtOpen = appData.mToken.isEmpty();
    mTokenWatch.setInterval(TOKEN_WATCH_MS);
    connect(&mTokenWatch, &QTimer::timeout, this, &DesktopApp::closeWhenSignedIn);
    mTokenWatch.start();
}

void DesktopApp::closeWhenSignedIn() {
    // The timer keeps firing after a close starts, and isClosing stops a second closePage.
    if (mSignedOutAtOpen && !appData.mToken.isEmpty() && !isClosing()) {
        storeUserId();
        closePage();
    }
}

QCoro::Task<> DesktopApp::scan() {
    // The page may be deleted while the scan or the request awaits, and self then turns null. Uses
    // of the page after a suspension check self first or pass self on.
    const QPointer<DesktopApp> self(this);
    const QrScan scanned = co_await scanQrCode();
    if (scanned.mOutcome == QrScan::Outcome::PermissionRefused) {
        spdlog::error("The user did not grant the camera permission!");
        showToast(self, QStringLiteral("Need camera permission!"));
    } else if (scanned.mOutcome == QrScan::Outcome::Failed) {
        spdlog::error("QR scan failed: {}", scanned.mError);
    }
    // Only a code that was actually read goes on. Any other outcome ends here, with no message
    // beyond the ones logged or shown above.
    if (!self || scanned.mOutcome != QrScan::Outcome::Read) {
        co_return;
    }
    switch (classifyScannedCode(scanned.mText)) {
    case ScannedCode::ErrorText:
        // Text classified as an error is shown as it stands, cut to its first 200 characters.
        showToast(this, scanned.mText.left(200));
        co_return;
    case ScannedCode::WrongLength:
        showToast(this, QStringLiteral("invalid QR code"));
        co_return;
    case ScannedCode::Valid:
        break;
    }
    try {
        const HttpResult reply = co_await registerDesktop(scanned.mText);
        // After status 200 the desktop hint is switched off (desktopTipDue needs it above zero)
        // and a settings save is requested. Then the page closes if it still exists.
        if (reply.status == 200) {
            appData.mShowDekstopTip = 0;
            appData.mToSaveSetting = true;
            if (self) {
                closePage();
            }
            co_return;
        }
        // On any other status the page stays open, and the failure is logged and shown.
        spdlog::error("/setdesktopid failed: {} {} {}", reply.status, reply.reason, reply.error);
        // Without a response there is no reason phrase; what went wrong is said instead.
        showToast(self, reply.responded ? reply.reason : reply.error, SNACK_MILLISECONDS);
    } catch (const std::exception &error) {
        spdlog::error("/setdesktopid: {}", error.what());
        showToast(self, QString::fromUtf8(error.what()));
    }
}

QCoro::Task<bool> DesktopApp::attemptSignIn() {
    const QPointer<DesktopApp> self(this);
    // The id is checked before any request. An empty or non-numeric id stops with a message and
    // false.
    if (appData.mUserId.isEmpty()) {
        showToast(this, text(u"msg", u"empty_userid"));
        co_return false;
    }
    if (!isIntegerText(appData.mUserId)) {
        showToast(this, text(u"msg", u"invalid_userid"));
        co_return false;
    }
    // Success is judged only by whether authenDesktop left a token in appData.
    co_await authenDesktop(true);
    if (appData.mToken.isEmpty()) {
        showToast(self, QStringLiteral("login failed"));
        co_return false;
    }
    co_return true;
}

QCoro::Task<> DesktopApp::done() {
    const QPointer<DesktopApp> self(this);
    // The id is stored and the page closed only when the sign-in succeeded and the page still
    // exists after the await.
    if (co_await attemptSignIn() && self) {
        storeUserId();
        closePage();
    }
}

QCoro::Task<bool> DesktopApp::mayLeave() {
    // A phone may always leave. On a desktop, leaving depends on the result of the same attempt
    // the done button makes.
    if (isMobile()) {
        co_return true;
    }
    co_return co_await attemptSignIn();
}
