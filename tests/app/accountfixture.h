#pragma once

// A phone or desktop client with the account pages, against the development server when a test
// starts it: the session fixture plus the pages' own state put back after each test.

#include "../net/sessionfixture.h"
#include "app/page.h"

#include <QLabel>
#include <QString>
#include <QWidget>

class AccountFixture : public SessionFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The text of the toast shown over the page's window, or empty.
    static QString toastOf(QWidget &page);

    // Signs the phone in with the demo account and waits for the live connection.
    void signInPhone();

    // The host the pages are shown in.
    QWidget mHost;
};
