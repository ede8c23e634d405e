#pragma once

// The WebSocket of the live connection: opening it with the session token, the keep-alive with its
// deadline, and handing each frame, the first error and the close to their handlers.

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

struct LiveLinkHandlers {
    std::function<void(const QString &error)> onError; // the first error only
    std::function<void(int closeCode)> onClosed;
};

// How an opening ended: open (no failure), failed (what went wrong; the error handler has run by
// then), or withdrawn, when the program itself closed the link before the handshake completed (a
// sign-out): no fault of the host's, so nothing is counted against it.
struct LiveLinkOpening {
    std::optional<QString> mFailure;
    bool mWithdrawn = false;
};

// Opens the connection to appData.mServer and waits for the handshake. appData.mChannel and
// mSubscription are set only once the handshake has completed.
QCoro::Task<LiveLinkOpening> openLiveLink(LiveLinkHandlers handlers);

// A link is opening or open.
bool liveLinkInUse();

// True once per opening, for the first command that asks for the analytics, signals and dashboard
// along with its bars; false while the link is not open.
bool takeOpeningExtras();

// Stops listening and closes the outgoing side; appData.mChannel and mSubscription become empty.
void closeLiveLink();
