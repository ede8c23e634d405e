/*
 * Turns one chart window's body into a painted chart and a set of input handlers that drive its
 * ChartSession, then refreshes the ChartWindow. Child overlays (symbol suggestions, the
 * no-connection label, the wait spinner, the depth table, the zoom buttons, a bottom notice and
 * the side menu) are shown or hidden by syncOverlays from the window's state, and placed by
 * placeOverlays. Each mouse press, move and release is offered first to the alerts, then to the
 * drawing editor, and only then to the body's own gesture state in mDrag. A press stays Pending
 * until the pointer moves past the drag distance, the hold timer fires or the pointer is released.
 * Touch, trackpad, wheel and keys funnel into the same session calls, whose ViewStep results go
 * through applyStep, which either refreshes or fetches older bars.
 */
#include "chartbody.h"

#include "analysis/chartpalette.h"
#include "chart/chartpainter.h"
#include "chart/chartsession.h"
#include "chart/chartwindow.h"
#include "chart/depthtable.h"
#include "chart/drawingeditor.h"
#include "chart/drawingtoolbar.h"
#include "chart/legends.h"
#include "chart/linkgroup.h"
#include "chart/offlinestate.h"
#include "chart/pagefocus.h"
#include "chart/patternmarks.h"
#include "chart/priceframe.h"
#include "chart/replaybar.h"
#include "chart/sidemenu.h"
#include "chart/spinner.h"
#include "chart/suggestiondelegate.h"
#include "chart/watchlistpage.h"
#include "core/appdata.h"
#include "core/datetime.h"
#include "core/detached.h"
#include "core/logging.h"
#include "core/symbol.h"
#include "core/translations.h"
#include "core/windowregistry.h"
#include "net/session.h"
#include "net/symbolloader.h"
#include "platform/formfactor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QStyle>
#include <QStyleHints>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Interval of the fling timer: each timeout moves the view one fling step.
constexpr int FLING_MS = 100;
constexpr int DEPTH_SYNC_MS = 16; // a display frame at 60 Hz
// Samples older than this, measured back from the newest, are dropped while panning and ignored
// when the release velocity is computed.
constexpr qint64 VELOCITY_WINDOW_MS = 100;
// The zoom buttons stay visible only while the app's tick counter is at most this many ticks past
// the window's go-live counter.
constexpr int64_t ZOOM_SHOWN_TICKS = 4;
// Pixels between the zoom row's preferred left edge and the price column.
constexpr int ZOOM_RIGHT = 45;
constexpr int SUGGEST_WIDTH = 300; // the name and the short name beside it
// Taken off the suggestion list's height, which is otherwise the window's height or the room below
// it on screen.
constexpr int SUGGEST_MARGIN = 60;
constexpr int SUGGEST_FONT = 13;
constexpr int SPINNER_RADIUS = 30;
constexpr int ICON_PX = 24;
constexpr double WHEEL_EIGHTHS_PER_BAR = 8.0; // a wheel notch (120) scrolls 15 bars
constexpr double WHEEL_NOTCH = 120.0;
// Bars at or below this index never show the per-day notice, even on a listed day.
constexpr int64_t FIRST_DS_BAR = 40;
// A pinch scale at or below PINCH_LOW, or at or above PINCH_HIGH, counts as zooming; a scale
// strictly between them pans by the focal point's movement.
constexpr double PINCH_LOW = 0.99;
constexpr double PINCH_HIGH = 1.01;
constexpr int NOTICE_MARGIN = 8;
// Code points drawn with the palette's icon font on the two zoom buttons.
constexpr char32_t ZOOM_IN_GLYPH = 0xE8FF;
constexpr char32_t ZOOM_OUT_GLYPH = 0xE900;

// Auto-raised and never focused, so a press zooms without taking the keyboard from the body.
QToolButton *zoomButton(char32_t code, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setFont(chartPalette().iconFont(ICON_PX));
    button->setText(QString::fromUcs4(&code, 1));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setObjectName(QStringLiteral("zoomButton"));
    return button;
}

// Clicks pass through the label to the body beneath it, so an overlaid message never blocks the
// chart's gestures.
QLabel *passiveLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// With a stored token it logs in again in the background with mManualLogin cleared; without one it
// opens the window's sign-in page if a handler is set, and otherwise only logs.
void signIn(ChartWindow &window) {
    if (!appData.mToken.isEmpty()) {
        appData.mManualLogin = false;
        startDetached(logIn(true), QStringLiteral("logIn"));
    } else if (window.onOpenSignIn) {
        window.onOpenSignIn();
    } else {
        spdlog::info("no sign-in page to open");
    }
}

} // namespace

ChartBody::ChartBody(ChartWindow &window, QWidget *parent)
    : QWidget(parent)
    , mWindow(window) {
    // Hover events arrive with no button held, which hover() needs for the crosshair and the
    // pattern tooltips.
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Every paint covers the whole body with opaque pixels, so a live repaint need not paint the
    // window's shadow and frame under it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Keyboard focus by both click and Tab, so the arrow, page and zoom keys reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    mFling.setInterval(FLING_MS);
    connect(&mFling, &QTimer::timeout, this, &ChartBody::flingTick);
    // Single-shot: depthChanged starts it at most once per burst, so many depth updates cost one
    // syncDepth.
    mDepthSync.setSingleShot(true);
    mDepthSync.setInterval(DEPTH_SYNC_MS);
    connect(&mDepthSync, &QTimer::timeout, this, &ChartBody::syncDepth);
    // A touch screen sends no context-menu event, and neither does a mouse held down: both open
    // the long-press menu after the platform's press-and-hold time without moving.
    mHold.setSingleShot(true);
    mHold.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(&mHold, &QTimer::timeout, this, [this] {
        if (mDrag == Drag::Pending) {
            mDrag = Drag::None; // the release that follows is no tap
            // The menu opens at the press point the session recorded for the long press, mapped to
            // screen coordinates.
            mWindow.showPopupMenu(mapToGlobal(mWindow.session().longPress().toPoint()));
        }
    });
    buildOverlays();
}

void ChartBody::buildOverlays() {
    // The list never takes focus, so typing stays in the symbol box while suggestions show.
    mSuggestList = new QListWidget(this);
    mSuggestList->setFocusPolicy(Qt::NoFocus);
    QFont listFont = mSuggestList->font();
    listFont.setPixelSize(SUGGEST_FONT);
    mSuggestList->setFont(listFont);
    mSuggestList->setObjectName(QStringLiteral("suggestions"));
    // The delegate gets each row's short name from SHORT_NAME_ROLE, which fillSuggestions sets.
    mSuggestList->setItemDelegate(new SuggestionDelegate(mSuggestList));
    connect(mSuggestList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { pickSuggestion(item->text()); });

    mNoConnection = passiveLabel(text(u"msg", u"no_connection"), this);
    mNoConnection->setObjectName(QStringLiteral("noConnection"));
    mNoConnection->setAlignment(Qt::AlignCenter);

    // A label above a spinner, ignoring the mouse; placeOverlays centres it in the body.
    mWait = new QWidget(this);
    mWait->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(mWait);
    column->addWidget(passiveLabel(text(u"msg", u"wait"), mWait), 0, Qt::AlignHCenter);
    column->addWidget(new Spinner(SPINNER_RADIUS, mWait), 0, Qt::AlignHCenter);

    mDepth = new DepthTable(mWindow, this);

    mZoom = new QWidget(this);
    auto *row = new QHBoxLayout(mZoom);
    row->setContentsMargins(0, 0, 0, 0);
    mZoomIn = zoomButton(ZOOM_IN_GLYPH, mZoom);
    mZoomOut = zoomButton(ZOOM_OUT_GLYPH, mZoom);
    mZoomIn->setObjectName(QStringLiteral("zoomIn"));
    mZoomOut->setObjectName(QStringLiteral("zoomOut"));
    row->addWidget(mZoomIn);
    // A gap one button wide between the zoom-in and zoom-out buttons.
    row->addSpacing(mZoomIn->sizeHint().width());
    row->addWidget(mZoomOut);
    // Zooms on press rather than on click, one preset per press.
    connect(mZoomIn, &QToolButton::pressed, this, [this] { zoomBy(1); });
    connect(mZoomOut, &QToolButton::pressed, this, [this] { zoomBy(-1); });

    mNotice = passiveLabel(QString(), this);
    mNotice->setObjectName(QStringLiteral("notice"));
    mNotice->setWordWrap(true);
    mNotice->setMargin(NOTICE_MARGIN);

    mMenu = new SideMenu(this);
    returnFocusToHost(mMenu); // a closing menu hands the keyboard to the chart
    // Closing clears the open flag and refreshes, so paintEvent draws the chart again instead of
    // the plain background.
    mMenu->onClose = [this] {
        mWindow.state.mMenuOpen = false;
        mWindow.refresh();
    };
    // Sets the overlays' first visibility and geometry from the window's current state.
    syncOverlays();
}

// Both the cached layers and the session are invalidated, so the next paint rebuilds everything
// instead of reusing cached pixels.
void ChartBody::invalidateChart() {
    mLayers.invalidate();
    mWindow.session().invalidate();
}

// Read anew with each list: the symbol info may have been downloaded since the last one.
void ChartBody::fillSuggestions(const QStringList &names) {
    const QHash<QString, QString> shortNames = symbolShortNames();
    mSuggestList->clear();
    for (const QString &name : names) {
        auto *item = new QListWidgetItem(name, mSuggestList);
        // A name without a short name gets an empty string, which QHash::value returns for a
        // missing key.
        item->setData(SHORT_NAME_ROLE, shortNames.value(name));
    }
}

// Brings every overlay in line with the window state; the window calls this on refresh, so it runs
// with each live tick.
void ChartBody::syncOverlays() {
    const ChartWindowState &state = mWindow.state;
    QStringList shown;
    for (int i = 0; i < mSuggestList->count(); ++i) {
        shown << mSuggestList->item(i)->text();
    }
    // The list is rebuilt only when its names differ from the state's, so an unchanged list keeps
    // its items and scroll position.
    if (shown != state.mSuggestions) {
        fillSuggestions(state.mSuggestions);
    }
    // Suggestions show only while the symbol box has focus and there is at least one name.
    mSuggestList->setVisible(state.mHasFocus && !state.mSuggestions.isEmpty());
    mNoConnection->setVisible(!appData.mNetworking);
    mWait->setVisible(mWindow.mLoading);
    // A direct call, which also stops any pending coalescing timer.
    syncDepth();
    syncZoomButtons();
    syncNotice();
    if (state.mMenuOpen) {
        // Entries are rebuilt only while the menu is open; a hidden menu keeps its old ones.
        mMenu->setEntries(sideMenuEntries());
    }
    mMenu->setVisible(state.mMenuOpen);
    // Placement comes last because the notice's text, set above, decides its size.
    placeOverlays();
}

// The timer is started but never restarted, so with updates arriving constantly the table still
// syncs within one frame of the first change.
void ChartBody::depthChanged() {
    if (!mDepthSync.isActive()) {
        mDepthSync.start();
    }
}

void ChartBody::syncDepth() {
    mDepthSync.stop();
    const Symbol &symbol = *mWindow.symbol();
    // Shown only when the setting asks for it, no suggestions cover the body and the symbol has
    // depth rows.
    const bool depthShown =
        mWindow.setting.depthShown && mWindow.state.mSuggestions.isEmpty() && !symbol.mMarketDepth.isEmpty();
    const std::optional<OfflineTexts> offline = offlineTexts();
    // The stale marker follows the offline state even while the table is hidden.
    mDepth->setStale(offline ? std::optional(offline->lastUpdate) : std::nullopt);
    if (depthShown) {
        // Rows are replaced only when the table is shown; a hidden table keeps its last rows.
        mDepth->setRows(symbol.mMarketDepth);
    }
    mDepth->setVisible(depthShown);
}

void ChartBody::syncZoomButtons() {
    mZoomIn->setEnabled(mWindow.session().canZoom(1));
    mZoomOut->setEnabled(mWindow.session().canZoom(-1));
    // For example, tick 10 with a go-live counter of 7 is 3 ticks past and shows the row; a
    // counter of 5 hides it.
    mZoom->setVisible(appData.isConnected() && appData.mWLabel.has_value() &&
                      appData.mTick - mWindow.mGoLiveCounter <= ZOOM_SHOWN_TICKS);
}

void ChartBody::syncNotice() {
    Symbol &symbol = mWindow.session().symbol();
    const std::vector<Bar> &bars = symbol.getDrawBars();
    QString notice;
    bool dsDay = false;
    // No notice on mobile, while suggestions show, for forex symbols or before any bars exist.
    if (!isMobile() && mWindow.state.mSuggestions.isEmpty() && !symbol.isFx() && !bars.empty()) {
        const QPointF tap = mWindow.state.mTapPoint;
        // Without a crosshair, the notice depends only on whether the newest analytics entry
        // contains "ds".
        if (tap.isNull()) {
            if (!appData.mAnalytics.isEmpty() && appData.mAnalytics.last().contains(QLatin1String("ds"))) {
                notice = text(u"msg", u"ds_detail");
            }
        } else if (mWindow.setting.tf == QLatin1String("D1")) {
            const int64_t i = mWindow.session().barAt(tap.x());
            // The index must be past FIRST_DS_BAR and inside the drawn bars before it is read.
            if (i > FIRST_DS_BAR && i < static_cast<int64_t>(bars.size())) {
                const int64_t date = dt::date(bars[static_cast<size_t>(i)].mDateTime);
                if (symbol.mDsDays.contains(static_cast<int>(date))) {
                    // The day's date prefixes the text, and dsDay marks the label for its styled
                    // look.
                    notice = intToDate(date) + QStringLiteral(": ") + text(u"msg", u"ds_detail");
                    dsDay = true;
                }
            }
        }
    }
    mNotice->setText(notice);
    // Refreshes come with every live tick; restyling repolishes the label each time.
    if (mNotice->property("ds").toBool() != dsDay) {
        mNotice->setProperty("ds", dsDay);
        mNotice->style()->unpolish(mNotice);
        mNotice->style()->polish(mNotice);
    }
    // An empty notice hides the label entirely.
    mNotice->setVisible(!notice.isEmpty());
}

void ChartBody::placeOverlays() {
    const ChartWindowSetting &setting = mWindow.setting;
    const QWidget *home = mWindow.parentWidget();
    // The room below the window is measured in its parent widget when it has one, and on the
    // screen otherwise.
    const double screenHeight = home != nullptr ? home->height() : screen()->size().height();
    // For example, height 800, room 1000 and top 300 give min(800, 700) − 60 = 640 pixels of list.
    const double listHeight = std::min(setting.currentHeight, screenHeight - setting.y) - SUGGEST_MARGIN;
    // At most 300 pixels wide; a negative height from a window low on screen is clamped to zero.
    mSuggestList->setGeometry(0, 0, static_cast<int>(std::min(setting.currentWidth, double{SUGGEST_WIDTH})),
                              std::max(0, static_cast<int>(listHeight)));
    mNoConnection->setGeometry(rect());
    mWait->adjustSize();
    mWait->move(rect().center() - mWait->rect().center());
    mZoom->adjustSize();
    // The row starts 45 pixels left of the price column, but it is wider than that: it moves left
    // until it ends at the price column, so that both buttons lie inside the body and leave the
    // price labels free.
    const int priceRight = width() - static_cast<int>(appData.mWLabel.value_or(0.0));
    // For example, width 1000 and a 60-pixel price label put priceRight at 940; an 80-pixel row
    // goes to min(895, 860) = 860, and never left of zero.
    mZoom->move(std::max(0, std::min(priceRight - ZOOM_RIGHT, priceRight - mZoom->width())), 0);
    // The notice is as wide as its text wants, but never wider than the body minus a margin on
    // each side.
    const int noticeWidth = std::min(width() - 2 * NOTICE_MARGIN, mNotice->sizeHint().width());
    const int noticeHeight = mNotice->heightForWidth(noticeWidth);
    // Centred horizontally, one margin above the bottom edge.
    mNotice->setGeometry((width() - noticeWidth) / 2, height() - noticeHeight - NOTICE_MARGIN, noticeWidth,
                         noticeHeight);
    mMenu->setGeometry(rect());
    // Raised after every other overlay so the list lies above the depth table and the notice.
    mSuggestList->raise();
    mMenu->raise(); // the menu takes the body's place, suggestions included
}

void ChartBody::paintEvent(QPaintEvent *event) {
    QPainter canvas(this);
    // Records the look used for this paint before anything is drawn.
    mWindow.mPaintedLook = mWindow.timedLook();
    Symbol *symbol = mWindow.symbol();
    if (symbol == nullptr || mWindow.state.mMenuOpen) { // the menu covers the whole body
        canvas.fillRect(rect(), QColor::fromRgba(chartPalette().mBodyBackground));
        return;
    }
    ChartSession &session = mWindow.session();
    const ChartFrame &frame = session.frame(QSizeF(size()));
    // The same inputs are rebuilt by legendIndicatorAt for hit-testing, so legend hits match what
    // is painted.
    const ChartView view{session.setting(),
                         session.symbol(),
                         mWindow.tapPoint(),
                         mWindow.mStatusText,
                         mWindow.mLoading,
                         mWindow.toShowFullInfo(),
                         mWindow.drawingEditor().view(),
                         legendInset()};
    // True when the update region covers the entire body, meaning nothing outside it must survive.
    const bool whole = QRegion(rect()).subtracted(event->region()).isEmpty();
    mLayers.paint(canvas, view, frame, devicePixelRatioF(), QColor::fromRgba(chartPalette().mBodyBackground), whole);
    // Alerts are painted last, over every chart layer.
    mAlerts.paint(canvas, frame, *symbol);
    logFirstChart(*symbol);
}

// The moment a start-up ends for the user: measured from outside by the start-up benchmark.
void ChartBody::logFirstChart(const Symbol &symbol) {
    // Static, so the line is logged once per process, by the first body to paint a chart with
    // bars.
    static bool logged = false;
    if (!logged && !symbol.getDrawBars().empty()) {
        logged = true;
        spdlog::info("first chart painted: {} {}", symbol.mName, mWindow.setting.tf);
    }
}

// The column of drawing tools lies over the price area's left edge, where its legend lines begin.
double ChartBody::legendInset() const {
    return mWindow.drawingToolbar() != nullptr ? DRAWING_TOOLBAR_WIDTH : 0.0;
}

std::optional<QString> ChartBody::legendIndicatorAt(QPointF pos) {
    // No legend hit while the menu covers the body or when the window has no handler to open an
    // indicator.
    if (mWindow.state.mMenuOpen || !mWindow.onOpenIndicator) {
        return std::nullopt;
    }
    ChartSession &session = mWindow.session();
    const ChartFrame &frame = session.frame(QSizeF(size()));
    const ChartView view{session.setting(),
                         session.symbol(),
                         mWindow.tapPoint(),
                         {},
                         mWindow.mLoading,
                         mWindow.toShowFullInfo(),
                         mWindow.drawingEditor().view(),
                         legendInset()};
    // Lays the legends out again from the current view and returns the indicator whose legend
    // holds the point.
    return legendAt(layoutLegends(view, frame), pos);
}

void ChartBody::resizeEvent(QResizeEvent *) {
    // The session learns the new size before the overlays are placed against it.
    mWindow.session().resize(QSizeF(size()));
    placeOverlays();
}

void ChartBody::userAction() {
    mWindow.session().userAction();
}

// --- gestures ---

void ChartBody::tapDown(QPointF pos) {
    // Starts the long-press timer; pointerMoved stops it once the pointer travels, and
    // pointerReleased stops it on release.
    mWindow.session().tapDown(pos);
    mHold.start();
}

void ChartBody::tapUp(QPointF pos) {
    const std::optional<QString> legend = legendIndicatorAt(pos);
    // The session decides what the tap was, told whether a legend lies under it.
    const ChartSession::Tap tap = mWindow.session().tapUp(pos, legend.has_value());
    // Sign-in and legend taps return without a refresh; a tap that leaves the symbol box still
    // refreshes below.
    if (tap == ChartSession::Tap::SignIn) {
        signIn(mWindow);
        return;
    }
    if (tap == ChartSession::Tap::Legend) {
        mWindow.onOpenIndicator(*legend);
        return;
    }
    if (tap == ChartSession::Tap::LeaveSymBox) {
        mWindow.leaveSymBox();
    }
    if (mWindow.onMove) {
        // Tells the window's move handler a tap happened, with no offset.
        mWindow.onMove(0, 0);
    }
    mWindow.refresh();
}

void ChartBody::scaleStart(double focalX) {
    userAction();
    // A fresh gesture: panning measures from this focal point and no zoom has accumulated.
    mWindow.state.mLastFocalX = focalX;
    mWindow.state.mScaleAcc = 0.0;
}

void ChartBody::scaleUpdate(double scale, double focalX) {
    userAction();
    ChartWindowState &state = mWindow.state;
    // Any gesture hides the crosshair.
    state.mTapPoint = QPointF();
    if (scale <= PINCH_LOW || scale >= PINCH_HIGH) {
        // A running half-weight mean: the first scale is taken as is, then 1.2 followed by 1.4
        // gives 1.3.
        state.mScaleAcc = state.mScaleAcc == 0.0 ? scale : (state.mScaleAcc + scale) / 2;
        return;
    }
    Symbol &symbol = mWindow.session().symbol();
    if (symbol.mT1Bars.empty()) {
        return;
    }
    // Whole bars of focal movement, for example 20 pixels at 8 pixels a bar gives llround(2.5) = 3
    // bars.
    const auto bars = std::llround((focalX - state.mLastFocalX) / mWindow.getPixPerBar());
    if (bars == 0) {
        return;
    }
    // Updated only after a pan of at least one bar, so smaller moves add up until they reach a
    // bar.
    state.mLastFocalX = focalX;
    applyStep(mWindow.session().pan(bars));
}

void ChartBody::scaleEnd(double velocityX) {
    userAction();
    ChartWindowState &state = mWindow.state;
    // A non-zero accumulator means the gesture zoomed; it ends the pinch and never flings.
    if (state.mScaleAcc != 0.0) {
        mWindow.session().endPinch(state.mScaleAcc);
        mWindow.refresh();
        return;
    }
    // Only a release faster than one fling speed unit starts a fling.
    if (std::abs(velocityX) > FLING_SPEED_UNIT) {
        startFling(velocityX);
    }
}

void ChartBody::verticalDragStart(double y) {
    userAction();
    mWindow.state.mDividerY = y;
}

void ChartBody::verticalDragUpdate(double y) {
    userAction();
    // The session is given the drag's start height and the current one, and a refresh follows only
    // when the divider moved.
    if (mWindow.session().dragDivider(mWindow.state.mDividerY, y)) {
        mWindow.refresh();
    }
}

void ChartBody::scroll(double deltaY) {
    // The wheel does nothing while suggestions are shown.
    if (!mWindow.state.mSuggestions.isEmpty()) {
        return;
    }
    userAction();
    // The delta is truncated toward zero, so −7.5 scrolls −7 and a delta under one does nothing.
    applyStep(mWindow.session().wheel(static_cast<int64_t>(deltaY)));
}

void ChartBody::hover(QPointF pos) {
    mWindow.session().hover(pos);
    showPatternTip(pos);
}

void ChartBody::showPatternTip(QPointF pos) {
    ChartSession &session = mWindow.session();
    Symbol &symbol = session.symbol();
    const ChartFrame &frame = session.frame(QSizeF(size()));
    // Pattern tips are looked up only when the frame is drawable; otherwise any tip shown is
    // hidden.
    const std::optional<QString> tip =
        frame.drawable ? patternTipAt(patternSpots(symbol, symbol.getDrawBars(), priceFrameOf(frame)), pos)
                       : std::nullopt;
    if (tip) {
        QToolTip::showText(mapToGlobal(pos.toPoint()), *tip, this);
    } else {
        QToolTip::hideText();
    }
}

void ChartBody::exit() {
    // Tells the session the pointer has left the body.
    mWindow.session().leave();
}

void ChartBody::zoomBy(int presets) {
    userAction();
    applyStep(mWindow.session().zoomBy(presets));
}

void ChartBody::applyStep(ViewStep step) {
    // A step that runs into the oldest bar fetches more instead of refreshing; the refresh follows
    // when the load ends.
    if (step == ViewStep::Older) {
        loadOlder();
        return;
    }
    mWindow.refresh();
}

void ChartBody::loadOlder() {
    // mOlderLoading keeps a second load from starting while one runs.
    if (mOlderLoading || mWindow.replay() != nullptr) { // a replay shows the minutes it cut, no more
        return;
    }
    mOlderLoading = true;
    Symbol &shown = *mWindow.symbol();
    startDetached(
        [](QPointer<ChartBody> body, Symbol &symbol, std::weak_ptr<int> alive) -> QCoro::Task<> {
            co_await loadMoreData(symbol);
            if (body && !alive.expired()) {
                body->mOlderLoading = false;
                body->mWindow.session().olderLoaded();
                body->mWindow.refresh();
            }
        }(this, shown, shown.aliveToken()),
        QStringLiteral("loadMoreData"));
}

void ChartBody::startFling(double velocityX) {
    // For example, a velocity of 2.6 speed units gives 3 ticks, and the sign of the velocity picks
    // the direction.
    mFlingTicks = static_cast<int>(std::lround(std::abs(velocityX) / FLING_SPEED_UNIT));
    mFlingStep = velocityX > 0 ? FLING_BARS : -FLING_BARS;
    mFlingTaken = 0;
    mFling.start();
}

void ChartBody::flingTick() {
    // The call that finds the count exceeded stops the timer but still steps: with 3 ticks, steps
    // run at counts 0 through 4.
    const bool last = mFlingTaken > mFlingTicks;
    if (last) {
        mFling.stop();
    }
    // The session refuses a step at the data's end, which ends the fling early.
    if (!mWindow.session().flingStep(mFlingStep)) {
        mFling.stop();
        mWindow.refresh();
        return;
    }
    ++mFlingTaken;
    mWindow.refresh();
}

void ChartBody::pickSuggestion(const QString &name) {
    mWindow.symBox()->setText(name);
    mWindow.leaveSymBox();
    // Picking the symbol already shown reloads only when it has no bars yet.
    if (name == mWindow.symbol()->mName) {
        if (mWindow.symbol()->mT1Bars.empty()) {
            startDetached(mWindow.loadData(), QStringLiteral("loadData"));
        }
    } else {
        spdlog::info("picked {}", name);
        // A different symbol loads in the background and marks the settings to be saved.
        startDetached(mWindow.setSymbol(name), QStringLiteral("setSymbol"));
        appData.mToSaveSetting = true;
    }
    // Runs for both branches, with the picked name.
    followSymbol(mWindow, name);
    mWindow.refresh();
}

// --- input devices ---

void ChartBody::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // Any press stops a fling in progress.
    mFling.stop();
    // Alerts come first: a press on an alert line or bell starts dragging it and the chart sees
    // nothing.
    if (mWindow.symbol() != nullptr &&
        mAlerts.press(mWindow.session().frame(QSizeF(size())), *mWindow.symbol(), event->position())) {
        event->accept();
        return;
    }
    if (mWindow.drawingEditor().press(drawingFrame(), event->position(), event->modifiers())) {
        event->accept();
        return;
    }
    tapDown(event->position());
    mDrag = Drag::Pending;
    mPressPos = event->position();
    // The velocity samples restart at the press.
    mSamples.assign(1, {static_cast<qint64>(event->timestamp()), event->position().x()});
    event->accept();
}

void ChartBody::mouseMoveEvent(QMouseEvent *event) {
    if (mAlerts.move(mWindow.session().frame(QSizeF(size())), event->position())) {
        // An alert drag repaints only this body, without a window refresh.
        update();
        return;
    }
    if (mWindow.drawingEditor().move(drawingFrame(), event->position(), event->modifiers())) {
        // Moves the editor takes still update the crosshair and tips.
        hover(event->position());
        return;
    }
    if (event->buttons() & Qt::LeftButton) {
        pointerMoved(event->position(), static_cast<qint64>(event->timestamp()));
    } else {
        hover(event->position());
    }
}

void ChartBody::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (mAlerts.release(mWindow.session().frame(QSizeF(size())), event->position())) {
        update();
        return;
    }
    if (mWindow.drawingEditor().release(drawingFrame(), event->position(), event->modifiers())) {
        // The editor's release also ends any pending tap, so no tap follows.
        mDrag = Drag::None;
        return;
    }
    // The release point joins the samples before the velocity is read from them.
    mSamples.emplace_back(static_cast<qint64>(event->timestamp()), event->position().x());
    pointerReleased(event->position());
}

void ChartBody::pointerMoved(QPointF pos, qint64 timestamp) {
    if (mDrag == Drag::Pending) {
        const QPointF moved = pos - mPressPos;
        // For example, with a drag distance of 10, a move of (6, 3) totals 9 and the press stays
        // pending.
        if (moved.manhattanLength() < QApplication::startDragDistance()) {
            return;
        }
        // Past the threshold the press is a drag, so the long-press menu no longer opens.
        mHold.stop();
        mDrag = dragFrom(moved);
        // The first delta is measured from the press, so it includes the distance that crossed the
        // threshold.
        mDragPos = mPressPos;
        if (mDrag == Drag::Divider) {
            verticalDragStart(mPressPos.y());
        } else if (mDrag == Drag::Pan) {
            scaleStart(mPressPos.x());
        }
    }
    if (mDrag == Drag::PriceScale || mDrag == Drag::TimeAxis) {
        userAction();
        ChartSession &session = mWindow.session();
        if (mDrag == Drag::PriceScale) {
            // Prices and time stretch by the distance since the previous move, and mDragPos
            // advances after each.
            session.stretchPrices(pos.y() - mDragPos.y());
            mWindow.refresh();
        } else {
            applyStep(session.stretchTime(pos.x() - mDragPos.x()));
        }
        mDragPos = pos;
        return;
    }
    if (mDrag == Drag::Pan) {
        mSamples.emplace_back(timestamp, pos.x());
        // At least two samples are always kept, so a slow drag still has a velocity.
        while (mSamples.size() > 2 && timestamp - mSamples.front().first > VELOCITY_WINDOW_MS) {
            mSamples.pop_front();
        }
        // A scale of exactly 1.0 lies inside the pinch band, so this pans.
        scaleUpdate(1.0, pos.x());
    } else if (mDrag == Drag::Divider) {
        verticalDragUpdate(pos.y());
    }
}

// What a drag that began at the press does: on the price column it scales the prices, on the time
// axis it scales time (a desktop's), elsewhere it pans or, mostly vertical, moves the divider.
ChartBody::Drag ChartBody::dragFrom(QPointF moved) const {
    const ChartSession &session = mWindow.session();
    if (session.fills() && session.onPriceColumn(mPressPos)) {
        return Drag::PriceScale;
    }
    if (session.fills() && session.onTimeAxis(mPressPos)) {
        return Drag::TimeAxis;
    }
    // A move as tall as it is wide counts as a pan.
    return std::abs(moved.y()) > std::abs(moved.x()) ? Drag::Divider : Drag::Pan;
}

void ChartBody::mouseDoubleClickEvent(QMouseEvent *event) {
    // The drawing editor gets the double click first; on the price column it restores automatic
    // prices.
    if (event->button() == Qt::LeftButton && mWindow.drawingEditor().doubleClick(drawingFrame(), event->position())) {
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && mWindow.session().onPriceColumn(event->position())) {
        userAction();
        mWindow.session().autoPrices();
        mWindow.refresh();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void ChartBody::showPriceScaleMenu(QPoint globalPos) {
    auto *menu = new QMenu(this);
    // The menu deletes itself once closed, and popup returns without waiting for a choice.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    addPriceScaleEntries(*menu);
    menu->popup(globalPos);
}

void ChartBody::addPriceScaleEntries(QMenu &menu) {
    const PriceMode current = mWindow.session().priceMode();
    const std::pair<PriceMode, const char16_t *> modes[] = {
        {PriceMode::Linear, u"price_linear"}, {PriceMode::Log, u"price_log"}, {PriceMode::Percent, u"price_percent"}};
    for (const auto &[mode, key] : modes) {
        QAction *action = menu.addAction(text(u"menu", key));
        action->setCheckable(true);
        // Checks the mode now in use, so the three modes read as a choice of one.
        action->setChecked(mode == current);
        action->setData(priceModeText(mode));
        // The mode is copied into the lambda, so each action sets its own mode.
        connect(action, &QAction::triggered, this, [this, mode = mode] {
            mWindow.session().setPriceMode(mode);
            appData.mToSaveSetting = true;
            mWindow.refresh();
        });
    }
    QAction *automatic = menu.addAction(text(u"menu", u"price_auto"));
    // Usable only when the prices were set by hand.
    automatic->setEnabled(mWindow.session().manualPrices());
    connect(automatic, &QAction::triggered, this, [this] {
        mWindow.session().autoPrices();
        mWindow.refresh();
    });
    if (mWindow.symbol() != nullptr) {
        menu.addSeparator();
        // The alert entry uses the price that contextMenuEvent remembered through menuAt before
        // this menu was built.
        mAlerts.addMenuEntry(menu, this, *mWindow.symbol());
    }
}

void ChartBody::pointerReleased(QPointF pos) {
    mHold.stop();
    // The drag state is cleared in every case; a price, time or divider drag just ends here.
    const Drag drag = std::exchange(mDrag, Drag::None);
    if (drag == Drag::Pending) {
        // A press that never moved past the threshold is a tap.
        tapUp(pos);
    } else if (drag == Drag::Pan) {
        scaleEnd(releaseVelocity());
    }
}

double ChartBody::releaseVelocity() const {
    // Fewer than two samples give no speed.
    if (mSamples.size() < 2) {
        return 0.0;
    }
    const auto &[endTime, endX] = mSamples.back();
    // The samples of the last moment before the release; a pointer held still has no speed.
    auto first = std::find_if(mSamples.begin(), mSamples.end(),
                              [end = endTime](const auto &sample) { return end - sample.first <= VELOCITY_WINDOW_MS; });
    const qint64 span = endTime - first->first;
    // Pixels per second: samples at (1000 ms, 50) and (1100 ms, 150) give 100 × 1000 / 100 = 1000.
    return span > 0 ? (endX - first->second) * 1000.0 / static_cast<double>(span) : 0.0;
}

bool ChartBody::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto *touch = static_cast<QTouchEvent *>(event);
        const QList<QEventPoint> &points = touch->points();
        const bool ended = event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel;
        // Two or more touch points are a pinch on the first two.
        if (points.size() >= 2) {
            const QPointF a = points.at(0).position();
            const QPointF b = points.at(1).position();
            const double distance = std::hypot(a.x() - b.x(), a.y() - b.y());
            const double focalX = (a.x() + b.x()) / 2;
            const bool lifted =
                points.at(0).state() == QEventPoint::Released || points.at(1).state() == QEventPoint::Released;
            // A second finger cancels any single-finger drag, so the long-press timer finds no
            // pending tap.
            mDrag = Drag::None;
            if (mPinchStart == 0.0) {
                // The first two-finger event records the finger distance all later scales are
                // measured against: 200 then 240 pixels gives 1.2.
                mPinchStart = distance;
                scaleStart(focalX);
            } else if (distance > 0) {
                scaleUpdate(distance / mPinchStart, focalX);
            }
            // The pinch ends when the touch ends or either finger lifts, ready for a new start
            // distance.
            if (ended || lifted) {
                scaleEnd(0.0);
                mPinchStart = 0.0;
            }
        } else if (!points.isEmpty()) {
            const QPointF pos = points.front().position();
            // One finger mirrors the mouse: begin presses, end releases and anything between
            // moves.
            if (event->type() == QEvent::TouchBegin) {
                mFling.stop();
                tapDown(pos);
                mDrag = Drag::Pending;
                mPressPos = pos;
                mSamples.assign(1, {static_cast<qint64>(touch->timestamp()), pos.x()});
            } else if (ended) {
                mSamples.emplace_back(static_cast<qint64>(touch->timestamp()), pos.x());
                pointerReleased(pos);
            } else {
                pointerMoved(pos, static_cast<qint64>(touch->timestamp()));
            }
        }
        // Every touch event is accepted, which keeps the later touch events coming to this widget.
        event->accept();
        return true;
    }
    case QEvent::NativeGesture: {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::BeginNativeGesture) {
            // Here mPinchStart holds the running product of the gesture's steps, starting at 1.
            mPinchStart = 1.0;
            scaleStart(gesture->position().x());
        } else if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // A filling chart zooms by each step's own factor around the fingers and skips the
            // pinch state.
            if (mWindow.session().fills()) {
                // A desktop's trackpad zooms continuously around the fingers.
                userAction();
                applyStep(mWindow.session().zoomAt(gesture->position().x(), 1.0 + gesture->value()));
                return true;
            }
            // Steps multiply: two steps of 0.05 give 1.05 × 1.05 = 1.1025.
            mPinchStart *= 1.0 + gesture->value();
            scaleUpdate(mPinchStart, gesture->position().x());
        } else if (gesture->gestureType() == Qt::EndNativeGesture && !mWindow.session().fills()) {
            scaleEnd(0.0);
            mPinchStart = 0.0;
        }
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

void ChartBody::wheelEvent(QWheelEvent *event) {
    event->accept();
    // Ctrl+wheel zooms, but only with a vertical delta and no suggestions shown; it never scrolls.
    if (event->modifiers() & Qt::ControlModifier) {
        if (mWindow.state.mSuggestions.isEmpty() && event->angleDelta().y() != 0) {
            wheelZoom(event->position().x(), event->angleDelta().y());
        }
        return;
    }
    // A pixel delta, when the device gives one, is used as is; otherwise one notch of 120 becomes
    // −15.
    const double deltaY = event->pixelDelta().isNull() ? -event->angleDelta().y() / WHEEL_EIGHTHS_PER_BAR
                                                       : -static_cast<double>(event->pixelDelta().y());
    scroll(deltaY);
}

void ChartBody::wheelZoom(double x, int angle) {
    if (!mWindow.session().fills()) {
        // A chart that does not fill steps one preset in the wheel's direction.
        zoomBy(angle > 0 ? 1 : -1);
        return;
    }
    userAction();
    // One notch zooms by ZOOM_STEP, half a notch by its square root and a backward notch by its
    // inverse.
    applyStep(mWindow.session().zoomAt(x, std::pow(ZOOM_STEP, angle / WHEEL_NOTCH)));
}

void ChartBody::leaveEvent(QEvent *) {
    exit();
}

void ChartBody::keyStep(int64_t bars) {
    userAction();
    const ViewStep step = mWindow.session().keyStep(bars);
    // A Held step changed nothing, so no refresh follows.
    if (step != ViewStep::Held) {
        applyStep(step);
    }
}

void ChartBody::keyPressEvent(QKeyEvent *event) {
    // A drawing tool takes Escape before the replay does: the first Escape ends the tool.
    if (mWindow.drawingEditor().key(event->key(), event->modifiers()) || replayKey(mWindow, *event)) {
        event->accept();
        return;
    }
    ChartSession &session = mWindow.session();
    // Only Alt alone with A adds an alert, at the tap point that serves as the crosshair.
    if (event->key() == Qt::Key_A && event->modifiers() == Qt::AltModifier && mWindow.symbol() != nullptr &&
        mAlerts.addAtCrosshair(session.frame(QSizeF(size())), *mWindow.symbol(), mWindow.tapPoint())) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        keyStep(1);
        break;
    case Qt::Key_Right:
        keyStep(-1);
        break;
    case Qt::Key_PageUp:
        // Page keys step by as many bars as the screen shows.
        keyStep(session.barsOnScreen());
        break;
    case Qt::Key_PageDown:
        keyStep(-session.barsOnScreen());
        break;
    case Qt::Key_Home:
        userAction();
        session.showFirst();
        mWindow.refresh();
        break;
    case Qt::Key_End:
        userAction();
        session.showLatest();
        mWindow.refresh();
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomBy(1);
        break;
    case Qt::Key_Minus:
        zoomBy(-1);
        break;
    case Qt::Key_Escape:
        // Escape removes the crosshair.
        mWindow.state.mTapPoint = QPointF();
        mWindow.refresh();
        break;
    default:
        // Other keys go to the symbol box; one it refuses goes to QWidget and is left unaccepted.
        if (!mWindow.typeIntoSymBox(*event)) {
            QWidget::keyPressEvent(event);
            return;
        }
    }
    event->accept();
}

void ChartBody::contextMenuEvent(QContextMenuEvent *event) {
    // The price under the pointer is remembered first, so the price-scale menu's alert entry uses
    // it.
    mAlerts.menuAt(mWindow.session().frame(QSizeF(size())), event->pos());
    if (mWindow.session().fills() && mWindow.session().onPriceColumn(event->pos())) {
        showPriceScaleMenu(event->globalPos());
        event->accept();
        return;
    }
    DrawingEditor &drawings = mWindow.drawingEditor();
    // Selects the drawing under the pointer, or passes 0 when none is there, before the window's
    // menu opens.
    drawings.select(drawings.drawingAt(drawingFrame(), event->pos()).value_or(0));
    mWindow.showPopupMenu(event->globalPos());
    event->accept();
}

const ChartFrame &ChartBody::drawingFrame() {
    // The session's frame for the body's current size, which the drawing editor hit-tests against.
    return mWindow.session().frame(QSizeF(size()));
}
