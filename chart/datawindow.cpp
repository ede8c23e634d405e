/*
 * Builds and shows the data window's rows for the front chart window's legend bar. dataRows turns
 * a ChartView and its ChartFrame into name, value and colour rows: the bar's time, prices, volume
 * and change, then each enabled indicator's legend values. DataWindow puts those rows in a
 * two-column table. It refreshes when it is shown, and when the front chart window reports a
 * change through the single static ChartWindow::onShown hook it installs, at most once per turn of
 * the event loop. Its destructor clears that hook.
 */
#include "datawindow.h"

#include "analysis/chartpalette.h"
#include "analysis/indicator.h"
#include "chart/chartbody.h"
#include "chart/chartframe.h"
#include "chart/chartsession.h"
#include "chart/chartview.h"
#include "chart/chartwindow.h"
#include "chart/legends.h"
#include "chart/symbolpick.h"
#include "chart/uipalette.h"
#include "core/datetime.h"
#include "core/logging.h"
#include "core/symbol.h"
#include "core/timeframe.h"
#include "core/translations.h"

#include <QHeaderView>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>

namespace {

// Minutes in a day: timeframes of a day or more show the date without a clock time.
constexpr int DAILY = 1440;
constexpr int MIN_WIDTH = 280;

// Zero-pads to at least two digits: 3 becomes "03", 12 stays "12".
QString twoDigits(int64_t value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// "2021-08-03 10:41"; a daily or weekly bar by its date alone.
QString barTime(int64_t dateTime, int tf) {
    QString text = QStringLiteral("%1-%2-%3")
                       .arg(dt::year(dateTime))
                       .arg(twoDigits(dt::month(dateTime)), twoDigits(dt::day(dateTime)));
    // With tf 60 a bar gives "2021-08-03 10:00"; with tf 1440 or more only "2021-08-03".
    if (tf < DAILY) {
        text += QLatin1Char(' ') + twoDigits(dt::hour(dateTime)) + QLatin1Char(':') + twoDigits(dt::minute(dateTime));
    }
    return text;
}

// The sign is written only for a rise. A fall's percentage gets its minus from QString::number:
// close 95 after 100 gives "(-5.00%)", and close 105 after 100 gives "(+5.00%)". Callers must pass
// a nonzero previous close.
QString changeText(double close, double previous) {
    const double change = close - previous;
    const QString sign = change > 0.0 ? QStringLiteral("+") : QString();
    return sign + formatLabel(change) + QStringLiteral(" (") + sign +
           QString::number(change / previous * 100.0, 'f', 2) + QStringLiteral("%)");
}

void addBarRows(std::vector<DataRow> &rows, const std::vector<Bar> &bars, size_t slot, int tf) {
    const Bar &bar = bars[slot];
    // The table lies on the theme's field colour: values are coloured to read on it.
    const QRgb plain = uiPalette().mText;
    const QRgb ground = uiPalette().mBase;
    rows.push_back({text(u"msg", u"data_time"), barTime(bar.mDateTime, tf), plain});
    rows.push_back({text(u"msg", u"data_open"), formatLabel(bar.mOpen), plain});
    rows.push_back({text(u"msg", u"data_high"), formatLabel(bar.mHigh), plain});
    rows.push_back({text(u"msg", u"data_low"), formatLabel(bar.mLow), plain});
    rows.push_back({text(u"msg", u"data_close"), formatLabel(bar.mClose), plain});
    rows.push_back({text(u"msg", u"data_volume"), formatDecimal(static_cast<double>(bar.mVol), 0), plain});
    // The change row needs a previous bar with a nonzero close, so the first bar gets none and the
    // percentage never divides by zero. An unchanged close keeps the plain text colour. Otherwise
    // the up or down price colour goes through readableColour against the field ground.
    if (slot > 0 && bars[slot - 1].mClose != 0.0) {
        const double previous = bars[slot - 1].mClose;
        const ChartPalette &palette = chartPalette();
        const QRgb sense = bar.mClose > previous ? palette.mPriceUp : palette.mPriceDown;
        const QRgb colour = bar.mClose == previous ? plain : readableColour(sense, ground);
        rows.push_back({text(u"msg", u"data_change"), changeText(bar.mClose, previous), colour});
    }
}

// Adds one row per legend value of each enabled indicator. A value's own label follows the
// indicator's full name, and a missing value shows as an en dash.
void addIndicatorRows(std::vector<DataRow> &rows, const Symbol &symbol, size_t slot) {
    for (const Indicator *indicator : indicatorsOf(symbol.mIndicators)) {
        if (!indicator->mEnabled) {
            continue;
        }
        const QString name = indicator->getFullName();
        for (const Indicator::LegendValue &value : indicator->legendValues(slot)) {
            rows.push_back({value.label.isEmpty() ? name : name + QLatin1Char(' ') + value.label,
                            value.value ? formatLabel(*value.value) : QStringLiteral("\u2013"),
                            readableColour(value.colour, uiPalette().mBase)});
        }
    }
}

} // namespace

// The result is empty when the frame can't be drawn or legendBar finds no bar for the tap point
// among the draw bars. Any std::exception while building is logged and the rows are dropped, so
// the table never shows half a list. An unknown timeframe is taken as one minute, so times keep
// their clock part.
std::vector<DataRow> dataRows(const ChartView &view, const ChartFrame &frame) {
    std::vector<DataRow> rows;
    try {
        const std::vector<Bar> &bars = view.symbol.getDrawBars();
        const std::optional<int64_t> bar =
            frame.drawable ? frame.legendBar(view.tapPoint, static_cast<int64_t>(bars.size())) : std::nullopt;
        if (!bar) {
            return rows;
        }
        const auto slot = static_cast<size_t>(*bar);
        addBarRows(rows, bars, slot, getTF(view.setting.tf).value_or(1));
        addIndicatorRows(rows, view.symbol, slot);
    } catch (const std::exception &error) {
        spdlog::error("data window {}", error.what());
        rows.clear();
    }
    return rows;
}

DataWindow::DataWindow(QWidget *parent)
    : QDockWidget(text(u"menu", u"data_window"), parent)
    , mTable(new QTableWidget(0, 2, this)) {
    setObjectName(QStringLiteral("dataWindow"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    // Both headers are hidden because each row names itself in its first column.
    mTable->horizontalHeader()->hide();
    mTable->verticalHeader()->hide();
    // Names as wide as they need, the values in the rest: nothing is cut off or scrolled sideways.
    mTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    mTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    mTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Display only: no editing, no selection and no keyboard focus.
    mTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mTable->setSelectionMode(QAbstractItemView::NoSelection);
    mTable->setFocusPolicy(Qt::NoFocus);
    mTable->setMinimumWidth(MIN_WIDTH);
    setWidget(mTable);
    // Windows report every change of what they show; the table follows the front one once per
    // turn of the event loop, however many reports came.
    const QPointer<DataWindow> self(this);
    // onShown holds one callback for all chart windows. The QPointer turns a report after this
    // dock is gone into nothing. Reports to a hidden dock, or from any window but the front one,
    // are ignored. The first accepted report sets mPending and schedules a zero-delay timer. Later
    // reports in the same turn see mPending and return. The timer clears the flag and fills from
    // whichever window is in front by then.
    ChartWindow::onShown = [self](ChartWindow &window) {
        if (!self || !self->isVisible() || self->mPending || &window != frontChartWindow()) {
            return;
        }
        self->mPending = true;
        QTimer::singleShot(0, self, [self] {
            if (self) {
                self->mPending = false;
                self->showChart(frontChartWindow());
            }
        });
    };
}

DataWindow::~DataWindow() {
    // Clears the shared hook so chart windows stop calling this dock's callback.
    ChartWindow::onShown = nullptr;
}

void DataWindow::showEvent(QShowEvent *event) {
    QDockWidget::showEvent(event);
    // While hidden the dock ignored reports, so it catches up with the front window as it shows.
    showChart(frontChartWindow());
}

void DataWindow::showChart(ChartWindow *window) {
    // With no window or no symbol, the table empties.
    if (window == nullptr || window->symbol() == nullptr) {
        fill({});
        return;
    }
    ChartBody &body = *window->body();
    // During a replay the session is the replay's: its symbol and setting are the ones shown.
    ChartSession &session = window->session();
    // The legend bar is looked up in the frame for the body's current size.
    const ChartFrame &frame = session.frame(QSizeF(body.size()));
    const ChartView view{session.setting(), session.symbol(), window->tapPoint(), {}, false, window->toShowFullInfo()};
    fill(dataRows(view, frame));
}

void DataWindow::fill(const std::vector<DataRow> &rows) {
    // Setting the row count first drops rows past the new list and adds empty ones. Each cell then
    // gets a new item, which the table owns. Values sit right-aligned in their row colour, alpha
    // included.
    mTable->setRowCount(static_cast<int>(rows.size()));
    for (size_t k = 0; k < rows.size(); ++k) {
        const auto row = static_cast<int>(k);
        const DataRow &shown = rows[k];
        auto *name = new QTableWidgetItem(shown.name);
        auto *value = new QTableWidgetItem(shown.value);
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setForeground(QColor::fromRgba(shown.colour));
        mTable->setItem(row, 0, name);
        mTable->setItem(row, 1, value);
    }
}
