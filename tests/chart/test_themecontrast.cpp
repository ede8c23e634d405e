// Every text of both themes against the ground it is painted on, and the lines that must show
// over the chart: WCAG AA, 4.5:1 for text, 3:1 for large text (the offline glyph, 24 px and
// more) and for lines. A translucent colour is measured as it shows, blended over its ground.

#include "analysis/chartpalette.h"
#include "analysis/indicator.h"
#include "analysis/indicatorfactory.h"
#include "chart/uipalette.h"
#include "core/appdata.h"
#include "core/symbol.h"

#include <QColor>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr double TEXT = 4.5;
constexpr double LARGE = 3.0;

// Composites top over ground by top's alpha, channel by channel, and returns an opaque colour; the
// ground's own alpha is not read. Example: a red channel of 200 at alpha 128 over a red of 0 gives
// a = 128/255 ≈ 0.502 and 200 × 0.502 ≈ 100.4, which rounds to 100. An opaque top (alpha 255)
// gives a = 1 and comes back unchanged, so every colour can be passed through here whether it is
// translucent or not.
QRgb over(QRgb top, QRgb ground) {
    const double a = qAlpha(top) / 255.0;
    // Each result is a weighted mean of two values in 0..255, so after rounding it stays in 0..255
    // and qRgb gets valid channels.
    const auto mix = [a](int t, int g) { return static_cast<int>(std::lround(t * a + g * (1.0 - a))); };
    return qRgb(mix(qRed(top), qRed(ground)), mix(qGreen(top), qGreen(ground)), mix(qBlue(top), qBlue(ground)));
}

// Takes the lighter luminance over the darker, so the ratio is at least 1 whichever argument is
// the text. If relativeLuminance gives 1.0 and 0.0, the ratio is 1.05 / 0.05 = 21; equal colours
// give 1.
double contrast(QRgb one, QRgb two) {
    const double a = relativeLuminance(one) + 0.05;
    const double b = relativeLuminance(two) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

// A colour painted on a ground that may itself be translucent over the chart's body.
struct ChartPair {
    const char *what;
    // A function rather than a member pointer, so a ground can be computed: the depth cells blend
    // their translucent fill over the body before the text is measured on it.
    std::function<QRgb(const ChartPalette &)> colour;
    std::function<QRgb(const ChartPalette &)> ground;
    // Either TEXT or LARGE. A ratio exactly equal to this value passes, because the tests use
    // EXPECT_GE.
    double least;
};

// Built once, on the first call, as a function-local static, and returned by reference. Every
// entry takes the palette as an argument, so the same list is checked against both the light and
// the dark palette.
const std::vector<ChartPair> &chartPairs() {
    using P = const ChartPalette &;
    // The two grounds: the chart's body on screen, and mBackground for an exported image. Text,
    // the crosshair and the grid are each checked on both.
    const auto body = [](P p) { return p.mBodyBackground; };
    const auto image = [](P p) { return p.mBackground; };
    static const std::vector<ChartPair> pairs{
        {"text on the body", [](P p) { return p.mText; }, body, TEXT},
        {"text on an exported image", [](P p) { return p.mText; }, image, TEXT},
        {"panel text on the body", [](P p) { return p.mPanelText; }, body, TEXT},
        {"panel text on its label box", [](P p) { return p.mPanelText; }, [](P p) { return p.mLabelBox; }, TEXT},
        {"rising price tag", [](P p) { return p.mTagText; }, [](P p) { return p.mPriceUp; }, TEXT},
        {"falling price tag", [](P p) { return p.mTagText; }, [](P p) { return p.mPriceDown; }, TEXT},
        {"crosshair tags", [](P p) { return p.mTagText; }, [](P p) { return p.mCrosshairTag; }, TEXT},
        {"offline price tag", [](P p) { return p.mTagText; }, [](P p) { return p.mStaleTag; }, TEXT},
        {"last update note", [](P p) { return p.mStaleText; }, [](P p) { return p.mStaleNote; }, TEXT},
        {"offline banner", [](P p) { return p.mOfflineBannerText; }, [](P p) { return p.mOfflineBanner; }, TEXT},
        {"offline glyph", [](P p) { return p.mOffline; }, body, LARGE},
        {"pivot low price", [](P p) { return p.mPivotLow; }, body, TEXT},
        {"pivot high price", [](P p) { return p.mPivotHigh; }, body, TEXT},
        {"bullish pattern code", [](P p) { return p.mBullish; }, body, TEXT},
        {"bearish pattern code", [](P p) { return p.mBearish; }, body, TEXT},
        {"neutral pattern code", [](P p) { return p.mNeutral; }, body, TEXT},
        {"pattern names", [](P p) { return p.mPatternNames; }, body, TEXT},
        {"pattern tip", [](P p) { return p.mTipText; }, [](P p) { return p.mTipBackground; }, TEXT},
        {"depth header", [](P p) { return p.mDepthHeaderText; }, [](P p) { return p.mDepthHeader; }, TEXT},
        {"depth cells", [](P p) { return p.mDepthCellText; }, [](P p) { return over(p.mDepthCell, p.mBodyBackground); },
         TEXT},
        {"stale depth header", [](P p) { return p.mDepthStaleHeaderText; }, [](P p) { return p.mDepthStaleHeader; },
         TEXT},
        {"stale depth cells", [](P p) { return p.mDepthStaleCellText; },
         [](P p) { return over(p.mDepthStaleCell, p.mBodyBackground); }, TEXT},
        {"stale depth note", [](P p) { return p.mDepthStaleNoteText; }, [](P p) { return p.mDepthStaleNote; }, TEXT},
        {"symbol suggestions", [](P p) { return p.mSuggestionText; }, [](P p) { return p.mSuggestion; }, TEXT},
        {"notice", [](P p) { return p.mNoticeText; }, [](P p) { return p.mNotice; }, TEXT},
        {"notice of a ds day", [](P p) { return p.mDsNoticeText; }, [](P p) { return p.mDsNotice; }, TEXT},
        {"no connection", [](P p) { return p.mOffline; }, body, TEXT},
        {"zoom buttons", [](P p) { return p.mText; }, body, LARGE},
        {"crosshair line", [](P p) { return p.mCrosshairLine; }, body, LARGE},
        {"crosshair line on an image", [](P p) { return p.mCrosshairLine; }, image, LARGE},
        {"price area frame", [](P p) { return p.mChartFrame; }, body, LARGE},
        {"panel frame", [](P p) { return p.mPanelFrame; }, body, LARGE},
        {"divider grip", [](P p) { return p.mDividerGrip; }, body, LARGE},
        {"grid", [](P p) { return p.mGrid; }, body, LARGE},
        {"grid on an image", [](P p) { return p.mGrid; }, image, LARGE},
    };
    return pairs;
}

// Unlike ChartPair, both sides are plain QRgb members read through member pointers. No blending is
// done, so each UI colour is measured as it is stored.
struct UiPair {
    const char *what;
    QRgb UiPalette::*colour;
    QRgb UiPalette::*ground;
    double least;
};

// The same member can appear more than once with a different ground or threshold. mMutedText is
// checked on both mWindow and mBase, mAccent at both TEXT and LARGE, and mError as text on mWindow
// and as a frame on mBase.
const std::vector<UiPair> UI_PAIRS{
    {"window text", &UiPalette::mWindowText, &UiPalette::mWindow, TEXT},
    {"field text", &UiPalette::mText, &UiPalette::mBase, TEXT},
    {"notes on a page", &UiPalette::mMutedText, &UiPalette::mWindow, TEXT},
    {"placeholder in a field", &UiPalette::mMutedText, &UiPalette::mBase, TEXT},
    {"button text", &UiPalette::mButtonText, &UiPalette::mButton, TEXT},
    {"selected text", &UiPalette::mHighlightText, &UiPalette::mHighlight, TEXT},
    {"links", &UiPalette::mLink, &UiPalette::mBase, TEXT},
    {"links on a page", &UiPalette::mLink, &UiPalette::mWindow, TEXT},
    {"title bar", &UiPalette::mTitleBarText, &UiPalette::mTitleBar, TEXT},
    {"settings entries", &UiPalette::mEntry, &UiPalette::mWindow, TEXT},
    {"settings sections", &UiPalette::mSection, &UiPalette::mWindow, TEXT},
    {"section icons", &UiPalette::mAccent, &UiPalette::mWindow, LARGE},
    {"the browser's names", &UiPalette::mAccent, &UiPalette::mWindow, TEXT},
    {"warning glyph", &UiPalette::mWarning, &UiPalette::mWindow, LARGE},
    {"disabled text", &UiPalette::mDisabledText, &UiPalette::mWindow, LARGE},
    {"a refused field's message", &UiPalette::mError, &UiPalette::mWindow, TEXT},
    {"a refused field's frame", &UiPalette::mError, &UiPalette::mBase, LARGE},
    {"toast", &UiPalette::mToastText, &UiPalette::mToast, TEXT},
    {"chart header icons", &UiPalette::mHeaderIcon, &UiPalette::mHeader, LARGE},
    {"the side menu", &UiPalette::mMenuText, &UiPalette::mMenuGround, TEXT},
    {"a failed view's card", &UiPalette::mErrorCardText, &UiPalette::mErrorCard, TEXT},
    {"push banner", &UiPalette::mBannerText, &UiPalette::mBanner, TEXT},
    {"alert cards", &UiPalette::mText, &UiPalette::mCard, TEXT},
    {"strength curve labels", &UiPalette::mCurveText, &UiPalette::mBase, TEXT},
    {"strength curve", &UiPalette::mCurve, &UiPalette::mBase, LARGE},
    {"dividers", &UiPalette::mDivider, &UiPalette::mWindow, LARGE},
};

TEST(ThemeContrast, EveryChartTextAndLineReadsOnItsGroundInBothThemes) {
    for (const auto &[theme, palette] :
         {std::pair{"light", lightChartPalette()}, std::pair{"dark", darkChartPalette()}}) {
        for (const ChartPair &pair : chartPairs()) {
            // The colour is blended over its own ground and then measured against that same
            // ground. For the depth cells, the ground is already the cell blended over the body,
            // so the text is measured on what actually shows.
            const double ratio = contrast(over(pair.colour(palette), pair.ground(palette)), pair.ground(palette));
            // EXPECT rather than ASSERT, so every failing pair in both themes is reported in one
            // run, each tagged with its theme and its name.
            EXPECT_GE(ratio, pair.least) << theme << ": " << pair.what;
        }
    }
}

// The dark ground takes the lines of every indicator's default colours as they are painted; the
// light theme keeps them as they were chosen for it.
TEST(ThemeContrast, EveryDefaultIndicatorLineReadsOnTheDarkGround) {
    // Runs before the Symbol is constructed; the loop below requires every entry of its
    // mIndicators to be an Indicator.
    installIndicatorFactory();
    const Symbol symbol(QStringLiteral("FPT"));
    const ChartPalette dark = darkChartPalette();
    int colours = 0;
    for (const auto &entry : symbol.mIndicators) {
        const auto *indicator = dynamic_cast<const Indicator *>(entry.get());
        // ASSERT stops the test at the first entry that is not an Indicator, before it would be
        // dereferenced.
        ASSERT_NE(indicator, nullptr);
        for (int k = 0; k < indicator->getParamCount(); ++k) {
            const std::optional<IndicatorValue> value = indicator->getParam(k);
            // Parameters with no value, and those of any kind other than Colour, are skipped, so
            // only line colours are counted and checked.
            if (!value || !isKind(*value, ParamKind::Colour)) {
                continue;
            }
            ++colours;
            const QRgb chosen = std::get<Colour>(*value).argb;
            // The dark palette's lineColour may alter the chosen colour, including its alpha, so
            // the result is blended over the body before it is measured as a line at 3:1.
            const QRgb shown = over(dark.lineColour(chosen), dark.mBodyBackground);
            EXPECT_GE(contrast(shown, dark.mBodyBackground), LARGE)
                << indicator->mName.toStdString() << " parameter " << k << ": #" << std::hex << chosen;
            // The light palette must hand back the chosen colour unchanged.
            EXPECT_EQ(lightChartPalette().lineColour(chosen), chosen) << indicator->mName.toStdString();
        }
    }
    // Guards against passing vacuously: if no colour parameter were found, no check above would
    // run. At least 17 colours must have been checked.
    EXPECT_GT(colours, 16) << "every indicator has at least one line colour";
}

TEST(ThemeContrast, EveryWidgetTextReadsOnItsGroundInBothThemes) {
    for (const auto &[theme, palette] : {std::pair{"light", lightUiPalette()}, std::pair{"dark", darkUiPalette()}}) {
        for (const UiPair &pair : UI_PAIRS) {
            // palette.*pair.colour reads the member named by the pointer from whichever palette
            // the outer loop is on.
            const double ratio = contrast(palette.*pair.colour, palette.*pair.ground);
            EXPECT_GE(ratio, pair.least) << theme << ": " << pair.what;
        }
    }
}

} // namespace
