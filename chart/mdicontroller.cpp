/*
 * Keeps the floating chart windows in two orders: mWindows in z-order with the active window last,
 * and mOpened in the order of opening. It lays them out by random placement, tiling, cascading and
 * maximising, and on a phone splits the screen between two or three windows. The callbacks that
 * install sets on each window route its moves, closes and new-chart requests back here. Layouts
 * write the window's setting first and then apply it through applyGeometry. mRestorePlaces holds
 * the earlier place of each maximised window; tile, cascade and any real move clear it.
 */
#include "mdicontroller.h"

#include "chart/chartbody.h"
#include "chart/chartwindow.h"
#include "chart/indicatorsetting.h"
#include "chart/viewport.h"
#include "core/appdata.h"
#include "core/logging.h"
#include "core/symbol.h"
#include "platform/formfactor.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Upper bound, in logical pixels, of the random x and y of a user's new window.
constexpr double RANDOM_SPAN = 200.0;
// moveWindow refuses a vertical step that would bring a window's top to this value or above.
constexpr double TOP_LIMIT = -20.0;
// In rotate, a size that differs from the full side by less than this is snapped to the full side.
constexpr double SNAP_DISTANCE = 51.0;
// rotate snaps sizes only while fewer windows than this remain open.
constexpr size_t SNAP_MAX_WINDOWS = 4;
constexpr double CASCADE_STEP = 50.0; // a header's height: every title stays visible
// Tolerance in pixels for taking two places as equal, and for a window counting as larger than the
// page.
constexpr double FILL_SLACK = 2.0;

double availableHeight(QSizeF screen) {
    // Example: an 800-high screen leaves 770 for the windows.
    return screen.height() - HOME_TOP_INSET;
}

void place(ChartWindowSetting &setting, double x, double y, double width, double height) {
    setting.x = x;
    setting.y = y;
    setting.currentWidth = width;
    setting.currentHeight = height;
}

void show(ChartWindow &window) {
    window.applyGeometry();
    window.refresh();
}

// A copy of a window that fills the page would reach past its right and bottom edges once offset;
// it gives up the overflow, down to the smallest size a resize leaves.
void fitInside(ChartWindowSetting &setting, QSizeF page) {
    // Example: x = 150 on a 1000-wide page with a 1000-wide window gives width 850. The result is
    // never below MIN_WINDOW_WIDTH, even when that still reaches past the edge.
    setting.currentWidth = std::max(MIN_WINDOW_WIDTH, std::min(setting.currentWidth, page.width() - setting.x));
    setting.currentHeight =
        std::max(MIN_WINDOW_HEIGHT, std::min(setting.currentHeight, availableHeight(page) - setting.y));
}

QRectF placeOf(const ChartWindowSetting &setting) {
    return {setting.x, setting.y, setting.currentWidth, setting.currentHeight};
}

// The place shrunk to the page where it is larger, and moved inside it along that axis.
QRectF fittedInto(QRectF place, QRectF page) {
    // An axis that fits keeps both its start and its length.
    if (place.width() > page.width()) {
        place.setLeft(page.left());
        place.setWidth(page.width());
    }
    if (place.height() > page.height()) {
        place.setTop(page.top());
        place.setHeight(page.height());
    }
    return place;
}

bool nearlyEqual(QRectF a, QRectF b) {
    return std::abs(a.x() - b.x()) <= FILL_SLACK && std::abs(a.y() - b.y()) <= FILL_SLACK &&
           std::abs(a.width() - b.width()) <= FILL_SLACK && std::abs(a.height() - b.height()) <= FILL_SLACK;
}

// Along one axis: one step after the source's start when the copy fits there, else ending one step
// before the source's end, so that a strip of the source stays visible either way.
double cascadedFrom(double start, double length, double extent, double low, double high) {
    // Example on x with a page from 0 to 1000, a source at 600 that is 400 wide, and a copy 500
    // wide. 600 + 50 + 500 = 1150 exceeds 1000, so the copy starts at min(600 + 400 − 50 − 500,
    // 1000 − 500) = 450.
    if (start + CASCADE_STEP + extent <= high) {
        return start + CASCADE_STEP;
    }
    return std::max(low, std::min(start + length - CASCADE_STEP - extent, high - extent));
}

// The host page holds no keys of its own: whatever hands it the focus (a page or a menu that
// closes, a window that is activated) passes them on to the active chart.
class FocusToActive : public QObject {
public:
    // Parented to the host, so Qt deletes the filter along with it. The controller's destructor
    // deletes it earlier through a QPointer, which is null if the host went first.
    FocusToActive(QWidget &host, const MdiController &manager)
        : QObject(&host)
        , mManager(manager) {
        host.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::FocusIn) {
            if (ChartWindow *active = mManager.activeWindow()) {
                active->body()->setFocus(Qt::OtherFocusReason);
            }
        }
        // The event is not consumed, so the host still receives its FocusIn after the active
        // chart's body has asked for focus.
        return QObject::eventFilter(watched, event);
    }

private:
    const MdiController &mManager;
};

} // namespace

std::vector<QRectF> tileCells(size_t count, QRectF page) {
    std::vector<QRectF> cells;
    if (count == 0) {
        return cells;
    }
    // Example: 5 windows give ceil(√5) = 3 columns and (5 + 2) / 3 = 2 rows. The first row holds
    // three cells a third of the width wide, the second two cells half the width wide, all half
    // the height tall.
    const auto columns = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    const size_t rows = (count + columns - 1) / columns;
    const double height = page.height() / static_cast<double>(rows);
    for (size_t row = 0; row < rows; ++row) {
        // The last row shares the page's width between the windows left, so no cell stays empty.
        const size_t inRow = std::min(columns, count - row * columns);
        const double width = page.width() / static_cast<double>(inRow);
        for (size_t column = 0; column < inRow; ++column) {
            cells.emplace_back(page.x() + static_cast<double>(column) * width,
                               page.y() + static_cast<double>(row) * height, width, height);
        }
    }
    return cells;
}

QRectF newChartPlace(QRectF source, QRectF page) {
    // Each axis is half the page, placed by cascadedFrom against the source's place on that axis.
    const double width = std::max(MIN_WINDOW_WIDTH, page.width() / 2);
    const double height = std::max(MIN_WINDOW_HEIGHT, page.height() / 2);
    return {cascadedFrom(source.x(), source.width(), width, page.left(), page.right()),
            cascadedFrom(source.y(), source.height(), height, page.top(), page.bottom()), width, height};
}

bool isOffScreen(const ChartWindowSetting &setting, QSizeF screen) {
    // Off the screen means any one of these: more than 80% of the width lies left of the screen,
    // the top is above −40, the window starts past 80% of the screen's width, or the top is within
    // 50 of the screen's bottom.
    return setting.x < -0.8 * setting.currentWidth || setting.y < -40.0 || setting.x > 0.8 * screen.width() ||
           setting.y > screen.height() - 50.0;
}

MdiController::MdiController(QWidget *host, std::function<void(bool userAction)> onChanged)
    : mHost(host)
    , mOnChanged(std::move(onChanged)) {
    // Registered at once, so that the link groups and other code reaching appData.mMdiController
    // find the windows through it.
    appData.mMdiController = this;
    if (host != nullptr) {
        mFocusForward = new FocusToActive(*host, *this);
    }
}

MdiController::~MdiController() {
    // The filter is deleted first, so that no FocusIn reaches a controller that is being
    // destroyed.
    delete mFocusForward.data();
    if (appData.mMdiController == this) {
        appData.mMdiController = nullptr;
    }
    // Windows are deleted here only while the host exists; once the host is gone, Qt has already
    // deleted them as its children.
    if (mHost) {
        for (ChartWindow *window : mWindows) {
            delete window;
        }
    }
}

std::vector<SymbolWindow *> MdiController::windows() const {
    return {mWindows.begin(), mWindows.end()};
}

ChartWindow *MdiController::addWindow(const ChartWindowSetting &setting, bool userAction) {
    ChartWindowSetting placed = setting;
    // On a phone the first three windows keep the place they were given, which newChartOnPhone has
    // tiled. Only with more than two already open is the place random.
    if (userAction && (!isMobile() || mWindows.size() > 2)) {
        std::uniform_real_distribution<double> offset(0.0, RANDOM_SPAN);
        placed.x = offset(mRandom);
        placed.y = offset(mRandom);
        if (mHost) {
            fitInside(placed, mHost->size());
        }
    }
    return open(placed, userAction);
}

ChartWindow *MdiController::open(const ChartWindowSetting &setting, bool userAction) {
    auto *window = new ChartWindow(setting, mHost);
    install(*window);
    mWindows.push_back(window);
    // mOpened only grows here, so its order stays the order of opening, whatever raising does to
    // mWindows.
    mOpened.push_back(window);
    window->show();
    window->raise();
    mOnChanged(userAction);
    return window;
}

ChartWindow *MdiController::activeWindow() const {
    // moveWindow keeps the window on top last in mWindows, so the back of the vector is the active
    // window.
    return mWindows.empty() ? nullptr : mWindows.back();
}

void MdiController::activate(ChartWindow &window) {
    // A move by zero still raises the window and makes it last, and so active, without dropping
    // its maximised place.
    moveWindow(window, 0, 0);
    window.body()->setFocus(Qt::OtherFocusReason);
}

void MdiController::cycle(int steps) {
    const ChartWindow *active = activeWindow();
    if (active == nullptr) {
        return;
    }
    const auto count = static_cast<int>(mOpened.size());
    // Example: with 4 windows, the active one at index 2 and steps = −3, (2 − 3) % 4 is −1 in C++.
    // Adding the count and taking the remainder again gives (−1 + 4) % 4 = 3, the window opened
    // last.
    const auto at = static_cast<int>(std::find(mOpened.begin(), mOpened.end(), active) - mOpened.begin());
    activate(*mOpened[static_cast<size_t>(((at + steps) % count + count) % count)]);
}

std::vector<ChartWindow *> MdiController::openingOrder() const {
    return mOpened;
}

QRectF MdiController::pageArea() const {
    if (!mHost) {
        return {};
    }
    // Starts at the host's origin; the inset is taken from the height only.
    return {0, 0, static_cast<double>(mHost->width()), availableHeight(mHost->size())};
}

void MdiController::setPlace(ChartWindow &window, QRectF where) {
    place(window.setting, where.x(), where.y(), where.width(), where.height());
    show(window);
}

void MdiController::tile() {
    std::vector<ChartWindow *> order = mOpened;
    // The master moves to the front while the others keep their order of opening, so the master
    // takes the first cell.
    std::stable_partition(order.begin(), order.end(), [](ChartWindow *window) { return window->setting.isMaster; });
    const std::vector<QRectF> cells = tileCells(order.size(), pageArea());
    for (size_t i = 0; i < order.size(); ++i) {
        setPlace(*order[i], cells[i]);
    }
    // Every place was replaced, so no window counts as maximised any more.
    mRestorePlaces.clear();
    mOnChanged(true);
}

void MdiController::cascade() {
    const QRectF page = pageArea();
    // Example: a 1000 × 770 page with 4 windows gives steps 3 and windows of 850 × 620. room is
    // then 150, fits = 4, and the offsets are 0, 50, 100 and 150. When the sizes hit their minimum
    // and room turns negative, fits is 1 and every window starts at the top left.
    const double steps = static_cast<double>(std::max<size_t>(mWindows.size(), 1) - 1);
    const double width = std::max(MIN_WINDOW_WIDTH, page.width() - steps * CASCADE_STEP);
    const double height = std::max(MIN_WINDOW_HEIGHT, page.height() - steps * CASCADE_STEP);
    // Past the room the page leaves, the stack starts again at the top left.
    const double room = std::min(page.width() - width, page.height() - height);
    const auto fits = static_cast<size_t>(std::max(0.0, std::floor(room / CASCADE_STEP))) + 1;
    for (size_t i = 0; i < mWindows.size(); ++i) {
        const double offset = static_cast<double>(i % fits) * CASCADE_STEP;
        setPlace(*mWindows[i], {page.x() + offset, page.y() + offset, width, height});
        // Raised in mWindows' order, so the stacking on screen matches z-order and the active
        // window stays on top.
        mWindows[i]->raise();
    }
    mRestorePlaces.clear();
    mOnChanged(true);
}

bool MdiController::isMaximised(const ChartWindow &window) const {
    return mRestorePlaces.contains(&window);
}

void MdiController::toggleMaximised(ChartWindow &window) {
    const auto found = mRestorePlaces.find(&window);
    if (found != mRestorePlaces.end()) {
        // The place is copied out before erase, which invalidates found.
        const QRectF before = found->second;
        mRestorePlaces.erase(found);
        setPlace(window, before);
    } else {
        // The current place is saved before setPlace overwrites the setting.
        mRestorePlaces[&window] = placeOf(window.setting);
        setPlace(window, pageArea());
    }
    // activate moves by zero, which keeps the entry just added.
    activate(window);
}

void MdiController::followPage() {
    if (!mHost || !mHost->isVisible()) {
        return;
    }
    const QRectF page = pageArea();
    // Before the first call mLastPage is a default size, so before is empty and no window is taken
    // as having filled the page.
    const QRectF before(0, 0, mLastPage.width(), mLastPage.height());
    mLastPage = page.size();
    if (before.size() == page.size()) {
        return;
    }
    for (ChartWindow *window : mWindows) {
        const QRectF place = placeOf(window->setting);
        // A master counts as filling the old page when its place is within FILL_SLACK of it on
        // every side. Such a master and every maximised window take the new page whole, and
        // maximised windows keep their restore place.
        if (!before.isEmpty() && (isMaximised(*window) || (window->setting.isMaster && nearlyEqual(place, before)))) {
            setPlace(*window, page);
        } else if (place.width() > page.width() + FILL_SLACK || place.height() > page.height() + FILL_SLACK) {
            // A window larger than the page (a stored size, or the docks opened beside it) would hide its
            // price column and time axis behind the page's edge: it is cut to the page.
            setPlace(*window, fittedInto(place, page));
        }
    }
}

void MdiController::newChartOnDesktop(const ChartWindowSetting &copy, const ChartWindow &source) {
    ChartWindowSetting placed = copy;
    // Placed against the source's current setting, then opened as a user's window and activated so
    // that it takes the keys.
    const QRectF where = newChartPlace(placeOf(source.setting), pageArea());
    place(placed, where.x(), where.y(), where.width(), where.height());
    activate(*open(placed, true));
}

void MdiController::forget(ChartWindow &window) {
    // Clears only mOpened and mRestorePlaces; callers erase from mWindows themselves.
    std::erase(mOpened, &window);
    mRestorePlaces.erase(&window);
}

void MdiController::install(ChartWindow &window) {
    // Each callback captures the window by reference and passes the window's request into the
    // controller's private methods.
    window.onMove = [this, &window](double dx, double dy) { moveWindow(window, dx, dy); };
    window.onClose = [this, &window](QSizeF screen) { closeWindow(window, screen); };
    window.onOpenSignIn = [this] {
        if (onOpenSignIn) {
            onOpenSignIn();
        }
    };
    window.onNewChart = [this, &window](const ChartWindowSetting &copy) {
        // On a phone the open windows are retiled around the copy; on a desktop the copy goes
        // beside its source; without a host it is added as a user's window.
        if (isMobile() && mHost) {
            newChartOnPhone(copy, mHost->size());
        } else if (mHost) {
            newChartOnDesktop(copy, window);
        } else {
            addWindow(copy, true);
        }
    };
    window.onExportImage = [this, &window] {
        if (onExportImage) {
            onExportImage(window);
        }
    };
    window.onMaximise = [this, &window] {
        // Maximising is a desktop action; on a phone the request does nothing.
        if (!isMobile()) {
            toggleMaximised(window);
        }
    };
    window.onOpenSettings = [this, &window](Symbol & /*symbol*/) {
        if (mHost) {
            new IndicatorSetting(window, mHost);
        }
    };
    window.onOpenIndicator = [this, &window](const QString &indicator) {
        if (mHost) {
            auto *page = new IndicatorParam(window, indicator, mHost);
            page->onClosed = [] {
                // As the settings page does on closing: a parameter changed here is stored too.
                appData.mToSaveSetting = true;
                redrawAllCharts();
            };
        }
    };
}

void MdiController::moveWindow(ChartWindow &window, double dx, double dy) {
    // Only the vertical step is checked: when it is refused, y stays and dx still applies.
    if (window.setting.y + dy > TOP_LIMIT) {
        window.setting.y += dy;
    }
    window.setting.x += dx;
    if (dx != 0 || dy != 0) {
        mRestorePlaces.erase(&window); // moved away, it no longer fills the page
    }
    window.applyGeometry();
    // The window moves to the end of mWindows and becomes active. A window already last, or not
    // listed, keeps its position.
    const auto found = std::find(mWindows.begin(), mWindows.end(), &window);
    if (found != mWindows.end() && found + 1 != mWindows.end()) {
        mWindows.erase(found);
        mWindows.push_back(&window);
    }
    window.raise();
    mOnChanged(true);
}

void MdiController::closeWindow(ChartWindow &window, QSizeF screen) {
    const auto found = std::find(mWindows.begin(), mWindows.end(), &window);
    // A repeated close finds nothing and returns, so deletion is scheduled only once.
    if (found == mWindows.end()) {
        return;
    }
    mWindows.erase(found);
    forget(window);
    window.hide();
    window.deleteLater(); // the close button's handler is still running inside it
    // Only on a phone, and only when exactly two windows remain.
    if (isMobile() && mWindows.size() == 2) {
        retileTwo(screen);
    }
    if (ChartWindow *next = activeWindow()) {
        next->body()->setFocus(Qt::OtherFocusReason); // the keys go on to the window now in front
    }
    refresh();
    mOnChanged(true);
    // Marked for saving and written through onSave at once, so the closed window is gone from the
    // stored texts.
    appData.mToSaveSetting = true;
    if (onSave) {
        onSave();
    }
}

// Two windows left on a phone fill the screen between them again, each half of it.
void MdiController::retileTwo(QSizeF screen) {
    // Example: a 1000-wide landscape screen where windows 500 and 300 wide remain. 800 < 1000, so
    // both become 500 wide; the one further left moves to x 0 and the other to x 500. A pair that
    // already fills the width is left as it is.
    ChartWindowSetting &a = mWindows.front()->setting;
    ChartWindowSetting &b = mWindows.back()->setting;
    if (screen.width() >= screen.height()) {
        if (a.currentWidth + b.currentWidth < screen.width()) {
            a.currentWidth = screen.width() / 2;
            b.currentWidth = a.currentWidth;
            const bool bRight = b.x > a.x;
            (bRight ? a : b).x = 0; // else a window closed on the left would leave a gap there
            (bRight ? b : a).x = a.currentWidth;
        }
    } else if (a.currentHeight + b.currentHeight < availableHeight(screen)) {
        a.currentHeight = availableHeight(screen) / 2;
        b.currentHeight = a.currentHeight;
        const bool bLower = b.y > a.y;
        (bLower ? a : b).y = 0;
        (bLower ? b : a).y = b.currentHeight;
    }
    show(*mWindows.front());
    show(*mWindows.back());
}

int MdiController::countSymInstance(const QString &name) const {
    return static_cast<int>(std::count_if(mWindows.begin(), mWindows.end(),
                                          [&](ChartWindow *window) { return window->symbol()->mName == name; }));
}

int MdiController::removeInvisible(QSizeF screen) {
    int removed = 0;
    // erase returns the next iterator, so no window is skipped; the master is never dropped here.
    for (auto it = mWindows.begin(); it != mWindows.end();) {
        ChartWindow *window = *it;
        if (window->setting.isMaster || !isOffScreen(window->setting, screen)) {
            ++it;
            continue;
        }
        spdlog::debug("remove {}, {}", window->setting.x, window->setting.y);
        it = mWindows.erase(it);
        forget(*window);
        window->hide();
        window->deleteLater();
        ++removed;
    }
    return removed;
}

void MdiController::refresh() {
    for (ChartWindow *window : mWindows) {
        window->refresh();
    }
}

// Example: a 400 × 800 portrait screen leaves 770. With one window open, that window takes 0, 0,
// 400, 385 and the copy 0, 385, 400, 385.
void MdiController::newChartOnPhone(const ChartWindowSetting &copy, QSizeF screen) {
    ChartWindowSetting placed = copy;
    const double width = screen.width();
    const double height = availableHeight(screen);
    const bool portrait = screen.height() > width;
    if (mWindows.size() == 1) {
        ChartWindowSetting &a = mWindows.front()->setting;
        if (portrait) {
            place(a, 0, 0, width, height / 2);
            place(placed, 0, a.currentHeight, a.currentWidth, a.currentHeight);
        } else {
            place(a, 0, 0, width / 2, height);
            place(placed, a.currentWidth, 0, a.currentWidth, a.currentHeight);
        }
        show(*mWindows.front());
    } else if (mWindows.size() == 2) {
        ChartWindow *first = mWindows.front();
        ChartWindow *last = mWindows.back();
        // Finds which of the two comes first along the split axis (top in portrait, left in
        // landscape), so their order on screen is kept when the screen is cut into thirds.
        const bool lastLeads = portrait ? last->setting.y <= first->setting.y : last->setting.x <= first->setting.x;
        ChartWindowSetting &u = (lastLeads ? last : first)->setting;
        ChartWindowSetting &l = (lastLeads ? first : last)->setting;
        if (portrait) {
            place(u, 0, 0, width, height / 3);
            place(l, 0, u.currentHeight, u.currentWidth, u.currentHeight);
            place(placed, 0, 2 * u.currentHeight, u.currentWidth, u.currentHeight);
        } else {
            place(u, 0, 0, width / 3, height);
            place(l, u.currentWidth, 0, u.currentWidth, u.currentHeight);
            place(placed, 2 * u.currentWidth, 0, u.currentWidth, u.currentHeight);
        }
        show(*first);
        show(*last);
    }
    // With three or more windows open, neither branch runs, and addWindow gives the copy a random
    // place.
    addWindow(placed, true);
}

void MdiController::rotate(QSizeF screen) {
    for (ChartWindow *window : mWindows) {
        ChartWindowSetting &setting = window->setting;
        // Swapping x with y and width with height mirrors each place across the diagonal, so a
        // left-to-right split becomes a top-to-bottom one.
        std::swap(setting.x, setting.y);
        std::swap(setting.currentWidth, setting.currentHeight);
    }
    // Windows are removed before snapping, so only the windows that stay count against
    // SNAP_MAX_WINDOWS.
    removeInvisible(screen);
    if (mWindows.size() < SNAP_MAX_WINDOWS) {
        const bool landscape = screen.width() >= screen.height();
        for (ChartWindow *window : mWindows) {
            ChartWindowSetting &setting = window->setting;
            // Example: in landscape with 370 available, a window 340 high (30 short, less than 51)
            // becomes 370 high.
            if (landscape && std::abs(setting.currentHeight - availableHeight(screen)) < SNAP_DISTANCE) {
                setting.currentHeight = availableHeight(screen);
            } else if (!landscape && std::abs(setting.currentWidth - screen.width()) < SNAP_DISTANCE) {
                setting.currentWidth = screen.width();
            }
        }
    }
    for (ChartWindow *window : mWindows) {
        window->applyGeometry();
    }
    refresh();
    appData.mToSaveSetting = true;
}

void MdiController::fitSingleWindow(QSizeF screen) {
    if (mWindows.size() != 1) {
        return;
    }
    ChartWindowSetting &setting = mWindows.front()->setting;
    const ChartWindowSetting before = setting;
    place(setting, 0, 0, screen.width(), availableHeight(screen));
    // Geometry is applied only when the place changed, so a repeated call leaves the window alone.
    if (before.x != setting.x || before.y != setting.y || before.currentWidth != setting.currentWidth ||
        before.currentHeight != setting.currentHeight) {
        mWindows.front()->applyGeometry();
    }
}

QStringList MdiController::settingTexts() const {
    QStringList texts;
    for (ChartWindow *window : mWindows) {
        // Built from each live setting and the symbol's current indicators, so later resizes and
        // indicator changes are included.
        texts << getChartSetting(window->setting, window->symbol()->mIndicators);
    }
    return texts;
}
