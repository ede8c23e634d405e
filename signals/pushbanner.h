#pragma once

// The green banner at the top of the home page that shows a push message: an info icon, the text
// and a close button. Clicking the text of an alert opens its chart, as opening it from a phone's
// notification tray does.

#include "platform/pushservice.h"

#include <QWidget>

class QLabel;
class QToolButton;

class PushBanner : public QWidget {
    Q_OBJECT

public:
    explicit PushBanner(QWidget *home);

    // Shows the text over the top of the home page until it is closed or replaced.
    void show(const QString &text, const PushData &message);

    [[nodiscard]] QString text() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QLabel *mIcon;
    QLabel *mText;
    QToolButton *mClose;
    PushData mData;
};

// Puts the banner on the home page; shown messages go there from then on.
void installPushBanner(QWidget *home);

// Shows the text in the home page's banner; false (logged) without a home page.
bool showBanner(const QString &text, const PushData &data = {});

// The installed banner, or null.
PushBanner *pushBanner();
