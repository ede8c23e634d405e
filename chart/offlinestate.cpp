/*
 * Builds the offline banner and last-update texts from the connection state and the time of the
 * last live data, written in local time to the second.
 */
#include "offlinestate.h"

#include "core/appdata.h"
#include "core/translations.h"

#include <QDateTime>

std::optional<OfflineTexts> offlineTexts() {
    if (appData.isConnected()) {
        return std::nullopt;
    }
    OfflineTexts texts{text(u"msg", u"offline_banner"), QString()};
    // A time of zero or less means no live data yet, so lastUpdate stays empty and the banner
    // stands alone.
    if (appData.mLastDataMs > 0) {
        const QString time = QDateTime::fromMSecsSinceEpoch(appData.mLastDataMs).toString(QStringLiteral("HH:mm:ss"));
        texts.lastUpdate = text(u"msg", u"offline_last_update").arg(time);
        texts.banner += QStringLiteral(" · ") + texts.lastUpdate;
    }
    return texts;
}
