/*
 * Loads the chart's two bundled fonts, one for text and one for icon glyphs, into the
 * application's font database and returns their family names. The check for a GUI application runs
 * on every call, while the registration runs once through a function-local static, so later calls
 * return the first result, failure included.
 */
#include "chartfonts.h"

#include "core/logging.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace {

// A negative id means the file could not be added; an added file with no families fails the same
// way, and only the first family is kept.
std::optional<QString> addFont(const QString &resource) {
    const int id = QFontDatabase::addApplicationFont(resource);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        spdlog::error("chart fonts: {} could not be loaded", resource);
        return std::nullopt;
    }
    return families.first();
}

std::optional<ChartFonts> registerFonts() {
    const std::optional<QString> text = addFont(QStringLiteral(":/fonts/DejaVuSans.ttf"));
    const std::optional<QString> icons = addFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
    // One missing font fails the whole set, even when the other loaded.
    if (!text || !icons) {
        return std::nullopt;
    }
    spdlog::info("chart fonts: {} and {}", *text, *icons);
    return ChartFonts{*text, *icons};
}

} // namespace

std::optional<ChartFonts> loadChartFonts() {
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr) {
        spdlog::error("chart fonts: no GUI application to load them into");
        return std::nullopt;
    }
    // Registering twice would add the same families again; the first answer stays the answer.
    static const std::optional<ChartFonts> loaded = registerFonts();
    return loaded;
}
