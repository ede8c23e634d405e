#pragma once

// The window manager: the chart windows floating over the home page, in z-order (the last one is
// on top). It creates each window, installs its move, close and new-chart callbacks, drops windows
// that left the screen, and tiles the windows of a phone. The stored texts are built from the live
// windows at each save: a copy taken at the last move would miss a later resize or symbol change.

#include "chart/chartwindowsetting.h"
#include "core/windowregistry.h"

#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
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

    // The window that takes the keys and the menus' actions: the one last clicked, raised or
    // chosen, which is the one on top; null without windows.
    [[nodiscard]] ChartWindow *activeWindow() const;

    // Brings a window to the front and gives it the keyboard.
    void activate(ChartWindow &window);

    // Activates the window steps places after the active one in the order of opening (negative
    // steps go back), wrapping around.
    void cycle(int steps);

    // The windows in the order they were opened, which the window menu lists and Ctrl+Tab follows.
    [[nodiscard]] std::vector<ChartWindow *> openingOrder() const;

    // The area of the host the windows lay themselves out in: below the top inset.
    [[nodiscard]] QRectF pageArea() const;

    // Lays every window out in a grid inside the page, the master in the first cell.
    void tile();

    // Stacks every window from the page's top left, each one header lower and further right.
    void cascade();

    // Fills the page with the window, or gives it back the place it had before.
    void toggleMaximised(ChartWindow &window);

    [[nodiscard]] bool isMaximised(const ChartWindow &window) const;

    // The page changed its size: maximised windows, and a master that filled the page, fill it again.
    void followPage();

    // A desktop's new chart: half the page, one header below and right of its source.
    void newChartOnDesktop(const ChartWindowSetting &copy, const ChartWindow &source);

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

    // Saves a window's chart as an image; installed by the shell.
    std::function<void(ChartWindow &)> onExportImage;

    std::mt19937 mRandom{std::random_device{}()};

private:
    void install(ChartWindow &window);
    void moveWindow(ChartWindow &window, double dx, double dy);
    void closeWindow(ChartWindow &window, QSizeF screen);
    void retileTwo(QSizeF screen);
    void setPlace(ChartWindow &window, QRectF place);
    ChartWindow *open(const ChartWindowSetting &setting, bool userAction);
    void forget(ChartWindow &window);

    QPointer<QWidget> mHost;
    QPointer<QObject> mFocusForward; // passes the host's focus on to the active chart
    std::function<void(bool)> mOnChanged;
    std::vector<ChartWindow *> mWindows;
    std::vector<ChartWindow *> mOpened;                   // in the order of opening
    std::map<const ChartWindow *, QRectF> mRestorePlaces; // maximised windows and where they were
    QSizeF mLastPage;                                     // the page's size at the last followPage
};

// The cells of a grid for that many windows inside the page: columns by the square root, row by row.
std::vector<QRectF> tileCells(size_t count, QRectF page);

// The place of a new chart copied from a window at source: half the page (never below the resize
// limits), one header lower and further right, moved back inside the page where it would leave it.
QRectF newChartPlace(QRectF source, QRectF page);

// Whether a window at that setting has left the screen far enough to be dropped.
bool isOffScreen(const ChartWindowSetting &setting, QSizeF screen);
