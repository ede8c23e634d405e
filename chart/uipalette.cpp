/*
 * Keeps the one live UiPalette in a function-local static. installUiPalette overwrites it, and
 * uiPalette hands it out by reference, so widgets that read it while painting get whatever theme
 * was installed last. named() pairs each colour with its template name, and toneColour maps a Tone
 * to one palette field.
 */
#include "uipalette.h"

namespace {

// Created on first use, so the palette exists before any widget asks for it; it holds UiPalette's
// default colours until a palette is installed.
UiPalette &current() {
    static UiPalette palette;
    return palette;
}

} // namespace

// The list is built anew at each call from the current fields, so it reflects an installed theme.
// A field left out here has no name the template can use.
std::vector<std::pair<QString, QRgb>> UiPalette::named() const {
    return {
        {QStringLiteral("window"), mWindow},
        {QStringLiteral("windowText"), mWindowText},
        {QStringLiteral("base"), mBase},
        {QStringLiteral("text"), mText},
        {QStringLiteral("mutedText"), mMutedText},
        {QStringLiteral("button"), mButton},
        {QStringLiteral("buttonText"), mButtonText},
        {QStringLiteral("highlight"), mHighlight},
        {QStringLiteral("highlightText"), mHighlightText},
        {QStringLiteral("link"), mLink},
        {QStringLiteral("divider"), mDivider},
        {QStringLiteral("titleBar"), mTitleBar},
        {QStringLiteral("titleBarText"), mTitleBarText},
        {QStringLiteral("entry"), mEntry},
        {QStringLiteral("section"), mSection},
        {QStringLiteral("accent"), mAccent},
        {QStringLiteral("disabledText"), mDisabledText},
        {QStringLiteral("error"), mError},
        {QStringLiteral("warning"), mWarning},
        {QStringLiteral("toast"), mToast},
        {QStringLiteral("toastText"), mToastText},
        {QStringLiteral("switchOnThumb"), mSwitchOnThumb},
        {QStringLiteral("switchOnTrack"), mSwitchOnTrack},
        {QStringLiteral("switchOffThumb"), mSwitchOffThumb},
        {QStringLiteral("switchOffTrack"), mSwitchOffTrack},
        {QStringLiteral("menuText"), mMenuText},
        {QStringLiteral("banner"), mBanner},
        {QStringLiteral("bannerText"), mBannerText},
        {QStringLiteral("card"), mCard},
        {QStringLiteral("cardEdge"), mCardEdge},
        {QStringLiteral("strongDivider"), mStrongDivider},
        {QStringLiteral("lightDivider"), mLightDivider},
        {QStringLiteral("switchEdge"), mSwitchEdge},
        {QStringLiteral("busy"), mBusy},
        {QStringLiteral("shadow"), mShadow},
        {QStringLiteral("watched"), mWatched},
        {QStringLiteral("unwatched"), mUnwatched},
        {QStringLiteral("header"), mHeader},
        {QStringLiteral("headerIcon"), mHeaderIcon},
        {QStringLiteral("menuGround"), mMenuGround},
        {QStringLiteral("menuChevron"), mMenuChevron},
        {QStringLiteral("errorCard"), mErrorCard},
        {QStringLiteral("errorCardText"), mErrorCardText},
        {QStringLiteral("curve"), mCurve},
        {QStringLiteral("hotZone"), mHotZone},
        {QStringLiteral("coldZone"), mColdZone},
        {QStringLiteral("curveGrid"), mCurveGrid},
        {QStringLiteral("curveText"), mCurveText},
    };
}

// Tone::Error and any value outside the enum both reach the final return, so the switch needs no
// default and a colour is always returned.
QRgb toneColour(const UiPalette &palette, Tone tone) {
    switch (tone) {
    case Tone::Text:
        return palette.mText;
    case Tone::Muted:
        return palette.mMutedText;
    case Tone::Entry:
        return palette.mEntry;
    case Tone::Section:
        return palette.mSection;
    case Tone::Accent:
        return palette.mAccent;
    case Tone::Header:
        return palette.mHeaderIcon;
    case Tone::Link:
        return palette.mLink;
    case Tone::Warning:
        return palette.mWarning;
    case Tone::Error:
        break;
    }
    return palette.mError;
}

// A default-constructed UiPalette is the light theme, because the member defaults are the light
// colours.
UiPalette lightUiPalette() {
    return {};
}

const UiPalette &uiPalette() {
    return current();
}

// Copies the whole palette over the stored object. References taken earlier from uiPalette() refer
// to that same object, so they see the new colours.
void installUiPalette(const UiPalette &palette) {
    current() = palette;
}
