// The side menu of the master window over the packaged background picture: the part of the
// picture that covers an area, and the picture behind the menu of a real window.

#include "chart/sidemenu.h"
#include "chartwindowfixture.h"
#include "goldenimage.h"

#include <QToolButton>

#include <gtest/gtest.h>

namespace {

struct CoverCase {
    QSize picture;
    QSize area;
    QRect source;
};

} // namespace

// The centre of the picture at the area's aspect: the sides of a picture wider than the area are
// cut, the top and bottom of a taller one; nothing of a picture of the same aspect.
TEST(CoverSourceTest, TheCentreAtTheAreasAspect) {
    const std::vector<CoverCase> cases{
        {{1200, 1200}, {300, 600}, {300, 0, 600, 1200}},
        {{1200, 1200}, {600, 300}, {0, 300, 1200, 600}},
        {{1600, 900}, {800, 450}, {0, 0, 1600, 900}},
        {{1600, 900}, {400, 400}, {350, 0, 900, 900}},
        {{1600, 900}, {1600, 1800}, {400, 0, 800, 900}},
        {{1200, 1200}, {3, 7}, {343, 0, 514, 1200}},  // 514.3 pixels wide
        {{1200, 1200}, {5000, 1}, {0, 599, 1200, 1}}, // never thinner than a pixel
        {{1200, 1200}, {0, 300}, {}},
        {{0, 0}, {300, 300}, {}},
    };
    for (const CoverCase &c : cases) {
        EXPECT_EQ(coverSource(c.picture, c.area), c.source)
            << c.picture.width() << "x" << c.picture.height() << " on " << c.area.width() << "x" << c.area.height();
    }
}

// The menu icon of the master window opens the menu over the whole body, and the body shows the
// packaged picture's centre scaled to cover it, for a wide and a tall window alike.
TEST_F(ChartWindowTest, TheSideMenuLiesOverThePackagedPicture) {
    const QImage &picture = menuBackground();
    ASSERT_FALSE(picture.isNull()) << "the picture is packaged and readable";
    ChartWindow &window = open(WORLD, QStringLiteral("m1"), true);
    QTest::mouseClick(window.header()->leftButton(), Qt::LeftButton);
    ASSERT_TRUE(window.state.mMenuOpen);
    ASSERT_TRUE(window.body()->sideMenu()->isVisible());

    for (const QSize size : {QSize(700, 350), QSize(320, 700)}) {
        window.setting.currentWidth = size.width();
        window.setting.currentHeight = size.height();
        window.applyGeometry();
        QCoreApplication::processEvents();
        const QImage shown = window.body()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(shown.size(), window.body()->sideMenu()->size());
        const QImage expected = picture.copy(coverSource(picture.size(), shown.size()))
                                    .scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_ARGB32);
        int worst = 0;
        for (int y = 0; y < shown.height(); y += 7) {
            for (int x = 0; x < shown.width(); x += 7) {
                worst = std::max(worst, channelDistance(shown.pixel(x, y), expected.pixel(x, y)));
            }
        }
        EXPECT_LE(worst, 2) << size.width() << "x" << size.height();
    }
}
