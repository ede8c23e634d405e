#pragma once

// The home page: it reads the settings, loads the configuration, creates the window manager with
// one chart window per stored setting, and then drives the running program from the home timer,
// which ticks once a second: it signs in when the program is not connected, reloads a missing
// configuration, saves the settings every minute on desktops and returns idle charts to the
// latest bar.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ChartWindowSetting;
class MdiController;
class QLabel;

// The retry period of the automatic sign-in after that many failed attempts.
int signInPeriod(int failedAttempts);

// Whether the automatic sign-in tries at this tick (the first chance is tick 2).
bool signInDue(int64_t tick, int failedAttempts);

// Whether a desktop whose pairing page opened at pairTick retries its sign-in at this tick.
bool pairingRetryDue(int64_t tick, int64_t pairTick);

// Whether a window whose user last acted at lastAction goes back to the latest bar at this tick.
bool goLiveDue(int64_t tick, int64_t lastAction, bool live, bool newBars);

class MyHomePage : public QWidget {
    Q_OBJECT

public:
    // Starts reading the settings; the windows appear once the configuration has been asked for.
    explicit MyHomePage(QWidget *parent = nullptr);
    ~MyHomePage() override;

    MyHomePage(const MyHomePage &) = delete;
    MyHomePage &operator=(const MyHomePage &) = delete;

    // One tick of the home timer; errors are logged and never stop the timer.
    QCoro::Task<> tick();

    // Rebuilds the page: the desktop window size, a phone's rotation and single window.
    void build();

    // Whether the home timer runs.
    [[nodiscard]] bool timerActive() const { return mFxTimer.isActive(); }

    void startTimer();

    // The platform reported a network change: the charts show or drop their no-connection notice.
    void onNetworkChange(bool reachable);

    // The window manager, once the start sequence has made it.
    [[nodiscard]] MdiController *windowManager() const { return mMdi.get(); }

    // The start sequence has made the window manager and started the timer.
    bool mStarted = false;
    bool mAppConfLoaded = false;
    bool mSigningIn = false;
    bool mWindowSizeRestored = false;
    double mTopInset = 30.0;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> start();
    void fillPageWithDefaultWindow(const std::vector<ChartWindowSetting> &windows);
    QCoro::Task<> loadConfFromFile();
    QCoro::Task<> runDuties();
    QCoro::Task<> signIn();
    void followWindows();
    void buildDesktopSize();
    void onApplicationState(Qt::ApplicationState state);

    std::unique_ptr<MdiController> mMdi;
    QTimer mFxTimer;
    QLabel *mLoadingView = nullptr;
    QLabel *mWaitOverlay = nullptr;
    std::optional<bool> mPortrait;
};
