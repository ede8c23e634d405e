/*
 * Keeps accounts by id and tokens by their text in two ordered maps, and every lookup except byId
 * scans the accounts in id order. Issuing a token ends the account's tokens of the same device
 * kind on other devices, and removing an account ends all but one token. Both go through
 * endTokens, which emits tokenEnded for each token it drops.
 */
#include "accountstore.h"

#include <QRandomGenerator>

#include <functional>

namespace {

constexpr int TOKEN_WORDS = 4;

QString randomToken() {
    QString token;
    for (int i = 0; i < TOKEN_WORDS; ++i) {
        // Each random 32-bit word becomes eight zero-padded hex digits (0xa3f gives 00000a3f), so
        // a token is always 32 characters long.
        token += QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, QLatin1Char('0'));
    }
    return token;
}

} // namespace

// The demo account takes the fixed id DEMO_ID. mNextId starts one above it, so generated ids never
// collide with it.
AccountStore::AccountStore() {
    create(QString::fromLatin1(DEMO_EMAIL), QString::fromLatin1(DEMO_PASSWORD), DEMO_ID);
}

Account *AccountStore::byEmail(const QString &email) {
    for (auto &[id, account] : mAccounts) {
        // An empty address never matches, and case is ignored.
        if (!email.isEmpty() && account.mEmail.compare(email, Qt::CaseInsensitive) == 0) {
            return &account;
        }
    }
    return nullptr;
}

Account *AccountStore::byId(int id) {
    const auto it = mAccounts.find(id);
    return it == mAccounts.end() ? nullptr : &it->second;
}

Account *AccountStore::byMobileDevice(const QString &device) {
    for (auto &[id, account] : mAccounts) {
        if (!device.isEmpty() && account.mMobileDevice == device) {
            return &account;
        }
    }
    return nullptr;
}

void AccountStore::pairDesktop(Account &account, const QString &desktopId) {
    for (auto &[id, other] : mAccounts) {
        if (id != account.mId) {
            // Strips the desktop from every other account first; adding it again to the same
            // account is skipped below.
            other.mDesktops.removeAll(desktopId);
        }
    }
    if (!account.mDesktops.contains(desktopId)) {
        account.mDesktops << desktopId;
    }
}

Account *AccountStore::byDesktop(const QString &desktopId) {
    for (auto &[id, account] : mAccounts) {
        if (account.mDesktops.contains(desktopId)) {
            return &account;
        }
    }
    return nullptr;
}

Account &AccountStore::create(const QString &email, const QString &password, int id) {
    // A positive id is used as given and does not advance mNextId. If that id is already in the
    // map, its e-mail and password are overwritten and its other fields stay.
    const int newId = id > 0 ? id : mNextId++;
    Account &account = mAccounts[newId];
    account.mId = newId;
    account.mEmail = email;
    account.mPassword = password;
    return account;
}

QString AccountStore::issueToken(int accountId, const QString &device, bool desktop) {
    // Ends the account's tokens of the same kind on other devices. A second phone's sign-in ends
    // the first phone's tokens, while desktop tokens and this phone's earlier ones stay.
    endTokens(accountId, [&](const QString &, const TokenOwner &owner) {
        return owner.mDesktop == desktop && owner.mDevice != device;
    });
    QString token = randomToken();
    mTokens[token] = TokenOwner{accountId, device, desktop};
    return token;
}

std::optional<TokenOwner> AccountStore::owner(const QString &token) const {
    const auto it = mTokens.find(token);
    return it == mTokens.end() ? std::nullopt : std::optional<TokenOwner>(it->second);
}

void AccountStore::remove(int accountId, const QString &keepToken) {
    endTokens(accountId, [&](const QString &token, const TokenOwner &) { return token != keepToken; });
    mAccounts.erase(accountId);
}

void AccountStore::endTokens(int accountId, const std::function<bool(const QString &, const TokenOwner &)> &which) {
    QStringList ended;
    // Tokens are collected here and the signals are emitted after the loop, so a slot that touches
    // mTokens cannot disturb the erase iteration.
    for (auto it = mTokens.begin(); it != mTokens.end();) {
        if (it->second.mAccountId == accountId && which(it->first, it->second)) {
            ended << it->first;
            it = mTokens.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString &token : ended) {
        Q_EMIT tokenEnded(token);
    }
}
