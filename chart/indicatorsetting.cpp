/*
 * Builds the page in three sections: the shared up and down candle colours with the theme box, one
 * row per indicator of the window's symbol, and the pattern switches headed by an "all" switch.
 * Each change handler writes to appData, to the window's setting or to an indicator, and then
 * calls rebuild, which refreshes every widget from that state and redraws all charts. build ends
 * with rebuild, because the rows are created without their states. A parameter page opened from an
 * indicator row calls rebuild again when it closes.
 */
#include "indicatorsetting.h"

#include "analysis/chartpalette.h"
#include "analysis/indicator.h"
#include "analysis/patterns.h"
#include "chart/appstyle.h"
#include "chart/apptheme.h"
#include "chart/chartwindow.h"
#include "chart/colourpalette.h"
#include "chart/indicatorparam.h"
#include "chart/toggleswitch.h"
#include "core/appdata.h"
#include "core/symbol.h"
#include "core/symbolwindow.h"
#include "core/translations.h"
#include "core/windowregistry.h"
#include "platform/formfactor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr char32_t PALETTE_GLYPH = 0xE40A;
constexpr char32_t BAR_CHART_GLYPH = 0xE26B;
constexpr char32_t ANALYTICS_GLYPH = 0xE6E1; // show_chart
constexpr int SECTION_ICON_PX = 30;
constexpr int SUBTITLE_PX = 14;
constexpr int COLOUR_BUTTON_PX = 34;
constexpr int PHONE_COLOUR_BUTTON_PX = 44; // a finger's size

int colourButtonPixels() {
    return isMobile() ? PHONE_COLOUR_BUTTON_PX : COLOUR_BUTTON_PX;
}

QLabel *coloured(const QString &text, const QFont &font, Tone tone) {
    return styledLabel(text, font, tone, nullptr);
}

// Unlike IndicatorParam::colourButton, this only makes a new button, sized for the form factor and
// filled with the colour.
QToolButton *colourButton(QRgb colour) {
    auto *button = new QToolButton;
    button->setFixedSize(colourButtonPixels(), colourButtonPixels());
    fillColourButton(*button, colour);
    return button;
}

} // namespace

// name() writes #rrggbb, so the fill ignores the colour's alpha; the full ARGB value is kept in
// the "colour" property so it can be read back from the button.
void fillColourButton(QToolButton &button, QRgb colour) {
    button.setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 4px; }")
                             .arg(QColor::fromRgba(colour).name(), QColor::fromRgba(uiPalette().mMutedText).name()));
    button.setProperty("colour", static_cast<uint>(colour));
}

// With no window controller there is nothing to repaint; otherwise every window it lists is
// redrawn.
void redrawAllCharts() {
    if (appData.mMdiController == nullptr) {
        return;
    }
    for (SymbolWindow *window : appData.mMdiController->windows()) {
        window->redraw();
    }
}

QString windowSettingsTitle(const ChartWindowSetting &setting) {
    return text(u"msg", u"window_settings").arg(setting.sym, setting.tf);
}

// Integer and real values are joined in parameter order, while colours and missing values are
// skipped; reals use QString::number's default, so 20 and 2.0 read "(20, 2)", and with no numbers
// only the name is shown.
QString indicatorEntryText(const Indicator &indicator) {
    QStringList numbers;
    for (int index = 0; index < indicator.getParamCount(); ++index) {
        const std::optional<IndicatorValue> value = indicator.getParam(index);
        if (const auto *whole = value ? std::get_if<int64_t>(&*value) : nullptr) {
            numbers << QString::number(*whole);
        } else if (const auto *real = value ? std::get_if<double>(&*value) : nullptr) {
            numbers << QString::number(*real);
        }
    }
    return numbers.isEmpty()
               ? indicator.mName
               : indicator.mName + QStringLiteral(" (") + numbers.join(QStringLiteral(", ")) + QLatin1Char(')');
}

IndicatorSetting::IndicatorSetting(ChartWindow &window, QWidget *host)
    : SettingsPage(windowSettingsTitle(window.setting), host)
    , mWindow(&window) {
    // Later: while the window is being destroyed, a page hiding would hand the focus to it.
    connect(&window, &QObject::destroyed, this, &QWidget::close, Qt::QueuedConnection);
    // Closing marks the settings for saving and redraws every chart.
    onClosed = [] {
        appData.mToSaveSetting = true;
        redrawAllCharts();
    };
    build();
}

void IndicatorSetting::build() {
    addSection(PALETTE_GLYPH, "bar_color", "bar_color");
    addBarColourRow("up_bar_color", true);
    addBarColourRow("down_bar_color", false);
    addThemeRow();
    addSection(BAR_CHART_GLYPH, "indicators", "indicator");
    // The row count is fixed here; rebuild bounds its loop by both the rows and the current list.
    const int count = static_cast<int>(mWindow->symbol()->mIndicators.size());
    for (int index = 0; index < count; ++index) {
        addIndicatorRow(index);
    }
    addSection(ANALYTICS_GLYPH, "patterns", "pattern");
    addPatternRows();
    rebuild();
}

void IndicatorSetting::addSection(char32_t icon, const char *captionKey, const char *messageKey) {
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 16, 8);
    line->setSpacing(14);
    // The glyph is a single code point drawn in the palette's icon font.
    auto *glyph = coloured(QString::fromUcs4(&icon, 1), chartPalette().iconFont(SECTION_ICON_PX), Tone::Accent);
    line->addWidget(glyph);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(coloured(text(u"caption", QString::fromLatin1(captionKey)), sectionFont(), Tone::Section));
    // A default font with only the pixel size changed, for the muted subtitle.
    QFont small;
    small.setPixelSize(SUBTITLE_PX);
    auto *subtitle = coloured(text(u"msg", QString::fromLatin1(messageKey)), small, Tone::Muted);
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    // Stretch 1 gives the caption and subtitle all the width beside the icon.
    line->addLayout(texts, 1);
    addRow(row);
}

void IndicatorSetting::addBarColourRow(const char *key, bool up) {
    // The button starts with the shared colour and is stored as the up or the down button, so
    // rebuild can refill it later.
    QToolButton *button = colourButton(up ? appData.mUpBarColor : appData.mDownBarColor);
    (up ? mUpColour : mDownColour) = button;
    connect(button, &QToolButton::clicked, this, [this, up] {
        // The palette opens on the colour current at click time; the pick goes through appData's
        // setter, and rebuild then refills both buttons and redraws.
        openColourPalette(this, up ? appData.mUpBarColor : appData.mDownBarColor, [this, up](QRgb colour) {
            if (up) {
                appData.setUpBarColor(colour);
            } else {
                appData.setDownBarColor(colour);
            }
            rebuild();
        });
    });
    addRow(labelRow(text(u"msg", QString::fromLatin1(key)), entryFont(), Tone::Entry, button));
}

void IndicatorSetting::addThemeRow() {
    mTheme = new QComboBox;
    mTheme->setObjectName(QStringLiteral("theme"));
    for (const Theme theme : {Theme::Light, Theme::Dark, Theme::System}) {
        mTheme->addItem(themeTitle(theme), static_cast<int>(theme));
    }
    // findData gives -1 if the current theme is not listed, and the box is then left with nothing
    // selected.
    mTheme->setCurrentIndex(mTheme->findData(static_cast<int>(currentTheme())));
    // activated fires only on the user's choice, so the setCurrentIndex above applies no theme;
    // the choice is marked for saving at once, without a rebuild.
    connect(mTheme, &QComboBox::activated, this, [this](int index) {
        applyTheme(static_cast<Theme>(mTheme->itemData(index).toInt()));
        appData.mToSaveSetting = true;
    });
    addRow(labelRow(text(u"menu", u"theme"), entryFont(), Tone::Entry, mTheme));
}

void IndicatorSetting::addIndicatorRow(int index) {
    const auto &indicator = static_cast<const Indicator &>(*mWindow->symbol()->mIndicators[static_cast<size_t>(index)]);
    auto *name = new QPushButton(indicatorEntryText(indicator));
    name->setFlat(true);
    name->setFont(entryFont());
    name->setCursor(Qt::PointingHandCursor);
    name->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 0; }"));
    setTone(*name, Tone::Entry);
    // The row captures its list index, not the indicator, and opens the page of whatever indicator
    // sits there when tapped.
    connect(name, &QPushButton::clicked, this, [this, index] { openParamPage(index); });
    auto *toggle = new ToggleSwitch;
    // After the window is gone, the switch does nothing.
    connect(toggle, &ToggleSwitch::clicked, this, [this, index](bool on) {
        if (mWindow) {
            static_cast<Indicator &>(*mWindow->symbol()->mIndicators[static_cast<size_t>(index)]).enable(on);
            rebuild();
        }
    });
    // Pushed in list order, so index k of both vectors is indicator k.
    mIndicatorNames.push_back(name);
    mIndicatorSwitches.push_back(toggle);
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 4, 16, 4);
    line->addWidget(name, 1);
    line->addWidget(toggle, 0, Qt::AlignRight | Qt::AlignVCenter);
    addRow(row);
}

QString patternEntryText(const Pattern &pattern) {
    // Joins code and name, e.g. "code · name".
    return pattern.mShortName + QStringLiteral(" · ") + pattern.mName;
}

void IndicatorSetting::addPatternRows() {
    mAllPatterns = new ToggleSwitch;
    connect(mAllPatterns, &ToggleSwitch::clicked, this, [this](bool on) {
        if (mWindow) {
            mWindow->setting.useAllPatterns = on;
            rebuild();
        }
    });
    addRow(labelRow(text(u"caption", u"all"), entryFont(), Tone::Entry, mAllPatterns));
    for (const Pattern &pattern : PATTERNS()) {
        auto *toggle = new ToggleSwitch;
        // The code is copied into the handler, so the switch keeps its pattern after the loop
        // moves on.
        const QString code = pattern.mShortName;
        connect(toggle, &ToggleSwitch::clicked, this, [this, code](bool on) {
            // While "all" is on, the switch is disabled and a click is ignored, so the window's
            // own choices stay untouched.
            if (mWindow && !mWindow->setting.useAllPatterns) {
                mWindow->setting.setPattern(code, on);
                rebuild();
            }
        });
        mPatternSwitches.push_back(toggle);
        // The code beside the name: the chart marks a pattern by its code alone.
        addRow(labelRow(patternEntryText(pattern), entryFont(), Tone::Entry, toggle));
    }
}

void IndicatorSetting::rebuild() {
    if (!mWindow) {
        return;
    }
    fillColourButton(*mUpColour, appData.mUpBarColor);
    fillColourButton(*mDownColour, appData.mDownBarColor);
    const IndicatorList &indicators = mWindow->symbol()->mIndicators;
    // Bounded by both sizes in case the indicator list changed after the rows were built.
    for (size_t k = 0; k < mIndicatorSwitches.size() && k < indicators.size(); ++k) {
        const auto &indicator = static_cast<const Indicator &>(*indicators[k]);
        mIndicatorSwitches[k]->setChecked(indicator.mEnabled);
        mIndicatorNames[k]->setText(indicatorEntryText(indicator)); // a parameter page may have changed them
    }
    const ChartWindowSetting &setting = mWindow->setting;
    mAllPatterns->setChecked(setting.useAllPatterns);
    const std::vector<Pattern> &patterns = PATTERNS();
    // mPatternSwitches was filled by iterating the same PATTERNS() list, so switch k belongs to
    // patterns[k].
    for (size_t k = 0; k < mPatternSwitches.size(); ++k) {
        // With "all" on, every switch shows checked and is disabled; turning it off shows each
        // pattern's own choice again.
        mPatternSwitches[k]->setChecked(setting.useAllPatterns || setting.patternOn(patterns[k].mShortName));
        mPatternSwitches[k]->setEnabled(!setting.useAllPatterns);
    }
    redrawAllCharts();
}

void IndicatorSetting::openParamPage(int index) {
    if (!mWindow) {
        return;
    }
    const auto &indicator = static_cast<const Indicator &>(*mWindow->symbol()->mIndicators[static_cast<size_t>(index)]);
    // The page opens over the same parent; mParamPage is a QPointer, so it turns null once that
    // page is destroyed.
    mParamPage = new IndicatorParam(*mWindow, indicator.mName, parentWidget());
    // The handler holds this page through a QPointer because this page may be destroyed before the
    // parameter page closes; then it can only redraw the charts.
    mParamPage->onClosed = [self = QPointer<IndicatorSetting>(this)] {
        if (self) {
            self->rebuild(); // the row shows the numbers just chosen; repaints the charts
            self->setFocus();
        } else {
            redrawAllCharts();
        }
    };
}
