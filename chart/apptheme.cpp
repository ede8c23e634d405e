/*
 * Keeps one static ThemeState: the chosen theme, whether it resolved to dark, and the desktop
 * palette captured on first need. applyTheme resolves the theme, installs the chart and widget
 * palettes, restyles the application and then walks every widget so charts, depth tables and toned
 * widgets pick up the new colours.
 */
#include "apptheme.h"

#include "analysis/chartpalette.h"
#include "chart/appstyle.h"
#include "chart/chartwindow.h"
#include "chart/depthtable.h"
#include "core/logging.h"
#include "core/translations.h"

#include <QApplication>
#include <QWidget>

namespace {

struct ThemeState {
    Theme chosen = Theme::Light;
    bool dark = false;
    std::optional<QPalette> desktop;
};

ThemeState &state() {
    static ThemeState theme;
    return theme;
}

const QPalette &desktopPalette() {
    ThemeState &theme = state();
    // Captured on the first call, which applyTheme makes before applyWidgetStyle replaces the
    // application palette, so "System" keeps resolving against the desktop rather than the
    // program's own colours.
    if (!theme.desktop) {
        theme.desktop = QGuiApplication::palette();
    }
    return *theme.desktop;
}

// A chart window keeps its picture in layers: only a refresh paints it anew.
void repaintEverything() {
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *chart = qobject_cast<ChartWindow *>(widget)) {
            chart->refresh();
        } else if (auto *depth = qobject_cast<DepthTable *>(widget)) {
            // Each widget also gets its tone refreshed and an update, after any chart or
            // depth-table work.
            depth->restyle(); // its cells carry style sheets of the palette's colours
        }
        refreshTone(*widget);
        widget->update();
    }
}

} // namespace

QString themeText(Theme theme) {
    switch (theme) {
    case Theme::Light:
        return QStringLiteral("light");
    case Theme::Dark:
        return QStringLiteral("dark");
    case Theme::System:
        break;
    }
    // System breaks out of the switch to this shared return, so any value outside the listed cases
    // also reads "system".
    return QStringLiteral("system");
}

std::optional<Theme> themeFromText(const QString &text) {
    for (const Theme theme : {Theme::Light, Theme::Dark, Theme::System}) {
        // The match is exact and case-sensitive; any other text gives no theme.
        if (text == themeText(theme)) {
            return theme;
        }
    }
    return std::nullopt;
}

QString themeTitle(Theme theme) {
    switch (theme) {
    case Theme::Light:
        return text(u"menu", u"theme_light");
    case Theme::Dark:
        return text(u"menu", u"theme_dark");
    case Theme::System:
        break;
    }
    return text(u"menu", u"theme_system");
}

bool isDarkPalette(const QPalette &palette) {
    // Lightness runs from 0 to 255, so 128 splits it in the middle.
    return palette.color(QPalette::Window).lightness() < 128;
}

Theme currentTheme() {
    return state().chosen;
}

bool isDarkTheme() {
    return state().dark;
}

void applyTheme(Theme theme) {
    try {
        const bool dark = theme == Theme::Dark || (theme == Theme::System && isDarkPalette(desktopPalette()));
        // The state is updated before the palettes are installed; if a later step throws, the
        // choice stays recorded and the error is only logged.
        state().chosen = theme;
        state().dark = dark;
        const ChartPalette chart = dark ? darkChartPalette() : lightChartPalette();
        installChartPalette(chart);
        const UiPalette colours = dark ? darkUiPalette() : lightUiPalette();
        installUiPalette(colours);
        applyWidgetStyle(colours, chart);
        repaintEverything();
        spdlog::info("theme {} ({})", themeText(theme), dark ? "dark" : "light");
    } catch (const std::exception &error) {
        spdlog::error("theme: {}", error.what());
    }
}

void setDesktopPalette(const QPalette &palette) {
    state().desktop = palette;
}
