/*
 * Keeps the one palette in use as a function-local static that installChartPalette overwrites by
 * assignment and chartPalette hands out by reference. It also builds the text and icon fonts,
 * picks a candle's outline from its luminance, and maps an indicator's chosen line colour to the
 * colour painted.
 */
#include "chartpalette.h"

namespace {

ChartPalette &current() {
    // Created on the first call; references from chartPalette stay valid and show the new values
    // after installChartPalette.
    static ChartPalette palette;
    return palette;
}

QFont fontOf(const QString &family, int pixelSize, bool bold) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace

QFont ChartPalette::textFont(int pixelSize, bool bold) const {
    return fontOf(mTextFamily, pixelSize, bold);
}

QFont ChartPalette::iconFont(int pixelSize) const {
    return fontOf(mIconFamily, pixelSize, false);
}

QRgb ChartPalette::candleOutline(QRgb colour, double luminance) const {
    // The light bound is checked first: with the light palette (0.8, -1.0), luminance 0.9 gives
    // mLightOutline and 0.5 gives the candle's own colour.
    if (luminance > mLightCandleFrom) {
        return mLightOutline;
    }
    return luminance < mDarkCandleBelow ? mDarkOutline : colour;
}

QRgb ChartPalette::lineColour(QRgb chosen) const {
    // The first matching pair wins; with an empty mLineDefaults the chosen colour is returned
    // unchanged.
    for (const auto &[stored, shown] : mLineDefaults) {
        if (stored == chosen) {
            return shown;
        }
    }
    return chosen;
}

std::vector<std::pair<QString, QRgb>> ChartPalette::named() const {
    return {
        {QStringLiteral("chartText"), mText},
        {QStringLiteral("chartNeutral"), mNeutral},
        {QStringLiteral("chartOffline"), mOffline},
        {QStringLiteral("suggestion"), mSuggestion},
        {QStringLiteral("suggestionText"), mSuggestionText},
        {QStringLiteral("notice"), mNotice},
        {QStringLiteral("noticeText"), mNoticeText},
        {QStringLiteral("dsNotice"), mDsNotice},
        {QStringLiteral("dsNoticeText"), mDsNoticeText},
    };
}

ChartPalette lightChartPalette() {
    return {};
}

const ChartPalette &chartPalette() {
    return current();
}

void installChartPalette(const ChartPalette &palette) {
    current() = palette;
}
