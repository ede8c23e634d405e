/*
 * Finds the visible pages laid under a root widget, leaves them by kind, and lets a back key leave
 * the one in front. openPages walks every descendant of root and keeps the visible ones that are a
 * Page not yet closing or one of the other page types. leavePage picks the closing route for each
 * kind, closeEveryPage runs it over the list from the end, and the PageKeys filter, installed on
 * the whole application, finds the front page with frontPage and leaves it.
 */
#include "openpages.h"

#include "app/page.h"
#include "chart/settingspage.h"
#include "core/detached.h"
#include "core/logging.h"
#include "platform/formfactor.h"
#include "signals/analyticsdetail.h"
#include "signals/analyticslist.h"
#include "signals/notificationspage.h"
#include "signals/tradeslist.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

// A Page that has begun closing no longer counts; the other kinds count by their type alone.
bool isPage(QWidget *widget) {
    if (auto *page = dynamic_cast<Page *>(widget)) {
        return !page->isClosing();
    }
    return dynamic_cast<SettingsPage *>(widget) != nullptr || dynamic_cast<NotificationsPage *>(widget) != nullptr ||
           dynamic_cast<TradesList *>(widget) != nullptr || dynamic_cast<AnalyticsList *>(widget) != nullptr ||
           dynamic_cast<AnalyticsDetail *>(widget) != nullptr;
}

bool editsText(const QWidget *widget) {
    return qobject_cast<const QLineEdit *>(widget) != nullptr || qobject_cast<const QTextEdit *>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit *>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox *>(widget) != nullptr;
}

// The innermost page holding the keyboard, else the last one.
QWidget *frontPage(const std::vector<QWidget *> &pages) {
    // The pages list must not be empty, since the fallback reads its last element; both callers
    // check this first.
    const QWidget *focused = QApplication::focusWidget();
    QWidget *front = nullptr;
    for (QWidget *page : pages) {
        // A later page replaces front only when front is its ancestor, so the deepest page holding
        // focus wins: with B inside A and focus in B, A is taken first and then B.
        if (focused != nullptr && (page == focused || page->isAncestorOf(focused)) &&
            (front == nullptr || front->isAncestorOf(page))) {
            front = page;
        }
    }
    return front != nullptr ? front : pages.back();
}

class PageKeys : public QObject {
public:
    // Parented to root, so it is deleted with root; filtering on the application sees key presses
    // aimed at any widget.
    explicit PageKeys(QWidget &root)
        : QObject(&root)
        , mRoot(&root) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Anything other than a back key passes through to normal handling.
        if (event->type() != QEvent::KeyPress || !mRoot || !isBackKey(*static_cast<QKeyEvent *>(event))) {
            return QObject::eventFilter(watched, event);
        }
        // A popup or a dialog takes its own Escape.
        if (QApplication::activePopupWidget() != nullptr || QApplication::activeModalWidget() != nullptr) {
            return false;
        }
        const std::vector<QWidget *> pages = openPages(*mRoot);
        if (pages.empty()) {
            return false;
        }
        // Returning true consumes the key, so the focused widget does not also receive it.
        leavePage(*frontPage(pages));
        return true;
    }

private:
    static bool isBackKey(const QKeyEvent &key) {
        // Only a bare key or one from the keypad counts, so Shift+Escape and similar combinations
        // pass through.
        if (key.modifiers() != Qt::NoModifier && key.modifiers() != Qt::KeypadModifier) {
            return false;
        }
        // Backspace counts only on a phone and only when focus is outside a text editor or spin
        // box, so it still deletes text there.
        return key.key() == Qt::Key_Escape || key.key() == Qt::Key_Back ||
               (isMobile() && key.key() == Qt::Key_Backspace && !editsText(QApplication::focusWidget()));
    }

    QPointer<QWidget> mRoot;
};

} // namespace

std::vector<QWidget *> openPages(QWidget &root) {
    std::vector<QWidget *> pages;
    // findChildren searches recursively, so pages nested inside other pages are found as well.
    for (QWidget *widget : root.findChildren<QWidget *>()) {
        if (widget->isVisible() && isPage(widget)) {
            pages.push_back(widget);
        }
    }
    return pages;
}

void leavePage(QWidget &page) {
    if (auto *stacked = dynamic_cast<Page *>(&page)) {
        // A Page goes through goBack, which may refuse via mayLeave; it runs detached because this
        // function does not wait.
        startDetached(stacked->goBack(), QStringLiteral("page back"));
    } else if (auto *notifications = dynamic_cast<NotificationsPage *>(&page)) {
        notifications->closePage();
    } else {
        page.close();
    }
}

void closeEveryPage(QWidget &root) {
    std::vector<QWidget *> pages = openPages(root);
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        // The QPointer skips a page destroyed while an earlier one was being left.
        const QPointer<QWidget> page(*it);
        if (page) {
            leavePage(*page);
        }
    }
}

void installPageKeys(QWidget &root) {
    // The filter object is owned by root, so nothing needs to keep the pointer.
    new PageKeys(root);
    spdlog::info("page keys installed");
}
