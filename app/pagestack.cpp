/*
 * Keeps a static stack of open pages as QPointers. pushPage parents a page to the host, sizes it
 * to cover it, appends it, shows it and then suspends until the page closes or is destroyed.
 * dropClosed prunes entries that are deleted or closing before each read, and topPage backs the
 * session hooks.
 */
#include "pagestack.h"

#include "app/myhomepage.h"
#include "app/page.h"
#include "chart/pagefocus.h"
#include "core/appdata.h"
#include "core/logging.h"
#include "net/sessionhooks.h"

#include <QCoro/QCoroSignal>
#include <QEvent>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A page without a window to cover gets the size of a phone screen.
constexpr int PAGE_WIDTH = 420;
constexpr int PAGE_HEIGHT = 760;

std::vector<QPointer<Page>> &stack() {
    static std::vector<QPointer<Page>> pages;
    return pages;
}

void dropClosed() {
    auto &pages = stack();
    // Removing closing pages too means topPage never returns a page that has already begun to
    // close.
    pages.erase(std::remove_if(pages.begin(), pages.end(),
                               [](const QPointer<Page> &page) { return page.isNull() || page->isClosing(); }),
                pages.end());
}

// Keeps a page as large as the window it covers.
class CoverHost : public QObject {
public:
    // Parented to the page, so the filter object goes away with it.
    CoverHost(QWidget *host, Page *page)
        : QObject(page)
        , mPage(page) {
        host->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Resize && mPage) {
            mPage->setGeometry(static_cast<QWidget *>(watched)->rect());
        }
        // Returning false lets the host still handle its own resize.
        return false;
    }

private:
    QPointer<Page> mPage;
};

// The coroutine waits on an object of its own: a page deleted with its window never says closed.
class PageClosed : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void closed();
};

QWidget *defaultHost() {
    QWidget *home = appData.mHomeState;
    return home != nullptr ? home->window() : nullptr;
}

} // namespace

QCoro::Task<> pushPage(Page *page, QWidget *host) {
    if (page == nullptr) {
        co_return;
    }
    host = host != nullptr ? host : defaultHost();
    if (host != nullptr) {
        page->setParent(host);
        page->setGeometry(host->rect());
        new CoverHost(host, page);
    } else {
        page->resize(PAGE_WIDTH, PAGE_HEIGHT);
    }
    // Pruning before the push keeps stale entries below the new page from piling up.
    dropClosed();
    stack().emplace_back(page);
    // Owned by the coroutine frame, so it lives exactly as long as the wait.
    const auto closed = std::make_unique<PageClosed>();
    QObject::connect(page, &Page::closed, closed.get(), &PageClosed::closed);
    QObject::connect(page, &QObject::destroyed, closed.get(), &PageClosed::closed);
    returnFocusToHost(page);
    page->show();
    page->raise();
    page->setFocus();
    co_await qCoro(closed.get(), &PageClosed::closed);
    // After the wait the closed page is pruned, so the one below becomes the top again.
    dropClosed();
}

Page *topPage() {
    dropClosed();
    return stack().empty() ? nullptr : stack().back().data();
}

void installPageStackHooks() {
    // The home page is current only while no page is open.
    sessionHooks().homeIsCurrent = [] { return topPage() == nullptr; };
    sessionHooks().closeTopScreen = [] {
        if (Page *page = topPage()) {
            page->closePage();
        }
    };
}

#include "pagestack.moc"
