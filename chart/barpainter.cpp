#include "barpainter.h"

#include "analysis/chartpalette.h"
#include "analysis/indicator.h"
#include "analysis/indicators/pivotpointindicator.h"
#include "chart/chartfonts.h"
#include "chart/chartframe.h"
#include "chart/chartgeometry.h"
#include "chart/chartview.h"
#include "chart/chartwindowsetting.h"
#include "chart/drawinggeometry.h"
#include "chart/drawingpainter.h"
#include "chart/legends.h"
#include "chart/offlinestate.h"
#include "chart/patternmarks.h"
#include "chart/priceframe.h"
#include "chart/textstyle.h"
#include "chart/timegrid.h"
#include "core/appdata.h"
#include "core/datetime.h"
#include "core/logging.h"
#include "core/stophandle.h"
#include "core/symbol.h"
#include "core/timeframe.h"
#include "platform/formfactor.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// Volume bars take at most this share of the price area.
constexpr double VOLUME_SHARE = 1.0 / 8.0;
constexpr int D1 = 1440;
// The crosshair's dashes and the gaps between them, in line widths.
constexpr double CROSSHAIR_DASH = 4.0;
constexpr double CROSSHAIR_GAP = 3.0;

// Prices on the OHLC line: fewer decimals the higher the price.
int ohlcDecimals(double close) {
    if (close < 5) {
        return 4;
    }
    if (close < 100) {
        return 3;
    }
    return close < 2000 ? 2 : 1;
}

QString volumeText(int64_t volume) {
    return formatDecimal(static_cast<double>(volume), 0);
}

// A triangle with its apex at (x, apexY) and its base `depth` below it (above it for a negative
// depth), `halfWidth` to each side.
QPolygonF triangle(double x, double apexY, double depth, double halfWidth) {
    return QPolygonF({QPointF(x, apexY), QPointF(x - halfWidth, apexY + depth), QPointF(x + halfWidth, apexY + depth)});
}

// Candles and volume bars collected over a run of bars and painted kind by kind: bars never
// overlap one another, so this gives what painting them one by one gives, in far fewer calls.
class CandleBatch {
public:
    struct Style {
        QRgb body;
        QRgb outline;
    };

    void add(const Bar &bar, const PriceFrame &frame, int i, Style style, QRgb volumeColour, double vmax) {
        Part &part = partFor(style);
        const double x = frame.left(i);
        const double xc = frame.wick(i);
        if (bar.mLow < bar.mHigh) {
            part.wicks.push_back(verticalAt(xc, frame.y(bar.mHigh), frame.y(bar.mLow)));
        }
        if (bar.mOpen == bar.mClose) {
            part.dojis.emplace_back(x, frame.y(bar.mOpen), frame.bodyWidth, 1.0);
        } else {
            part.bodies.push_back(
                QRectF(QPointF(x, frame.y(bar.mClose)), QPointF(x + frame.bodyWidth, frame.y(bar.mOpen))).normalized());
        }
        const double top =
            vmax > 0 ? frame.height - static_cast<double>(bar.mVol) / vmax * frame.height * VOLUME_SHARE : frame.height;
        volumesFor(volumeColour).push_back(verticalAt(xc, top, frame.height));
    }

    void paint(QPainter &canvas) {
        for (Part &part : mParts) {
            fill(canvas, part.wicks, part.style.outline);
        }
        for (Part &part : mParts) {
            const QColor body = QColor::fromRgba(part.style.body);
            for (const QRectF &rect : part.bodies) {
                canvas.fillRect(rect, body);
                outline(canvas, rect, part.style.outline);
            }
            part.bodies.clear();
            fill(canvas, part.dojis, part.style.outline);
        }
        for (auto &[colour, rects] : mVolumes) {
            fill(canvas, rects, colour);
        }
    }

private:
    struct Part {
        Style style{};
        std::vector<QRectF> wicks;
        std::vector<QRectF> bodies;
        std::vector<QRectF> dojis;
    };

    // The outline a one-pixel pen draws around rect, its right and bottom edges included, filled
    // as four lines: a stroke would hand its rows to Qt's thread pool (see verticalLine).
    static void outline(QPainter &canvas, const QRectF &rect, QRgb colour) {
        horizontalLine(canvas, rect.left(), rect.right() + 1.0, rect.top(), colour);
        horizontalLine(canvas, rect.left(), rect.right() + 1.0, rect.bottom(), colour);
        verticalLine(canvas, rect.left(), rect.top(), rect.bottom(), colour);
        verticalLine(canvas, rect.right(), rect.top(), rect.bottom(), colour);
    }

    // A vertical line one pixel wide from top to bottom, as verticalLine fills it.
    static QRectF verticalAt(double x, double top, double bottom) { return {x, top, 1.0, bottom - top}; }

    static void fill(QPainter &canvas, std::vector<QRectF> &rects, QRgb colour) {
        const QColor fillColour = QColor::fromRgba(colour);
        for (const QRectF &rect : rects) {
            canvas.fillRect(rect, fillColour);
        }
        rects.clear();
    }

    Part &partFor(Style style) {
        for (Part &part : mParts) {
            if (part.style.body == style.body && part.style.outline == style.outline) {
                return part;
            }
        }
        mParts.push_back(Part{style, {}, {}, {}});
        return mParts.back();
    }

    std::vector<QRectF> &volumesFor(QRgb colour) {
        for (auto &[key, rects] : mVolumes) {
            if (key == colour) {
                return rects;
            }
        }
        mVolumes.emplace_back(colour, std::vector<QRectF>());
        return mVolumes.back().second;
    }

    std::vector<Part> mParts;
    std::vector<std::pair<QRgb, std::vector<QRectF>>> mVolumes;
};

class BarPainter {
public:
    BarPainter(QPainter &canvas, const ChartView &view, const ChartFrame &frame, ChartPass pass)
        : mPass(pass)
        , mCanvas(canvas)
        , mChart(frame)
        , mView(view)
        , mSymbol(view.symbol)
        , mBars(view.symbol.getDrawBars())
        , mPalette(chartPalette())
        , mLabel(mPalette.textFont(mPalette.mTagSize), mPalette.mText)
        , mTag(mPalette.textFont(mPalette.mTagSize), mPalette.mTagText)
        , mInfoLine(mPalette.textFont(mPalette.mInfoLineSize), mPalette.mText) {
        mFrame = priceFrameOf(frame);
        mTF = getTF(view.setting.tf).value_or(1);
    }

    void paint() {
        const auto n = static_cast<int64_t>(mBars.size());
        if (!(mFrame.scale.hi > mFrame.scale.lo) || mFrame.count <= 0 || mFrame.first < 0 ||
            mFrame.first + mFrame.count > n) {
            return;
        }
        const std::vector<Indicator *> indicators = indicatorsOf(mSymbol.mIndicators);
        findVolumeMax();
        const std::vector<int64_t> buys = buyMarks();
        // A percent scale lays its grid out in percent, every other one in prices.
        const double range = gridValue(mFrame.hi) - gridValue(mFrame.lo);
        const double step = priceStep(range, appData.mPriceSteps);
        const bool all = mPass == ChartPass::All;
        if (all || mPass == ChartPass::UnderCrosshair) {
            drawFrame();
            if (drawsPriceGrid(range, step)) {
                drawPriceGrid(step);
            }
            drawLastPrice();
        }
        std::optional<int> crosshair = crosshairIndex();
        if (all || mPass == ChartPass::UnderCrosshair || mPass == ChartPass::Crosshair) {
            // The lines lie under the crosshair; the labels move with it, as it may hide some.
            const std::vector<TimeAxisLabel> axis = timeAxis();
            if (mPass != ChartPass::Crosshair) {
                drawTimeGrid(axis);
            }
            if (mPass != ChartPass::UnderCrosshair) {
                drawTimeLabels(axis, crosshair);
            }
        }
        if (all || mPass == ChartPass::Crosshair) {
            drawCrosshairOrVolume(crosshair);
        }
        if (all || mPass == ChartPass::OverCrosshair) {
            drawNameLines();
            drawCandlesAndMarks(buys);
            for (Indicator *indicator : indicators) {
                if (indicator->mEnabled && indicator->usePriceWindow()) {
                    indicator->draw(mCanvas, QRectF(0.0, 0.0, mFrame.width, mFrame.height), mFrame.count, mFrame.lo,
                                    mFrame.hi);
                }
            }
            paintDrawings(mCanvas, mView.drawings, DrawingMap(mFrame, mBars, mTF));
            drawPatternMarks(mCanvas, mSymbol, mBars, mFrame);
            drawOfflineBanner();
            drawOfflineGlyph();
        }
        if ((all || mPass == ChartPass::CrosshairOnTop) && crosshair && mView.tapPoint.x() > 1.0) {
            drawCrosshairOverBars(*crosshair);
        }
        if ((all || mPass == ChartPass::CrosshairOnTop) && crosshair) {
            drawPatternNames(mCanvas, mSymbol, mBars, mFrame, *crosshair);
        }
    }

private:
    [[nodiscard]] double bodyWidth() const { return mFrame.width + mFrame.labelWidth; }

    [[nodiscard]] const Bar &drawn(int i) const { return mBars.at(static_cast<size_t>(mFrame.first + i)); }

    // The price range is the frame's (fitted or set by hand when it was resolved); the volume
    // scale follows the drawn bars.
    void findVolumeMax() {
        for (int i = 0; i < mFrame.count; ++i) {
            mVolumeMax = std::max(mVolumeMax, static_cast<double>(drawn(i).mVol));
        }
    }

    // A price as the label column shows it: the price, or its percent above the first visible close.
    [[nodiscard]] QString priceText(double price, const TextStyle &style) const {
        if (mFrame.scale.mode == PriceMode::Percent) {
            // Fewer decimals for larger moves, so that the label fits the column.
            const double percent = mFrame.scale.percentOf(price);
            const double size = std::abs(percent);
            const int decimals = size < 10.0 ? 2 : (size < 100.0 ? 1 : 0);
            return (percent > 0.0 ? QStringLiteral("+") : QString()) + QString::number(percent, 'f', decimals) +
                   QLatin1Char('%');
        }
        return fitLabel(price, mFrame.labelWidth, style.metrics());
    }

    // The datetimes of the buy signals of this symbol and timeframe between the first and the last
    // drawn bar.
    std::vector<int64_t> buyMarks() const {
        std::vector<int64_t> marks;
        const QString key = mSymbol.mName + QLatin1Char('|') + mView.setting.tf + QStringLiteral("|BUY");
        const auto trades = appData.mTrade.find(key);
        if (trades == appData.mTrade.end()) {
            return marks;
        }
        const int64_t from = drawn(0).mDateTime;
        const int64_t to = drawn(mFrame.count - 1).mDateTime;
        for (const Trade &trade : trades->second) {
            if (trade.datetime >= from && trade.datetime <= to) {
                marks.push_back(trade.datetime);
            }
        }
        return marks;
    }

    void drawFrame() {
        const double w = mFrame.width;
        const double h = mFrame.height;
        horizontalLine(mCanvas, w / 2.5, w - w / 2.5, h - 2.0, mPalette.mDividerGrip);
        horizontalLine(mCanvas, w / 2.5, w - w / 2.5, h + 2.0, mPalette.mDividerGrip);
        verticalLine(mCanvas, w, 0.0, mFrame.fullHeight, mPalette.mChartFrame);
        horizontalLine(mCanvas, 0.0, w, h, mPalette.mChartFrame);
    }

    [[nodiscard]] double gridValue(double price) const {
        return mFrame.scale.mode == PriceMode::Percent ? mFrame.scale.percentOf(price) : price;
    }

    void drawPriceGrid(double step) {
        std::vector<double> levels = priceGridLevels(gridValue(mFrame.lo), gridValue(mFrame.hi), step);
        if (mFrame.scale.mode == PriceMode::Percent) {
            for (double &level : levels) {
                level = mFrame.scale.base * (1.0 + level / 100.0);
            }
        }
        for (const double level : levels) {
            dottedLine(mCanvas, QPointF(0.0, mFrame.y(level)), QPointF(mFrame.width, mFrame.y(level)), mPalette.mGrid);
        }
        for (const double level : levels) {
            if (mFrame.y(level) > mFrame.labelHeight / 2.0) {
                mLabel.draw(mCanvas, QPointF(mFrame.width, mFrame.y(level) - mFrame.labelHeight / 3.0),
                            priceText(level, mLabel));
            }
        }
    }

    // A tag in the label column at height y: its colour behind the price.
    void priceTag(double y, QRgb colour, double price) {
        const double lh = mFrame.labelHeight;
        const double top = y - lh / 2.0;
        mCanvas.fillRect(QRectF(mFrame.width, top, mFrame.labelWidth, lh), QColor::fromRgba(colour));
        mTag.draw(mCanvas, QPointF(mFrame.width, top + lh / 5.0), priceText(price, mTag));
    }

    // The last price, greyed while offline: a stale price must not look live.
    void drawLastPrice() {
        const Bar &last = mBars.back();
        const double y = mFrame.y(last.mClose);
        const double lh = mFrame.labelHeight;
        if (lh / 2.0 < y && y < mFrame.height - lh / 2.0) {
            const QRgb live = last.mClose >= last.mOpen ? mPalette.mPriceUp : mPalette.mPriceDown;
            priceTag(y, offlineTexts() ? mPalette.mStaleTag : live, last.mClose);
        }
    }

    // While offline: a thin strip across the top of the body, the text lines moved under it, and
    // the time of the last data boxed left of the greyed last-price tag, over the bars that would
    // cross it.
    void drawOfflineBanner() {
        const std::optional<OfflineTexts> offline = offlineTexts();
        if (!offline) {
            return;
        }
        const double lh = mFrame.labelHeight;
        const TextStyle banner(mPalette.textFont(mPalette.mTagSize), mPalette.mOfflineBannerText);
        mCanvas.fillRect(QRectF(0.0, 0.0, bodyWidth(), lh), QColor::fromRgba(mPalette.mOfflineBanner));
        banner.drawCentredWithin(mCanvas, mFrame.width / 2.0, lh / 5.0, offline->banner, 0.0, mFrame.width);
        const double y = mFrame.y(mBars.back().mClose);
        if (offline->lastUpdate.isEmpty() || !(lh / 2.0 < y && y < mFrame.height - lh / 2.0)) {
            return;
        }
        const TextStyle stale(mPalette.textFont(mPalette.mTagSize), mPalette.mStaleText);
        const double width = stale.width(offline->lastUpdate) + 4.0;
        const QRectF box(mFrame.width - width, y - lh / 2.0, width, lh);
        mCanvas.fillRect(box, QColor::fromRgba(mPalette.mStaleNote));
        stale.draw(mCanvas, QPointF(box.left() + 2.0, box.top() + lh / 5.0), offline->lastUpdate);
    }

    [[nodiscard]] std::vector<TimeAxisLabel> timeAxis() const {
        const TimeAxisSpan span{mFrame.first,   mFrame.count, mFrame.pixPerBar, mTF,
                                mSymbol.isFx(), bodyWidth(),  mFrame.leadX};
        return layoutTimeAxis(
            mBars, span, [this](const QString &text) { return mLabel.width(text); }, !isMobile());
    }

    void drawTimeGrid(const std::vector<TimeAxisLabel> &axis) {
        for (const TimeAxisLabel &label : axis) {
            dottedLine(mCanvas, QPointF(label.x, 0.0), QPointF(label.x, mFrame.fullHeight - mFrame.labelHeight),
                       mPalette.mGrid);
        }
    }

    // The labels under the grid lines, but none the crosshair's date would cover.
    void drawTimeLabels(const std::vector<TimeAxisLabel> &axis, std::optional<int> crosshair) {
        const double top = mFrame.fullHeight - mFrame.labelHeight + mFrame.labelHeight / 8.0;
        const QRectF tag = crosshair ? dateTag(*crosshair).first : QRectF();
        for (const TimeAxisLabel &label : crosshair ? labelsClearOf(axis, tag.left(), tag.right()) : axis) {
            mLabel.draw(mCanvas, QPointF(label.left, top), label.text);
        }
    }

    // The drawn index (0 = first drawn bar) of the crosshair's bar, if there is a crosshair on a bar.
    [[nodiscard]] std::optional<int> crosshairIndex() const {
        return mChart.crosshairSlot(mView.tapPoint, static_cast<int64_t>(mBars.size()));
    }

    // The crosshair with its price, date and OHLC line, or without one the volume line.
    void drawCrosshairOrVolume(std::optional<int> crosshair) {
        const bool fullInfo = !mSymbol.mInfo1.isEmpty() && mView.fullInfo;
        const double lineY = infoTop(mFrame.labelHeight) + (fullInfo ? 2.0 * mFrame.labelHeight : 1.0);
        const QPointF tap = mView.tapPoint;
        if (tap.x() <= 1.0) {
            drawVolumeLine(lineY);
            return;
        }
        if (!crosshair) {
            return;
        }
        const int j = *crosshair;
        const int64_t index = std::min(mFrame.first + j, static_cast<int64_t>(mBars.size()) - 1);
        const Bar &bar = mBars[static_cast<size_t>(index)];
        // Over the panels the crosshair lies here, under their lines; over the price area it is
        // painted on top of the bars (drawCrosshairOverBars).
        const double x = crosshairX(j);
        crosshairLine(QPointF(x, mFrame.height), QPointF(x, mFrame.fullHeight - mFrame.labelHeight));
        if (tap.y() >= mFrame.height) {
            crosshairLine(QPointF(0.0, tap.y()), QPointF(mFrame.width, tap.y()));
        }
        if (tap.y() < mFrame.height) {
            priceTag(tap.y(), mPalette.mCrosshairTag, mFrame.price(tap.y()));
        }
        drawDateTag(j);
        const int decimals = ohlcDecimals(bar.mClose);
        const QString ohlc =
            QStringLiteral("O %1 H %2 L %3 C %4, V %5")
                .arg(formatDecimal(bar.mOpen, decimals), formatDecimal(bar.mHigh, decimals),
                     formatDecimal(bar.mLow, decimals), formatDecimal(bar.mClose, decimals), volumeText(bar.mVol));
        mInfoLine.draw(mCanvas, QPointF(1.0, lineY), ohlc);
        drawChange(index, QPointF(1.0 + mInfoLine.width(ohlc + QLatin1Char(' ')), lineY), decimals);
    }

    // The bar's change against the previous close and its percentage, in the colour of its sense.
    void drawChange(int64_t index, QPointF at, int decimals) {
        if (index < 1) {
            return;
        }
        const double previous = mBars[static_cast<size_t>(index - 1)].mClose;
        const double change = mBars[static_cast<size_t>(index)].mClose - previous;
        if (!(previous != 0.0) || !std::isfinite(change)) {
            return;
        }
        const QString sign = change > 0.0 ? QStringLiteral("+") : QString();
        const QString text = sign + formatDecimal(change, decimals) + QStringLiteral(" (") + sign +
                             QString::number(change / previous * 100.0, 'f', 2) + QStringLiteral("%)");
        const QRgb sense = change > 0.0 ? mPalette.mPriceUp : (change < 0.0 ? mPalette.mPriceDown : mPalette.mText);
        // As text the tag colours need more contrast than as a filled tag.
        const QRgb colour = readableColour(sense, mPalette.mBodyBackground);
        TextStyle(mPalette.textFont(mPalette.mInfoLineSize), colour).draw(mCanvas, at, text);
    }

    // The crosshair's lines over the price area, painted over the bars, the marks and the
    // overlays there.
    void drawCrosshairOverBars(int j) {
        const double x = crosshairX(j);
        crosshairLine(QPointF(x, 0.0), QPointF(x, mFrame.height));
        const double y = mView.tapPoint.y();
        if (y < mFrame.height) {
            crosshairLine(QPointF(0.0, y), QPointF(mFrame.width, y));
        }
    }

    [[nodiscard]] double crosshairX(int j) const { return mFrame.wick(j); }

    // One dashed line of the crosshair, one logical pixel wide on the pixel right of (below) the
    // points, as the solid lines of the chart lie. The dashes start at the line's start, so that a
    // moved crosshair keeps its pattern.
    void crosshairLine(QPointF from, QPointF to) {
        if (from == to) {
            return;
        }
        mCanvas.save();
        QPen pen(QColor::fromRgba(mPalette.mCrosshairLine));
        pen.setWidthF(1.0);
        pen.setCapStyle(Qt::FlatCap);
        pen.setDashPattern({CROSSHAIR_DASH, CROSSHAIR_GAP});
        mCanvas.setPen(pen);
        mCanvas.setRenderHint(QPainter::Antialiasing, false);
        const QPointF half = from.x() == to.x() ? QPointF(0.5, 0.0) : QPointF(0.0, 0.5);
        mCanvas.drawLine(from + half, to + half);
        mCanvas.restore();
    }

    // The crosshair's date label over the label strip, for drawn bar j: its rectangle and text.
    [[nodiscard]] std::pair<QRectF, QString> dateTag(int j) const {
        const double h = mFrame.fullHeight;
        const double lh = mFrame.labelHeight;
        const int64_t index = std::min(mFrame.first + j, static_cast<int64_t>(mBars.size()) - 1);
        QString text = crosshairDateLabel(mBars[static_cast<size_t>(index)].mDateTime, mTF);
        const double width = mTag.width(text);
        const double left = TextStyle::leftWithin(mView.tapPoint.x(), width, 0.0, bodyWidth());
        return {QRectF(QPointF(left, h - lh + lh / 8.0), QPointF(left + width, h - lh / 8.0)), std::move(text)};
    }

    void drawDateTag(int j) {
        const auto [tag, text] = dateTag(j);
        mCanvas.fillRect(tag, QColor::fromRgba(mPalette.mCrosshairTag));
        mTag.draw(mCanvas, QPointF(tag.left(), tag.top() + 1.0), text);
    }

    void drawVolumeLine(double lineY) {
        QString text = QStringLiteral("Vol ");
        const std::shared_ptr<StopHandle> &updater = mSymbol.mUpdaterScheduler;
        if (updater && updater->isCompleted() && mSymbol.mLastVolDelta >= 1) {
            text += QLatin1Char('+') + QString::number(mSymbol.mLastVolDelta) + QLatin1Char(' ');
        }
        mInfoLine.draw(mCanvas, QPointF(1.0, lineY), text + volumeText(mBars.back().mVol));
    }

    void drawNameLines() {
        if (mSymbol.mInfo1.isEmpty() || !mView.fullInfo) {
            return;
        }
        const TextStyle name(mPalette.textFont(mPalette.mNameSize), mPalette.mText);
        const QString longName = name.width(mSymbol.mInfo1) > mFrame.width ? mSymbol.mInfo2 : mSymbol.mInfo1;
        const double top = infoTop(mFrame.labelHeight);
        name.draw(mCanvas, QPointF(1.0, top + 1.0), longName);
        const QString second =
            mSymbol.mInfo4.isEmpty() ? mSymbol.mInfo3 : mSymbol.mInfo4 + QStringLiteral(" | ") + mSymbol.mInfo3;
        mInfoLine.draw(mCanvas, QPointF(1.0, top + mFrame.labelHeight), second);
    }

    void drawOfflineGlyph() {
        if (appData.isConnected()) {
            return;
        }
        const TextStyle glyph(mPalette.iconFont(mPalette.mGlyphSize), mPalette.mOffline);
        const QString text = QString::fromUcs4(&OFFLINE_GLYPH, 1);
        glyph.draw(mCanvas, QPointF(mFrame.width - glyph.width(text), 1.0), text);
    }

    void drawCandlesAndMarks(const std::vector<int64_t> &buys) {
        CandleBatch batch;
        const CandleBatch::Style up{appData.mUpBarColor,
                                    mPalette.candleOutline(appData.mUpBarColor, appData.mUpBarLuminance)};
        const CandleBatch::Style down{appData.mDownBarColor,
                                      mPalette.candleOutline(appData.mDownBarColor, appData.mDownBarLuminance)};
        const bool analytics = mTF == D1 && !mSymbol.isFx();
        const PivotPointIndicator *pivots = pivotIndicator();
        for (int i = 0; i < mFrame.count; ++i) {
            const Bar &bar = drawn(i);
            const bool rising = bar.mClose > bar.mOpen;
            batch.add(bar, mFrame, i, rising ? up : down, rising ? mPalette.mVolumeUp : mPalette.mVolumeDown,
                      mVolumeMax);
            const bool bought = std::any_of(buys.begin(), buys.end(), [&bar, this](int64_t mark) {
                // A daily signal is dated at midnight, a Vietnamese daily bar at its first trade.
                return mTF == D1 ? dt::date(mark) == dt::date(bar.mDateTime) : mark / 100 == bar.mDateTime / 100;
            });
            const std::optional<Pivot> pivot =
                pivots != nullptr ? pivots->pivot(static_cast<size_t>(mFrame.first + i)) : std::nullopt;
            const int analyticsMark = analytics && !bought ? analyticsMarkOf(bar) : 0;
            if (bought || analyticsMark != 0 || pivot) {
                // Marks reach over the neighbours: what came before them is painted first.
                batch.paint(mCanvas);
                drawMarks(i, bar, bought, analyticsMark, pivot);
            }
        }
        batch.paint(mCanvas);
    }

    const PivotPointIndicator *pivotIndicator() const {
        const auto *pivots =
            dynamic_cast<const PivotPointIndicator *>(mSymbol.getIndicator(QStringLiteral("Pivot Point")));
        return pivots != nullptr && pivots->mEnabled ? pivots : nullptr;
    }

    // 1 for a buy-list day, 2 for a "ds" day, 3 for a sell-list day, else 0.
    int analyticsMarkOf(const Bar &bar) const {
        const auto day = static_cast<int>(dt::date(bar.mDateTime));
        if (mSymbol.mBuyListDays.contains(day)) {
            return 1;
        }
        if (mSymbol.mDsDays.contains(day)) {
            return 2;
        }
        return mSymbol.mSellListDays.contains(day) ? 3 : 0;
    }

    void drawMarks(int i, const Bar &bar, bool bought, int analyticsMark, const std::optional<Pivot> &pivot) {
        const double xc = mFrame.wick(i);
        const double ppb = mFrame.pixPerBar;
        const bool antialiased = mCanvas.testRenderHint(QPainter::Antialiasing);
        mCanvas.setRenderHint(QPainter::Antialiasing, true);
        if (bought) {
            filledTriangle(triangle(xc, mFrame.y(bar.mLow) + 20.0, 1.8 * ppb, ppb), mPalette.mBuyMark);
        } else if (analyticsMark == 1) {
            outlinedTriangle(triangle(xc, mFrame.y(bar.mLow) + 25.0, ppb, ppb), mPalette.mBuyMark);
        } else if (analyticsMark == 2) {
            outlinedTriangle(triangle(xc, mFrame.y(bar.mHigh) - 25.0, -2.0 * ppb, ppb), mPalette.mDsMark);
        } else if (analyticsMark == 3) {
            filledTriangle(triangle(xc, mFrame.y(bar.mHigh) - 20.0, -1.8 * ppb, ppb), mPalette.mSellMark);
        }
        mCanvas.setRenderHint(QPainter::Antialiasing, antialiased);
        if (pivot) {
            const bool low = pivot->kind == PivotKind::Low;
            const TextStyle text(mPalette.textFont(mPalette.mTagSize), low ? mPalette.mPivotLow : mPalette.mPivotHigh);
            // Kept inside the price area: a low near the bottom would write over the time labels.
            const double top = std::clamp(low ? mFrame.y(bar.mLow) + 15.0 : mFrame.y(bar.mHigh) - 15.0, 0.0,
                                          mFrame.height - text.height());
            text.drawCentredWithin(mCanvas, mFrame.left(i) + ppb / 2.0, top, formatLabel(pivot->price), 0.0,
                                   mFrame.width);
        }
    }

    void filledTriangle(const QPolygonF &shape, QRgb colour) {
        mCanvas.setPen(Qt::NoPen);
        mCanvas.setBrush(QColor::fromRgba(colour));
        mCanvas.drawPolygon(shape);
        mCanvas.setBrush(Qt::NoBrush);
    }

    void outlinedTriangle(const QPolygonF &shape, QRgb colour) {
        mCanvas.setPen(QPen(QColor::fromRgba(colour), 1.5));
        mCanvas.setBrush(Qt::NoBrush);
        mCanvas.drawPolygon(shape);
    }

    ChartPass mPass;
    QPainter &mCanvas;
    const ChartFrame &mChart;
    const ChartView &mView;
    Symbol &mSymbol;
    const std::vector<Bar> &mBars;
    const ChartPalette &mPalette;
    TextStyle mLabel;    // black labels: prices, times
    TextStyle mTag;      // white text on a tag
    TextStyle mInfoLine; // the OHLC or volume line
    PriceFrame mFrame;
    double mVolumeMax = 0.0;
    int mTF = 1;
};

} // namespace

void drawBars(QPainter &canvas, const ChartView &view, const ChartFrame &frame, ChartPass pass) {
    try {
        BarPainter(canvas, view, frame, pass).paint();
    } catch (const std::exception &error) {
        spdlog::error("drawBars {}", error.what());
    }
    canvas.setBrush(Qt::NoBrush);
    canvas.setRenderHint(QPainter::Antialiasing, false);
}
