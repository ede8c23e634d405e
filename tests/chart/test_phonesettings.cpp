// The chart's settings page and every indicator's parameter page in the phone form factor on a
// 412 px wide screen: finger-sized controls, whole labels.

#include "chart/apptheme.h"
#include "chart/indicatorparam.h"
#include "chart/indicatorsetting.h"
#include "chartwindowfixture.h"
#include "core/symbolindicator.h"
#include "platform/formfactor.h"
#include "touchcheck.h"

#include <QApplication>

namespace {

class PhoneSettingsTest : public ChartWindowTest {
protected:
    // Sets up a 412 x 915 phone host in the light theme. Teardown puts back desktop and light so
    // later tests see the defaults.
    void SetUp() override {
        ChartWindowTest::SetUp();
        setFormFactor(FormFactor::Phone);
        applyTheme(Theme::Light);
        mHost.resize(412, 915);
    }

    void TearDown() override {
        setFormFactor(FormFactor::Desktop);
        applyTheme(Theme::Light);
        ChartWindowTest::TearDown();
    }

    // Events are processed so the page lays out before it is measured. A measured count above zero
    // proves something was checked, and each fault becomes its own failure under the page's name.
    static void expectFingerSized(const QWidget &page, const std::string &name) {
        QApplication::processEvents();
        const touchcheck::Faults faults = touchcheck::pageFaults(page);
        EXPECT_GT(faults.measured, 0) << name;
        for (const std::string &fault : faults.lines) {
            ADD_FAILURE() << name << ": " << fault;
        }
    }
};

// The settings page and one parameter page per indicator of the symbol are built on the host,
// checked and deleted one at a time.
TEST_F(PhoneSettingsTest, TheSettingsAndEveryParameterPageAreFingerSized) {
    ChartWindow &window = open(WORLD);
    auto *settings = new IndicatorSetting(window, &mHost);
    expectFingerSized(*settings, "settings");
    delete settings;
    for (const auto &indicator : window.symbol()->mIndicators) {
        const QString name = indicator->displayName();
        auto *params = new IndicatorParam(window, name, &mHost);
        expectFingerSized(*params, name.toStdString());
        delete params;
    }
}

} // namespace
