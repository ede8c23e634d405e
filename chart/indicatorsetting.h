#pragma once

// The settings page of one chart window's symbol: the candle colours shared by every window, the
// symbol's indicators in list order (a switch each; a tap on the name opens its parameter page)
// and the window's choice of candlestick patterns. Every change shows at once in the charts;
// closing the page marks the settings for saving, which also stores the window's indicator and
// pattern choices.

#include "chart/indicatorparam.h"
#include "chart/settingspage.h"

#include <QPointer>

#include <vector>

class ChartWindow;
class QComboBox;
class QPushButton;
class QToolButton;
class Symbol;
class ToggleSwitch;

class Indicator;
class ChartWindowSetting;
struct Pattern;

// The page's title: the window it edits ("VN30F1M D1: settings").
QString windowSettingsTitle(const ChartWindowSetting &setting);

// An indicator's entry: its name and its numbers ("Stochastic Oscillator (10, 5)"); colours are
// shown on its own page.
QString indicatorEntryText(const Indicator &indicator);

// A pattern's entry on the page: its code, as the chart's marks show it, beside its name.
QString patternEntryText(const Pattern &pattern);

class IndicatorSetting : public SettingsPage {
    Q_OBJECT

public:
    // The page of the window's symbol, over host. The page closes when the window does.
    IndicatorSetting(ChartWindow &window, QWidget *host);

    [[nodiscard]] QToolButton *upColourButton() const { return mUpColour; }

    [[nodiscard]] QToolButton *downColourButton() const { return mDownColour; }

    // In the symbol's list order.
    [[nodiscard]] const std::vector<ToggleSwitch *> &indicatorSwitches() const { return mIndicatorSwitches; }

    [[nodiscard]] const std::vector<QPushButton *> &indicatorNames() const { return mIndicatorNames; }

    [[nodiscard]] ToggleSwitch *allPatternsSwitch() const { return mAllPatterns; }

    // Light, dark or the system's: the same choice as View > Theme.
    [[nodiscard]] QComboBox *themeBox() const { return mTheme; }

    // In the pattern table's order.
    [[nodiscard]] const std::vector<ToggleSwitch *> &patternSwitches() const { return mPatternSwitches; }

    // The parameter page opened last, while it is open.
    [[nodiscard]] IndicatorParam *paramPage() const { return mParamPage; }

private:
    void build();
    void addSection(char32_t icon, const char *captionKey, const char *messageKey);
    void addBarColourRow(const char *key, bool up);
    void addThemeRow();
    void addIndicatorRow(int index);
    void addPatternRows();
    // Shows the current values again, after any change.
    void rebuild();
    void openParamPage(int index);

    QPointer<ChartWindow> mWindow;
    QToolButton *mUpColour = nullptr;
    QToolButton *mDownColour = nullptr;
    std::vector<ToggleSwitch *> mIndicatorSwitches;
    std::vector<QPushButton *> mIndicatorNames;
    ToggleSwitch *mAllPatterns = nullptr;
    QComboBox *mTheme = nullptr;
    std::vector<ToggleSwitch *> mPatternSwitches;
    QPointer<IndicatorParam> mParamPage;
};

// Paints every chart window again: the candle colours are shared by all of them.
void redrawAllCharts();

// A button filled with the colour.
void fillColourButton(QToolButton &button, QRgb colour);
