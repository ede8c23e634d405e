/*
 * Decides when the home timer offers the desktop-program hint, and shows it as a dialog that can
 * switch the hint off.
 */
#include "desktoptip.h"

#include "core/appdata.h"
#include "core/translations.h"
#include "net/presenter.h"

namespace {

constexpr int64_t TIP_EVERY = 7200;
constexpr int64_t TIP_AT = 180;

} // namespace

bool desktopTipDue(int64_t tick, bool connected, int showDesktopTip, QDate today) {
    // The desktop program was published on this day.
    return connected && showDesktopTip > 0 && tick % TIP_EVERY == TIP_AT && today > QDate(2021, 7, 30);
}

QCoro::Task<> showDesktopTip() {
    const QString site = QString::fromLatin1(DESKTOP_DOWNLOAD_SITE);
    const QString content = QStringLiteral("<p>%1</p><p><a href=\"%2\">%2</a></p>")
                                .arg(text(u"msg", u"desktop").toHtmlEscaped(), site.toHtmlEscaped());
    const QStringList buttons{QStringLiteral("Ok"), text(u"msg", u"dont_show")};
    const std::shared_ptr<Presenter> shown = presenter();
    const int chosen = co_await shown->showDialog(text(u"caption", u"desktop"), content, buttons);
    // Index 1 is the second button, "don't show again"; closing the dialog any other way leaves
    // the hint on.
    if (chosen == 1) {
        appData.mShowDekstopTip = 0;
        appData.mToSaveSetting = true;
    }
}
