#pragma once

// The alerts page of a desktop: "Price alerts" (the alert book and its log) and "Indicator alerts"
// (the notifications page over the server's alert topics, shown while signed in with the topics
// loaded). Closing it applies the indicator alerts' changes, as closing the notifications page does.

#include <QPointer>
#include <QWidget>

class NotificationsPage;
class QTabWidget;

class AlertsPage : public QWidget {
    Q_OBJECT

public:
    // home is where a clicked firing brings the program's window to the front from.
    explicit AlertsPage(QWidget *home);

    [[nodiscard]] QTabWidget *tabs() const { return mTabs; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QTabWidget *mTabs;
    QPointer<NotificationsPage> mIndicators;
};
