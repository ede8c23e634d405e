#include "watchlistpage.h"

#include "chart/symbolformations.h"
#include "chart/symbolpick.h"
#include "chart/taprow.h"
#include "core/appdata.h"
#include "core/logging.h"
#include "core/symbolservices.h"
#include "core/translations.h"
#include "platform/formfactor.h"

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

WatchList::WatchList(QWidget *host)
    : SettingsPage(QStringLiteral("Watchlist"), host) {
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
    if (isFx(name)) {
        subtitle = text(u"msg", u"no_fx_alert");
    }
    row->setSubtitle(subtitle, QFont(), Tone::Muted);
    row->onTap = [this, name] { pick(name); };
    row->onSwipe = [this, name] { remove(name); };
    addRow(row);
}

void WatchList::remove(const QString &name) {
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
    if (!isShownInAnyWindow(name)) {
        showInTopWindow(name);
    }
    close();
}
