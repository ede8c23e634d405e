#pragma once

// The base of the sixteen indicators. An indicator turns its bar list into value series that run
// parallel to the bars (slot i belongs to bar i), keeps them up to date incrementally, and tells
// the chart how much of the price range it needs.
//
// Parameters are addressed by index; each class lists them in a table of ParamSpec (kind, label,
// what a change does) and maps an index to the member that holds it, so that the settings screen,
// the window settings and the alert topics treat every indicator alike.

#include "analysis/indicatorpainting.h"
#include "analysis/indicatorvalue.h"
#include "analysis/series.h"
#include "core/bar.h"
#include "core/barseries.h"
#include "core/indicatorlist.h"
#include "core/symbolindicator.h"

#include <QRectF>
#include <QString>

#include <exception>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

class QPainter;
class QRectF;
class Symbol;
class SymTF;

// What storing a new numeric parameter does.
enum class ParamChange {
    Period,    // goes through setPeriod
    Recompute, // store, resetData, updateData
    StoreOnly, // store; nothing depends on it until painting
};

struct ParamSpec {
    ParamKind kind = ParamKind::Integer;
    const char *label = ""; // as the settings screen shows it (not translated)
    ParamChange change = ParamChange::Recompute;
};

// Where a parameter lives in its indicator.
using ParamTarget = std::variant<QRgb *, int *, double *>;

// How an indicator reports a value of the wrong kind for a parameter.
enum class WrongTypeLog { Silent, Debug, Error };

inline constexpr QRgb DEFAULT_INDICATOR_COLOUR = 0xFF795548;

class Indicator : public SymbolIndicator {
public:
    explicit Indicator(QString name);
    ~Indicator() override = default;

    Indicator(const Indicator &) = delete;
    Indicator &operator=(const Indicator &) = delete;

    bool mEnabled = false;
    QString mName; // display name; also the key in settings and symbol look-ups
    QRgb mColor = DEFAULT_INDICATOR_COLOUR;
    int mPeriod = 20;
    Symbol *mSymbol = nullptr; // the owning symbol (not owned)
    SymTF *mSymTF = nullptr;   // when set, the indicator works on that series instead

    // Brings the series up to date; false when disabled or when there is nothing to compute.
    virtual bool updateData() = 0;

    // Empties the series so that the next update computes from the first bar.
    virtual void resetData() {}

    // The range the indicator plots in the price area over bars [first, first + count).
    [[nodiscard]] virtual std::pair<double, double> getMinMax(int first, int count) const;
    // True for overlays painted over the price bars, false for panel indicators.
    [[nodiscard]] virtual bool usePriceWindow() const = 0;

    [[nodiscard]] virtual QString getFullName() const { return mName; }

    virtual bool setPeriod(int period);

    virtual void setSymbol(Symbol *symbol) { mSymbol = symbol; }

    virtual void setSymTF(SymTF *symTF);

    // Every value series the indicator computes (its inner indicators' included), by name, for
    // painting and for checking incremental updates against full ones.
    [[nodiscard]] virtual std::vector<std::pair<QString, const Series *>> namedSeries() const { return {}; }

    [[nodiscard]] int getParamCount() const { return static_cast<int>(paramSpecs().size()); }

    [[nodiscard]] std::optional<IndicatorValue> getParam(int index) const;
    void setParam(int index, const IndicatorValue &value);
    [[nodiscard]] virtual std::span<const ParamSpec> paramSpecs() const;

    // Switches on (catching up at once) or off (keeping the series); false when nothing changed.
    bool enable(bool on);

    // The bars the series run parallel to.
    [[nodiscard]] const BarSeries &getBars() const;

    // Their closes, one contiguous column.
    [[nodiscard]] std::span<const double> getCloses() const { return getBars().closes(); }

    [[nodiscard]] double getPixPerBar() const;
    [[nodiscard]] double getPX1() const;

    // The window's price scale is logarithmic: overlays map prices by their logarithm.
    [[nodiscard]] bool logPrices() const;

    // Paints the indicator for the count bars from the symbol's first drawn bar on. An overlay paints
    // over the price bars in rect, the price area, with the price scale fMin ... fMax; a panel
    // indicator paints into rect, its own panel, scaled to what it shows there. The base paints a
    // panel's frame and caption, and nothing for an overlay.
    virtual void draw(QPainter &canvas, const QRectF &rect, int count, double fMin = NO_RANGE.first,
                      double fMax = NO_RANGE.second);

    // The scale labels of a panel (80 and 20 for bRSI when they are inside), its zero line
    // (bZeroLine) and the boxed last value when given, in the label column right of rect. The panel
    // is remembered for drawCursorLabel.
    void drawLabel(QPainter &canvas, const QRectF &rect, double lo, double hi, std::optional<double> lastValue,
                   bool bRSI = false, bool bZeroLine = false) const;

    // One line of a panel: a series, its colour and the first slot painted, the first whose value
    // no longer leans on the formula's warm-up (a seed of zeros, a partial sum or window). Slots
    // before it keep their values, for the stored files and the formulas' parity, but are neither
    // painted nor counted in the panel's scale, where they would flatten the settled line.
    struct PanelLine {
        const Series *series;
        QRgb colour;
        size_t from;
    };

    // The lines a panel indicator paints, in painting order; none for an overlay.
    [[nodiscard]] virtual std::vector<PanelLine> panelLines() const { return {}; }

    // One value an indicator shows at a bar, in its legend and in the data window.
    struct LegendValue {
        QString label;               // the line's own name ("signal"); empty for an indicator of one line
        std::optional<double> value; // none where nothing is drawn at that bar (the warm-up, no slot)
        QRgb colour;
    };

    // The values at bar slot, in the order the legend writes them: a panel's lines from their first
    // settled slot on (panelLines), an overlay's lines as it draws them.
    [[nodiscard]] virtual std::vector<LegendValue> legendValues(size_t slot) const;

    // The boxed value at the crosshair's height, when the crosshair lies inside the panel that
    // drawLabel painted last. It is painted apart from the panel, so that a kept picture of the
    // panel serves every crosshair position.
    void drawCursorLabel(QPainter &canvas) const;

    // SymbolIndicator
    [[nodiscard]] QString displayName() const override { return mName; }

    void reset() override { resetData(); }

    void update() override { updateData(); }

protected:
    virtual ParamTarget paramTarget(int index);

    // Runs an update step inside the guard: a missing value stops it, is logged with the prefix,
    // and the update still counts as done.
    template <typename Step>
    bool guarded(const char *prefix, Step step) {
        try {
            return step();
        } catch (const MissingValue &error) {
            logGuardError(prefix, error.what());
            return true;
        }
    }

    // The shape every update shares: nothing to do when switched off or without bars, otherwise
    // step(bars) inside the guard.
    template <typename Step>
    bool guardedUpdate(const char *prefix, Step step) {
        if (!mEnabled) {
            return false;
        }
        const std::vector<Bar> &bars = getBars();
        if (bars.empty()) {
            return false;
        }
        return guarded(prefix, [&] { return step(bars); });
    }

    // Runs a painting step inside the guard: a missing value or any other error stops this
    // indicator's painting for the frame and is logged with the prefix; the chart paints on.
    template <typename Step>
    void guardedDraw(const char *prefix, Step step) const {
        try {
            step();
        } catch (const std::exception &error) {
            logGuardError(prefix, error.what());
        }
    }

    // How a panel labels its values.
    struct PanelLabels {
        bool lastValue = false; // a label for the last visible value of the first line
        bool bRSI = false;      // the 20 and 80 level lines and scale labels
        bool bZeroLine = false;
        bool shown = true; // false: the panel has no labels at all
    };

    // A panel of lines: the lines, each from its first settled slot on, scaled to what they show
    // there, and the labels. The first line's length clips the visible bars.
    void drawLinesPanel(QPainter &canvas, const QRectF &rect, int count, const std::vector<PanelLine> &lines,
                        PanelLabels labels) const;

    // The visible bars of a series of this indicator.
    [[nodiscard]] VisibleBars visible(int count, size_t length) const;

    // The panel scale for a value range: 5 % of it added below and above; none without values.
    [[nodiscard]] static std::optional<ValueScale> panelScale(const QRectF &rect, std::pair<double, double> range);

    // Strokes a line over the visible bars: a segment from bar first + i to the next one, at x(i)
    // and x(i) + pixels per bar, for each segment that starts at bar index `from` or later. valueOf
    // gives a bar's value; a segment with an end without a value is left out (a value the line
    // needs must throw MissingValue instead, which paints what came before and stops).
    void strokeLine(QPainter &canvas, const VisibleBars &visible, const ValueScale &scale, size_t from, QRgb colour,
                    double width, const std::function<std::optional<double>(int64_t)> &valueOf) const;

    // strokeLine of a series whose slots from `from` on must all be filled.
    void strokeSeries(QPainter &canvas, const VisibleBars &visible, const ValueScale &scale, const Series &series,
                      size_t from, QRgb colour, double width = 1.0) const;

    // The value of a series at slot when it is filled and at or after from.
    [[nodiscard]] static std::optional<double> settledAt(const Series &series, size_t from, size_t slot);

    // x of the wick of visible bar i.
    [[nodiscard]] double barX(int i) const { return i * getPixPerBar() + getPX1(); }

    WrongTypeLog mWrongTypeLog = WrongTypeLog::Debug;

private:
    // The panel drawLabel painted last, with its value range; none until then, or when the latest
    // paint of the panel drew no labels.
    struct LabelledPanel {
        QRectF rect;
        double lo = 0.0;
        double hi = 0.0;
    };

    mutable std::optional<LabelledPanel> mLabelledPanel;

    static void logGuardError(const char *prefix, const char *what);
    bool storeNumber(int index, const ParamSpec &spec, ParamTarget target, const IndicatorValue &value);
};

// The indicators of a list, in list order (the chart paints them through this interface).
std::vector<Indicator *> indicatorsOf(const IndicatorList &list);
