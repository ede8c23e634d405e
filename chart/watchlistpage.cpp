/*
 * Builds the watchlist page from appData.mWatchList: hint rows, then one TapRow for each symbol.
 * Each row shows the short name, the formations or an FX note as its subtitle, and a two-line
 * quote on the right. WatchQuotes reports each quote update through showQuote, which recolours the
 * quote and flashes it when the live last price has moved. A tap opens the symbol and closes the
 * page; a swipe removes the symbol, stores the settings and rebuilds on a later turn of the event
 * loop.
 */
#include "watchlistpage.h"

#include "analysis/chartpalette.h"
#include "analysis/indicatorpainting.h"
#include "chart/quotetext.h"
#include "chart/symbolformations.h"
#include "chart/symbolpick.h"
#include "chart/syminfostate.h"
#include "chart/taprow.h"
#include "core/appdata.h"
#include "core/appfiles.h"
#include "core/logging.h"
#include "core/symbolfile.h"
#include "core/symbolservices.h"
#include "core/translations.h"
#include "platform/formfactor.h"

#include <QFile>
#include <QTimer>

namespace {

constexpr int INSET = 16;
constexpr char32_t INFO_GLYPH = 0xE88E;
constexpr char32_t WARNING_GLYPH = 0xE002;

QFont hintFont() {
    QFont font;
    font.setItalic(true);
    return font;
}

QFont titleFont() {
    QFont font;
    font.setBold(true);
    return font;
}

} // namespace

// Loads the symbol info file into a SymInfoState and maps each mVnStocks entry's name to its
// longName. A missing path or file yields an empty map, and the rows then show no short name.
QHash<QString, QString> symbolShortNames() {
    QHash<QString, QString> names;
    const std::optional<QString> path = appFilePath(SYMINFO_FILE);
    if (!path || !QFile::exists(*path)) {
        return names;
    }
    QFile file(*path);
    SymInfoState state;
    state.load(file, {}, {});
    for (const StockEntry &stock : state.mVnStocks) {
        names.insert(stock.name, stock.longName);
    }
    return names;
}

QString watchQuoteText(const WatchQuote &quote) {
    // Without a quote, the line shows the dash while the symbol is live and the not-live text
    // otherwise.
    if (!quote.mQuote) {
        return quote.mLive ? QString::fromUtf8(NO_VALUE) : text(u"msg", u"not_live");
    }
    if (!quote.mLive) {
        // The stored price is no current one: it says so rather than pass for live.
        return lastText(quote.mQuote) + QStringLiteral("\n") + text(u"msg", u"not_live");
    }
    const QString change = changeText(quote.mQuote);
    // The change and percent are joined to the last price only when changeText returns text;
    // otherwise the first line is the last price alone.
    const QString first =
        change.isEmpty() ? lastText(quote.mQuote)
                         : QStringLiteral("%1  %2  %3").arg(lastText(quote.mQuote), change, percentText(quote.mQuote));
    return first + QLatin1Char('\n') +
           text(u"msg", u"quote_line")
               .arg(volumeText(quote.mQuote), formatLabel(quote.mQuote->mHigh), formatLabel(quote.mQuote->mLow));
}

WatchList::WatchList(QWidget *host)
    : SettingsPage(QStringLiteral("Watchlist"), host)
    , mShortNames(symbolShortNames()) {
    mQuotes.setNames(appData.mWatchList);
    connect(&mQuotes, &WatchQuotes::changed, this, &WatchList::showQuote);
    rebuild();
}

void WatchList::rebuild() {
    clearRows();
    // A desktop opens the chart's menu with the right button; a phone with a long press.
    addHint(isMobile() ? QStringLiteral("add_watchlist_item") : QStringLiteral("add_watchlist_item_desktop"));
    if (!appData.mWatchList.isEmpty()) {
        addHint(QStringLiteral("remove_watchlist_item"));
    }
    for (const QString &name : appData.mWatchList) {
        addEntry(name);
    }
    mQuotes.setNames(appData.mWatchList);
}

void WatchList::addHint(const QString &key) {
    auto *row = new TapRow(text(u"msg", key), hintFont(), Tone::Link, INSET);
    row->setIcon(INFO_GLYPH, Tone::Link);
    row->setCursor(Qt::ArrowCursor);
    addRow(row);
}

void WatchList::addEntry(const QString &name) {
    auto *row = new TapRow(name, titleFont(), Tone::Text, INSET);
    row->setObjectName(QStringLiteral("watch_") + name);
    const std::optional<QString> formations = symbolFormations(name);
    if (formations && !formations->isEmpty()) {
        row->setIcon(WARNING_GLYPH, Tone::Warning);
    }
    QString subtitle = formations.value_or(QString::fromUtf8(NO_VALUE));
    // An FX symbol shows a note in place of its formations, but the warning icon is still set when
    // formations exist.
    if (isFx(name)) {
        subtitle = text(u"msg", u"no_fx_alert");
    }
    const QString shortName = mShortNames.value(name);
    // A known short name goes on its own line above the subtitle.
    row->setSubtitle(shortName.isEmpty() ? subtitle : shortName + QLatin1Char('\n') + subtitle, QFont(), Tone::Muted);
    row->onTap = [this, name] { pick(name); };
    row->onSwipe = [this, name] { remove(name); };
    addRow(row);
    // Forgetting the last shown price means the first quote for a new row sets a baseline instead
    // of comparing against an older row's price.
    mShownLast.remove(name); // a new row does not flash
    showQuote(name);
}

void WatchList::showQuote(const QString &name) {
    // Rows are found by the object name that addEntry gives them. A name whose row is gone, or not
    // built yet, is ignored.
    auto *row = findChild<TapRow *>(QStringLiteral("watch_") + name);
    if (row == nullptr) {
        return;
    }
    const WatchQuote quote = mQuotes.quote(name);
    // A live quote takes its change colour; a stored one takes the palette's stale text colour.
    const QRgb colour = quote.mLive ? changeColour(quote.mQuote) : chartPalette().mStaleText;
    row->setTrailing(watchQuoteText(quote), colour);
    if (!quote.mQuote) {
        return;
    }
    const auto shown = mShownLast.find(name);
    // Flashes only when a price was shown before for this name, the new one differs and the quote
    // is live: the up colour for a rise, the down colour for a fall.
    if (shown != mShownLast.end() && *shown != quote.mQuote->mLast && quote.mLive) {
        row->flashTrailing(quote.mQuote->mLast > *shown ? chartPalette().mPriceUp : chartPalette().mPriceDown);
    }
    mShownLast.insert(name, quote.mQuote->mLast);
}

void WatchList::remove(const QString &name) {
    // removeAll drops the symbol wherever it occurs in the list.
    appData.mWatchList.removeAll(name);
    appData.mToSaveSetting = true;
    if (symbolServices().writeSettings) {
        symbolServices().writeSettings();
    } else {
        spdlog::info("watchlist: no settings writer; {} is removed for this run", name);
    }
    // The swiped row is among the rows a rebuild deletes; it must return from its event first.
    QTimer::singleShot(0, this, &WatchList::rebuild);
}

void WatchList::pick(const QString &name) {
    // A symbol already shown in some chart window is not opened again; the page closes either way.
    if (!isShownInAnyWindow(name)) {
        showInTopWindow(name);
    }
    close();
}
