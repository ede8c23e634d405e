/*
 * Builds the about page as a vertical stack of rows on the settings page base: a version card with
 * a drop shadow, the build commit, several centred lines describing the program, clickable support
 * links, and the linked libraries with their licences. The constructor sets the order. Each helper
 * appends through addRow, so calling them in another order reorders the page. Every text row is a
 * centred, word-wrapped label inside a padded holder widget.
 */
#include "aboutpage.h"

#include "app/buildinfo.h"
#include "app/librarylist.h"
#include "app/menuactions.h"
#include "core/appdata.h"
#include "core/detached.h"
#include "core/logging.h"
#include "core/translations.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int VERSION_SIZE = 24;
constexpr int CARD_ELEVATION = 8;

// A default-constructed QFont takes the application's font, so rows differ only in weight and
// slant.
QFont plainFont(bool bold = false, bool italic = false) {
    QFont font;
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// Both the target and the caption are HTML-escaped before going into the anchor, so a caption
// holding "<" or "&" shows as typed. The target is a short keyword, not an address, and the
// linkActivated handler in addLinks reads it back.
QString link(const QString &target, const QString &caption) {
    return QStringLiteral("<a href=\"%1\" style=\"text-decoration: underline;\">%2</a>")
        .arg(target.toHtmlEscaped(), caption.toHtmlEscaped());
}

} // namespace

// Falls back to the compiled-in version when appData holds no package version.
QString aboutVersion() {
    return appData.mPackageVersion.value_or(QString::fromLatin1(buildVersion()));
}

QString aboutBuild() {
    return QString::fromLatin1(buildCommit());
}

AboutPage::AboutPage(QWidget *host)
    : SettingsPage(text(u"menu", u"about"), host) {
    setDividers(false);
    // The card gets its parent later, from the layout's addWidget. The shadow is parented to the
    // card and is deleted with it.
    auto *card = new QLabel(QStringLiteral("Tessaro v") + aboutVersion());
    QFont big = plainFont(true);
    big.setPixelSize(VERSION_SIZE);
    card->setFont(big);
    card->setAlignment(Qt::AlignCenter);
    card->setObjectName(QStringLiteral("aboutCard"));
    auto *shadow = new QGraphicsDropShadowEffect(card);
    // With an elevation of 8, the blur radius is 16 pixels and the shadow sits 4 pixels below the
    // card.
    shadow->setBlurRadius(CARD_ELEVATION * 2);
    shadow->setOffset(0, CARD_ELEVATION / 2);
    card->setGraphicsEffect(shadow);
    auto *holder = new QWidget;
    auto *row = new QVBoxLayout(holder);
    row->setContentsMargins(24, 16, 24, 8);
    // AlignHCenter keeps the card at its own width instead of stretching it across the holder.
    row->addWidget(card, 0, Qt::AlignHCenter);
    addRow(holder);
    addText(QStringLiteral("Build ") + aboutBuild(), plainFont(), Tone::Muted);
    addText(
        QStringLiteral("Tessaro provides realtime data for all Vietnam stocks, major World stocks, forex and indices "
                       "with big-data analytics"),
        plainFont());
    addText(QStringLiteral("Chúng tôi cung cấp dữ liệu giao dịch thời gian thực và phân tích thị trường bằng dữ liệu "
                           "lớn cùng với trí tuệ nhân tạo"),
            plainFont());
    addText(QStringLiteral("OS: Linux, Windows, macOS, iOS, Android"), plainFont(true));
    addText(QStringLiteral("Multiple chart windows in all devices/ hỗ trợ nhiều cửa sổ chart trên mọi thiết bị"),
            plainFont());
    addText(QStringLiteral("Technical support/ Hỗ trợ kỹ thuật:"), plainFont(false, true));
    addLinks();
    addLicences();
}

void AboutPage::addText(const QString &text, const QFont &font, Tone tone) {
    // The label gets no parent here; the row layout below takes it over.
    QLabel *label = styledLabel(text, font, tone, nullptr);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    auto *holder = new QWidget;
    auto *row = new QVBoxLayout(holder);
    row->setContentsMargins(24, 2, 24, 2);
    row->addWidget(label);
    addRow(holder);
}

void AboutPage::addLinks() {
    const QString site = siteAddress().toString();
    const QStringList links{link(QStringLiteral("site"), site),
                            link(QStringLiteral("email"), QStringLiteral("email: ") + supportEmail()),
                            link(QStringLiteral("chat"), QStringLiteral("Skype: ") + supportChat())};
    for (const QString &html : links) {
        auto *label = new QLabel(html);
        label->setAlignment(Qt::AlignCenter);
        label->setTextFormat(Qt::RichText);
        // The handler dispatches on the anchor keyword. "site" opens or copies the site address,
        // and a false result is only logged. "email" runs the e-mail launch detached. Any other
        // keyword opens the chat launcher.
        connect(label, &QLabel::linkActivated, this, [](const QString &target) {
            if (target == QLatin1String("site")) {
                if (!openOrCopy(siteAddress())) {
                    spdlog::info("no browser opened the web site");
                }
            } else if (target == QLatin1String("email")) {
                startDetached(launchEmail(), QStringLiteral("feedback e-mail"));
            } else {
                launchSkype();
            }
        });
        // The object name takes the text between the first pair of double quotes in the HTML,
        // which is the href keyword. This gives "link_site", "link_email" and "link_chat".
        label->setObjectName(QStringLiteral("link_") + html.section(QLatin1Char('"'), 1, 1));
        addRow(label);
    }
}

void AboutPage::addLicences() {
    addText(QStringLiteral("Open-source libraries"), plainFont(true));
    // One muted, centred line per library, as "name version — licence". An empty list leaves only
    // the heading and the fonts line.
    for (const LinkedLibrary &library : linkedLibraries()) {
        auto *line = styledLabel(library.name + QLatin1Char(' ') + library.version + QStringLiteral(" \u2014 ") +
                                     library.licence,
                                 plainFont(), Tone::Muted, nullptr);
        line->setObjectName(QStringLiteral("library"));
        line->setAlignment(Qt::AlignCenter);
        addRow(line);
    }
    addText(QStringLiteral("Fonts: DejaVu (Bitstream Vera Fonts licence), Material Icons (Apache License 2.0)"),
            plainFont(), Tone::Muted);
}
