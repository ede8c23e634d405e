/*
 * Settings page that shows the server in use and the session state, and lets the user type a new
 * home server. A half-second timer refreshes both status labels from the shared app data, so they
 * follow sign-ins started elsewhere. Saving normalises and stores the typed address, then applies
 * it to the live server only when no session is open, opening or holding a token; otherwise it
 * takes effect at the next start.
 */
#include "connectionpage.h"

#include "app/serverchoice.h"
#include "core/appdata.h"
#include "core/logging.h"
#include "core/translations.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int REFRESH_MS = 500;

// Reparents the widget into a new row with 16-pixel side and 8-pixel vertical margins, and returns
// that row.
QWidget *paddedRow(QWidget *content) {
    auto *row = new QWidget;
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(16, 8, 16, 8);
    content->setParent(row);
    layout->addWidget(content);
    return row;
}

} // namespace

// Connected takes precedence over signing in, and either over offline.
QString connectionStateText() {
    if (appData.isConnected()) {
        return text(u"msg", u"state_connected");
    }
    if (appData.mBusyAuthenLogin) {
        return text(u"msg", u"state_signing_in");
    }
    return text(u"msg", u"state_offline");
}

ConnectionPage::ConnectionPage(QWidget *host)
    : SettingsPage(text(u"caption", u"connection"), host) {
    setObjectName(QStringLiteral("ConnectionPage"));
    addStatus();
    addChoice();
    refresh();
    mRefresh.setInterval(REFRESH_MS);
    connect(&mRefresh, &QTimer::timeout, this, &ConnectionPage::refresh);
    mRefresh.start();
}

void ConnectionPage::addStatus() {
    mServer = styledLabel(QString(), greyFont(), Tone::Muted, nullptr);
    mServer->setObjectName(QStringLiteral("serverInUse"));
    mServer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addRow(labelRow(text(u"msg", u"server_in_use"), entryFont(), Tone::Entry, mServer));
    mState = styledLabel(QString(), greyFont(), Tone::Muted, nullptr);
    mState->setObjectName(QStringLiteral("connectionState"));
    addRow(labelRow(text(u"msg", u"connection_state"), entryFont(), Tone::Entry, mState));
}

void ConnectionPage::addChoice() {
    auto *choice = new QWidget;
    auto *column = new QVBoxLayout(choice);
    column->setContentsMargins(0, 0, 0, 0);
    QLabel *choiceTitle = styledLabel(text(u"msg", u"server_choice"), entryFont(), Tone::Entry, choice);
    choiceTitle->setWordWrap(true);
    column->addWidget(choiceTitle);
    // Starts from the stored server, else the home server held in app data.
    mField = new QLineEdit(storedServer().value_or(appData.mHomeServer), choice);
    mField->setObjectName(QStringLiteral("serverField"));
    mField->setPlaceholderText(text(u"msg", u"server_hint"));
    column->addWidget(mField);
    auto *button = new QPushButton(text(u"msg", u"server_save"), choice);
    button->setObjectName(QStringLiteral("useServer"));
    column->addWidget(button, 0, Qt::AlignLeft);
    mMessage = new QLabel(choice);
    mMessage->setObjectName(QStringLiteral("serverMessage"));
    mMessage->setWordWrap(true);
    column->addWidget(mMessage);
    addRow(paddedRow(choice));
    connect(button, &QPushButton::clicked, this, &ConnectionPage::useTypedServer);
    connect(mField, &QLineEdit::returnPressed, this, &ConnectionPage::useTypedServer);
}

void ConnectionPage::refresh() {
    mServer->setText(appData.mServer);
    mState->setText(connectionStateText());
}

bool ConnectionPage::useTypedServer() {
    const QString typed = mField->text().trimmed();
    const std::optional<QString> server = normalizedServer(typed);
    if (!server) {
        // At most 300 characters of the refused text reach the log.
        spdlog::info("connection page: refused server \"{}\"", printable(typed.left(300)));
        mMessage->setText(text(u"msg", u"server_invalid"));
        return false;
    }
    // A failed store leaves the field, home server and live server unchanged.
    if (!storeServer(*server)) {
        mMessage->setText(text(u"msg", u"server_not_saved"));
        return false;
    }
    // The field is rewritten with the normalised form, which may differ from what was typed.
    mField->setText(*server);
    appData.mHomeServer = *server;
    // A session that is open or opening keeps its host: its token belongs to that server.
    if (appData.isConnected() || appData.mBusyAuthenLogin || !appData.mToken.isEmpty()) {
        mMessage->setText(text(u"msg", u"server_next_start"));
    } else {
        appData.mServer = *server;
        mMessage->setText(text(u"msg", u"server_saved"));
    }
    // Updates the labels at once instead of waiting up to 500 ms for the timer.
    refresh();
    return true;
}
