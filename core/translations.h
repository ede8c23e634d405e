#pragma once

// Every text the user reads is looked up by group ("msg", "caption", "menu") and key in the table
// of the active language, packaged as ":/assets/locale/locale_<language>.json".

#include <QHash>
#include <QString>
#include <QStringView>

#include <array>
#include <functional>
#include <optional>

inline constexpr std::array<const char *, 2> SUPPORTED_LANGUAGES{"en", "vi"};

class GlobalTranslations {
public:
    using Table = QHash<QString, QHash<QString, QString>>;

    // The program's table. A test that needs a table before any load builds one of its own: the
    // program's table keeps whatever language an earlier test loaded.
    static GlobalTranslations &instance();

    GlobalTranslations() = default;
    GlobalTranslations(const GlobalTranslations &) = delete;
    GlobalTranslations &operator=(const GlobalTranslations &) = delete;

    // Loads the language only when none is loaded yet.
    bool init(const QString &language);

    // Loads the table of the language ("" means "en") and then calls the change callback. A file
    // that cannot be read or is not a JSON object keeps the previous table.
    bool setNewLanguage(QString language);

    // The active language code, or "" before the first load.
    [[nodiscard]] QString currentLanguage() const;

    // The translation, or "** <key> not found".
    [[nodiscard]] QString text(QStringView group, QStringView key) const;

    void setOnLocaleChangedCallback(std::function<void()> callback);

    // Decodes a translation file; no value when it is not a JSON object of groups.
    static std::optional<Table> parseTable(const QByteArray &json);

private:
    std::optional<QString> mLocale;
    std::optional<Table> mTable;
    std::function<void()> mOnLocaleChangedCallback;
};

GlobalTranslations &allTranslations();

// Shorthand for allTranslations().text(group, key).
QString text(QStringView group, QStringView key);

// The supported language for a locale name such as "vi_VN" or "fr_FR": "vi" or "en".
QString supportedLanguageOf(const QString &localeName);
