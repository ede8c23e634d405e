#pragma once

// Signing in and the live connection: the e-mail and social sign-in of phones, the device sign-in
// of paired desktops, opening and closing the WebSocket, and the work that follows an opening.

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

class StopHandle;
class Symbol;

// Who asked: a screen that can show feedback (interactive), and whether the caller shows its own
// progress and wants the failures told (feedback).
struct SignInUi {
    bool interactive = false;
    bool feedback = false;
};

// Signs in at "/login" with the account's e-mail and password; true when signed in and the live
// connection was requested.
QCoro::Task<bool> authenTo(QString server, SignInUi ui, QString provider);

// The e-mail or social sign-in with its retries and failover.
QCoro::Task<> authenV8(SignInUi ui, QString provider);

// The sign-in of a paired desktop by its device identity.
QCoro::Task<> authenDesktop(bool interactive = false);

// Opens the live connection when it is not open, then subscribes the charts' symbols.
QCoro::Task<> logIn(bool interactive = false);

// Closes the live connection.
void logOut();

// The server's sign-out order: closes the connection and keeps it closed until the user signs in.
QCoro::Task<> forceLogOut();

// The update loop of a chart window's new symbol: sends the history command every update interval
// while connected, until the stream answers (the handle completes); the first command also drops
// unsubName's live updates. Five unanswered commands close the connection, which reconnects.
std::shared_ptr<StopHandle> startUpdateLoop(Symbol &symbol, QString unsubName);

// The token was refused at the handshake rather than the host being unreachable.
bool isHandshakeRefusal(const QString &error);

// Settings of the connection; tests shorten them.
struct SessionTimings {
    std::chrono::milliseconds keepAlive{20000};      // ping interval; two without an answer end it
    std::chrono::milliseconds openTimeout{15000};    // the handshake must finish within this
    std::chrono::milliseconds symbolLoadWait{5000};  // how long an opening waits for first bars
    std::chrono::milliseconds updateInterval{20000}; // between two history commands of a symbol
};

SessionTimings &sessionTimings();

// The domain the data hosts share; it is cut from errors shown to the user.
inline constexpr const char *DATA_HOST_DOMAIN = ".tessaro.app";
