#include "chartpalette.h"

// A dark chart in the manner of the trading desks' night screens: a blue-black ground, grey text
// and lines, and brighter blues and reds, so that marks keep their meaning at a lower glare.
ChartPalette darkChartPalette() {
    ChartPalette palette;
    palette.mPanelFrame = 0xFF787B86;
    palette.mPanelText = 0xFFD1D4DC;
    palette.mLabelBox = 0xFF2A2E39;
    palette.mZeroLine = 0xFF363A45;
    palette.mLevelLine = 0xFF4A4E59;

    palette.mBackground = 0xFF131722;
    palette.mText = 0xFFD1D4DC;
    palette.mChartFrame = 0xFF787B86;
    palette.mDividerGrip = 0xFF9598A1;
    palette.mGrid = 0xFF676A75;
    palette.mPriceUp = 0xFF1E63D8;
    palette.mPriceDown = 0xFFC62828;
    palette.mTagText = 0xFFFFFFFF;
    palette.mBodyBackground = 0xFF131722;
    palette.mCrosshairLine = 0xFF9598A1;
    palette.mCrosshairTag = 0xFF3F51B5;
    palette.mOffline = 0xFFEF5350;
    palette.mStaleTag = 0xFF5D606B;
    palette.mStaleText = 0xFFB2B5BE;
    palette.mStaleNote = 0xFF2A2E39;
    palette.mOfflineBanner = 0xFF434651;
    palette.mOfflineBannerText = 0xFFFFFFFF;
    palette.mLightOutline = 0xFF000000;
    palette.mDarkOutline = 0xFF9598A1;
    palette.mLightCandleFrom = 2.0;
    palette.mDarkCandleBelow = 0.05;
    palette.mVolumeUp = 0xFF448AFF;
    palette.mVolumeDown = 0xDDB2B5BE;
    // The defaults darker than 3:1 on the ground, lightened within their hue.
    palette.mLineDefaults = {
        {0xFF795548, 0xFFA1887F}, // brown: the default of most indicators
        {0xFF0000FF, 0xFF7C83FD}, // Ichimoku's kijun
        {0xFF3F51B5, 0xFF7986CB}, // indigo: Parabolic SAR, Supertrend
        {0xFF673AB7, 0xFF9575CD}, // deep purple: ATR
    };

    palette.mBuyMark = 0xFF42A5F5;
    palette.mSellMark = 0xFFEF5350;
    palette.mDsMark = 0xFFEF5350;
    palette.mPivotLow = 0xFFEF5350;
    palette.mPivotHigh = 0xFF42A5F5;
    palette.mBullish = 0xFF42A5F5;
    palette.mBearish = 0xFFEF5350;
    palette.mNeutral = 0xFF9E9E9E;
    palette.mPatternNames = 0xFFBCAAA4;
    palette.mTipBackground = 0xFF2A2E39;
    palette.mTipText = 0xFFD1D4DC;

    palette.mDepthFrame = 0xFF434651;
    palette.mDepthHeader = 0xFF5D4037;
    palette.mDepthHeaderText = 0xFFFFFFFF;
    palette.mDepthCell = 0xE6283593;
    palette.mDepthCellText = 0xFFFFFFFF;
    palette.mDepthStaleHeader = 0xFF424242;
    palette.mDepthStaleHeaderText = 0xFFE0E0E0;
    palette.mDepthStaleCell = 0xE6303030;
    palette.mDepthStaleCellText = 0xFFBDBDBD;
    palette.mDepthStaleNote = 0xFF2A2E39;
    palette.mDepthStaleNoteText = 0xFFD1D4DC;

    palette.mSuggestion = 0xFF1B5E20;
    palette.mSuggestionText = 0xFFFFFFFF;
    palette.mNotice = 0xFFC62828;
    palette.mNoticeText = 0xFFFFFFFF;
    palette.mDsNotice = 0xFF4E342E;
    palette.mDsNoticeText = 0xFFFFFFFF;
    return palette;
}
