#include "versioncheck.h"

#include "core/appdata.h"
#include "core/logging.h"
#include "core/translations.h"
#include "net/presenter.h"

#include <array>
#include <optional>

namespace {

using Version = std::array<int, 3>;

// Nine digits always fit an int; longer parts are not version numbers.
constexpr int MAX_PART_DIGITS = 9;

// Where each package is upgraded from.
constexpr const char *ANDROID_STORE_PAGE = "https://play.google.com/store/apps/details?id=app.tessaro";
constexpr const char *IOS_STORE_PAGE = "https://apps.apple.com/app/tessaro/id6470000000";
constexpr const char *DESKTOP_PRODUCT_PAGE = "https://tessaro.app";

// One part of a version: plain decimal digits only, so signs, blanks inside and overflow are not
// numbers.
std::optional<int> versionPart(const QString &text) {
    const QString part = text.trimmed();
    if (part.isEmpty() || part.size() > MAX_PART_DIGITS) {
        return std::nullopt;
    }
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    return part.toInt();
}

// The three numbers of a version already split into three parts; no value when one is not a number.
std::optional<Version> versionNumbers(const QStringList &parts) {
    Version numbers{};
    for (int i = 0; i < 3; ++i) {
        const std::optional<int> number = versionPart(parts[i]);
        if (!number) {
            return std::nullopt;
        }
        numbers[i] = *number;
    }
    return numbers;
}

// Logs the malformed version (cut short: it comes from a server) and leaves no upgrade demanded.
bool refuse(const std::string &message, const QString &detail) {
    constexpr qsizetype LOGGED_CHARS = 120;
    spdlog::error("{}{}", message, printable(detail.left(LOGGED_CHARS)));
    appData.mMustUpgrade = false;
    return false;
}

} // namespace

bool checkForUpdate(const QString &version, bool isMinimum) {
    if (!appData.mPackageVersion) {
        appData.mPackageVersion = platformPackageVersion();
    }
    const QString installed = *appData.mPackageVersion;
    const QStringList configuredParts = version.split(QLatin1Char('.'));
    if (configuredParts.size() != 3) {
        return refuse("minVersion error: ", version);
    }
    const QStringList installedParts = installed.split(QLatin1Char('.'));
    if (installedParts.size() != 3) {
        return refuse("package version error: ", installed);
    }
    const std::optional<Version> configuredVersion = versionNumbers(configuredParts);
    const std::optional<Version> installedVersion = versionNumbers(installedParts);
    if (!configuredVersion || !installedVersion) {
        return refuse("min/version error: ", version + QLatin1Char(' ') + installed);
    }
    if (*installedVersion < *configuredVersion) { // std::array compares part by part, first part first
        if (isMinimum) {
            appData.mMustUpgrade = true;
        }
        return true;
    }
    appData.mMustUpgrade = false;
    return false;
}

QUrl storePage(PackagePlatform platform) {
    switch (platform) {
    case PackagePlatform::Android:
        return QUrl{QString::fromLatin1(ANDROID_STORE_PAGE)};
    case PackagePlatform::Ios:
        return QUrl{QString::fromLatin1(IOS_STORE_PAGE)};
    case PackagePlatform::Desktop:
        break;
    }
    return QUrl{QString::fromLatin1(DESKTOP_PRODUCT_PAGE)};
}

QCoro::Task<> ackAlert(QString title, QString text) {
    const QStringList buttons{QStringLiteral("Ok")}; // named: g++ 12 rejects a braced list inside co_await
    const std::shared_ptr<Presenter> shown = presenter();
    co_await shown->showDialog(std::move(title), std::move(text), buttons);
}

QCoro::Task<> ackAlertUpdate(QUrl page) {
    const QStringList buttons{text(u"msg", u"update_now"), text(u"msg", u"update_later")};
    const std::shared_ptr<Presenter> shown = presenter();
    const int chosen = co_await shown->showDialog(text(u"msg", u"update"), text(u"msg", u"update_detail"), buttons);
    if (chosen == 0) {
        shown->openUrl(page);
    }
}

QCoro::Task<> runMinimumCheck(QString version, PackagePlatform platform) {
    if (!checkForUpdate(version, true)) {
        co_return;
    }
    co_await ackAlert(text(u"msg", u"upgrade"), text(u"msg", u"must_upgrade"));
    presenter()->openUrl(storePage(platform));
}

QCoro::Task<> runUpdateCheck(QString version, PackagePlatform platform) {
    if (checkForUpdate(version, false)) {
        co_await ackAlertUpdate(storePage(platform));
    }
}
