#include "ichimokuindicator.h"

#include <QPainter>
#include <QPolygonF>

#include <vector>

namespace {

// The pieces of cloud between two crossings of span A and span B, by the side span A is on.
struct Cloud {
    std::vector<QPolygonF> up;   // span A below span B
    std::vector<QPolygonF> down; // span A above span B
};

// Collects the cloud segment by segment: upper holds span A's points, lower span B's; a piece ends
// at a crossing (or at the last segment) and becomes a closed polygon.
class CloudBuilder {
public:
    void add(int i, int last, QPointF a0, QPointF b0, QPointF a1, QPointF b1) {
        // Span A lies below span B on the screen when its y is larger.
        const bool below0 = a0.y() > b0.y();
        const bool below1 = a1.y() > b1.y();
        QPointF cross(-1.0, 0.0);
        if (below0 == below1) {
            if (mUpper.empty()) {
                mUpper.push_back(a0);
                mLower.push_back(b0);
            }
            mUpper.push_back(a1);
            mLower.push_back(b1);
            if (i != last) {
                return;
            }
        } else {
            cross = GetCrossPt(a0.x(), a1.x(), a0.y(), a1.y(), b0.y(), b1.y());
            if (cross.x() > 0) {
                mUpper.push_back(cross);
            }
        }
        closePiece(below0);
        if (cross.x() > 0) {
            mLower.push_back(cross);
        }
    }

    Cloud mCloud;

private:
    void closePiece(bool spanABelow) {
        if (mUpper.size() + mLower.size() > 2) {
            QPolygonF piece(mUpper.begin(), mUpper.end());
            piece.append(QPolygonF(mLower.rbegin(), mLower.rend()));
            (spanABelow ? mCloud.up : mCloud.down).push_back(piece);
        }
        mUpper.clear();
        mLower.clear();
    }

    std::vector<QPointF> mUpper;
    std::vector<QPointF> mLower;
};

void fillPieces(QPainter &canvas, const std::vector<QPolygonF> &pieces, QRgb colour) {
    QColor fill = QColor::fromRgba(colour);
    fill.setAlpha(0x80);
    canvas.setBrush(fill);
    for (const QPolygonF &piece : pieces) {
        canvas.drawPolygon(piece);
    }
}

} // namespace

void IchimokuIndicator::draw(QPainter &canvas, const QRectF &rect, int count, double fMin, double fMax) {
    guardedDraw("Ichimoku draw ", [&] {
        const std::optional<ValueScale> scale = overlayScale(rect, fMin, fMax, logPrices());
        if (!scale) {
            return;
        }
        const std::vector<Bar> &bars = getBars();
        const auto n = static_cast<int64_t>(bars.size());
        const VisibleBars shown = visible(count, mTenkan.size());
        const int64_t k = mKijunPeriod;
        strokeSeries(canvas, shown, *scale, mTenkan, static_cast<size_t>(mTenkanPeriod), mTenkanColor);
        strokeSeries(canvas, shown, *scale, mKijun, static_cast<size_t>(k), mKijunColor);
        // The chikou span: the close k bars later, displaced back by k.
        strokeLine(canvas, shown, *scale, 0, mChikouColor, 1.0, [&](int64_t bar) -> std::optional<double> {
            return bar + k < n ? std::optional<double>(bars[static_cast<size_t>(bar + k)].mClose) : std::nullopt;
        });
        paintCloud(canvas, shown, *scale);
    });
}

void IchimokuIndicator::paintCloud(QPainter &canvas, const VisibleBars &shown, const ValueScale &scale) const {
    const int64_t k = mKijunPeriod;
    const double pixPerBar = getPixPerBar();
    // Spans A and B of a bar are those of the bar k earlier, displaced forward by k.
    const auto spanA = [&](int64_t bar) {
        return scale.y((valueAt(mTenkan, bar - k) + valueAt(mKijun, bar - k)) / 2.0);
    };
    const auto spanB = [&](int64_t bar) { return scale.y(valueAt(mSenkouB, bar - k)); };
    CloudBuilder builder;
    const int last = shown.count - 2;
    for (int i = 0; i <= last; ++i) {
        const int64_t d = shown.first + i;
        if (d <= k + mSenkouBPeriod) {
            continue;
        }
        const double x0 = barX(i);
        const double x1 = x0 + pixPerBar;
        builder.add(i, last, QPointF(x0, spanA(d)), QPointF(x0, spanB(d)), QPointF(x1, spanA(d + 1)),
                    QPointF(x1, spanB(d + 1)));
    }
    const bool antialiased = canvas.testRenderHint(QPainter::Antialiasing);
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setPen(Qt::NoPen);
    fillPieces(canvas, builder.mCloud.up, mUpKumoColor);
    fillPieces(canvas, builder.mCloud.down, mDownKumoColor);
    canvas.setBrush(Qt::NoBrush);
    canvas.setRenderHint(QPainter::Antialiasing, antialiased);
}

// The lines and the cloud's two spans as drawn at the bar: the spans are those of the bar a
// displacement earlier.
std::vector<Indicator::LegendValue> IchimokuIndicator::legendValues(size_t slot) const {
    const auto k = static_cast<size_t>(std::max(mKijunPeriod, 0));
    const bool cloud = slot > k + static_cast<size_t>(std::max(mSenkouBPeriod, 0));
    std::optional<double> spanA;
    std::optional<double> spanB;
    if (cloud) {
        const std::optional<double> tenkan = settledAt(mTenkan, 0, slot - k);
        const std::optional<double> kijun = settledAt(mKijun, 0, slot - k);
        spanA = tenkan && kijun ? std::optional((*tenkan + *kijun) / 2.0) : std::nullopt;
        spanB = settledAt(mSenkouB, 0, slot - k);
    }
    return {{QStringLiteral("tenkan"), settledAt(mTenkan, static_cast<size_t>(std::max(mTenkanPeriod, 0)), slot),
             mTenkanColor},
            {QStringLiteral("kijun"), settledAt(mKijun, k, slot), mKijunColor},
            {QStringLiteral("span A"), spanA, mUpKumoColor},
            {QStringLiteral("span B"), spanB, mDownKumoColor}};
}
