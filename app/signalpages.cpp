/*
 * Opens the trades, analytics and alerts pages as child widgets laid over the home page. A
 * PageHost tracks them, resizes them with the host and reports the topmost one still open. Each
 * opener is a coroutine that lasts until its page is destroyed. The session hooks combine this
 * stack with the account pages' own stack to decide whether home is current and what
 * closeTopScreen closes.
 */
#include "signalpages.h"

#include "app/page.h"
#include "app/pages.h"
#include "app/pagestack.h"
#include "chart/pagefocus.h"
#include "core/detached.h"
#include "core/logging.h"
#include "net/sessionhooks.h"
#include "signals/alertspage.h"
#include "signals/analyticsdetail.h"
#include "signals/analyticslist.h"
#include "signals/tradeslist.h"

#include <QCoro/QCoroSignal>
#include <QEvent>
#include <QPointer>

#include <vector>

namespace {

// Lays the open pages over the host, keeps them at its size and tells which one is on top.
class PageHost : public QObject {
public:
    explicit PageHost(QWidget &host)
        : QObject(&host)
        , mHost(&host) {
        host.installEventFilter(this);
    }

    // Closing the page deletes it through WA_DeleteOnClose, and the task resumes only on
    // destroyed, so awaiting show waits for the page's whole life.
    QCoro::Task<> show(QWidget *page) {
        const QPointer<QWidget> shown(page);
        page->setParent(mHost);
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->setGeometry(mHost->rect());
        returnFocusToHost(page);
        page->show();
        page->raise();
        page->setFocus();
        mPages.push_back(shown);
        co_await qCoro(page, &QObject::destroyed);
    }

    [[nodiscard]] QWidget *top() {
        // Closed pages leave null QPointers behind. Dropping them here makes the back of the
        // vector the most recently shown page that is still open.
        std::erase_if(mPages, [](const QPointer<QWidget> &page) { return page.isNull(); });
        return mPages.empty() ? nullptr : mPages.back().data();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == mHost && event->type() == QEvent::Resize) {
            for (const QPointer<QWidget> &page : mPages) {
                if (page) {
                    page->setGeometry(mHost->rect());
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *mHost;
    std::vector<QPointer<QWidget>> mPages;
};

} // namespace

void installSignalPages(QWidget &host) {
    // Parented to host, the PageHost is deleted along with it. The alive guard then turns null, so
    // each opener and hook below does nothing rather than touch a freed object.
    auto *pages = new PageHost(host);
    const QPointer<PageHost> alive(pages);
    installPageOpener(QString::fromLatin1(TRADES_PAGE), [alive]() -> QCoro::Task<> {
        if (alive) {
            co_await alive->show(new TradesList());
        }
    });
    installPageOpener(QString::fromLatin1(ANALYTICS_PAGE), [alive]() -> QCoro::Task<> {
        if (alive) {
            co_await alive->show(new AnalyticsList());
        }
    });
    QWidget *home = &host;
    installPageOpener(QString::fromLatin1(ALERTS_PAGE), [alive, home]() -> QCoro::Task<> {
        if (alive) {
            co_await alive->show(new AlertsPage(home));
        }
    });
    sessionHooks().openAnalyticsDetail = [alive] {
        if (alive) {
            // The hook returns nothing, so the show task is handed to startDetached with a label
            // instead of being awaited.
            startDetached(alive->show(new AnalyticsDetail(0, true)), QStringLiteral("analytics detail"));
        }
    };
    // The account pages keep a stack of their own; the home page is current when neither covers it.
    sessionHooks().homeIsCurrent = [alive] { return topPage() == nullptr && (!alive || alive->top() == nullptr); };
    sessionHooks().closeTopScreen = [alive] {
        // This host's pages are closed first; only when none is open does the top account page
        // close.
        if (alive && alive->top() != nullptr) {
            alive->top()->close();
        } else if (Page *page = topPage()) {
            page->closePage();
        }
    };
    spdlog::info("signal pages installed");
}
