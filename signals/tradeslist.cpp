/*
 * A widget with two tabs of generated trades, one for world symbols and one for VN. Each tab shows
 * a notice row, recent trades newer than mCutoff, and one row per trade key, with a tapped key
 * expanded to list its trades. build rebuilds a tab's whole content from appData.mTrade and keeps
 * the scroll position, and tapKey calls it after each expand or collapse. tapTrade runs
 * showTradeOnChart detached: mSwitching blocks further taps until it finishes, and the list closes
 * when the trade was shown. Each tab's Tab state (area, world flag, expanded key) lives in mTabs,
 * indexed by WORLD_TAB and VN_TAB.
 */
#include "tradeslist.h"

#include "chart/appstyle.h"
#include "core/appdata.h"
#include "core/detached.h"
#include "core/logging.h"
#include "core/translations.h"
#include "screenparts.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int EXPAND_SCROLL = 60;
constexpr int EXPAND_SCROLL_MS = 100;
constexpr int TAB_ICON = 22;

const QString WORLD_FAQ = QStringLiteral("https://tessaro.app/en/faq/signals");
const QString VN_FAQ = QStringLiteral("https://tessaro.app/vi/faq/signals");

QWidget *faqRow(bool world) {
    // The notice row is a warning icon next to a link label, whose text and target depend on the
    // tab.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(iconLabel(WARNING_GLYPH, Tone::Error, TAB_ICON));
    layout->addWidget(world ? linkLabel(QStringLiteral("Please read Signals FAQ first!"), WORLD_FAQ)
                            : linkLabel(QStringLiteral("Thông tin quan trọng !"), VN_FAQ),
                      1);
    return row;
}

QLabel *heading(const QString &text) {
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setContentsMargins(12, 10, 12, 4);
    return label;
}

QIcon flagIcon() {
    return QIcon(QStringLiteral(":/assets/images/vn.png"));
}

QIcon globeIcon() {
    // The glyph is drawn on a transparent pixmap twice the tab icon size, in the accent colour,
    // and the icon is scaled from it.
    QPixmap pixmap(TAB_ICON * 2, TAB_ICON * 2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(TAB_ICON * 2);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(uiPalette().mAccent));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QString(GLOBE_GLYPH));
    return QIcon(pixmap);
}

} // namespace

TradesList::TradesList(QDateTime nowUtc, QWidget *parent)
    : QWidget(parent)
    , mTabWidget(new QTabWidget)
    , mCutoff(recentCutoff(nowUtc)) {
    setObjectName(QStringLiteral("TradesList"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleBar(text(u"menu", u"trades"), this));
    layout->addWidget(mTabWidget, 1);
    mTabWidget->setIconSize(QSize(TAB_ICON, TAB_ICON));
    // Each tab's area is created and stored in mTabs before build, because build reads the area's
    // scroll bar.
    for (int tab : {WORLD_TAB, VN_TAB}) {
        mTabs[static_cast<size_t>(tab)].world = tab == WORLD_TAB;
        auto *area = new QScrollArea;
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        mTabs[static_cast<size_t>(tab)].area = area;
        mTabWidget->addTab(area, tab == WORLD_TAB ? globeIcon() : flagIcon(), QString());
        build(tab);
    }
}

void TradesList::build(int tab) {
    Tab &state = mTabs[static_cast<size_t>(tab)];
    // The old scroll value is read before the content is replaced and set again afterwards, so
    // expanding a key does not jump back to the top.
    const int scrolled = state.area->verticalScrollBar()->value();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(faqRow(state.world));
    column->addWidget(divider(true));
    // With no trades at all, each tab shows only the notice and a heading, and no recent or key
    // rows.
    if (appData.mTrade.empty()) {
        column->addWidget(heading(text(u"msg", u"no_gensigs")));
    } else {
        addRecent(*column, state.world);
        addKeys(*column, tab);
    }
    column->addStretch(1);
    // QScrollArea::setWidget deletes the previous content widget, so every row from the last build
    // is gone after this line.
    state.area->setWidget(content);
    state.area->verticalScrollBar()->setValue(scrolled);
}

void TradesList::addRecent(QVBoxLayout &column, bool world) {
    // Rows are separated by thin dividers, and the section ends with a thick one. With no recent
    // trades nothing is added, not even the heading.
    const std::vector<TradeInfo> recent = recentTrades(world, mCutoff);
    if (recent.empty()) {
        return;
    }
    column.addWidget(heading(text(u"msg", u"new_trades")));
    for (size_t i = 0; i < recent.size(); ++i) {
        if (i > 0) {
            column.addWidget(divider(false));
        }
        column.addWidget(tradeRow(recent[i], world, true));
    }
    column.addWidget(divider(true));
}

void TradesList::addKeys(QVBoxLayout &column, int tab) {
    const Tab &state = mTabs[static_cast<size_t>(tab)];
    // Every key returned for the tab must exist in appData.mTrade, because at() is used.
    for (const QString &key : tabTradeKeys(state.world)) {
        const std::vector<Trade> &trades = appData.mTrade.at(key);
        // The tab and the key are copied into the callback, because the row outlives this loop.
        auto *row = new TappableFrame([this, tab, key] { tapKey(tab, key); });
        row->setObjectName(QStringLiteral("keyRow"));
        row->setProperty("tradeKey", key);
        QLabel *label = plainLabel(key + QStringLiteral(" (") + QString::number(trades.size()) + u')');
        QFont font = label->font();
        // The expanded key is bold. At most one key per tab is expanded.
        font.setBold(state.expanded == key);
        label->setFont(font);
        row->mLayout->addWidget(label);
        column.addWidget(row);
        if (state.expanded == key) {
            // Trades are listed from the last one stored to the first, without the timeframe, each
            // followed by a thick divider.
            for (auto trade = trades.rbegin(); trade != trades.rend(); ++trade) {
                column.addWidget(tradeRow(tradeInfoOf(key, *trade), state.world, false));
                column.addWidget(divider(true));
            }
        }
    }
}

QWidget *TradesList::tradeRow(const TradeInfo &info, bool world, bool withTimeframe) {
    // The whole TradeInfo is copied into the callback, since the caller's value does not outlive
    // the row.
    auto *row = new TappableFrame([this, info] { tapTrade(info); });
    row->setObjectName(QStringLiteral("tradeRow"));
    // The property holds the same "symbol|timeframe|direction" form that appData.mTrade uses as
    // its key, together with the trade's datetime.
    row->setProperty("tradeKey", info.symbol + u'|' + info.timeframe + u'|' + info.direction);
    row->setProperty("tradeDateTime", QVariant::fromValue<qlonglong>(info.trade.datetime));
    QLabel *name = plainLabel(withTimeframe ? info.symbol + u' ' + info.timeframe : info.symbol);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    name->setMinimumWidth(130);
    row->mLayout->addWidget(name);
    row->mLayout->addWidget(plainLabel(tradeDateText(info, world)), 1);
    QLabel *result = plainLabel(tradeResultText(info.trade));
    result->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->mLayout->addWidget(result);
    return row;
}

void TradesList::tapKey(int tab, const QString &key) {
    Tab &state = mTabs[static_cast<size_t>(tab)];
    // Tapping the expanded key collapses it. Tapping another key expands that key and collapses
    // the previous one.
    const bool expanding = state.expanded != key;
    state.expanded = expanding ? std::optional<QString>(key) : std::nullopt;
    build(tab);
    if (expanding) {
        QScrollBar *bar = state.area->verticalScrollBar();
        // After expanding, the view scrolls 60 pixels further down over 100 ms, and the animation
        // deletes itself when it stops.
        auto *scroll = new QPropertyAnimation(bar, "value", this);
        scroll->setDuration(EXPAND_SCROLL_MS);
        scroll->setEasingCurve(QEasingCurve::OutCubic);
        scroll->setEndValue(bar->value() + EXPAND_SCROLL);
        scroll->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void TradesList::tapTrade(const TradeInfo &info) {
    // While a switch is pending, further taps are ignored.
    if (mSwitching) {
        return;
    }
    mSwitching = true;
    startDetached(
        [](QPointer<TradesList> self, TradeInfo trade) -> QCoro::Task<> {
            const bool shown = co_await showTradeOnChart(trade);
            if (self) {
                self->mSwitching = false;
                if (shown) {
                    // The list stays open when the trade could not be shown, and it can be tapped
                    // again.
                    self->close();
                }
            }
        }(this, info),
        QStringLiteral("show trade"));
}
