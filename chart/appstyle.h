#pragma once

// The application style: Qt's Fusion style, a QPalette and the one style sheet of the program
// (assets/style/tessaro.qss), all three made from a UiPalette.

#include "chart/uipalette.h"

#include <QPalette>
#include <QString>

// Qt's palette roles filled from the widget colours.
QPalette widgetPalette(const UiPalette &colours);

// The packaged style sheet with every "@name@" replaced by that colour; an unknown name is left as
// it is and logged, so a typo shows instead of painting black.
QString styleSheetFor(const UiPalette &colours);

// Installs Fusion, the palette and the style sheet on the running application.
void applyWidgetStyle(const UiPalette &colours);
