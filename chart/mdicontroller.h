#pragma once

// The window manager: the chart windows floating over the home page, in z-order (the last one is
// on top). It creates each window, installs its move, close and new-chart callbacks, drops windows
// that left the screen, and tiles the windows of a phone. The stored texts are built from the live
// windows at each save: a copy taken at the last move would miss a later resize or symbol change.

#include "chart/chartwindowsetting.h"
#include "core/windowregistry.h"

#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <random>
#include <vector>

class ChartWindow;
class QWidget;

// Logical pixels at the top of the home page that the windows leave to it.
inline constexpr double HOME_TOP_INSET = 30.0;

class MdiController : public WindowRegistry {
public:
    // The windows become children of host; onChanged(userAction) follows every add, move, raise and
    // close. Installs itself as appData.mMdiController.
    MdiController(QWidget *host, std::function<void(bool userAction)> onChanged);
    ~MdiController() override;

    MdiController(const MdiController &) = delete;
    MdiController &operator=(const MdiController &) = delete;

    [[nodiscard]] std::vector<SymbolWindow *> windows() const override;

    // The windows in z-order.
    [[nodiscard]] const std::vector<ChartWindow *> &chartWindows() const { return mWindows; }

    // Creates and shows a window on top. A user's window lands at random within 200 x 200 of the
    // top-left corner on a desktop, and on a phone once more than two windows are open.
    ChartWindow *addWindow(const ChartWindowSetting &setting, bool userAction = false);

    [[nodiscard]] int countSymInstance(const QString &name) const;

    // Drops every window but the master that lies (mostly) outside the screen; how many went.
    int removeInvisible(QSizeF screen);

    // Brings every window up to date.
    void refresh();

    // A phone's new chart: tiles the open windows and the copy (one or two open), then adds it.
    void newChartOnPhone(const ChartWindowSetting &copy, QSizeF screen);

    // A phone turned: swaps every window's axes, drops the ones outside, snaps near-full sizes.
    void rotate(QSizeF screen);

    // A phone with one window shows it over the whole page below the inset.
    void fitSingleWindow(QSizeF screen);

    // The stored text of every window, in z-order.
    [[nodiscard]] QStringList settingTexts() const;

    // Called at the end of a close: the settings are written then.
    std::function<void()> onSave;

    // A window's sign-in prompt was tapped without a token: the shell opens its sign-in page.
    std::function<void()> onOpenSignIn;

    std::mt19937 mRandom{std::random_device{}()};

private:
    void install(ChartWindow &window);
    void moveWindow(ChartWindow &window, double dx, double dy);
    void closeWindow(ChartWindow &window, QSizeF screen);
    void retileTwo(QSizeF screen);

    QPointer<QWidget> mHost;
    std::function<void(bool)> mOnChanged;
    std::vector<ChartWindow *> mWindows;
};

// Whether a window at that setting has left the screen far enough to be dropped.
bool isOffScreen(const ChartWindowSetting &setting, QSizeF screen);
