/*
 * Checks that loadChartFonts registers the packaged text and icon families under fixed names, that
 * a font asking for either family resolves to it, that the icon font holds OFFLINE_GLYPH with a
 * nonzero advance, and that loading again returns the same names without growing the font
 * database.
 */
#include "chart/chartfonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(ChartFontsTest, ThePackagedFamiliesLoadAndAFontOfThemResolvesToThem) {
    const std::optional<ChartFonts> fonts = loadChartFonts();
    ASSERT_TRUE(fonts);
    EXPECT_EQ(fonts->text, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(fonts->icons, QStringLiteral("Material Icons"));
    for (const QString &family : {fonts->text, fonts->icons}) {
        EXPECT_TRUE(QFontDatabase::families().contains(family)) << family.toStdString();
        // QFontInfo reports the family that was actually matched, so a fallback font fails here
        // even when the family is listed.
        EXPECT_EQ(QFontInfo(QFont(family, 12)).family(), family);
    }
}

TEST(ChartFontsTest, TheIconFontHoldsTheOfflineGlyph) {
    const std::optional<ChartFonts> fonts = loadChartFonts();
    ASSERT_TRUE(fonts);
    const QFontMetricsF icons(QFont(fonts->icons, 32));
    EXPECT_TRUE(icons.inFontUcs4(OFFLINE_GLYPH));
    EXPECT_GT(icons.horizontalAdvance(QString::fromUcs4(&OFFLINE_GLYPH, 1)), 0.0);
}

TEST(ChartFontsTest, LoadingAgainGivesTheSameFamiliesWithoutAddingThemTwice) {
    const std::optional<ChartFonts> first = loadChartFonts();
    ASSERT_TRUE(first);
    const QStringList familiesBefore = QFontDatabase::families();
    const std::optional<ChartFonts> second = loadChartFonts();
    ASSERT_TRUE(second);
    // Comparing the whole family list catches a second registration, which the equal names
    // returned by both loads would not show.
    EXPECT_EQ(QFontDatabase::families(), familiesBefore) << "no font is registered a second time";
    EXPECT_EQ(first->text, second->text);
    EXPECT_EQ(first->icons, second->icons);
}

} // namespace
