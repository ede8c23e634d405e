#pragma once

// One chart window: a rounded frame with a shadow and eight resize handles around a 50-pixel
// header (symbol box, timeframe picker, settings and new-chart buttons, close or menu button) and
// the chart body. It owns its Symbol, its setting and the chart's model (ChartSession), which
// loads the symbol's history and starts (or shares) the symbol's update loop.
//
// The window manager installs the callbacks; without one the window moves itself and closes by
// deleting itself.

#include "chart/chartwindowsetting.h"
#include "chart/chartwindowstate.h"
#include "chart/framepacer.h"
#include "core/symbolwindow.h"
#include "net/download.h"

#include <QCoro/QCoroTask>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>

class ChartBody;
class ChartHeader;
class ChartSession;
class DrawingEditor;
class DrawingToolbar;
class QKeyEvent;
class QLineEdit;
class QMenu;
class ReplayView;
class ResizeHandle;
class Symbol;

class ChartWindow
    : public QWidget
    , public SymbolWindow
    , public DownloadStatusView {
    Q_OBJECT
    Q_INTERFACES(DownloadStatusView)

public:
    // Takes the setting and the symbol it names (restoring its indicator choices); the history
    // starts loading from the event loop.
    explicit ChartWindow(const ChartWindowSetting &setting, QWidget *parent = nullptr);
    ~ChartWindow() override;

    ChartWindow(const ChartWindow &) = delete;
    ChartWindow &operator=(const ChartWindow &) = delete;

    // --- SymbolWindow ---
    Symbol *symbol() override { return mSymbol.get(); }

    [[nodiscard]] int windowTF() const override { return getTimeframe(); }

    [[nodiscard]] QPointF tapPoint() const override { return state.mTapPoint; }

    void setTapPoint(QPointF point) override;

    [[nodiscard]] BarDrawSize barDrawSize() const override;

    [[nodiscard]] bool logPriceScale() const override;

    [[nodiscard]] bool useAllPatterns() const override { return setting.useAllPatterns; }

    [[nodiscard]] bool patternOn(const QString &code) const override { return setting.patternOn(code); }

    [[nodiscard]] int64_t lastUserActionTick() const override { return mGoLiveCounter; }

    void setStatusText(const QString &text) override; // also DownloadStatusView
    void setLoading(bool loading) override;
    void redraw() override;
    void depthChanged() override;

    // Shows another symbol: the first call builds the Symbol and restores the setting's indicator
    // choices; later calls turn the same Symbol into the new instrument, end the old update loop
    // and, when unsubscribeOld and no other window shows the old symbol, remember it to be
    // unsubscribed once the new data arrive. Then the history loads.
    QCoro::Task<> setSymbol(QString name, bool unsubscribeOld = true);

    // Shows another timeframe (a code of TF_CODES); the same code does nothing.
    void setTF(const QString &code);

    // Minutes of the setting's timeframe.
    [[nodiscard]] int getTimeframe() const;

    // Marks now as the last user action.
    void resetGoLiveCounter();

    // The symbol was set less than 15 ticks ago: the painter shows its name lines.
    [[nodiscard]] bool toShowFullInfo() const;

    // What the window shows that changes with time or the connection rather than with new bars:
    // the name lines, the offline glyph and the no-connection notice. The home timer refreshes a
    // window only when this differs from what it last painted, so an idle program repaints nothing.
    struct TimedLook {
        bool fullInfo = false;
        bool connected = false;
        bool networking = true;

        bool operator==(const TimedLook &) const = default;
    };

    [[nodiscard]] TimedLook timedLook() const;

    // The master window of a phone: neither moved nor resized from the top or left.
    [[nodiscard]] bool lockTopLeft() const;

    // Loads the history when the symbol has none, then starts or shares the update loop.
    QCoro::Task<> loadData();

    // Brings the header, the overlays and the chart up to date (painted at the next frame).
    void refresh();

    // Only the crosshair moved: the chart's kept images are reused at the next frame.
    void refreshCrosshair();

    // Ends a symbol entry: the suggestions close and the keyboard goes to the chart.
    void leaveSymBox();

    // A letter or digit typed on the chart starts a symbol entry with it, as in other charting
    // programs; false for any other key.
    bool typeIntoSymBox(const QKeyEvent &event);

    // Back to the live edge: the newest bars, no crosshair, the price scale fitted to them.
    void resetView();

    [[nodiscard]] double getPixPerBar() const;

    // Places the crosshair at the bar holding the datetime (yyyymmddhhmmss), or clears it when
    // that time is not on screen.
    void setTappointTo(int64_t dateTime);

    // The chart's context menu at a global position: settings, new chart, reset of the view, the
    // watchlist and the image export.
    void showPopupMenu(QPoint globalPos);

    // Closes the window: drops the live updates when no other window shows the symbol, then
    // onClose.
    void closeChart();

    // Opens a copy of this window in the other of m15 and D1, with the current indicator choices.
    void newChart();

    // Moves and sizes the widget to the setting's geometry.
    void applyGeometry();

    // The model of this window's chart: during a bar replay the replay's, over its copy of the
    // symbol and of the setting.
    [[nodiscard]] ChartSession &session() const;

    // A bar replay (chart/replayclock.h): the window shows the view until endReplay, which gives
    // back the live chart. A symbol or timeframe change ends it; once loaded, the window joins the
    // running replay again at the clock's minute.
    void beginReplay(std::unique_ptr<ReplayView> view);
    void endReplay();

    [[nodiscard]] ReplayView *replay() const { return mReplay.get(); }

    // The editing of this window's drawings (the symbol's, shared with its other windows).
    [[nodiscard]] DrawingEditor &drawingEditor() const { return *mDrawingEditor; }

    // The tools along the body's left edge; none on a phone.
    [[nodiscard]] DrawingToolbar *drawingToolbar() const { return mDrawingToolbar; }

    // Opens the properties of a drawing over the window; its changes are one step of the history.
    void openDrawingProperties(uint64_t id);

    [[nodiscard]] ChartHeader *header() const { return mHeader; }

    [[nodiscard]] ChartBody *body() const { return mBody; }

    [[nodiscard]] QLineEdit *symBox() const;

    // How many windows show a symbol of that name.
    static int countSymInstance(const QString &name);

    ChartWindowSetting setting;
    ChartWindowState state;
    bool mLoading = false;
    QString mStatusText;
    int64_t mGoLiveCounter = 0;
    QString mUnsubName; // wire name of the previous symbol, unsubscribed once the new data arrive
    int64_t mFullInfoTick = 0;
    TimedLook mPaintedLook; // set by every paint of the body

    // Installed by the window manager: move by a delta and raise; remove the window.
    std::function<void(double dx, double dy)> onMove;
    std::function<void(QSizeF screen)> onClose;
    // Open a window with this setting; open the indicator settings of the symbol; open the page
    // that signs in (account or pairing) when no token is stored.
    std::function<void(const ChartWindowSetting &)> onNewChart;
    std::function<void(Symbol &)> onOpenSettings;
    // Open the parameter page of the indicator with that display name (a click on its legend).
    std::function<void(const QString &indicator)> onOpenIndicator;
    std::function<void()> onOpenSignIn;
    // Installed by the desktop's window manager: fill the page, or restore the window's place.
    std::function<void()> onMaximise;
    // Installed by the data window: any window's chart changed or its crosshair moved.
    inline static std::function<void(ChartWindow &)> onShown;

    // Installed by the shell: save the chart as an image.
    std::function<void()> onExportImage;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildFrame();
    void installSessionHooks(ChartSession &model);
    void placeHandles();
    void moveSelf(double dx, double dy);
    void buildDrawingTools();
    void addWatchlistEntry(QMenu &menu);
    void addDepthEntry(QMenu &menu);

    std::unique_ptr<Symbol> mSymbol;
    std::unique_ptr<ChartSession> mSession;
    std::unique_ptr<DrawingEditor> mDrawingEditor;
    DrawingToolbar *mDrawingToolbar = nullptr;
    std::unique_ptr<ReplayView> mReplay; // before the live parts it copies from, gone before them
    QWidget *mFrame = nullptr;
    ChartHeader *mHeader = nullptr;
    ChartBody *mBody = nullptr;
    std::vector<ResizeHandle *> mHandles;
    bool mStarted = false;                          // the first load was started; setSymbol loads from then on
    bool mSymbolSet = false;                        // setSymbol ran once: later calls change the instrument
    FramePacer mRedrawPacer{[this] { refresh(); }}; // live frames repaint at most once a display frame
};

// Pixels of shadow around a window's frame.
inline constexpr int WINDOW_SHADOW = 7;
