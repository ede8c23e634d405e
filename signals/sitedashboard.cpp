/*
 * Turns the server's dashboard text into a market day (mYmd) and eight symbol lists (mLists), and
 * answers which notes and lists belong to one symbol. The text is a 9-character head, eight date
 * digits, then "|"-separated fields such as "d1up=VNM,FPT". The constructor parses the text, then
 * hands it to saveMarketInfo, which keeps only the newest text in a shared static and lets a
 * DelayedStore call writeMarketInfo later. getSymbolFormations reads appData's trades and
 * analytics as well as this object's lists.
 */
#include "sitedashboard.h"

#include "core/appdata.h"
#include "core/appfiles.h"
#include "core/logging.h"
#include "core/translations.h"
#include "delayedstore.h"

#include <QDir>
#include <QSaveFile>

#include <exception>

namespace {

// The fields start at index HEAD + DATE = 17, after the 9-character head and the eight date
// digits.
constexpr qsizetype HEAD = 9; // "dashboard"
constexpr qsizetype DATE = 8; // yyyymmdd
constexpr qsizetype SEPARATOR = 1;
// Dividing a trade datetime by 1000000 drops its last six digits, which leaves the yyyymmdd part
// to compare with mYmd.
constexpr int64_t TIME_DIGITS = 1000000;

// The newest dashboard text not yet on disk.
QString &unsavedText() {
    // Shared by every dashboard, so a burst of saves overwrites one text, and the delayed write
    // puts only the last one on disk.
    static QString text;
    return text;
}

void writeMarketInfo() {
    if (appData.mAppDocDir.isEmpty()) {
        return;
    }
    QSaveFile file(QDir(appData.mAppDocDir).filePath(MARKET_INFO_FILE));
    // QSaveFile writes to a temporary file and replaces market_info only on commit, so a failed
    // open, write or commit leaves the old file whole.
    if (!file.open(QIODevice::WriteOnly) || file.write(unsavedText().toUtf8()) < 0 || !file.commit()) {
        spdlog::error("dashboard: market_info not saved: {}", file.errorString());
        return;
    }
    spdlog::info("{} is written", QString(MARKET_INFO_FILE));
}

DelayedStore &marketInfoStore() {
    static DelayedStore store(QString(MARKET_INFO_FILE), writeMarketInfo);
    return store;
}

void saveMarketInfo(const QString &text) {
    // The text must be stored before markChanged, because the delayed write reads unsavedText()
    // when it runs.
    unsavedText() = text;
    marketInfoStore().markChanged();
}

// The analytics notes of the newest line's fields that name the symbol.
QString analyticsNotes(const QString &name) {
    QString notes;
    if (appData.mAnalytics.isEmpty()) {
        return notes;
    }
    // Only the last analytics line is read. A field matches by substring, so one name can match
    // several fields, and their notes are joined with no separator.
    for (const QString &field : appData.mAnalytics.last().split(u'|')) {
        if (!field.contains(name)) {
            continue;
        }
        if (field.startsWith(QLatin1String("b;"))) {
            notes += text(u"msg", u"buy_list_detail");
        } else if (field.startsWith(QLatin1String("s;"))) {
            notes += text(u"msg", u"sell_list_detail");
        }
    }
    return notes;
}

QString listTitle(const QString &key) {
    if (key == QLatin1String("d1up")) {
        return text(u"msg", u"d1up");
    }
    if (key == QLatin1String("d1down")) {
        return text(u"msg", u"d1down");
    }
    if (key == QLatin1String("w1up")) {
        return text(u"msg", u"w1up");
    }
    if (key == QLatin1String("w1down")) {
        return text(u"msg", u"w1down");
    }
    if (key == QLatin1String("highvol")) {
        return text(u"msg", u"highvol");
    }
    if (key == QLatin1String("lowvol")) {
        return text(u"msg", u"lowvol");
    }
    // Any key not tested above gets the breakdown title. The only caller passes keys from KEYS.
    return key == QLatin1String("breakout") ? text(u"msg", u"breakout") : text(u"msg", u"breakdown");
}

} // namespace

SiteDashboard::SiteDashboard(const QString &text, bool save) {
    try {
        parse(text);
    } catch (const std::exception &error) {
        spdlog::error("dashboard: {}", error.what());
    }
    // Saving does not depend on parsing: a text that failed to parse is still written when save is
    // set.
    if (save) {
        saveMarketInfo(text);
    }
    QStringList lists;
    for (const auto &[key, names] : mLists) {
        lists << key + u'=' + names.join(u',');
    }
    spdlog::info("dashboard {} {}", mYmd, printable(lists.join(u' ')));
}

void SiteDashboard::parse(const QString &text) {
    // A text shorter than 17 characters is ignored and leaves mYmd at 0 and mLists empty.
    if (text.size() < HEAD + DATE) {
        return;
    }
    bool ok = false;
    // The eight digits must read as a whole number; if they do not, nothing from the text is kept.
    const int ymd = text.mid(HEAD, DATE).toInt(&ok);
    if (!ok) {
        spdlog::error("dashboard: no date in {}", printable(text.left(HEAD + DATE)));
        return;
    }
    mYmd = ymd;
    for (const QString &field : text.mid(HEAD + DATE).split(u'|', Qt::SkipEmptyParts)) {
        for (const char *key : KEYS) {
            const qsizetype length = static_cast<qsizetype>(qstrlen(key));
            // The field must be longer than the key, so "d1up" alone gives no list. Any single
            // character after the key is skipped as the separator, so in "d1up=VNM,FPT" the list
            // is [VNM, FPT].
            if (field.startsWith(QLatin1String(key)) && field.size() > length) {
                // A key that appears again in a later field replaces the earlier list.
                mLists[QString::fromLatin1(key)] = field.mid(length + SEPARATOR).split(u',', Qt::SkipEmptyParts);
            }
        }
    }
}

QString SiteDashboard::getSymbolFormations(const QString &name) const {
    QString formations;
    // Only the D1 BUY trade list is looked up. Its last trade counts only when it falls on the
    // dashboard's own day; otherwise the analytics notes are used.
    const auto trades = appData.mTrade.find(name + QStringLiteral("|D1|BUY"));
    if (trades != appData.mTrade.end() && !trades->second.empty() &&
        trades->second.back().datetime / TIME_DIGITS == mYmd) {
        formations = QStringLiteral("BUY");
    } else {
        formations = analyticsNotes(name);
    }
    for (const char *key : KEYS) {
        const auto list = mLists.find(QString::fromLatin1(key));
        if (list != mLists.end() && list->second.contains(name)) {
            // Worked example: with a BUY trade and the symbol in d1up and highvol, the result is
            // "BUY | " plus the d1up title, " | ", and the highvol title, in KEYS order.
            if (!formations.isEmpty()) {
                formations += QStringLiteral(" | ");
            }
            formations += listTitle(list->first);
        }
    }
    return formations;
}
