#pragma once

// The notifications page: the two signal feeds and the user's indicator alerts, edited in place.
// Nothing is sent while it is open; closing it joins and leaves the changed topics and stores the
// list once (signals/notificationchanges.h).

#include "topicinfo.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <vector>

class NotificationCard;
class QCheckBox;
class QLabel;
class QVBoxLayout;

// The web site's help pages; Vietnamese for the languages "vi" and "vn".
QString signalsHelpUrl(const QString &language);
QString alertsHelpUrl(const QString &language);

class NotificationsPage : public QWidget {
    Q_OBJECT

public:
    // Builds the alerts from the loaded topics that are alerts.
    explicit NotificationsPage(QWidget *parent = nullptr);
    // A page that goes without being closed applies its changes all the same.
    ~NotificationsPage() override;

    NotificationsPage(const NotificationsPage &) = delete;
    NotificationsPage &operator=(const NotificationsPage &) = delete;

    // Applies the changes once and closes the page.
    void closePage();

    // Appends a new alert without a symbol.
    void addAlert();

    [[nodiscard]] const std::vector<std::unique_ptr<TopicInfo>> &alerts() const { return mAlerts; }

    [[nodiscard]] std::vector<NotificationCard *> cards() const;

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Applies the changes unless that was done; whether it ran now.
    bool apply();
    void buildAlerts();
    void removeAlert(TopicInfo *alert);
    void updateNotice();
    QWidget *heading(const QString &text, const QString &url);

    std::vector<std::unique_ptr<TopicInfo>> mAlerts;
    QStringList mIndicatorKeys;
    QLabel *mNotice = nullptr;
    QWidget *mAlertBox = nullptr;
    QVBoxLayout *mAlertLayout = nullptr;
    bool mApplied = false;
};

// Opens the page over the home page; completes when it closes.
QCoro::Task<> openNotificationsPage(QWidget *home);
