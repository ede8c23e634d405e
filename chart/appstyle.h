#pragma once

// The application style: Qt's Fusion style, a QPalette and the one style sheet of the program
// (assets/style/tessaro.qss), all three made from a UiPalette.

#include "analysis/chartpalette.h"
#include "chart/uipalette.h"

#include <QPalette>
#include <QString>

// Qt's palette roles filled from the widget colours.
QPalette widgetPalette(const UiPalette &colours);

// The packaged style sheet with every "@name@" replaced by that colour of either palette; an unknown
// name is left as it is and logged, so a typo shows instead of painting black.
QString styleSheetFor(const UiPalette &colours, const ChartPalette &chart);

class QWidget;

// Gives a widget's text the tone's colour of the theme in use; a theme switch colours it anew.
void setTone(QWidget &widget, Tone tone);

// Colours a widget given a tone again from the theme in use (the theme's switch calls it).
void refreshTone(QWidget &widget);

// Installs Fusion, the palette and the style sheet on the running application.
void applyWidgetStyle(const UiPalette &colours, const ChartPalette &chart);
