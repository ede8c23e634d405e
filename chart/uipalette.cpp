#include "uipalette.h"

namespace {

UiPalette &current() {
    static UiPalette palette;
    return palette;
}

} // namespace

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
        {QStringLiteral("sectionIcon"), mSectionIcon},
        {QStringLiteral("disabledText"), mDisabledText},
        {QStringLiteral("error"), mError},
        {QStringLiteral("toast"), mToast},
        {QStringLiteral("toastText"), mToastText},
        {QStringLiteral("switchOnThumb"), mSwitchOnThumb},
        {QStringLiteral("switchOnTrack"), mSwitchOnTrack},
        {QStringLiteral("switchOffThumb"), mSwitchOffThumb},
        {QStringLiteral("switchOffTrack"), mSwitchOffTrack},
    };
}

UiPalette lightUiPalette() {
    return {};
}

const UiPalette &uiPalette() {
    return current();
}

void installUiPalette(const UiPalette &palette) {
    current() = palette;
}
