#pragma once

// Every colour of the widgets around the chart (pages, title bars, rows, switches, toasts), in one
// object, as the chart's colours are in ChartPalette. The application style (chart/appstyle.h)
// turns it into Qt's palette and the one style sheet; widgets that paint themselves read it here.

#include <QRgb>
#include <QString>

#include <utility>
#include <vector>

struct UiPalette {
    QRgb mWindow = 0xFFEFEFEF; // Fusion's own light grey behind the widgets
    QRgb mWindowText = 0xFF000000;
    QRgb mBase = 0xFFFFFFFF; // fields, lists and page bodies
    QRgb mText = 0xFF000000;
    QRgb mMutedText = 0xFF616161; // subtitles, notes, the build line
    QRgb mButton = 0xFFEFEFEF;
    QRgb mButtonText = 0xFF000000;
    QRgb mHighlight = 0xFF1976D2;
    QRgb mHighlightText = 0xFFFFFFFF;
    QRgb mLink = 0xFF1565C0;
    QRgb mDivider = 0xFF000000; // between the rows of the settings pages
    QRgb mTitleBar = 0xFF37474F;
    QRgb mTitleBarText = 0xFFFFFFFF;
    QRgb mEntry = 0xFF673AB7;   // the entries of the settings pages
    QRgb mSection = 0xFF000000; // their section titles
    QRgb mAccent = 0xFF3F51B5;  // section icons, the browser's names, the keys of a shortcut
    QRgb mDisabledText = 0xFF757575;
    QRgb mError = 0xFFC62828; // a refused field's frame and message
    QRgb mWarning = 0xFFE65100;
    QRgb mErrorCard = 0xFFD32F2F; // the card that stands for a view that failed to build
    QRgb mErrorCardText = 0xFFFFFFFF;
    QRgb mBanner = 0xFF2E7D32; // a push message over the home page
    QRgb mBannerText = 0xFFFFFFFF;
    QRgb mCard = 0xFFFFFFFF; // an alert's card on the notifications page
    QRgb mCardEdge = 0xFFC8C8C8;
    QRgb mStrongDivider = 0xFF000000;
    QRgb mLightDivider = 0xFFD0D0D0; // between the signal screens' rows
    QRgb mCurve = 0xFF1565C0;        // the strength curve
    QRgb mHotZone = 0x28D32F2F;      // its upper fifth
    QRgb mColdZone = 0x282E7D32;     // its lower fifth
    QRgb mCurveGrid = 0xFFE0E0E0;
    QRgb mCurveText = 0xFF424242;
    QRgb mToast = 0xFF323232;
    QRgb mToastText = 0xFFFFFFFF;
    QRgb mSwitchOnThumb = 0xFF4CAF50;
    QRgb mSwitchOnTrack = 0xFFB2FF59;
    QRgb mSwitchOffThumb = 0xFFFAFAFA;
    QRgb mSwitchOffTrack = 0xFF9E9E9E;
    QRgb mSwitchEdge = 0x40000000;
    QRgb mBusy = 0xFF2196F3;       // the loading spinner
    QRgb mShadow = 0xFF000000;     // under a chart window, faded by the window itself
    QRgb mWatched = 0xFFF44336;    // the watchlist's heart of a watched symbol
    QRgb mUnwatched = 0xFF2196F3;  // and of one not watched
    QRgb mHeader = 0xFF448AFF;     // a chart window's header
    QRgb mHeaderIcon = 0xFF000000; // its buttons' glyphs, one colour that reads on it
    // The side menu lies on its picture in both themes: its colours are the picture's.
    QRgb mMenuGround = 0xFF37474F; // where the picture is missing
    QRgb mMenuText = 0xFFFFFFFF;
    QRgb mMenuChevron = 0xFF9E9E9E;

    // Every colour, by the name the style sheet's template writes it with ("@window@").
    [[nodiscard]] std::vector<std::pair<QString, QRgb>> named() const;
};

// What a text or glyph is in a page; its colour comes from the theme in use and follows a switch
// (chart/appstyle.h, setTone).
enum class Tone { Text, Muted, Entry, Section, Accent, Header, Link, Warning, Error };

QRgb toneColour(const UiPalette &palette, Tone tone);

// The two themes' widget colours: the light one is the look the program always had.
UiPalette lightUiPalette();
UiPalette darkUiPalette();

// The widget colours in use; the theme (chart/apptheme.h) installs them.
const UiPalette &uiPalette();
void installUiPalette(const UiPalette &palette);
