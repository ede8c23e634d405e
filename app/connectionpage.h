#pragma once

// The connection page: the data server in use and the state of the connection to it, and the
// field where the user names another server ("host" or "host:port"). A valid choice is stored
// and taken by the next sign-in; --server still wins for the run it is given in.

#include "chart/settingspage.h"

#include <QTimer>

class QLabel;
class QLineEdit;
class QPushButton;

// The connection's state as the page words it: connected, signing in, or not connected.
QString connectionStateText();

class ConnectionPage : public SettingsPage {
    Q_OBJECT

public:
    explicit ConnectionPage(QWidget *host);

    // Checks the field; a valid server is stored and shown in its canonical form. False when the
    // text was refused or could not be stored (the page says which).
    bool useTypedServer();

private:
    void addStatus();
    void addChoice();
    void refresh();

    QLabel *mServer = nullptr;
    QLabel *mState = nullptr;
    QLineEdit *mField = nullptr;
    QLabel *mMessage = nullptr;
    QTimer mRefresh;
};
