#include "aboutpage.h"

#include "app/buildinfo.h"
#include "app/menuactions.h"
#include "core/appdata.h"
#include "core/detached.h"
#include "core/logging.h"
#include "core/translations.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QSslSocket>
#include <QVBoxLayout>

#include <fmt/core.h>
#include <nlohmann/json.hpp>
#include <spdlog/version.h>
#include <zlib.h>

namespace {

constexpr int VERSION_SIZE = 24;
constexpr int CARD_ELEVATION = 8;
const QString PURPLE = QStringLiteral("#9c27b0");

QFont plainFont(bool bold = false, bool italic = false) {
    QFont font;
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QString dotted(int major, int minor, int patch) {
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}

QString link(const QString &target, const QString &caption) {
    return QStringLiteral("<a href=\"%1\" style=\"color:#2196f3; text-decoration: underline;\">%2</a>")
        .arg(target.toHtmlEscaped(), caption.toHtmlEscaped());
}

} // namespace

std::vector<LibraryLicence> libraryLicences() {
    const QString ssl = QSslSocket::sslLibraryVersionString();
    return {
        {QStringLiteral("Qt"), QString::fromLatin1(qVersion()), QStringLiteral("GNU LGPL v3")},
        {QStringLiteral("QCoro"), QString(), QStringLiteral("MIT")},
        {QStringLiteral("OpenSSL"), ssl, QStringLiteral("Apache License 2.0")},
        {QStringLiteral("zlib"), QString::fromLatin1(zlibVersion()), QStringLiteral("zlib License")},
        {QStringLiteral("spdlog"), dotted(SPDLOG_VER_MAJOR, SPDLOG_VER_MINOR, SPDLOG_VER_PATCH), QStringLiteral("MIT")},
        {QStringLiteral("{fmt}"), dotted(FMT_VERSION / 10000, FMT_VERSION / 100 % 100, FMT_VERSION % 100),
         QStringLiteral("MIT")},
        {QStringLiteral("JSON for Modern C++"),
         dotted(NLOHMANN_JSON_VERSION_MAJOR, NLOHMANN_JSON_VERSION_MINOR, NLOHMANN_JSON_VERSION_PATCH),
         QStringLiteral("MIT")},
        {QStringLiteral("DejaVu fonts"), QString(), QStringLiteral("Bitstream Vera Fonts licence")},
        {QStringLiteral("Material Icons"), QString(), QStringLiteral("Apache License 2.0")},
    };
}

QString aboutVersion() {
    return appData.mPackageVersion.value_or(QString::fromLatin1(buildVersion()));
}

QString aboutBuild() {
    return QString::fromLatin1(buildCommit());
}

AboutPage::AboutPage(QWidget *host)
    : SettingsPage(text(u"menu", u"about"), host) {
    setDividers(false);
    auto *card = new QLabel(QStringLiteral("Tessaro v") + aboutVersion());
    QFont big = plainFont(true);
    big.setPixelSize(VERSION_SIZE);
    card->setFont(big);
    card->setAlignment(Qt::AlignCenter);
    card->setStyleSheet(QStringLiteral("color: %1; background: white; border-radius: 4px; padding: 18px;").arg(PURPLE));
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(CARD_ELEVATION * 2);
    shadow->setOffset(0, CARD_ELEVATION / 2);
    card->setGraphicsEffect(shadow);
    auto *holder = new QWidget;
    auto *row = new QVBoxLayout(holder);
    row->setContentsMargins(24, 16, 24, 8);
    row->addWidget(card, 0, Qt::AlignHCenter);
    addRow(holder);
    addText(QStringLiteral("Build ") + aboutBuild(), plainFont(), QStringLiteral("color: #757575;"));
    addText(
        QStringLiteral("Tessaro provides realtime data for all Vietnam stocks, major World stocks, forex and indices "
                       "with big-data analytics"),
        plainFont());
    addText(QStringLiteral("Chúng tôi cung cấp dữ liệu giao dịch thời gian thực và phân tích thị trường bằng dữ liệu "
                           "lớn cùng với trí tuệ nhân tạo"),
            plainFont());
    addText(QStringLiteral("OS: iOS, Android, MacOS, Windows"), plainFont(true));
    addText(QStringLiteral("Multiple chart windows in all devices/ hỗ trợ nhiều cửa sổ chart trên mọi thiết bị"),
            plainFont());
    addText(QStringLiteral("Technical support/ Hỗ trợ kỹ thuật:"), plainFont(false, true));
    addLinks();
    addLicences();
}

void AboutPage::addText(const QString &text, const QFont &font, const QString &style) {
    auto *label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(style);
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
        connect(label, &QLabel::linkActivated, this, [](const QString &target) {
            if (target == QLatin1String("site")) {
                if (!desktopHandler()(siteAddress())) {
                    spdlog::info("no browser opened the web site");
                }
            } else if (target == QLatin1String("email")) {
                startDetached(launchEmail(), QStringLiteral("feedback e-mail"));
            } else {
                launchSkype();
            }
        });
        label->setObjectName(QStringLiteral("link_") + html.section(QLatin1Char('"'), 1, 1));
        addRow(label);
    }
}

void AboutPage::addLicences() {
    addText(QStringLiteral("Open-source libraries"), plainFont(true), QStringLiteral("padding-top: 16px;"));
    for (const LibraryLicence &library : libraryLicences()) {
        const QString version = library.version.isEmpty() ? QString() : QLatin1Char(' ') + library.version;
        addText(library.name + version + QStringLiteral(" \u2014 ") + library.licence, plainFont(),
                QStringLiteral("color: #616161;"));
    }
}
