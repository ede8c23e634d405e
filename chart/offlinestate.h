#pragma once

// What a chart shows while the live connection is down: the glyph, a banner across the top of the
// body, and a greyed last-price tag and market-depth table with the time of the last live data,
// so that nothing stale looks live.

#include <QString>

#include <optional>

struct OfflineTexts {
    QString banner;     // "Offline: reconnecting", with the time of the last data when there was any
    QString lastUpdate; // "last update 10:41:07", empty before the first live data
};

// The texts of the offline state, or none while the live connection is up.
std::optional<OfflineTexts> offlineTexts();
