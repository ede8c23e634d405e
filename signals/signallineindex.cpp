/*
 * Caches where each trade's line sits in appData.mGenSigs, keyed by trade key and packed datetime.
 * Each place keeps a copy of its line, so a lookup trusts it only while the list still holds that
 * exact text at that position. Otherwise find rebuilds the whole index from the list and tries
 * once more.
 */
#include "signallineindex.h"

#include "core/appdata.h"
#include "signalline.h"

namespace {

constexpr qsizetype STALE_SLACK = 64;

} // namespace

std::optional<qsizetype> SignalLineIndex::find(const QString &key, int64_t when) {
    const std::pair<QString, qint64> trade{key, when};
    if (const auto at = trusted(trade)) {
        return at;
    }
    rebuild();
    return trusted(trade);
}

void SignalLineIndex::put(const QString &key, int64_t when, qsizetype at, const QString &line) {
    // insert replaces any place already stored for the same trade, so during a rebuild the later
    // of two duplicate lines wins.
    mPlaces.insert({key, when}, Place{at, line});
    // Far more places than lines: the list was replaced, and the places of its old lines would
    // pile up.
    if (mPlaces.size() > 2 * appData.mGenSigs.size() + STALE_SLACK) {
        // A rebuild's own puts never pass this bound, because it stores at most one place per
        // line.
        rebuild();
    }
}

void SignalLineIndex::clear() {
    mPlaces.clear();
}

void SignalLineIndex::rebuild() {
    mPlaces.clear();
    for (qsizetype at = 0; at < appData.mGenSigs.size(); ++at) {
        if (const auto read = readSignalLine(appData.mGenSigs[at])) {
            put(read->mKey, read->mWhen, at, appData.mGenSigs[at]);
        }
    }
}

std::optional<qsizetype> SignalLineIndex::trusted(const std::pair<QString, qint64> &trade) const {
    const auto place = mPlaces.constFind(trade);
    // A stale position that is past the end of the list, or that now holds another text, reads as
    // not found.
    if (place == mPlaces.cend() || place->mAt >= appData.mGenSigs.size() ||
        appData.mGenSigs[place->mAt] != place->mLine) {
        return std::nullopt;
    }
    return place->mAt;
}
