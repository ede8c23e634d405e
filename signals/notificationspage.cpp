/*
 * Builds the notifications page over its parent: a title bar, an error notice, two feed option
 * boxes, and one card per alert topic, each under a line describing its rule. Alerts live in
 * mAlerts as owned TopicInfo objects, and the cards edit them in place. Every add or remove
 * rebuilds all cards through buildAlerts, which marks the old ones retired until they are deleted.
 * apply hands copies of the alerts to applyNotificationChanges once, from closePage or else from
 * the destructor. closed is then emitted for openNotificationsPage, which awaits it.
 */
#include "notificationspage.h"

#include "chart/appstyle.h"
#include "chart/pagefocus.h"
#include "chart/titlebar.h"
#include "core/appdata.h"
#include "core/logging.h"
#include "core/translations.h"
#include "net/presenter.h"
#include "net/sessionhooks.h"
#include "notificationcard.h"
#include "notificationchanges.h"
#include "notificationediting.h"

#include <QCheckBox>
#include <QCoro/QCoroSignal>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int ICON_PIXELS = 22;
constexpr int DIVIDER_PIXELS = 2;
const QChar BACK_GLYPH(0xE5C4);
const QChar HELP_GLYPH(0xE8FD);
// The topic text every added alert is built from.
const char *const NEW_ALERT = "._m30.Trend";

bool vietnamese(const QString &language) {
    return language == QLatin1String("vi") || language == QLatin1String("vn");
}

QString currentLanguage() {
    return allTranslations().currentLanguage();
}

// Each button shows one glyph of the Material Icons font at ICON_PIXELS, flat until hovered
// (autoRaise).
QToolButton *iconButton(QChar glyph, QWidget *parent) {
    auto *button = new QToolButton(parent);
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(ICON_PIXELS);
    button->setFont(font);
    button->setText(QString(glyph));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A feed option takes effect at once and is kept in the preferences.
QCheckBox *optionBox(const QString &label, bool &option, const char *key, QWidget *parent) {
    auto *box = new QCheckBox(label, parent);
    box->setChecked(option);
    // option is captured by reference, so the flag must outlive the connection, which ends when
    // parent is destroyed.
    QObject::connect(box, &QCheckBox::toggled, parent, [&option, key](bool checked) {
        option = checked;
        // Without a storePreference hook the option still changes for this session but is not
        // stored.
        if (sessionHooks().storePreference) {
            sessionHooks().storePreference(QString::fromLatin1(key),
                                           checked ? QStringLiteral("true") : QStringLiteral("false"));
        }
    });
    return box;
}

} // namespace

QString signalsHelpUrl(const QString &language) {
    return vietnamese(language) ? QStringLiteral("https://tessaro.app/vi/tin-hieu-giao-dich")
                                : QStringLiteral("https://tessaro.app/en/trade-signals");
}

QString alertsHelpUrl(const QString &language) {
    return vietnamese(language) ? QStringLiteral("https://tessaro.app/vi/canh-bao-chi-bao")
                                : QStringLiteral("https://tessaro.app/en/indicator-alerts");
}

NotificationsPage::NotificationsPage(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("NotificationsPage"));
    setAttribute(Qt::WA_StyledBackground);
    // Only topics starting with '.' become alerts here; with no topics loaded the list stays
    // empty.
    for (const QString &topic : appData.mTopics.value_or(QStringList())) {
        if (topic.startsWith(u'.')) {
            mAlerts.push_back(std::make_unique<TopicInfo>(topic));
        }
    }

    auto *bar = new QWidget(this);
    auto *top = new QHBoxLayout(bar);
    auto *back = iconButton(BACK_GLYPH, bar);
    back->setObjectName(QStringLiteral("closeNotifications"));
    connect(back, &QToolButton::clicked, this, &NotificationsPage::closePage);
    auto *title = new QLabel(text(u"menu", u"notification"), bar);
    shapeTitleBar(*bar, *title, *back);
    top->addWidget(back);
    top->addWidget(title, 1);

    // No parent yet: setWidget below gives the content to the scroll area.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    mNotice = new QLabel(content);
    mNotice->setWordWrap(true);
    setTone(*mNotice, Tone::Error);
    column->addWidget(mNotice);
    column->addWidget(heading(text(u"msg", u"signals_noti_options"), signalsHelpUrl(currentLanguage())));
    column->addWidget(optionBox(text(u"msg", u"signals"), appData.mSignalsNotiOption, "signalsOption", content));
    column->addWidget(optionBox(text(u"msg", u"vnsignals"), appData.mVNSignalsNotiOption, "vnSignalsOption", content));
    auto *divider = new QFrame(content);
    divider->setFixedHeight(DIVIDER_PIXELS);
    divider->setObjectName(QStringLiteral("divider"));
    column->addWidget(divider);
    mAlertBox = new QWidget(content);
    mAlertLayout = new QVBoxLayout(mAlertBox);
    mAlertLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(mAlertBox);
    column->addStretch(1);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0); // the bar spans the page, as on every page
    page->setSpacing(0);
    page->addWidget(bar);
    page->addWidget(scroll, 1);
    // updateNotice is called only here, so the notice shows the state at the time the page opened.
    updateNotice();
    buildAlerts();
    // The page follows its parent's size through eventFilter.
    if (parent != nullptr) {
        parent->installEventFilter(this);
    }
}

NotificationsPage::~NotificationsPage() {
    // Destroyed without closePage, the page still applies its changes and emits closed so the
    // awaiting task resumes; after closePage, apply returns false and closed is not emitted again.
    if (apply()) {
        Q_EMIT closed();
    }
}

bool NotificationsPage::apply() {
    // mApplied makes apply run at most once across closePage and the destructor.
    if (mApplied) {
        return false;
    }
    mApplied = true;
    // applyNotificationChanges takes TopicInfo values, while the page holds them through
    // unique_ptr.
    std::vector<TopicInfo> alerts;
    for (const auto &alert : mAlerts) {
        alerts.push_back(*alert);
    }
    // Its result is not used: true from apply means only that this call ran.
    applyNotificationChanges(alerts);
    return true;
}

bool NotificationsPage::eventFilter(QObject *watched, QEvent *event) {
    // Returning false lets the parent handle its resize as well; the page only copies the parent's
    // rect.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return false;
}

QWidget *NotificationsPage::heading(const QString &text, const QString &url) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(text, row);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    auto *help = iconButton(HELP_GLYPH, row);
    connect(help, &QToolButton::clicked, row, [url] { presenter()->openUrl(QUrl(url)); });
    layout->addWidget(label);
    layout->addWidget(help);
    layout->addStretch(1);
    return row;
}

void NotificationsPage::updateNotice() {
    QString notice;
    // A missing login is reported before a missing topic configuration; with both present the
    // notice is hidden.
    if (!appData.isConnected()) {
        notice = text(u"msg", u"notification_login_error");
    } else if (appData.mTopicConfig.empty()) {
        notice = text(u"msg", u"notification_appconf_error");
    }
    mNotice->setText(notice);
    mNotice->setVisible(!notice.isEmpty());
}

std::vector<NotificationCard *> NotificationsPage::cards() const {
    std::vector<NotificationCard *> found;
    for (NotificationCard *card : mAlertBox->findChildren<NotificationCard *>()) {
        // Old cards stay children until deleteLater runs, so the retired mark keeps them out of
        // this list.
        if (!card->property("retired").toBool()) {
            found.push_back(card);
        }
    }
    return found;
}

void NotificationsPage::buildAlerts() {
    // Taking index 0 until the layout is empty removes every row, headings and the add row
    // included.
    while (QLayoutItem *item = mAlertLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // The mark is set before deleteLater because the widgets remain findable children
            // until the event loop deletes them.
            widget->setProperty("retired", true);
            for (NotificationCard *card : widget->findChildren<NotificationCard *>()) {
                card->setProperty("retired", true);
            }
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Without topic configuration no alert rows or add button are built; the notice tells why.
    if (appData.mTopicConfig.empty()) {
        return;
    }
    // Indicator keys are read on the first build and reused by every rebuild.
    if (mIndicatorKeys.isEmpty()) {
        mIndicatorKeys = topicIndicatorKeys();
    }
    // The heading and the swipe hint appear only when there is at least one alert.
    if (!mAlerts.empty()) {
        mAlertLayout->addWidget(heading(text(u"msg", u"topic_list"), alertsHelpUrl(currentLanguage())));
        mAlertLayout->addWidget(new QLabel(text(u"msg", u"swipe_to_delete")));
    }
    for (const auto &alert : mAlerts) {
        auto *block = new QWidget;
        auto *layout = new QVBoxLayout(block);
        layout->setContentsMargins(0, 4, 0, 4);
        auto *rule = new QLabel(ruleLine(*alert), block);
        rule->setObjectName(QStringLiteral("ruleLine"));
        auto *card = new NotificationCard(*alert, mIndicatorKeys, block);
        // A raw pointer into mAlerts; removeAlert looks it up again, so a pointer already erased
        // is ignored.
        TopicInfo *edited = alert.get();
        connect(card, &NotificationCard::changed, rule, [rule, edited] { rule->setText(ruleLine(*edited)); });
        connect(card, &NotificationCard::removed, this, [this, edited] {
            // The card that asks goes with the rebuild: not while its own signal runs.
            QTimer::singleShot(0, this, [this, edited] { removeAlert(edited); });
        });
        layout->addWidget(rule);
        layout->addWidget(card);
        mAlertLayout->addWidget(block);
    }
    auto *addRow = new QWidget;
    auto *addLayout = new QHBoxLayout(addRow);
    addLayout->setContentsMargins(0, 8, 0, 0);
    auto *add = new QPushButton(text(u"caption", u"add"), addRow);
    add->setObjectName(QStringLiteral("addAlert"));
    connect(add, &QPushButton::clicked, this, &NotificationsPage::addAlert);
    addLayout->addWidget(new QLabel(text(u"msg", u"add_topic"), addRow));
    addLayout->addWidget(add);
    addLayout->addStretch(1);
    mAlertLayout->addWidget(addRow);
}

void NotificationsPage::addAlert() {
    // buildAlerts recreates every card, not only the new one.
    mAlerts.push_back(std::make_unique<TopicInfo>(QString::fromLatin1(NEW_ALERT)));
    buildAlerts();
}

void NotificationsPage::removeAlert(TopicInfo *alert) {
    // Matched by address, since two alerts may hold equal values.
    const auto found =
        std::find_if(mAlerts.begin(), mAlerts.end(), [alert](const auto &held) { return held.get() == alert; });
    if (found == mAlerts.end()) {
        return;
    }
    // The toast text is built before erase, while the alert still exists.
    presenter()->showToast(displayText(**found) + text(u"msg", u"dismissed"), DEFAULT_TOAST_MILLISECONDS);
    mAlerts.erase(found);
    buildAlerts();
}

void NotificationsPage::closePage() {
    // A repeated closePage after apply does nothing, so closed is emitted once.
    if (!apply()) {
        return;
    }
    hide();
    Q_EMIT closed();
    // The destructor, run later, finds mApplied set and neither applies nor emits again.
    deleteLater();
}

QCoro::Task<> openNotificationsPage(QWidget *home) {
    // Parented to home, so the page is destroyed with home if home goes first.
    auto *page = new NotificationsPage(home);
    // The QPointer turns null when the page is deleted, which tells after the wait whether the
    // page still exists.
    const QPointer<NotificationsPage> alive(page);
    page->setGeometry(home->rect());
    returnFocusToHost(page);
    page->show();
    page->raise();
    page->setFocus();
    co_await qCoro(page, &NotificationsPage::closed);
    // Only the destructor emits closed without closePage, so a null pointer here means the page
    // went with home.
    if (!alive) {
        spdlog::info("notifications page closed with its home page");
    }
}
