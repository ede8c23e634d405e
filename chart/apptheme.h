#pragma once

// The theme of the whole program: the chart's colours (ChartPalette), the widgets' colours
// (UiPalette) and the application style made from them. "System" follows the desktop: dark when
// the desktop palette's window colour is dark. Applying a theme repaints every window, page, menu
// and dialog at once.

#include <QPalette>
#include <QString>

#include <optional>

enum class Theme { Light, Dark, System };

// "light", "dark", "system": the stored and command-line form.
QString themeText(Theme theme);
std::optional<Theme> themeFromText(const QString &text);

// The translated name a menu or the settings page shows.
QString themeTitle(Theme theme);

// Whether a palette's window colour is dark (below the middle of the lightness scale).
bool isDarkPalette(const QPalette &palette);

// The theme chosen, and whether what it resolves to is dark.
Theme currentTheme();
bool isDarkTheme();

// Installs the theme's palettes and style and repaints everything shown. "System" resolves
// against the desktop's palette as it was before the program put its own in place.
void applyTheme(Theme theme);

// What "System" resolves against; the program keeps the desktop's palette from its first theme,
// tests give one of their own.
void setDesktopPalette(const QPalette &palette);
