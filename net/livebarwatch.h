#pragma once

// Live minute bars as the stream hands them to the symbols, for the parts that watch prices without
// painting them (the price alerts). A listener sees each symbol's new minutes once per frame,
// however many windows show the symbol.

#include "core/bar.h"

#include <QString>

#include <functional>
#include <span>

using LiveBarListener = std::function<void(const QString &name, std::span<const Bar> bars)>;

void installLiveBarListener(LiveBarListener listener);

// Called by the live stream after the bars went into the symbols.
void announceLiveBars(const QString &name, std::span<const Bar> bars);
