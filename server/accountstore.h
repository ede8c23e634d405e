#pragma once

// Accounts, sign-in tokens and desktop pairing of the development server, kept in memory. One
// e-mail account exists from the start so that a phone sign-in can be tried at once.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

struct Account {
    int mId = 0;
    QString mEmail;
    QString mPassword;              // an e-mail account's password, or a social account's provider code
    QString mMobileDevice;          // the phone it last signed in from
    QStringList mDesktops;          // paired desktop digests
    std::optional<QString> mTopics; // the messaging token and topics, as "/settopics" sent them
};

struct TokenOwner {
    int mAccountId = 0;
    QString mDevice;
    bool mDesktop = false;
};

inline constexpr const char *DEMO_EMAIL = "demo@tessaro.dev";
inline constexpr const char *DEMO_PASSWORD = "demo1234";
inline constexpr int DEMO_ID = 1001;

class AccountStore : public QObject {
    Q_OBJECT

public:
    AccountStore();

    Account *byEmail(const QString &email);
    Account *byId(int id);
    Account *byMobileDevice(const QString &device);
    Account *byDesktop(const QString &desktopId);
    Account &create(const QString &email, const QString &password, int id = 0);

    // Pairs the desktop with the account; a desktop belongs to one account, so a pairing with
    // another account before is undone.
    void pairDesktop(Account &account, const QString &desktopId);

    // A new token for the account on a device. A sign-in from another device of the same kind
    // ends the sessions of the one before ("signed in elsewhere").
    QString issueToken(int accountId, const QString &device, bool desktop);

    [[nodiscard]] std::optional<TokenOwner> owner(const QString &token) const;

    // Deletes the account and ends every session but keepToken's.
    void remove(int accountId, const QString &keepToken);

Q_SIGNALS:
    // The token is no longer valid; its live connections are told to sign out.
    void tokenEnded(const QString &token);

private:
    void endTokens(int accountId, const std::function<bool(const QString &, const TokenOwner &)> &which);

    std::map<int, Account> mAccounts;
    std::map<QString, TokenOwner> mTokens;
    int mNextId = DEMO_ID + 1;
};
