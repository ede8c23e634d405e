// The indicator settings pages driven as a user drives them: mouse clicks on switches, names and
// colour swatches, keys typed into the number fields, Escape to leave.

#include "analysis/indicatorfactory.h"
#include "analysis/indicators/macdindicator.h"
#include "analysis/patterns.h"
#include "chart/chartsession.h"
#include "chart/chartview.h"
#include "chart/colourpalette.h"
#include "chart/indicatorparam.h"
#include "chart/indicatorsetting.h"
#include "chart/legends.h"
#include "chart/mdicontroller.h"
#include "chart/toggleswitch.h"
#include "chart/uipalette.h"
#include "chartwindowfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// The ARGB value the green swatch yields, counted pixel by pixel in the painted chart bodies.
constexpr QRgb PICKED_UP = 0xFF4CAF50; // material green 500

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            ++mPaints;
        }
        // The base filter lets the event through, so counting never stops a paint.
        return QObject::eventFilter(watched, event);
    }

    int mPaints = 0;
};

class IndicatorSettingTest : public ChartWindowTest {
protected:
    // The factory is installed before any window opens, and both fixture symbols are named so each
    // can be opened. Saving starts switched off so a test can see a page switch it on.
    void SetUp() override {
        ChartWindowTest::SetUp();
        installIndicatorFactory();
        appData.mSymsName = {WORLD, WORLD2};
        appData.mToSaveSetting = false;
    }

    // The manager is reset before the base TearDown runs. The shared appData fields a test may
    // change are then put back: the symbol list, both bar colours and the save flag.
    void TearDown() override {
        mManager.reset();
        appData.mSymsName.clear();
        appData.setUpBarColor(0xFFFFFFFF);
        appData.setDownBarColor(0xFF000000);
        appData.mToSaveSetting = false;
        ChartWindowTest::TearDown();
    }

    // A window of the window manager on the symbol, once its history has loaded.
    ChartWindow &openManaged(const QString &name, double x) {
        if (!mManager) {
            // Created on the first window only and hosted in mHost. Its callback ignores the bool
            // it is given.
            mManager = std::make_unique<MdiController>(&mHost, [](bool) {});
        }
        ChartWindowSetting setting;
        setting.sym = name;
        setting.tf = QStringLiteral("m15");
        // Windows opened at 10 and 640, each 600 wide, sit side by side without overlapping, since
        // 10 + 600 = 610 < 640.
        setting.x = x;
        setting.y = 40;
        setting.currentWidth = 600;
        setting.currentHeight = 400;
        setting.hBarsRatio = 0.6;
        ChartWindow *window = mManager->addWindow(setting);
        // Waits until loading has ended and bars are present, so tests work on a chart with data.
        // A timeout only fails the expectation, and the window is still returned.
        EXPECT_TRUE(QTest::qWaitFor([window] { return !window->mLoading && !window->symbol()->mTnBars.empty(); }));
        return *window;
    }

    // The settings page, opened with the header's settings button.
    IndicatorSetting &openSettings(ChartWindow &window) {
        // The click on the header's settings button opens the page, which is then found among
        // mHost's children.
        QTest::mouseClick(window.header()->settingsButton(), Qt::LeftButton);
        auto *page = mHost.findChild<IndicatorSetting *>();
        EXPECT_NE(page, nullptr);
        return *page;
    }

    // The parameter page of the indicator at index in the list, opened by a click on its name.
    IndicatorParam &openParams(IndicatorSetting &page, int index) {
        // at() throws on an index outside the list. An indexOf result of -1, cast to a huge
        // size_t, therefore fails loudly instead of reading past the end.
        QPushButton *name = page.indicatorNames().at(static_cast<size_t>(index));
        QTest::mouseClick(name, Qt::LeftButton);
        EXPECT_NE(page.paramPage(), nullptr) << name->text().toStdString();
        return *page.paramPage();
    }

    static void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

    std::unique_ptr<MdiController> mManager;
};

// Position of the first indicator with that display name in the symbol's list, or -1 when none
// matches.
int indexOf(const Symbol &symbol, const QString &name) {
    for (size_t k = 0; k < symbol.mIndicators.size(); ++k) {
        if (symbol.mIndicators[k]->displayName() == name) {
            return static_cast<int>(k);
        }
    }
    return -1;
}

TEST_F(IndicatorSettingTest, NumberFieldsTakeWhatIsTypedByTheParametersRules) {
    struct Case {
        const char *why;
        const char *indicator;
        int index;
        const char *typed;
        std::optional<IndicatorValue> expected; // none: the parameter keeps its value
    };

    // Each case types one text into one parameter field. expected is the value the parameter must
    // then hold: "2.6" on the RSI period becomes 3 and "33.4" on the Envelopes period becomes 33,
    // while "1", "0", "-5" and "1x" leave the old value.
    const Case cases[] = {
        {"a period of 1 is ignored", "Relative Strength Index", 1, "1", std::nullopt},
        {"2.6 is rounded to a period of 3", "Relative Strength Index", 1, "2.6", int64_t{3}},
        {"text that is no number is ignored", "Relative Strength Index", 1, "1x", std::nullopt},
        {"0 is ignored", "Moving Average", 1, "0", std::nullopt},
        {"a negative number is ignored", "Moving Average", 1, "-5", std::nullopt},
        {"the Envelopes width takes a fraction", "Envelopes", 2, "0.5", 0.5},
        {"the Envelopes width takes a larger one too", "Envelopes", 2, "1.25", 1.25},
        {"the Envelopes period is a period", "Envelopes", 1, "33.4", int64_t{33}},
        {"the Parabolic SAR step is real", "Parabolic SAR", 1, "0.05", 0.05},
        {"so is its maximum, below 2", "Parabolic SAR", 2, "0.3", 0.3},
        {"the MACD fast period", "MACD", 3, "15", int64_t{15}},
        {"an Ichimoku period", "Ichimoku", 7, "60", int64_t{60}},
    };
    ChartWindow &window = openManaged(WORLD, 20);
    for (const Case &c : cases) {
        IndicatorSetting &page = openSettings(window);
        const int position = indexOf(*window.symbol(), QString::fromLatin1(c.indicator));
        ASSERT_GE(position, 0) << c.indicator;
        auto &indicator = dynamic_cast<Indicator &>(*window.symbol()->mIndicators[static_cast<size_t>(position)]);
        // Read before typing, so a refused text can be shown to leave the parameter unchanged.
        const std::optional<IndicatorValue> before = indicator.getParam(c.index);
        IndicatorParam &params = openParams(page, position);
        QLineEdit *field = params.numberField(c.index);
        ASSERT_NE(field, nullptr) << c.why;
        EXPECT_EQ(params.colourButton(c.index), nullptr) << c.why;
        // A double expectation marks a real-valued field and any other a period. Refused cases
        // have no expectation, so their placeholder is only compared with the note below the
        // field.
        const bool real = c.expected && std::holds_alternative<double>(*c.expected);
        const QString range = QString::fromLatin1(real ? "A number above 0" : "A whole number, 2 or more");
        if (c.expected) {
            EXPECT_EQ(field->placeholderText(), range) << c.why;
        }
        EXPECT_EQ(params.numberNote(c.index)->text(), field->placeholderText()) << "the range shows under the field";
        // Ctrl+A selects the current text, so the typed characters replace it instead of being
        // appended.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        EXPECT_EQ(field->text(), QString::fromLatin1(c.typed)) << c.why;
        EXPECT_EQ(indicator.getParam(c.index), c.expected ? c.expected : before) << c.why;
        // A refused text gets the red frame and says why; a taken one shows the range again.
        EXPECT_EQ(field->property("refused").toBool(), !c.expected) << c.why;
        const QString note = params.numberNote(c.index)->text();
        EXPECT_EQ(note.contains(QStringLiteral("is not taken")), !c.expected) << c.why << ": " << note.toStdString();
        EXPECT_TRUE(note.endsWith(field->placeholderText())) << c.why;
        if (!c.expected) {
            EXPECT_EQ(params.numberNote(c.index)->palette().color(QPalette::WindowText).rgba(), uiPalette().mError);
        }
        // Escape closes the parameter page, then the settings page. The wait makes sure no
        // SettingsPage is left before the next case, because openSettings finds the page by type.
        QTest::keyClick(&params, Qt::Key_Escape);
        QTest::keyClick(&page, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([this] { return mHost.findChild<SettingsPage *>() == nullptr; })) << c.why;
    }
}

TEST_F(IndicatorSettingTest, TheParameterPageShowsEachParameterByItsKind) {
    ChartWindow &window = openManaged(WORLD, 20);
    IndicatorSetting &page = openSettings(window);
    IndicatorParam &params = openParams(page, indexOf(*window.symbol(), QStringLiteral("MACD")));
    auto &macd = dynamic_cast<MACDIndicator &>(*window.symbol()->getIndicator(QStringLiteral("MACD")));
    // Indices 0 and 1 are MACD's colours, with swatch buttons and no number field. Indices 2 to 4
    // are number fields that read 9, 12 and 26.
    for (const int colour : {0, 1}) {
        EXPECT_NE(params.colourButton(colour), nullptr) << colour;
        EXPECT_EQ(params.numberField(colour), nullptr) << colour;
    }
    EXPECT_EQ(params.numberField(2)->text(), QStringLiteral("9"));
    EXPECT_EQ(params.numberField(3)->text(), QStringLiteral("12"));
    EXPECT_EQ(params.numberField(4)->text(), QStringLiteral("26"));
    EXPECT_EQ(params.colourButton(0)->property("colour").toUInt(), macd.mMACDColor);

    // Cancel after choosing a swatch keeps the colour; OK takes the one chosen.
    const QRgb signal = macd.mSignalColor;
    click(params.colourButton(1));
    // The palette opens as a child of the parameter page and keeps its pick in chosen() while the
    // indicator's colour stays as it was.
    auto *cancelled = params.findChild<ColourPalette *>();
    ASSERT_NE(cancelled, nullptr);
    EXPECT_EQ(cancelled->findChild<QLabel *>(QStringLiteral("pickerTitle"))->text(), QStringLiteral("Choose a colour"));
    // Swatch buttons are named by the colour's hex digits, so this button gives 0xFF2196F3 as the
    // chosen colour.
    click(cancelled->findChild<QToolButton *>(QStringLiteral("swatchff2196f3")));
    EXPECT_EQ(cancelled->chosen(), 0xFF2196F3u);
    EXPECT_EQ(macd.mSignalColor, signal) << "nothing is taken before OK";
    click(cancelled->findChild<QPushButton *>(QStringLiteral("cancel")));
    EXPECT_EQ(macd.mSignalColor, signal);
    EXPECT_TRUE(QTest::qWaitFor([&params] { return params.findChild<ColourPalette *>() == nullptr; }));

    // Reopening after Cancel shows the palette starting on the colour in use, which confirms that
    // Cancel left mSignalColor alone.
    click(params.colourButton(1));
    auto *palette = params.findChild<ColourPalette *>();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->chosen(), signal) << "it opens on the colour in use";
    click(palette->findChild<QToolButton *>(QStringLiteral("swatchff2196f3")));
    click(palette->findChild<QPushButton *>(QStringLiteral("ok")));
    EXPECT_EQ(macd.mSignalColor, 0xFF2196F3u);
    EXPECT_EQ(params.colourButton(1)->property("colour").toUInt(), 0xFF2196F3u) << "the button shows the new colour";
    EXPECT_TRUE(QTest::qWaitFor([&params] { return params.findChild<ColourPalette *>() == nullptr; }))
        << "the dialog closed";
}

// A click on a legend line, a price-area indicator's or a panel's caption, opens that indicator's
// parameter page.
TEST_F(IndicatorSettingTest, AClickOnALegendLineOpensItsParameterPage) {
    ChartWindow &window = openManaged(WORLD, 20);
    // Both are enabled and the window refreshed so that each has a legend line laid out to click.
    for (const char *name : {"Moving Average", "MACD"}) {
        dynamic_cast<Indicator &>(*window.symbol()->getIndicator(QString::fromLatin1(name))).enable(true);
    }
    window.refresh();
    ChartBody &body = *window.body();
    for (const char *name : {"Moving Average", "MACD"}) {
        // The frame and view are rebuilt from the window's own state on each pass, so the computed
        // box matches where the body drew the line. The click goes to the box's centre.
        const ChartFrame &frame = window.session().frame(QSizeF(body.size()));
        const ChartView view{window.setting, *window.symbol(), window.tapPoint(), {}, false, window.toShowFullInfo()};
        const std::vector<LegendLine> lines = layoutLegends(view, frame);
        const auto line = std::find_if(lines.begin(), lines.end(), [name](const LegendLine &each) {
            return each.indicator == QLatin1String(name);
        });
        ASSERT_NE(line, lines.end()) << name;
        QTest::mouseClick(&body, Qt::LeftButton, {}, line->box.center().toPoint());
        auto *params = mHost.findChild<IndicatorParam *>();
        ASSERT_NE(params, nullptr) << name;
        QStringList labels;
        for (const QLabel *label : params->findChildren<QLabel *>()) {
            labels << label->text();
        }
        EXPECT_TRUE(labels.contains(QString::fromLatin1(name))) << labels.join(u',').toStdString();
        // Opening the page from a legend must leave the tap point at its null value.
        EXPECT_EQ(window.tapPoint(), QPointF()) << "the click set no crosshair";
        QTest::keyClick(params, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([this] { return mHost.findChild<SettingsPage *>() == nullptr; })) << name;
        EXPECT_TRUE(appData.mToSaveSetting) << "what was changed there is stored";
    }
}

TEST_F(IndicatorSettingTest, SwitchesFollowTheIndicatorsInListOrder) {
    ChartWindow &window = openManaged(WORLD, 20);
    IndicatorSetting &page = openSettings(window);
    const IndicatorList &indicators = window.symbol()->mIndicators;
    // One switch per indicator, in list order, so the k-th switch, the k-th name and the k-th
    // indicator all refer to the same entry.
    ASSERT_EQ(page.indicatorSwitches().size(), indicators.size());
    for (size_t k = 0; k < indicators.size(); ++k) {
        const auto &indicator = dynamic_cast<const Indicator &>(*indicators[k]);
        EXPECT_EQ(page.indicatorNames()[k]->text(), indicatorEntryText(indicator));
        EXPECT_EQ(page.indicatorSwitches()[k]->isChecked(), indicator.mEnabled) << k;
    }
    const int ma = indexOf(*window.symbol(), QStringLiteral("Moving Average"));
    auto &average = dynamic_cast<Indicator &>(*indicators[static_cast<size_t>(ma)]);
    ASSERT_FALSE(average.mEnabled);
    click(page.indicatorSwitches()[static_cast<size_t>(ma)]);
    EXPECT_TRUE(average.mEnabled);
    // Checked straight after the click with no wait, so the first named series must already hold
    // values.
    EXPECT_FALSE(average.namedSeries().front().second->empty()) << "switched on, it caught up at once";
    QTest::keyClick(page.indicatorSwitches()[static_cast<size_t>(ma)], Qt::Key_Space);
    EXPECT_FALSE(average.mEnabled) << "the space key switches it too";
}

// The page names the window it edits, and each indicator row shows the indicator's numbers, also
// after they were changed on its parameter page.
TEST_F(IndicatorSettingTest, TheTitleNamesTheWindowAndRowsShowTheParameters) {
    ChartWindow &window = openManaged(WORLD, 20);
    IndicatorSetting &page = openSettings(window);
    const auto *title = page.findChild<QLabel *>(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), WORLD + QStringLiteral(" m15: settings"));
    // Rows read the name with its numbers in brackets. Support/ Resistance is shown by its name
    // alone.
    const std::vector<std::pair<QString, QString>> rows{
        {QStringLiteral("Stochastic Oscillator"), QStringLiteral("Stochastic Oscillator (10, 5)")},
        {QStringLiteral("Support/ Resistance"), QStringLiteral("Support/ Resistance")},
        {QStringLiteral("Envelopes"), QStringLiteral("Envelopes (40, 0.5)")},
    };
    for (const auto &[name, shown] : rows) {
        const int index = indexOf(*window.symbol(), name);
        ASSERT_GE(index, 0) << name.toStdString();
        EXPECT_EQ(page.indicatorNames().at(static_cast<size_t>(index))->text(), shown);
    }
    const int stochastic = indexOf(*window.symbol(), QStringLiteral("Stochastic Oscillator"));
    IndicatorParam &params = openParams(page, stochastic);
    // The first line edit on the Stochastic page holds the first number in the brackets, so typing
    // 14 turns (10, 5) into (14, 5).
    auto *field = params.findChildren<QLineEdit *>().at(0);
    field->clear();
    QTest::keyClicks(field, QStringLiteral("14"));
    // Closing the page and processing events gives the settings page the chance to update its row
    // text before the check.
    params.close();
    QApplication::processEvents();
    EXPECT_EQ(page.indicatorNames().at(static_cast<size_t>(stochastic))->text(),
              QStringLiteral("Stochastic Oscillator (14, 5)"));
}

// Each pattern is listed with the code its chart marks show, beside its name.
TEST_F(IndicatorSettingTest, PatternEntriesShowTheCodeBesideTheName) {
    ChartWindow &window = openManaged(WORLD, 20);
    IndicatorSetting &page = openSettings(window);
    QStringList texts;
    for (const QLabel *label : page.findChildren<QLabel *>()) {
        texts << label->text();
    }
    for (const Pattern &pattern : PATTERNS()) {
        // Each entry reads the short name, a middle dot, then the full name.
        EXPECT_TRUE(texts.contains(pattern.mShortName + QStringLiteral(" · ") + pattern.mName))
            << pattern.mName.toStdString();
    }
}

TEST_F(IndicatorSettingTest, AllPatternsDisablesTheOthersAndRestoresThemWhenOff) {
    ChartWindow &window = openManaged(WORLD, 20);
    // Starting with all patterns off leaves the single switches enabled, so they can be clicked.
    window.setting.useAllPatterns = false;
    IndicatorSetting &page = openSettings(window);
    const std::vector<ToggleSwitch *> &switches = page.patternSwitches();
    ASSERT_EQ(switches.size(), PATTERNS().size());
    const QString second = PATTERNS()[1].mShortName;
    // Switching the second pattern on stores it in the window's setting and leaves the first one
    // off.
    click(switches[1]);
    EXPECT_TRUE(window.setting.patternOn(second));
    EXPECT_FALSE(switches[0]->isChecked());

    // Turning All on checks and disables every single switch. The stored choice is kept and shows
    // again when All is switched off.
    click(page.allPatternsSwitch());
    EXPECT_TRUE(window.setting.useAllPatterns);
    for (const ToggleSwitch *toggle : switches) {
        EXPECT_TRUE(toggle->isChecked());
        EXPECT_FALSE(toggle->isEnabled());
    }
    // A click on a disabled switch is ignored, so the second pattern stays on.
    click(switches[1]);
    EXPECT_TRUE(window.setting.patternOn(second)) << "a disabled switch changes nothing";
    EXPECT_TRUE(switches[1]->isChecked());

    click(page.allPatternsSwitch());
    EXPECT_FALSE(window.setting.useAllPatterns);
    for (size_t k = 0; k < switches.size(); ++k) {
        EXPECT_TRUE(switches[k]->isEnabled());
        EXPECT_EQ(switches[k]->isChecked(), k == 1) << "the stored choice shows again: " << k;
    }
}

TEST_F(IndicatorSettingTest, AnUpBarColourReachesEveryOpenWindow) {
    ChartWindow &first = openManaged(WORLD, 10);
    ChartWindow &second = openManaged(WORLD2, 640);
    // Counters are attached before the colour changes, so any repaint it causes in either window
    // is counted.
    PaintCounter firstPaints(first.body());
    PaintCounter secondPaints(second.body());
    // The page is opened from the second window, yet the first must change too, because
    // mUpBarColor lives in the shared appData.
    IndicatorSetting &page = openSettings(second);
    click(page.upColourButton());
    auto *palette = page.findChild<ColourPalette *>();
    ASSERT_NE(palette, nullptr);
    click(palette->findChild<QToolButton *>(QStringLiteral("swatchff4caf50")));
    click(palette->findChild<QPushButton *>(QStringLiteral("ok")));
    EXPECT_EQ(appData.mUpBarColor, PICKED_UP);
    EXPECT_EQ(page.upColourButton()->property("colour").toUInt(), PICKED_UP);

    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_TRUE(appData.mToSaveSetting) << "leaving the page marks the settings for saving";
    EXPECT_TRUE(QTest::qWaitFor([&] { return firstPaints.mPaints > 0 && secondPaints.mPaints > 0; }))
        << "both windows were painted again";
    for (ChartWindow *window : {&first, &second}) {
        // Converting to ARGB32 makes pixel() return values that compare directly with PICKED_UP.
        // More than 50 exact matches counts as rising candles drawn in the new colour.
        const QImage body = window->body()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        int picked = 0;
        for (int y = 0; y < body.height(); ++y) {
            for (int x = 0; x < body.width(); ++x) {
                picked += body.pixel(x, y) == PICKED_UP ? 1 : 0;
            }
        }
        EXPECT_GT(picked, 50) << window->setting.sym.toStdString() << ": its rising candles are green";
    }
}

TEST_F(IndicatorSettingTest, ThePageClosesWithItsWindow) {
    ChartWindow &window = openManaged(WORLD, 20);
    // QPointer turns null when the page is deleted, so the wait passes only once closing the chart
    // has destroyed its settings page.
    QPointer<IndicatorSetting> page(&openSettings(window));
    window.closeChart();
    EXPECT_TRUE(QTest::qWaitFor([&page] { return page.isNull(); }));
}

} // namespace
