#pragma once

// Every colour, text size and font family the chart and the indicators paint with, in one object.
// A theme (a dark one, say) installs another palette; the painting code never names a colour of
// its own. Indicator line colours are not here: they are the indicators' parameters, chosen by
// the user, and so are the up-bar and down-bar colours of the application state.

#include <QFont>
#include <QRgb>
#include <QString>

#include <array>
#include <utility>
#include <vector>

struct ChartPalette {
    QString mTextFamily = QStringLiteral("DejaVu Sans");
    QString mIconFamily = QStringLiteral("Material Icons");

    // --- Indicator panels and their label column ---
    QRgb mPanelFrame = 0xFF000000; // the line under each panel
    QRgb mPanelText = 0xFF000000;  // panel captions and scale labels
    QRgb mLabelBox = 0xFFE0E0E0;   // behind a panel's value labels
    QRgb mZeroLine = 0xFFE0E0E0;
    QRgb mLevelLine = 0xFFBDBDBD; // the 20 and 80 lines of the RSI, the ADX turning marks
    int mCaptionSize = 12;
    int mLabelSize = 9;

    // --- The price area, grids and texts ---
    // The tags' grounds, the pivot prices, the pattern marks and the offline glyph are a shade
    // darker than the material colours first chosen, so that their texts read at 4.5:1 (the
    // tags' white text, the marks' codes on the body's grey).
    QRgb mBackground = 0xFFFFFFFF;  // behind a chart painted into an image
    QRgb mText = 0xFF000000;        // status text, price and time labels, OHLC line, names
    QRgb mChartFrame = 0xFF000000;  // the edges of the price area
    QRgb mDividerGrip = 0xFF424242; // the grip lines on the divider to the panels
    // Price and time grid lines, dotted: the colour reads at 3:1 on both grounds, the dots keep
    // the grid behind the candles.
    QRgb mGrid = 0xFF7A7A7A;
    QRgb mPriceUp = 0xFF1976D2;        // last-price tag of a rising last bar
    QRgb mPriceDown = 0xFFD32F2F;      // last-price tag of a falling last bar
    QRgb mTagText = 0xFFFFFFFF;        // text on the last-price tag and the crosshair labels
    QRgb mBodyBackground = 0xFFE0E0E0; // behind a chart window's body
    // The crosshair itself, dashed: at least 3:1 in contrast to both backgrounds (5.9:1 on the
    // body's grey), so that it shows wherever it crosses.
    QRgb mCrosshairLine = 0xFF3949AB;
    QRgb mCrosshairTag = 0xFF3F51B5;  // behind the crosshair's price and date
    QRgb mOffline = 0xFFB71C1C;       // the offline glyph and the "no connection" note
    QRgb mStaleTag = 0xFF757575;      // the last-price tag while offline
    QRgb mStaleText = 0xFF616161;     // "last update" beside it
    QRgb mStaleNote = 0xFFEEEEEE;     // behind that text
    QRgb mOfflineBanner = 0xFF616161; // the strip across the top of the body while offline
    QRgb mOfflineBannerText = 0xFFFFFFFF;
    QRgb mLightOutline = 0xFF000000; // outline and wick of a candle too light to see
    QRgb mDarkOutline = 0xFF000000;  // outline and wick of a candle too dark to see
    // Candles brighter than the first or darker than the second (relative luminance) blend into
    // the background and get an outline; a bound outside 0..1 outlines none.
    double mLightCandleFrom = 0.8;
    double mDarkCandleBelow = -1.0;
    QRgb mVolumeUp = 0xFF448AFF;
    QRgb mVolumeDown = 0xDD000000;

    // --- Marks over the bars ---
    QRgb mBuyMark = 0xFF2196F3;       // trade signals and buy-list days
    QRgb mSellMark = 0xFFF44336;      // sell-list days
    QRgb mDsMark = 0xFFF44336;        // "ds" days
    QRgb mPivotLow = 0xFFB71C1C;      // the price under a pivot low
    QRgb mPivotHigh = 0xFF0D47A1;     // the price over a pivot high
    QRgb mBullish = 0xFF0D47A1;       // pattern marks
    QRgb mBearish = 0xFFB71C1C;       //
    QRgb mNeutral = 0xFF616161;       //
    QRgb mPatternNames = 0xFF795548;  // the names of the patterns under the crosshair
    QRgb mTipBackground = 0xFFFFF8E1; // the box naming the patterns of the mark under the pointer
    QRgb mTipText = 0xFF212121;

    // --- Window links and the replay bar ---
    // The link groups' colours, in group order (group 1 first); each stands out on the header.
    std::array<QRgb, 5> mLinkGroups{0xFFE53935, 0xFFFB8C00, 0xFFFFEB3B, 0xFF43A047, 0xFF8E24AA};
    QRgb mLinkNone = 0xFF000000;     // the link marker of a window in no group
    QRgb mReplayBar = 0xFF37474F;    // the replay bar across the bottom of the page
    QRgb mReplayText = 0xFFFFFFFF;   // its texts and buttons
    QRgb mReplayHeader = 0xFFB0BEC5; // the header of a window in replay: its black and coloured icons show

    // --- The depth table over the price area ---
    QRgb mDepthFrame = 0xFF757575;
    QRgb mDepthHeader = 0xFFFFCCBC;
    QRgb mDepthHeaderText = 0xFF000000;
    QRgb mDepthCell = 0xB39FA8DA;
    QRgb mDepthCellText = 0xFF000000;
    QRgb mDepthStaleHeader = 0xFFBDBDBD;
    QRgb mDepthStaleHeaderText = 0xFF424242;
    QRgb mDepthStaleCell = 0xC8E0E0E0;
    QRgb mDepthStaleCellText = 0xFF616161;
    QRgb mDepthStaleNote = 0xFFE0E0E0;
    QRgb mDepthStaleNoteText = 0xFF424242;

    // --- Widgets over the chart: the symbol suggestions and the notices ---
    QRgb mSuggestion = 0xFF69F0AE; // opaque: the chart's text must not show through the list
    QRgb mSuggestionText = 0xFF000000;
    QRgb mNotice = 0xFFD32F2F;
    QRgb mNoticeText = 0xFFFFFFFF;
    QRgb mDsNotice = 0xFFD7CCC8; // the notice of a "ds" day
    QRgb mDsNoticeText = 0xFF000000;

    int mStatusSize = 16;      // "no data" and the loading status
    int mTagSize = 9;          // price and time labels, tags, pivot prices
    int mInfoLineSize = 12;    // the OHLC and volume line
    int mNameSize = 14;        // the instrument's long name
    int mGlyphSize = 32;       // the offline glyph
    int mPatternCodeSize = 10; // the code in a pattern mark
    int mPatternNamesSize = 18;

    // The text font at a size in logical pixels. Hinting is off, so that a text is as wide at a
    // device pixel ratio of 2 as at 1 and the layout does not change with the screen.
    [[nodiscard]] QFont textFont(int pixelSize, bool bold = false) const;
    [[nodiscard]] QFont iconFont(int pixelSize) const;
    // The colours the style sheet names, by the names it uses ("@chartText@").
    [[nodiscard]] std::vector<std::pair<QString, QRgb>> named() const;
    // What outlines a candle of this colour: its own colour unless it blends into the background.
    [[nodiscard]] QRgb candleOutline(QRgb colour, double luminance) const;

    // The indicators' default line colours that do not read on this palette's ground, each with
    // the colour painted instead. Only the painting changes: the stored parameter stays the
    // user's, and a colour chosen otherwise is painted as chosen.
    std::vector<std::pair<QRgb, QRgb>> mLineDefaults;

    // The colour a line of the chosen colour is painted in.
    [[nodiscard]] QRgb lineColour(QRgb chosen) const;
};

// The two themes' palettes: the light one is the look the program always had.
ChartPalette lightChartPalette();
ChartPalette darkChartPalette();

// The palette in use.
const ChartPalette &chartPalette();

// Replaces the palette in use; the next paint uses it.
void installChartPalette(const ChartPalette &palette);
