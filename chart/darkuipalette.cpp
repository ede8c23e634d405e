#include "uipalette.h"

// The widgets' night colours match the dark chart's ground, so that a page over a chart reads as
// the same program; accents are the light ones lifted until they read on the dark ground.
UiPalette darkUiPalette() {
    UiPalette palette;
    palette.mWindow = 0xFF1E222D;
    palette.mWindowText = 0xFFD1D4DC;
    palette.mBase = 0xFF131722;
    palette.mText = 0xFFD1D4DC;
    palette.mMutedText = 0xFF9598A1;
    palette.mButton = 0xFF2A2E39;
    palette.mButtonText = 0xFFD1D4DC;
    palette.mHighlight = 0xFF2962FF;
    palette.mHighlightText = 0xFFFFFFFF;
    palette.mLink = 0xFF64B5F6;
    palette.mDivider = 0xFF787B86;
    palette.mTitleBar = 0xFF2A2E39;
    palette.mTitleBarText = 0xFFFFFFFF;
    palette.mEntry = 0xFFB39DDB;
    palette.mSection = 0xFFE0E3EB;
    palette.mAccent = 0xFF9FA8DA;
    palette.mDisabledText = 0xFF8A8D96;
    palette.mError = 0xFFEF5350;
    palette.mWarning = 0xFFFFB74D;
    palette.mErrorCard = 0xFFC62828;
    palette.mBanner = 0xFF1B5E20;
    palette.mCard = 0xFF1E222D;
    palette.mCardEdge = 0xFF434651;
    palette.mStrongDivider = 0xFFB2B5BE;
    palette.mLightDivider = 0xFF434651;
    palette.mCurve = 0xFF64B5F6;
    palette.mHotZone = 0x40EF5350;
    palette.mColdZone = 0x4066BB6A;
    palette.mCurveGrid = 0xFF2A2E39;
    palette.mCurveText = 0xFFB2B5BE;
    palette.mToast = 0xFFE0E3EB;
    palette.mToastText = 0xFF131722;
    palette.mSwitchOnThumb = 0xFF66BB6A;
    palette.mSwitchOnTrack = 0xFF33691E;
    palette.mSwitchOffThumb = 0xFFBDBDBD;
    palette.mSwitchOffTrack = 0xFF5D606B;
    palette.mBusy = 0xFF64B5F6;
    palette.mWatched = 0xFFEF5350;
    palette.mUnwatched = 0xFF64B5F6;
    palette.mHeader = 0xFF2A2E39;
    palette.mHeaderIcon = 0xFFD1D4DC;
    return palette;
}
