/*
 * Makes a hidden page hand the focus to its parent. For each page, a filter object is parented to
 * the page, so it is destroyed with it. On the page's hide event, if the focus is on the page or a
 * descendant, the filter focuses the parent before Qt moves the focus on.
 */
#include "pagefocus.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

class FocusReturn : public QObject {
public:
    explicit FocusReturn(QWidget *page)
        : QObject(page)
        , mPage(page) {
        page->installEventFilter(this);
    }

protected:
    // Qt sends the hide event before it moves the focus away from a hidden widget.
    bool eventFilter(QObject *watched, QEvent *event) override {
        QWidget *host = mPage->parentWidget();
        const QWidget *focused = QApplication::focusWidget();
        // Acts only on the page's own hide, and only when a parent exists and focus is inside the
        // page.
        if (watched == mPage && event->type() == QEvent::Hide && host != nullptr && focused != nullptr &&
            (focused == mPage || mPage->isAncestorOf(focused))) {
            host->setFocus(Qt::OtherFocusReason);
        }
        // The base filter does not consume the event, so the page still hides.
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *mPage;
};

} // namespace

void returnFocusToHost(QWidget *page) {
    if (page != nullptr) {
        // The page owns the filter through QObject parenting; each call adds one more filter.
        new FocusReturn(page);
    }
}
