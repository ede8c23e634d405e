/*
 * Builds one chart window as a widget and routes its actions into the Symbol it owns and the
 * ChartSession model. The constructor sets things up in order: the Symbol, then the session and
 * its hooks, then the header, the drawing editor, the body and the drawing tools, then the eight
 * resize handles. The first setSymbol runs before mStarted is set, so it loads nothing, and the
 * first load is queued on the event loop. While a replay runs, session() returns the replay's
 * model, so the gesture accessors follow the replay, while setSymbol, setTF and loadData act on
 * the live model. refresh syncs the suggestions, header and overlays, then schedules a body
 * repaint.
 */
#include "chartwindow.h"

#include "analysis/chartpalette.h"
#include "chart/chartbody.h"
#include "chart/chartfonts.h"
#include "chart/chartheader.h"
#include "chart/chartsession.h"
#include "chart/drawingeditor.h"
#include "chart/drawingproperties.h"
#include "chart/drawingtoolbar.h"
#include "chart/replaybar.h"
#include "chart/replayclock.h"
#include "chart/replayview.h"
#include "chart/resizehandle.h"
#include "chart/symbolsuggestions.h"
#include "chart/uipalette.h"
#include "chart/viewport.h"
#include "core/appdata.h"
#include "core/detached.h"
#include "core/logging.h"
#include "core/stophandle.h"
#include "core/symbol.h"
#include "core/symbolservices.h"
#include "core/timeframe.h"
#include "core/translations.h"
#include "core/windowregistry.h"
#include "net/livestream.h"
#include "platform/formfactor.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Radius of the frame's mask; each shadow ring adds its own distance to it so the rings stay
// concentric with the frame.
constexpr double CORNER_RADIUS = 10.0;
// Thickness of the four edge handles; the corner handles are CORNER_PX squares laid over the
// edges' ends.
constexpr int EDGE_PX = 4;
constexpr int CORNER_PX = 6;
// Base alpha of the shadow; paintEvent scales it per ring and divides it by three.
constexpr int SHADOW_ALPHA = 0x54;
// Ticks of appData.mTick during which the name lines stay after a symbol is set.
constexpr int64_t FULL_INFO_TICKS = 15;
// Minutes used when the setting's timeframe code is unknown.
constexpr int DEFAULT_TF = 1440;
constexpr int MENU_ICON_PX = 24;
constexpr char32_t HEART_GLYPH = 0xE87D;

// Draws the glyph in the palette's icon font, 4 pixels smaller than the 24-pixel square so it
// keeps a margin, centred on a transparent background.
QIcon heartIcon(QRgb colour) {
    QPixmap pixmap(MENU_ICON_PX, MENU_ICON_PX);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(chartPalette().iconFont(MENU_ICON_PX - 4));
    painter.setPen(QColor::fromRgba(colour));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QString::fromUcs4(&HEART_GLYPH, 1));
    return QIcon(pixmap);
}

// The models of the chart windows the manager lists.
std::vector<ChartSession *> chartSessions() {
    // Without a window manager the list is empty; windows that are not charts are skipped by the
    // dynamic_cast, and a window in replay contributes its replay's model through session().
    std::vector<ChartSession *> sessions;
    if (appData.mMdiController != nullptr) {
        for (SymbolWindow *window : appData.mMdiController->windows()) {
            if (auto *chart = dynamic_cast<ChartWindow *>(window)) {
                sessions.push_back(&chart->session());
            }
        }
    }
    return sessions;
}

} // namespace

ChartWindow::ChartWindow(const ChartWindowSetting &windowSetting, QWidget *parent)
    : QWidget(parent)
    , setting(windowSetting) {
    // Defaults for when no manager installs its own: the window moves its own setting and deletes
    // itself on close.
    onMove = [this](double dx, double dy) { moveSelf(dx, dy); };
    onClose = [this](QSizeF) { deleteLater(); };
    // The header's icons and the chart's text are drawn with the packaged fonts; registering them
    // is done once per run, whoever opens the first window.
    loadChartFonts();
    buildFrame();
    // mStarted is still false here, so this call applies the indicator choices and fills the box
    // but does not load.
    startDetached(setSymbol(setting.sym, false), QStringLiteral("setSymbol"));
    applyGeometry();
    mStarted = true;
    // A zero-delay timer, so the first load starts from the event loop after the constructor has
    // returned.
    QTimer::singleShot(0, this, [this] { startDetached(loadData(), QStringLiteral("loadData")); });
}

ChartWindow::~ChartWindow() {
    // The Symbol is destroyed only later, with the members; the back-pointer is cleared first so
    // nothing reaching the Symbol in the meantime finds a window being torn down.
    if (mSymbol) {
        mSymbol->mWindow = nullptr;
    }
}

void ChartWindow::buildFrame() {
    mFrame = new QWidget(this);
    mFrame->setObjectName(QStringLiteral("frame"));
    auto *column = new QVBoxLayout(mFrame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The body reads the symbol: build it first; setSymbol restores its indicator choices.
    mSymbol = std::make_unique<Symbol>(setting.sym);
    mSymbol->mWindow = this;
    // The session keeps references to the setting, symbol and state; the window owns all four, so
    // they live as long as it does.
    mSession = std::make_unique<ChartSession>(setting, *mSymbol, state);
    installSessionHooks(*mSession);
    mHeader = new ChartHeader(*this, mFrame);
    mDrawingEditor = std::make_unique<DrawingEditor>(*mSymbol);
    mBody = new ChartBody(*this, mFrame);
    buildDrawingTools();
    column->addWidget(mHeader);
    column->addWidget(mBody, 1);
    // The order must match the rectangles in placeHandles index by index: the four edges, then the
    // four corners.
    const std::vector<std::vector<Edge>> edges{{Edge::Left},
                                               {Edge::Right},
                                               {Edge::Top},
                                               {Edge::Bottom},
                                               {Edge::Left, Edge::Top},
                                               {Edge::Right, Edge::Top},
                                               {Edge::Left, Edge::Bottom},
                                               {Edge::Right, Edge::Bottom}};
    for (const auto &handleEdges : edges) {
        mHandles.push_back(new ResizeHandle(*this, handleEdges, this));
    }
}

// The setting keeps what it was given; the widget never takes more than a few screens, whatever
// number a move, a tiling or a stored file left there.
void ChartWindow::applyGeometry() {
    // The widget is larger than the frame by WINDOW_SHADOW on every side so the shadow is painted
    // outside it; e.g. an 800x600 setting at (100, 50) gives a widget at (93, 43) of 814x614 with
    // the frame at (7, 7).
    const int width = boundedPixels(setting.currentWidth, 0.0, MAX_WINDOW_EXTENT);
    const int height = boundedPixels(setting.currentHeight, 0.0, MAX_WINDOW_EXTENT);
    const int left = boundedPixels(setting.x, -MAX_WINDOW_EXTENT, MAX_WINDOW_EXTENT);
    const int top = boundedPixels(setting.y, -MAX_WINDOW_EXTENT, MAX_WINDOW_EXTENT);
    setGeometry(left - WINDOW_SHADOW, top - WINDOW_SHADOW, width + 2 * WINDOW_SHADOW, height + 2 * WINDOW_SHADOW);
    mFrame->setGeometry(WINDOW_SHADOW, WINDOW_SHADOW, width, height);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, width, height), CORNER_RADIUS, CORNER_RADIUS);
    // The mask clips the frame and its children to the rounded rectangle, so the corners show the
    // shadow behind them.
    mFrame->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    placeHandles();
    update();
}

void ChartWindow::placeHandles() {
    const QRect frame = mFrame->geometry();
    const int l = frame.left();
    const int t = frame.top();
    // QRect's right() and bottom() are inclusive, hence the +1 for the edge just past the frame.
    const int r = frame.right() + 1;
    const int b = frame.bottom() + 1;
    const std::vector<QRect> places{{l, t, EDGE_PX, frame.height()},
                                    {r - EDGE_PX, t, EDGE_PX, frame.height()},
                                    {l, t, frame.width(), EDGE_PX},
                                    {l, b - EDGE_PX, frame.width(), EDGE_PX},
                                    {l, t, CORNER_PX, CORNER_PX},
                                    {r - CORNER_PX, t, CORNER_PX, CORNER_PX},
                                    {l, b - CORNER_PX, CORNER_PX, CORNER_PX},
                                    {r - CORNER_PX, b - CORNER_PX, CORNER_PX, CORNER_PX}};
    for (size_t i = 0; i < mHandles.size(); ++i) {
        mHandles[i]->setGeometry(places[i]);
        // Raised over the frame so that presses on the edges reach the handles and not the chart.
        mHandles[i]->raise();
    }
}

void ChartWindow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF frame = mFrame->geometry();
    // Rings of falling opacity around the frame: a shadow of black at a third, blurred outwards.
    for (int ring = WINDOW_SHADOW; ring > 0; --ring) {
        // Painted from the outermost ring inwards; each smaller rectangle overlaps the larger
        // ones, so the shade builds up towards the frame. E.g. with 7 rings and alpha 0x54, ring 7
        // gets 84*1/8/3 = 3 and ring 1 gets 84*7/8/3 = 24.
        const int alpha = SHADOW_ALPHA * (WINDOW_SHADOW + 1 - ring) / (WINDOW_SHADOW + 1) / 3;
        QColor shadow = QColor::fromRgba(uiPalette().mShadow);
        shadow.setAlpha(alpha);
        painter.setBrush(shadow);
        painter.drawRoundedRect(frame.adjusted(-ring, -ring, ring, ring), CORNER_RADIUS + ring, CORNER_RADIUS + ring);
    }
}

void ChartWindow::moveSelf(double dx, double dy) {
    // The setting is the source of the position; applyGeometry then clamps it into the widget's
    // place.
    setting.x += dx;
    setting.y += dy;
    applyGeometry();
    raise();
}

ChartSession &ChartWindow::session() const {
    // While a replay runs, hit tests, the crosshair and the price scale all answer from the
    // replay's model.
    return mReplay ? mReplay->session() : *mSession;
}

// The live model and a replay's answer the window's gestures alike.
void ChartWindow::installSessionHooks(ChartSession &model) {
    model.onViewJumped = [this] { resetGoLiveCounter(); };
    // The tick is stored as given, which may lie in the past when the pointer left the chart.
    model.onUserAction = [this](int64_t tick) { mGoLiveCounter = tick; };
    model.onCrosshairMoved = [this] { refreshCrosshair(); };
    model.peers = chartSessions;
    // Returns a reference, so the model reads and writes the window's own field.
    model.unsubName = [this]() -> QString & { return mUnsubName; };
}

void ChartWindow::beginReplay(std::unique_ptr<ReplayView> view) {
    mReplay = std::move(view);
    installSessionHooks(mReplay->session());
    // The crosshair point belonged to the other model's bars; the live frame is dropped so it is
    // resolved again whenever it shows.
    state.mTapPoint = QPointF();
    mSession->invalidate();
    refresh();
}

void ChartWindow::endReplay() {
    // setSymbol and setTF call this every time; without a replay it changes nothing and skips the
    // refresh.
    if (!mReplay) {
        return;
    }
    mReplay.reset();
    state.mTapPoint = QPointF();
    mSession->invalidate();
    refresh();
}

QLineEdit *ChartWindow::symBox() const {
    return mHeader->symBox();
}

// --- SymbolWindow ---

void ChartWindow::setTapPoint(QPointF point) {
    state.mTapPoint = point;
}

void ChartWindow::setStatusText(const QString &text) {
    // Only the body repaints; the data window hears of it through onShown.
    mStatusText = text;
    mBody->invalidateChart();
    mBody->update();
    if (onShown) {
        onShown(*this);
    }
}

void ChartWindow::setLoading(bool loading) {
    mLoading = loading;
    refresh();
}

void ChartWindow::redraw() {
    mRedrawPacer.request();
}

void ChartWindow::depthChanged() {
    mBody->depthChanged();
}

// --- the symbol and its data ---

QCoro::Task<> ChartWindow::setSymbol(QString name, bool unsubscribeOld) {
    endReplay(); // the copy shows the old instrument
    setting.sym = name;
    // Starts the FULL_INFO_TICKS window in which the painter shows the name lines.
    mFullInfoTick = appData.mTick;
    if (!mSymbolSet) {
        mSymbolSet = true;
        // If the stored indicator choices cannot be applied, the call ends before the box text,
        // the history record or any load.
        if (!applyIdcSetting(setting.idc, mSymbol->mIndicators)) {
            co_return;
        }
    } else {
        // Completes the old instrument's update scheduler before the Symbol is turned into the new
        // one.
        if (mSymbol->mUpdaterScheduler && !mSymbol->mUpdaterScheduler->isCompleted()) {
            mSymbol->mUpdaterScheduler->complete();
        }
        // Counted before changeSymbol, while the Symbol still has the old name; this window counts
        // itself, so 1 means no other window shows it.
        if (unsubscribeOld && countSymInstance(mSymbol->mName) == 1) {
            mUnsubName = mSymbol->normalizedName();
        }
        mSymbol->changeSymbol(name);
        mSession->seriesChanged();
    }
    symBox()->setText(name);
    recordSymHistory(name);
    refresh();
    // False only during the constructor's call, whose load is queued separately; this avoids a
    // second load.
    if (mStarted) {
        co_await loadData();
    }
}

QCoro::Task<> ChartWindow::loadData() {
    // The window may be deleted during the await; the QPointer makes the replay join happen only
    // if it survived.
    const QPointer<ChartWindow> self(this);
    co_await mSession->loadData();
    if (self) {
        replayClock().join(*this);
    }
}

void ChartWindow::setTF(const QString &code) {
    if (code == setting.tf) {
        return;
    }
    // An unknown code is logged and ignored: the setting, the replay and the series stay as they
    // were.
    const std::optional<int> minutes = getTF(code);
    if (!minutes) {
        spdlog::error("setTF: no timeframe {}", code);
        return;
    }
    endReplay(); // the copy is folded into the old timeframe
    setting.tf = code;
    mSession->seriesChanged();
    // The window and the symbol are passed as parameters, not captures, so they live in the
    // coroutine frame after the temporary lambda is gone; both are checked after the await because
    // either may have been destroyed.
    startDetached(
        [](QPointer<ChartWindow> window, Symbol &symbol, int tf) -> QCoro::Task<> {
            const std::weak_ptr<int> alive = symbol.aliveToken();
            co_await symbol.setTF(tf);
            if (window && !alive.expired()) {
                replayClock().join(*window);
                window->refresh();
            }
        }(this, *mSymbol, *minutes),
        QStringLiteral("setTF"));
}

int ChartWindow::getTimeframe() const {
    // E.g. an unknown code in the setting gives 1440.
    return getTF(setting.tf).value_or(DEFAULT_TF);
}

void ChartWindow::resetGoLiveCounter() {
    mGoLiveCounter = appData.mTick;
    spdlog::info("reset go live counter to {}", appData.mTick);
}

bool ChartWindow::toShowFullInfo() const {
    // E.g. a symbol set at tick 100 shows its name lines through tick 114.
    return appData.mTick - mFullInfoTick < FULL_INFO_TICKS;
}

ChartWindow::TimedLook ChartWindow::timedLook() const {
    return {toShowFullInfo(), appData.isConnected(), appData.mNetworking};
}

bool ChartWindow::lockTopLeft() const {
    return setting.isMaster && isMobile();
}

int ChartWindow::countSymInstance(const QString &name) {
    // With no manager the count is 0, which closeChart treats as the last window and unsubscribes.
    if (appData.mMdiController == nullptr) {
        return 0;
    }
    const std::vector<SymbolWindow *> windows = appData.mMdiController->windows();
    // Windows without a symbol are skipped; the match is on the display name, not the normalized
    // wire name.
    return static_cast<int>(std::count_if(windows.begin(), windows.end(), [&](SymbolWindow *window) {
        return window->symbol() != nullptr && window->symbol()->mName == name;
    }));
}

// --- refreshing ---

void ChartWindow::refresh() {
    // Suggestions are computed only while the box has the focus; the previous box text is passed
    // along and then replaced by the current one.
    if (state.mHasFocus) {
        const QString boxText = symBox()->text();
        SymbolSuggestions suggestions = suggestSymbols(boxText, mSymbol->mName, state.mLastBoxText);
        state.mSuggestions = suggestions.names;
        state.mLastBoxText = boxText;
        if (suggestions.switchTo) {
            // Deferred to the event loop so the switch runs outside this refresh, which setSymbol
            // itself calls; the name is captured by value.
            QTimer::singleShot(0, this, [this, name = *suggestions.switchTo] {
                leaveSymBox();
                startDetached(setSymbol(name), QStringLiteral("setSymbol"));
                appData.mToSaveSetting = true;
            });
        }
    }
    mHeader->sync();
    mBody->syncOverlays();
    mBody->invalidateChart();
    mBody->update();
}

void ChartWindow::refreshCrosshair() {
    mBody->update();
    if (onShown) {
        onShown(*this);
    }
}

// The chart takes the focus rather than nobody: a window left without a focus widget gets the box
// back from the next popup that closes or the next activation, and the box's focus opens the
// suggestions, which hide the market depth and stop the hover crosshair.
void ChartWindow::leaveSymBox() {
    state.mSuggestions.clear();
    state.mHasFocus = false; // also where the box never had Qt's focus (an inactive window)
    mBody->setFocus(Qt::OtherFocusReason);
}

bool ChartWindow::logPriceScale() const {
    return session().logPrices();
}

BarDrawSize ChartWindow::barDrawSize() const {
    return session().drawnBarSize();
}

double ChartWindow::getPixPerBar() const {
    return session().pixPerBar();
}

void ChartWindow::setTappointTo(int64_t dateTime) {
    session().crosshairTo(dateTime);
}

// --- header actions ---

void ChartWindow::closeChart() {
    // At most 1 because this window counts itself (0 with no manager).
    if (countSymInstance(mSymbol->mName) <= 1) {
        unsubCmd(mSymbol->normalizedName());
    }
    // The parent's size when there is a parent, else the window's own.
    const QSizeF screen = parentWidget() != nullptr ? QSizeF(parentWidget()->size()) : QSizeF(size());
    onClose(screen);
}

void ChartWindow::newChart() {
    // The indicator choices are written into the setting first so the clone carries them.
    setting.idc = getIdcSetting(mSymbol->mIndicators);
    ChartWindowSetting copy = ChartWindowSetting::clone(setting);
    // Only m15 gives D1; every other timeframe gives m15.
    copy.tf = setting.tf == QLatin1String("m15") ? QStringLiteral("D1") : QStringLiteral("m15");
    appData.mToSaveSetting = true;
    if (symbolServices().writeSettings) {
        symbolServices().writeSettings();
    }
    if (onNewChart) {
        onNewChart(copy);
    } else {
        spdlog::info("no window manager to open a new chart of {}", copy.sym);
    }
}

void ChartWindow::showPopupMenu(QPoint globalPos) {
    auto *menu = new QMenu(this);
    // The menu is freed when it closes; it is opened with popup, which returns at once.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (onOpenSettings) {
        // Added only when the callback is installed, and checked again when chosen in case it was
        // removed since.
        connect(menu->addAction(text(u"menu", u"chart_settings")), &QAction::triggered, this, [this] {
            if (onOpenSettings) {
                onOpenSettings(*mSymbol);
            }
        });
    }
    connect(menu->addAction(text(u"menu", u"new_chart")), &QAction::triggered, this, &ChartWindow::newChart);
    connect(menu->addAction(text(u"menu", u"reset_view")), &QAction::triggered, this, &ChartWindow::resetView);
    // Taken when the menu opens, so the replay starts at the bar under the right click, not
    // wherever the pointer is when the entry is chosen.
    const double bodyX = mBody->mapFromGlobal(globalPos).x();
    connect(menu->addAction(text(u"menu", u"replay_from_here")), &QAction::triggered, this, [this, bodyX] {
        if (const std::optional<int64_t> at = replayStartTime(*this, bodyX)) {
            startReplay(*this, *at);
        }
    });
    menu->addSeparator();
    mBody->addPriceScaleEntries(*menu);
    menu->addSeparator();
    addDrawingEntries(*menu, *mDrawingEditor, [this](uint64_t id) { openDrawingProperties(id); });
    menu->addSeparator();
    addWatchlistEntry(*menu);
    addDepthEntry(*menu);
    if (onExportImage) {
        connect(menu->addAction(text(u"menu", u"export_image")), &QAction::triggered, this, [this] {
            if (onExportImage) {
                onExportImage();
            }
        });
    }
    menu->popup(globalPos);
}

void ChartWindow::buildDrawingTools() {
    mDrawingEditor->onChanged = [this] {
        refresh();
        // There is no toolbar on a phone, hence the null check.
        if (mDrawingToolbar != nullptr) {
            mDrawingToolbar->sync();
        }
    };
    mDrawingEditor->onOpenProperties = [this](uint64_t id) { openDrawingProperties(id); };
    if (!isMobile()) {
        // A child of the body, so it moves and clips with the chart.
        mDrawingToolbar = new DrawingToolbar(*mDrawingEditor, mBody);
    }
}

void ChartWindow::openDrawingProperties(uint64_t id) {
    const std::vector<Drawing> &drawings = mDrawingEditor->drawings();
    const auto it = std::find_if(drawings.begin(), drawings.end(), [id](const Drawing &d) { return d.id == id; });
    // An id no longer in the editor's list opens nothing.
    if (it == drawings.end()) {
        return;
    }
    // The QPointer drops the edit if the window closed while the dialog was open.
    openDrawingDialog(this, *it, [editor = QPointer<ChartWindow>(this)](const Drawing &edited) {
        if (editor) {
            editor->drawingEditor().edit(edited);
        }
    });
}

void ChartWindow::addWatchlistEntry(QMenu &menu) {
    const QString name = mSymbol->mName;
    // Read when the menu is built; the entry toggles from that state, whatever changed while the
    // menu stayed open.
    const bool watched = appData.mWatchList.contains(name);
    QAction *action =
        menu.addAction(heartIcon(watched ? uiPalette().mWatched : uiPalette().mUnwatched),
                       QStringLiteral("  ") + (watched ? text(u"msg", u"remove_watch") : text(u"msg", u"add_watch")));
    action->setData(QStringLiteral("watchlist"));
    connect(action, &QAction::triggered, this, [name, watched] {
        if (watched) {
            appData.mWatchList.removeAll(name);
        } else {
            appData.mWatchList.append(name);
        }
        appData.mToSaveSetting = true;
        if (symbolServices().writeSettings) {
            symbolServices().writeSettings();
        }
    });
}

// A hidden depth table comes back from here, where a trader looks for what the chart can show.
void ChartWindow::addDepthEntry(QMenu &menu) {
    // The entry appears only while the depth is hidden; it shows the depth and asks for the
    // settings to be saved.
    if (!setting.depthShown) {
        QAction *depth = menu.addAction(QStringLiteral("  ") + text(u"msg", u"depth_show"));
        depth->setData(QStringLiteral("depth"));
        connect(depth, &QAction::triggered, this, [this] {
            setting.depthShown = true;
            appData.mToSaveSetting = true;
            refresh();
        });
    }
}

void ChartWindow::resetView() {
    // Counts as a user action now, so the idle return to live restarts from this tick.
    mGoLiveCounter = appData.mTick;
    session().goLive();
    state.mTapPoint = QPointF();
    refresh();
}

bool ChartWindow::typeIntoSymBox(const QKeyEvent &event) {
    const QString typed = event.text();
    // Only one letter or digit with no Ctrl, Alt or Meta starts an entry; Shift is allowed, so
    // capitals pass.
    if (typed.size() != 1 || !typed.front().isLetterOrNumber() ||
        (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        return false;
    }
    // The typed character replaces whatever the box held.
    symBox()->setText(typed);
    symBox()->setFocus(Qt::OtherFocusReason);
    state.mHasFocus = true; // also before the window is active, when Qt sends no focus event
    refresh();
    return true;
}
