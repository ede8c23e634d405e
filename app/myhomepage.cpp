#include "myhomepage.h"

#include "chart/chartwindow.h"
#include "core/appdata.h"
#include "core/translations.h"

#include <QLabel>

namespace {

constexpr double FIRST_WINDOW_WIDTH = 900.0;
constexpr double FIRST_WINDOW_HEIGHT = 560.0;
constexpr double FIRST_WINDOW_MARGIN = 20.0;

} // namespace

MyHomePage::MyHomePage(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("MyHomePage"));
    mGreeting = new QLabel(::text(u"msg", u"home_welcome"), this);
    mGreeting->setAlignment(Qt::AlignCenter);
    mGreeting->setWordWrap(true);
    appData.mMdiController = this;
    ChartWindowSetting setting;
    setting.isMaster = true;
    setting.x = FIRST_WINDOW_MARGIN;
    setting.y = FIRST_WINDOW_MARGIN;
    setting.currentWidth = FIRST_WINDOW_WIDTH;
    setting.currentHeight = FIRST_WINDOW_HEIGHT;
    mChart = new ChartWindow(setting, this);
}

MyHomePage::~MyHomePage() {
    delete mChart.data();
    if (appData.mMdiController == this) {
        appData.mMdiController = nullptr;
    }
}

std::vector<SymbolWindow *> MyHomePage::windows() const {
    if (mChart) {
        return {mChart.data()};
    }
    return {};
}

void MyHomePage::resizeEvent(QResizeEvent *) {
    mGreeting->setGeometry(rect());
}
