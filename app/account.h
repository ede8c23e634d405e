#pragma once

// The account page: a phone signs in here (Google, Apple, or e-mail and password), sees the
// signed-in account, reconnects after signing out by hand, and deletes the account.

#include "app/page.h"

#include <QCoro/QCoroTask>
#include <QTimer>

class QLineEdit;
class QPushButton;
class Spinner;

// The product web site; its terms-of-service and privacy pages are linked from the account page.
inline constexpr const char *PRODUCT_SITE = "https://tessaro.app";

// The social sign-in with provider "G" or "A": 0 when the provider signed in (the data server's
// sign-in follows), 2 when a Google sign-in was cancelled or no provider exists here, 1 otherwise
// (failures are shown as alerts).
QCoro::Task<int> signInSocial(QString provider);

class Account : public Page {
    Q_OBJECT

public:
    explicit Account(QWidget *parent = nullptr);

    // Lays the body out again for the current state.
    void rebuild();

    [[nodiscard]] bool isBusy() const { return mBusy; }

private:
    enum class State { Reconnect, SignIn, SignedIn };
    static State currentState();

    void buildReconnect(QWidget *content);
    void buildSignedOut(QWidget *content);
    void buildEmailForm(QWidget *content);
    void buildSignedIn(QWidget *content);
    void setBusy(bool busy);
    void onEmailEdited(const QString &text);
    void onPasswordEdited(const QString &text);
    void updateEmailButton();
    QCoro::Task<> reconnect();
    QCoro::Task<> signInWith(QString provider);
    QCoro::Task<> signInWithEmail();
    QCoro::Task<> deleteAccount();
    QCoro::Task<> loadPhoto(QString url);

    QWidget *mContent = nullptr;
    QPushButton *mEmailButton = nullptr;
    Spinner *mSpinner = nullptr;
    bool mBusy = false;
    State mShownState = State::SignIn;
    bool mShownLegacy = true;
    QTimer mStateWatch;
};
