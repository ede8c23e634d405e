/*
 * Runs the page that holds the chart windows and drives the program's periodic work. The
 * constructor installs process-wide hooks and launches start, which reads the stored layout, loads
 * the configuration, creates the MdiController with its windows and starts a one-second timer; the
 * destructor saves and removes those hooks. Each tick runs runDuties, which advances appData.mTick
 * and decides from that count when to save, retry the configuration, sign in, retry pairing and
 * send idle charts back to the latest bar. build lays the windows out on every resize and show,
 * and the state handler saves on suspension and restarts work on activation.
 */
#include "myhomepage.h"

#include "app/chartimage.h"
#include "app/desktoptip.h"
#include "app/mainmenu.h"
#include "app/menuactions.h"
#include "app/pages.h"
#include "app/settings.h"
#include "app/symbollists.h"
#include "app/toast.h"
#include "chart/alertmarks.h"
#include "chart/chartbody.h"
#include "chart/chartwindow.h"
#include "chart/mdicontroller.h"
#include "chart/viewport.h"
#include "core/appdata.h"
#include "core/detached.h"
#include "core/logging.h"
#include "core/symbol.h"
#include "core/symbolservices.h"
#include "core/timeframe.h"
#include "core/translations.h"
#include "net/appconf.h"
#include "net/appconfrequest.h"
#include "net/livebarwatch.h"
#include "net/session.h"
#include "net/sessionhooks.h"
#include "platform/deviceinfo.h"
#include "platform/formfactor.h"
#include "signals/alertannouncer.h"
#include "signals/alertbook.h"
#include "signals/delayedstore.h"
#include "signals/notificationspage.h"
#include "signals/pushbanner.h"
#include "signals/pushmessages.h"
#include "signals/topics.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QSettings>

#include <cmath>
#include <exception>

namespace {

constexpr int TICK_MS = 1000;
// Periods count timer ticks, so at one tick per second SAVE_EVERY is a minute. CONF_RETRY_AT sets
// configuration retries on ticks 31, 91, 151 and so on.
constexpr int64_t SAVE_EVERY = 60;
constexpr int64_t CONF_RETRY_EVERY = 60;
constexpr int64_t CONF_RETRY_AT = 31;
constexpr int64_t ACCOUNT_EVERY = 30;
constexpr int64_t ACCOUNT_AT = 10;
constexpr int64_t GO_LIVE_AFTER = 45;
// The number of pixels a desktop window may differ from the stored size before the difference
// counts.
constexpr double SIZE_SLACK = 2.0;

// Every attempt counts until the first success; a long failure streak slows the retries.
constexpr int SLOW_AFTER = 10;
constexpr int SLOWER_AFTER = 5;

// Several hooks capture page by reference, and the destructor calls removeHomeHooks to clear them
// before the page is gone.
void installHomeHooks(MyHomePage &page) {
    symbolServices().writeSettings = [] { writeSettings(); };
    symbolServices().toastOnHome = [&page](const QString &text) { showToast(&page, text); };
    sessionHooks().refreshHome = [&page] { page.update(); };
    sessionHooks().storePreference = [](const QString &key, const QString &value) {
        openPreferences()->setValue(key, value);
    };
    sessionHooks().readPreference = [](const QString &key) -> std::optional<QString> {
        const auto store = openPreferences();
        return store->contains(key) ? std::optional(store->value(key).toString()) : std::nullopt;
    };
    installSymbolListHook();
    installTopicHooks();
    installPushBanner(&page);
    installPriceAlerts(&page);
    installPageOpener(QString::fromLatin1(NOTIFICATIONS_PAGE), [&page] { return openNotificationsPage(&page); });
}

void removeHomeHooks() {
    symbolServices().writeSettings = nullptr;
    symbolServices().toastOnHome = nullptr;
    sessionHooks().refreshHome = nullptr;
    sessionHooks().storePreference = nullptr;
    sessionHooks().readPreference = nullptr;
    sessionHooks().getTopics = nullptr;
    installLiveBarListener(nullptr);
    chartAlertHooks() = ChartAlertHooks{};
    alertBook().setKeepLive({});
    installPageOpener(QString::fromLatin1(NOTIFICATIONS_PAGE), nullptr);
}

} // namespace

// Failure counts 0 to 5 try every 4 ticks, 6 to 10 every 10 ticks, and 11 or more every 20 ticks.
int signInPeriod(int failedAttempts) {
    if (failedAttempts > SLOW_AFTER) {
        return 20;
    }
    return failedAttempts > SLOWER_AFTER ? 10 : 4;
}

bool signInDue(int64_t tick, int failedAttempts) {
    // Tick 2 qualifies whatever the count, so the first attempt comes two ticks after start.
    return tick == 2 || tick % signInPeriod(failedAttempts) == 0;
}

bool pairingRetryDue(int64_t tick, int64_t pairTick) {
    // Counts from the tick pairing began. Within 30 ticks it fires at since 9, 19 and 29; beyond
    // that at 59, 89 and so on. At since 30 the period is still 10, and 30 % 10 is 0, so no retry.
    const int64_t since = tick - pairTick;
    const int64_t period = since > 30 ? 30 : 10;
    return since % period == period - 1;
}

bool goLiveDue(int64_t tick, int64_t lastAction, bool live, bool newBars) {
    // newBars is the symbol's mToSave flag. The gap must exceed 45 ticks: at tick 100, a window
    // last acted on at 55 waits, while one at 54 goes live.
    return !live && tick - lastAction > GO_LIVE_AFTER && newBars;
}

MyHomePage::MyHomePage(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("MyHomePage"));
    mLoadingView = new QLabel(::text(u"msg", u"wait"), this);
    mLoadingView->setAlignment(Qt::AlignCenter);
    mWaitOverlay = new QLabel(::text(u"msg", u"wait"), this);
    mWaitOverlay->setAlignment(Qt::AlignCenter);
    mWaitOverlay->hide();
    // The page registers itself before installing the hooks, and the destructor clears the entry
    // only if it still points to this page.
    appData.mHomeState = this;
    installHomeHooks(*this);
    mFxTimer.setInterval(TICK_MS);
    // The timer does not wait for a detached tick, so a slow tick can overlap the next one.
    connect(&mFxTimer, &QTimer::timeout, this, [this] { startDetached(tick(), QStringLiteral("home timer")); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &MyHomePage::onApplicationState);
    if (!watchNetworkChanges(this, [this](bool reachable) { onNetworkChange(reachable); })) {
        spdlog::info("network changes cannot be watched on this machine");
    }
    spdlog::info("read settings");
    startDetached(start(), QStringLiteral("home page start"));
}

MyHomePage::~MyHomePage() {
    // The timer stops first so that no tick starts. Settings, delayed stores and symbol files are
    // written before logOut, and the controller is reset only after the hooks are removed.
    mFxTimer.stop();
    writeSettings();
    flushDelayedStores();
    for (Symbol *symbol : appData.symbols()) {
        symbol->save2File();
    }
    logOut();
    removeHomeHooks();
    mMdi.reset();
    if (appData.mHomeState == this) {
        appData.mHomeState = nullptr;
    }
}

// A first start on a desktop has only the default master window, whose stored size suits a phone
// tile; it opens filling the page instead of leaving most of the window empty.
void MyHomePage::fillPageWithDefaultWindow(const std::vector<ChartWindowSetting> &windows) {
    // A default-constructed setting supplies the stored defaults. More than one window, or one
    // moved or resized, keeps its own layout.
    const ChartWindowSetting defaults;
    if (isMobile() || windows.size() != 1 || windows.front().x != defaults.x || windows.front().y != defaults.y ||
        windows.front().currentWidth != defaults.currentWidth ||
        windows.front().currentHeight != defaults.currentHeight) {
        return;
    }
    // The page is the main window's whole client area; its own size follows only after the layout
    // has run, while the main window has its restored size at once.
    mMdi->fitSingleWindow(window()->size());
    appData.mToSaveSetting = true;
}

QCoro::Task<> MyHomePage::start() {
    const QPointer<MyHomePage> self(this);
    // self is checked after each await because the page may be deleted while reading or loading.
    const std::vector<ChartWindowSetting> windows = co_await readSettings();
    if (!self) {
        co_return;
    }
    spdlog::info("read settings done, load appConf");
    // The file load runs detached alongside loadAppConf; runDuties waits on mAppConfLoaded, which
    // that load sets when it finishes.
    startDetached(loadConfFromFile(), QStringLiteral("appConf from file"));
    co_await loadAppConf();
    if (!self) {
        co_return;
    }
    installSideMenu(this);
    // Every controller change rebuilds the layout, but only a user's change marks the settings for
    // saving.
    mMdi = std::make_unique<MdiController>(this, [this](bool userAction) {
        if (userAction) {
            appData.mToSaveSetting = true;
        }
        build();
    });
    mMdi->onSave = [] { writeSettings(); };
    mMdi->onOpenSignIn = [] {
        if (homeIsCurrent()) {
            const char *page = isMobile() ? ACCOUNT_PAGE : PAIRING_PAGE;
            startDetached(openPage(QString::fromLatin1(page)), QStringLiteral("sign-in page"));
        }
    };
    for (const ChartWindowSetting &setting : windows) {
        const ChartWindow *window = mMdi->addWindow(setting);
        spdlog::info("window {} {} at {},{} {}x{}", window->setting.sym, window->setting.tf, window->setting.x,
                     window->setting.y, window->setting.currentWidth, window->setting.currentHeight);
    }
    mLoadingView->hide();
    // From here on buildDesktopSize may act, and activation may restart the timer.
    mStarted = true;
    build();
    fillPageWithDefaultWindow(windows);
    // The data window is restored only when the top-level window is a QMainWindow.
    if (auto *main = qobject_cast<QMainWindow *>(window()); main != nullptr && appData.mDataWindowShown) {
        setDataWindowShown(*main, true);
    }
    if (ChartWindow *active = mMdi->activeWindow()) {
        active->body()->setFocus(Qt::OtherFocusReason); // the keys reach a chart from the start
    }
    mMdi->onExportImage = [this](ChartWindow &window) { exportChartImage(*this->window(), window); };
    // A layout that reading cleaned (a number out of range, a window refused or beyond the limit)
    // is stored at once: a start that fails later must not meet the same damage again.
    writeSettings();
    startTimer();
}

QCoro::Task<> MyHomePage::loadConfFromFile() {
    const QPointer<MyHomePage> self(this);
    co_await loadAppConfFromFile();
    if (!self) {
        co_return;
    }
    if (!isMobile() && !appData.mUserId.isEmpty()) {
        startDetached(authenDesktop(), QStringLiteral("authenDesktop"));
    }
    mAppConfLoaded = true;
    spdlog::info("appConf loaded");
}

void MyHomePage::startTimer() {
    mFxTimer.start();
}

QCoro::Task<> MyHomePage::tick() {
    try {
        co_await runDuties();
    } catch (const std::exception &error) {
        spdlog::error("Error in the home timer: {}", error.what());
    }
}

QCoro::Task<> MyHomePage::runDuties() {
    const QPointer<MyHomePage> self(this);
    // A required upgrade stops the timer. On a phone, activation restarts it, and the next tick
    // stops it again.
    if (appData.mMustUpgrade) {
        mFxTimer.stop();
        co_return;
    }
    // The count rises before any check, so offline ticks still advance every period.
    const int64_t now = ++appData.mTick;
    if (!isMobile() && now % SAVE_EVERY == 0) {
        writeSettings();
    }
    // While offline, a phone polls the platform on each tick, and a desktop waits for
    // onNetworkChange. Nothing else runs until then.
    if (!appData.mNetworking) {
        if (isMobile()) {
            appData.mNetworking = platformHasNetwork();
        }
        co_return;
    }
    // A desktop's push service is the live connection's, so it takes its listeners as a phone does.
    if (pushListenersDue(now)) {
        startDetached(firebaseCloudMessaging_Listeners(), QStringLiteral("push listeners"));
    }
    // Pairing retries need a desktop without a token whose pairing has begun (mDesktopPairTick
    // above 0) and no sign-in already running.
    if (!isMobile() && appData.mToken.isEmpty() && appData.mDesktopPairTick > 0 && !appData.mBusyAuthenLogin &&
        pairingRetryDue(now, appData.mDesktopPairTick)) {
        startDetached(authenDesktop(), QStringLiteral("authenDesktop"));
    }
    if (!mAppConfLoaded) {
        spdlog::info("wait...");
        if (now % CONF_RETRY_EVERY == CONF_RETRY_AT) {
            co_await loadAppConfFromFile();
            if (self) {
                mAppConfLoaded = true;
            }
        }
        co_return;
    }
    if (appData.mManualLogin) {
        spdlog::info("manual login");
    }
    // An empty topic configuration means sign-in waits for a later tick. With a token present, the
    // file is loaded again first.
    if (appData.mTopicConfig.empty()) {
        spdlog::info("wait for app.conf to be loaded first");
        if (!appData.mToken.isEmpty()) {
            co_await loadAppConfFromFile();
        }
    } else if (!appData.mManualLogin && homeIsCurrent() && !appData.isConnected() && !appData.mBusyAuthenLogin &&
               signInDue(now, appData.mAuthenLoginCounter)) {
        co_await signIn();
    }
    if (!self) {
        co_return;
    }
    // A phone without a token is sent to the account page at ticks 10, 40, 70 and so on while the
    // home page is current. Otherwise the desktop tip may be shown.
    if (isMobile() && homeIsCurrent() && now % ACCOUNT_EVERY == ACCOUNT_AT && appData.mToken.isEmpty()) {
        co_await openPage(QString::fromLatin1(ACCOUNT_PAGE));
    } else if (isMobile() && homeIsCurrent() &&
               desktopTipDue(now, appData.isConnected(), appData.mShowDekstopTip, QDate::currentDate())) {
        startDetached(showDesktopTip(), QStringLiteral("desktop tip"));
    }
    if (self) {
        followWindows();
    }
}

QCoro::Task<> MyHomePage::signIn() {
    const QPointer<MyHomePage> self(this);
    if (!appData.mToken.isEmpty()) {
        co_await logIn();
        appData.mBusyAuthenLogin = false;
        co_return;
    }
    if (isMobile()) {
        // Without a token, a phone needs a stored e-mail and password, or mNoEmailRefused set. The
        // first letter of mProvider picks the method, and "E" keeps the real password.
        const bool stored = !appData.mEmail.isEmpty() && !appData.mPsw.isEmpty();
        QString method;
        if (stored) {
            method = appData.mProvider.value_or(QString()).left(1);
            if (method != QLatin1String("E")) {
                appData.mPsw = method; // a social sign-in carries its method letter as the password
            }
        }
        if (!stored && !appData.mNoEmailRefused) {
            co_return;
        }
        mSigningIn = true;
        mWaitOverlay->show();
        // build shows the overlay while mSigningIn holds. It is hidden only if the page survived
        // the await, but mBusyAuthenLogin is cleared in either case.
        co_await authenV8(SignInUi{true, false}, method);
        appData.mBusyAuthenLogin = false;
        if (self) {
            mSigningIn = false;
            mWaitOverlay->hide();
        }
        co_return;
    }
    // A paired desktop signs in with its user id; the pairing page does the same for a new one.
    if (!appData.mUserId.isEmpty()) {
        co_await authenDesktop();
    } else if (!appData.mDeviceID.isEmpty()) {
        co_await openPage(QString::fromLatin1(PAIRING_PAGE));
    }
}

// Idle charts go back to the latest bar; a chart whose name lines expire or whose connection changed
// is repainted; a chart asked to show a signal switches to its timeframe.
void MyHomePage::followWindows() {
    if (!mMdi) {
        return;
    }
    for (ChartWindow *window : mMdi->chartWindows()) {
        Symbol &symbol = *window->symbol();
        // Going live clears the tap point and jumps to the latest bar. Otherwise the window
        // repaints only when its timed look differs from the one it last painted.
        if (goLiveDue(appData.mTick, window->mGoLiveCounter, symbol.mLive, symbol.mToSave)) {
            symbol.mLive = true;
            symbol.mDrawBarIdx = SHOW_LATEST;
            window->setTapPoint(QPointF());
            window->refresh();
        } else if (window->timedLook() != window->mPaintedLook) {
            window->refresh();
        }
        // A signal's timeframe is applied only when the chart is not loading, the timeframe
        // differs from the current one, and getTF recognises it.
        if (!window->mLoading && symbol.mSigToShow && symbol.mSigToShow->timeframe != window->setting.tf &&
            getTF(symbol.mSigToShow->timeframe)) {
            window->setTF(symbol.mSigToShow->timeframe);
        }
    }
}

void MyHomePage::resizeEvent(QResizeEvent *) {
    mLoadingView->setGeometry(rect());
    mWaitOverlay->setGeometry(rect());
    build();
}

// The page is laid out (and the docks restored) before it shows, while the windows cannot follow
// it yet: they fit the page once it is on screen.
void MyHomePage::showEvent(QShowEvent *) {
    build();
}

void MyHomePage::build() {
    mLoadingView->setVisible(!mMdi || mMdi->chartWindows().empty());
    const QSizeF screen = size();
    appData.mScrSz = screen;
    if (!isMobile()) {
        buildDesktopSize();
    }
    const bool portrait = screen.height() > screen.width();
    // Only a change of orientation, not the first layout, marks the settings for saving; a phone
    // with several windows rotates them first.
    if (mPortrait && *mPortrait != portrait) {
        if (isMobile() && mMdi && mMdi->chartWindows().size() > 1) {
            mMdi->rotate(screen);
        }
        appData.mToSaveSetting = true;
    }
    mPortrait = portrait;
    // On a phone, the windows fill the page on every build.
    if (isMobile() && mMdi) {
        mMdi->fitSingleWindow(screen);
    } else if (mMdi) {
        mMdi->followPage();
    }
    mWaitOverlay->setVisible(mSigningIn);
    mWaitOverlay->raise();
}

// The desktop's window size is restored once; later changes are the user's and are stored.
void MyHomePage::buildDesktopSize() {
    QWidget *top = window();
    // Nothing happens before start finishes, while the top window is hidden, or when the page is
    // its own top window.
    if (top == this || !top->isVisible() || !mStarted) {
        return;
    }
    const double width = top->width();
    // mTopInset is subtracted so the stored height is the page's, and the restore adds it back.
    const double height = top->height() - mTopInset;
    // The first size seen is stored as is. Later, a change within 2 pixels each way is ignored,
    // the first larger one restores the stored size within bounds, and each one after that is
    // stored as the user's.
    if (!appData.mWidth || !appData.mHeight) {
        appData.mWidth = width;
        appData.mHeight = height;
        spdlog::info("first time set wh");
        appData.mToSaveSetting = true;
        return;
    }
    if (std::abs(width - *appData.mWidth) <= SIZE_SLACK && std::abs(height - *appData.mHeight) <= SIZE_SLACK) {
        return;
    }
    if (!mWindowSizeRestored) {
        mWindowSizeRestored = true;
        top->resize(boundedPixels(*appData.mWidth, MIN_WINDOW_WIDTH, MAX_WINDOW_EXTENT),
                    boundedPixels(*appData.mHeight + mTopInset, MIN_WINDOW_HEIGHT, MAX_WINDOW_EXTENT));
        return;
    }
    appData.mWidth = width;
    appData.mHeight = height;
    appData.mToSaveSetting = true;
}

void MyHomePage::onNetworkChange(bool reachable) {
    spdlog::info("network {}", reachable ? "reachable" : "lost");
    appData.mNetworking = reachable;
    if (mMdi) {
        // Charts repaint at once instead of waiting for a later tick.
        mMdi->refresh();
    }
}

void MyHomePage::onApplicationState(Qt::ApplicationState state) {
    spdlog::info("application state {}", static_cast<int>(state));
    if (state == Qt::ApplicationInactive || state == Qt::ApplicationSuspended) {
        // A desktop is inactive whenever another program has the focus: it keeps its timer.
        if (isMobile()) {
            mFxTimer.stop();
        }
        writeSettings();
        // A suspended program may be ended without another word: what waits for its delay (the
        // signal stores, a new minute of history) is written now.
        flushDelayedStores();
        for (Symbol *symbol : appData.symbols()) {
            symbol->flushPendingSave();
        }
    } else if (state == Qt::ApplicationActive && isMobile()) {
        appData.mNetworking = platformHasNetwork();
        if (mStarted && !mFxTimer.isActive()) {
            startTimer();
        }
        // Activation resets the failure count, so sign-in goes back to its 4-tick period. It also
        // logs in now if symbols exist and the configuration has loaded.
        appData.mAuthenLoginCounter = 0;
        if (!appData.symbols().empty() && mAppConfLoaded) {
            startDetached(logIn(), QStringLiteral("logIn"));
        }
    }
}
