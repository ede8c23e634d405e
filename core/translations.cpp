/*
 * Holds the active language's text table, loaded from a packaged JSON resource, and looks texts up
 * by group and key. setNewLanguage checks the code, reads and parses the file, swaps the table in
 * and then fires the change callback. text and the free text function read whichever table is
 * current.
 */
#include "translations.h"

#include "logging.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool isLanguageCode(const QString &language) {
    // Only 1 to 8 lowercase ASCII letters pass, so a code cannot add path characters to the
    // resource name built from it.
    if (language.isEmpty() || language.size() > 8) {
        return false;
    }
    for (const QChar c : language) {
        if (c < QLatin1Char('a') || c > QLatin1Char('z')) {
            return false;
        }
    }
    return true;
}

} // namespace

GlobalTranslations &GlobalTranslations::instance() {
    static GlobalTranslations translations;
    return translations;
}

bool GlobalTranslations::init(const QString &language) {
    // Once any table is loaded this returns true without looking at language, so a later init with
    // another code changes nothing.
    if (mTable) {
        return true;
    }
    return setNewLanguage(language);
}

bool GlobalTranslations::setNewLanguage(QString language) {
    if (language.isEmpty()) {
        language = QStringLiteral("en");
    }
    // The code is stored before it is checked, so after a refused or failed load currentLanguage
    // reports it while the previous table stays in use.
    mLocale = language;
    if (!isLanguageCode(language)) {
        spdlog::error("translations: refused language code \"{}\"", printable(language));
        return false;
    }
    QFile file(QStringLiteral(":/assets/locale/locale_%1.json").arg(language));
    if (!file.open(QIODevice::ReadOnly)) {
        spdlog::error("translations: cannot read {}: {}", file.fileName(), file.errorString());
        return false;
    }
    std::optional<Table> table = parseTable(file.readAll());
    if (!table) {
        spdlog::error("translations: {} is not a JSON object of groups", file.fileName());
        return false;
    }
    mTable = std::move(table);
    spdlog::info("translations: loaded {}", language);
    // The callback runs only after a successful swap, so whatever it triggers reads the new table.
    if (mOnLocaleChangedCallback) {
        mOnLocaleChangedCallback();
    }
    return true;
}

QString GlobalTranslations::currentLanguage() const {
    return mLocale.value_or(QString());
}

QString GlobalTranslations::text(QStringView group, QStringView key) const {
    if (mTable) {
        const auto groupIt = mTable->constFind(group.toString());
        if (groupIt != mTable->constEnd()) {
            const auto keyIt = groupIt->constFind(key.toString());
            if (keyIt != groupIt->constEnd()) {
                return *keyIt;
            }
        }
    }
    return QLatin1String("** ") + key.toString() + QLatin1String(" not found");
}

void GlobalTranslations::setOnLocaleChangedCallback(std::function<void()> callback) {
    mOnLocaleChangedCallback = std::move(callback);
}

// Only an unparsable document or a non-object top level fails; a group that is not an object and
// an entry that is not a string are skipped, so {"msg": 3} still yields an empty table.
std::optional<GlobalTranslations::Table> GlobalTranslations::parseTable(const QByteArray &json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    Table table;
    const QJsonObject groups = document.object();
    for (auto group = groups.begin(); group != groups.end(); ++group) {
        if (!group->isObject()) {
            continue;
        }
        QHash<QString, QString> &entries = table[group.key()];
        const QJsonObject keys = group->toObject();
        for (auto entry = keys.begin(); entry != keys.end(); ++entry) {
            if (entry->isString()) {
                entries.insert(entry.key(), entry->toString());
            }
        }
    }
    return table;
}

GlobalTranslations &allTranslations() {
    return GlobalTranslations::instance();
}

QString text(QStringView group, QStringView key) {
    return allTranslations().text(group, key);
}

QString supportedLanguageOf(const QString &localeName) {
    // "vi_VN" and "vi-VN" both give "vi"; "fr_FR" gives "fr", which is not "vi", so the result is
    // "en".
    const QString language = localeName.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0).toLower();
    return language == QLatin1String("vi") ? QStringLiteral("vi") : QStringLiteral("en");
}
