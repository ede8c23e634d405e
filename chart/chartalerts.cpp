/*
 * Rounds prices to alert levels by their size, and lets the chart drag alert marks, add alerts
 * from a context menu or at the crosshair, and paint the marks. All alert data goes through
 * chartAlertHooks, and each action checks its hook first. A drag runs press, then move, then
 * release: press picks a mark, move updates a held copy, and release hands that copy's rounded
 * level to the move hook. Paint draws the hooked marks, showing the held price for the mark being
 * dragged.
 */
#include "chart/chartalerts.h"

#include "core/symbol.h"
#include "core/translations.h"

#include <QLocale>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace {

// Decimals fall as prices grow: 1234.5 gives 1, 12.34 gives 2, 0.1234 gives 4.
int levelDecimals(double price) {
    const double size = std::abs(price);
    if (size >= 1000) {
        return 1;
    }
    return size >= 10 ? 2 : 4;
}

std::vector<AlertMark> marksOf(const Symbol &symbol) {
    return chartAlertHooks().marks ? chartAlertHooks().marks(symbol.mName, symbol.mTF) : std::vector<AlertMark>{};
}

void addAlert(const Symbol &symbol, double price) {
    if (chartAlertHooks().add && price > 0 && std::isfinite(price)) {
        chartAlertHooks().add(symbol.mName, symbol.mTF, alertLevelOf(price));
    }
}

} // namespace

// For example, 12.3456 uses scale 100: 1234.56 rounds to 1235, which gives 12.35.
double alertLevelOf(double price) {
    const double scale = std::pow(10.0, levelDecimals(price));
    return std::round(price * scale) / scale;
}

QString alertLevelText(double price) {
    return QLocale(QLocale::English).toString(alertLevelOf(price), 'f', levelDecimals(price));
}

bool ChartAlerts::press(const ChartFrame &frame, const Symbol &symbol, QPointF pos) {
    if (!chartAlertHooks().move) {
        return false;
    }
    mDragged = alertMarkAt(frame, marksOf(symbol), pos);
    return mDragged.has_value();
}

bool ChartAlerts::move(const ChartFrame &frame, QPointF pos) {
    if (!mDragged) {
        return false;
    }
    // A position with no price leaves the last price in place but still counts as handled.
    if (const auto price = framePriceAt(frame, pos.y())) {
        mDragged->mPrice = *price;
    }
    return true;
}

bool ChartAlerts::release(const ChartFrame &frame, QPointF pos) {
    if (!mDragged) {
        return false;
    }
    move(frame, pos);
    // The drag is cleared before the hook is called, so later paints read the marks from the hook
    // alone.
    const AlertMark dropped = *std::exchange(mDragged, std::nullopt);
    if (chartAlertHooks().move) {
        chartAlertHooks().move(dropped.mId, alertLevelOf(dropped.mPrice));
    }
    return true;
}

void ChartAlerts::paint(QPainter &canvas, const ChartFrame &frame, const Symbol &symbol) const {
    std::vector<AlertMark> marks = marksOf(symbol);
    for (AlertMark &mark : marks) {
        if (mDragged && mark.mId == mDragged->mId) {
            mark.mPrice = mDragged->mPrice;
        }
    }
    drawAlertMarks(canvas, frame, marks);
}

void ChartAlerts::menuAt(const ChartFrame &frame, QPointF pos) {
    mMenuPrice = framePriceAt(frame, pos.y());
}

void ChartAlerts::addMenuEntry(QMenu &menu, QObject *owner, const Symbol &symbol) const {
    if (!chartAlertHooks().add || !mMenuPrice || *mMenuPrice <= 0) {
        return;
    }
    const double price = *mMenuPrice;
    const QString name = symbol.mName;
    const int tf = symbol.mTF;
    QAction *action = menu.addAction(text(u"menu", u"alert_at") + u' ' + alertLevelText(price));
    // The lambda copies name, timeframe and price, and checks the add hook again when it is
    // triggered.
    QObject::connect(action, &QAction::triggered, owner, [name, tf, price] {
        if (chartAlertHooks().add) {
            chartAlertHooks().add(name, tf, alertLevelOf(price));
        }
    });
}

bool ChartAlerts::addAtCrosshair(const ChartFrame &frame, const Symbol &symbol, QPointF crosshair) const {
    if (!chartAlertHooks().add) {
        return false;
    }
    // A null crosshair counts as absent, and then the last T1 bar's close is used.
    const std::optional<double> atCrosshair = crosshair.isNull() ? std::nullopt : framePriceAt(frame, crosshair.y());
    if (atCrosshair) {
        addAlert(symbol, *atCrosshair);
    } else if (!symbol.mT1Bars.empty()) {
        addAlert(symbol, symbol.mT1Bars.back().mClose);
    } else {
        return false;
    }
    return true;
}
