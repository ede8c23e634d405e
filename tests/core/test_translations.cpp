/*
 * Tests GlobalTranslations: lookups before and after loading, switching language and its change
 * callback, and parsing of JSON tables. It also checks that the packaged English and Vietnamese
 * tables hold the same keys and cover every lookup written in the sources. keysOf flattens a table
 * into "group/key" strings so tables and the source scan compare as sets.
 */
#include "core/translations.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

QSet<QString> keysOf(const GlobalTranslations::Table &table) {
    QSet<QString> keys;
    for (auto group = table.begin(); group != table.end(); ++group) {
        for (auto entry = group->begin(); entry != group->end(); ++entry) {
            keys.insert(group.key() + QLatin1Char('/') + entry.key());
        }
    }
    return keys;
}

GlobalTranslations::Table packagedTable(const char *language) {
    // Reads the packaged table from the Qt resources. If the file is missing or fails to parse,
    // the table comes back empty.
    QFile file(QStringLiteral(":/assets/locale/locale_%1.json").arg(QLatin1String(language)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << language;
    return GlobalTranslations::parseTable(file.readAll()).value_or(GlobalTranslations::Table());
}

// Every text(group, key) call written in the program's sources.
QSet<QString> keysUsedInCode() {
    // Only literal calls whose group is msg, caption or menu, optionally with a u prefix, are
    // matched; a key computed at run time is not seen.
    static const QRegularExpression call(
        QString::fromLatin1(R"re(\btext\(\s*u?"(msg|caption|menu)"\s*,\s*u?"([^"]+)\")re"));
    QSet<QString> used;
    // Each layer under the configured source directory is scanned recursively for .cpp and .h
    // files.
    for (const char *layer : {"core", "analysis", "net", "chart", "signals", "app", "platform"}) {
        QDirIterator it(QStringLiteral(TESSARO_SOURCE_DIR "/") + QLatin1String(layer),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            const QString source = QString::fromUtf8(file.readAll());
            for (auto match = call.globalMatch(source); match.hasNext();) {
                const QRegularExpressionMatch m = match.next();
                used.insert(m.captured(1) + QLatin1Char('/') + m.captured(2));
            }
        }
    }
    return used;
}

// A table of its own: the program's one has a language once any other test has run.
TEST(Translations, FallbackBeforeAnyLoadThenLanguages) {
    GlobalTranslations translations;
    // Before any load, every lookup returns "** <key> not found".
    EXPECT_EQ(translations.text(u"msg", u"wait"), QStringLiteral("** wait not found"));
    EXPECT_EQ(translations.currentLanguage(), QString());

    int changes = 0;
    translations.setOnLocaleChangedCallback([&changes] { ++changes; });
    // init with an empty language loads English and fires the callback once; a second init is
    // ignored.
    ASSERT_TRUE(translations.init(QString()));
    EXPECT_EQ(translations.currentLanguage(), QStringLiteral("en")) << "an empty language means English";
    EXPECT_EQ(changes, 1);
    const QString english = translations.text(u"msg", u"wait");
    EXPECT_FALSE(english.startsWith(QLatin1String("** ")));

    EXPECT_TRUE(translations.init(QStringLiteral("vi")));
    EXPECT_EQ(translations.currentLanguage(), QStringLiteral("en")) << "init loads only the first time";

    ASSERT_TRUE(translations.setNewLanguage(QStringLiteral("vi")));
    EXPECT_EQ(changes, 2);
    EXPECT_NE(translations.text(u"msg", u"wait"), english);
    // A missing key, or a missing group, gives the same marker built from the key alone.
    EXPECT_EQ(translations.text(u"msg", u"no such key"), QStringLiteral("** no such key not found"));
    EXPECT_EQ(translations.text(u"nogroup", u"wait"), QStringLiteral("** wait not found"));

    // A language without a file fails, keeps the previous table and calls nobody.
    EXPECT_FALSE(translations.setNewLanguage(QStringLiteral("fr")));
    // The failed switch still records fr as the current language.
    EXPECT_EQ(translations.currentLanguage(), QStringLiteral("fr"));
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(translations.text(u"msg", u"wait").startsWith(QLatin1String("** ")));
    EXPECT_FALSE(translations.setNewLanguage(QStringLiteral("../../x")));
}

TEST(Translations, SupportedLanguageOfLocale) {
    EXPECT_EQ(supportedLanguageOf(QStringLiteral("vi_VN")), QStringLiteral("vi"));
    EXPECT_EQ(supportedLanguageOf(QStringLiteral("en_US")), QStringLiteral("en"));
    EXPECT_EQ(supportedLanguageOf(QStringLiteral("fr_FR")), QStringLiteral("en"))
        << "a French device starts in English";
    // Only Vietnamese locales map to vi, and everything else, the C locale included, maps to en.
    EXPECT_EQ(supportedLanguageOf(QStringLiteral("C")), QStringLiteral("en"));
}

TEST(Translations, ParseTableRejectsWhatIsNotAnObject) {
    EXPECT_FALSE(GlobalTranslations::parseTable("[1, 2]").has_value());
    EXPECT_FALSE(GlobalTranslations::parseTable("{broken").has_value());
    const auto table = GlobalTranslations::parseTable(R"({"msg": {"a": "A", "n": 5}, "x": 3})");
    ASSERT_TRUE(table.has_value());
    // Entries that are not strings and groups that are not objects are dropped.
    EXPECT_EQ(keysOf(*table), QSet<QString>{QStringLiteral("msg/a")}) << "only texts are kept";
}

TEST(Translations, PackagedFilesHoldTheSameKeysAndEveryKeyTheCodeUses) {
    const QSet<QString> english = keysOf(packagedTable("en"));
    const QSet<QString> vietnamese = keysOf(packagedTable("vi"));
    ASSERT_FALSE(english.isEmpty());
    // Set differences taken both ways list any key present in only one language.
    EXPECT_EQ(QSet<QString>(english).subtract(vietnamese), QSet<QString>()) << "keys missing in Vietnamese";
    EXPECT_EQ(QSet<QString>(vietnamese).subtract(english), QSet<QString>()) << "keys missing in English";

    const QSet<QString> used = keysUsedInCode();
    EXPECT_FALSE(used.isEmpty()) << "the scan must find the program's lookups";
    for (const QString &key : used) {
        // Each key used in the code must exist in English, and the checks above tie English to
        // Vietnamese.
        EXPECT_TRUE(english.contains(key)) << "no text for " << key.toStdString();
    }
}

} // namespace
