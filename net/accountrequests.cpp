/*
 * Builds and checks the desktop pairing code and sends the account requests to the server.
 * pairingCode joins the digest of the device identity with the first three lowercase letters of
 * the operating system name; registerDesktop splits a code back at those same lengths into the two
 * request fields. Deleting an account takes two calls: requestAccountDeletion asks the server,
 * then forgetDeletedAccount tells the live connection, closes it and wipes what the device keeps.
 */
#include "accountrequests.h"

#include "core/appdata.h"
#include "core/deviceidentity.h"
#include "core/logging.h"
#include "livestream.h"
#include "platform/deviceinfo.h"
#include "protectedfile.h"
#include "securestore.h"
#include "session.h"

namespace {

constexpr qsizetype DIGEST_LENGTH = 32;
constexpr qsizetype OS_LENGTH = 3;

} // namespace

QString pairingCode() {
    const QString device = getDeviceId();
    if (device.isEmpty()) {
        return {};
    }
    // If the system name has fewer than three letters the code is shorter than
    // PAIRING_CODE_LENGTH, and classifyScannedCode would call it WrongLength.
    return generateMd5(device) + operatingSystemName().toLower().left(OS_LENGTH);
}

ScannedCode classifyScannedCode(const QString &text) {
    if (text.contains(u"error", Qt::CaseInsensitive)) {
        return ScannedCode::ErrorText;
    }
    // The "error" test comes first and ignores case, so even a 35-character text containing
    // "Error" is ErrorText.
    return text.size() == PAIRING_CODE_LENGTH ? ScannedCode::Valid : ScannedCode::WrongLength;
}

QCoro::Task<HttpResult> registerDesktop(QString code) {
    nlohmann::ordered_json body;
    // The first 32 characters go in as the id and the last three as the system; only for a
    // 35-character code do these two parts cover it exactly, without overlap.
    body["desktop_id"] = code.left(DIGEST_LENGTH).toStdString();
    body["desktop_os"] = code.right(OS_LENGTH).toStdString();
    co_return co_await postRequest(QStringLiteral("/setdesktopid"), body);
}

QCoro::Task<HttpResult> requestAccountDeletion() {
    nlohmann::ordered_json body;
    body["email"] = appData.mEmail.toStdString();
    co_return co_await postRequest(QStringLiteral("/delacc"), body);
}

void forgetDeletedAccount() {
    if (appData.isConnected()) {
        // The frame carries the email and user id, which are cleared below, so it has to be sent
        // before they are.
        sendFrame(nlohmann::ordered_json{
            {"cmd", "delacc"}, {"email", appData.mEmail.toStdString()}, {"id", appData.mUserId.toStdString()}});
    }
    // The account is gone: a connection left open would keep showing it as signed in.
    logOut();
    // Without a secure store nothing stored is emptied, but the in-memory account below is still
    // cleared.
    if (const auto store = secureStore()) {
        for (const char *key : {"email", "psw", "displayName", "photoUrl", "api_token"}) {
            store->write(QString::fromLatin1(key), QString());
        }
        // These two entries are mirrored by mManualLogin and mLegacyAccSupport below, so the
        // stored and in-memory settings agree.
        store->write(QStringLiteral("manualLogin"), QStringLiteral("1"));
        store->write(QStringLiteral("legacyAccSupport"), QStringLiteral("0"));
    }
    appData.mEmail.clear();
    appData.mPsw.clear();
    appData.mDisplayName.clear();
    appData.mPhotoUrl.clear();
    appData.mToken.clear();
    appData.mManualLogin = true;
    appData.mLegacyAccSupport = false;
    spdlog::info("account deleted");
}
