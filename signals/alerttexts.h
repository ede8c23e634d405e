#pragma once

// The words of a price alert as the user reads them, in the pages, the banner and the desktop
// notification: "VNM crosses up 1,269.2".

#include "signals/alertlog.h"
#include "signals/pricealert.h"

// A price with thousands separators and no trailing zeros ("1,269.2").
QString alertPriceText(double price);

// The translated condition ("crosses up").
QString conditionText(AlertCondition condition);

// The symbol, the condition and the level of a firing.
QString firingTitle(const AlertFiring &firing);

// The price at the firing, the time of its bar and the alert's note.
QString firingBody(const AlertFiring &firing);
