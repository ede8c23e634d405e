/*
 * Fills the settings page with one row per shortcut-table entry that has keys to show. Each row
 * has the title on the left and its keys in bold accent text, in the table's order.
 */
#include "shortcutspage.h"

#include "app/shortcuts.h"
#include "core/translations.h"

#include <QLabel>

namespace {

constexpr int ROW_FONT = 15;

QFont rowFont(bool bold) {
    QFont font;
    font.setPixelSize(ROW_FONT);
    font.setBold(bold);
    return font;
}

} // namespace

ShortcutsPage::ShortcutsPage(QWidget *host)
    : SettingsPage(text(u"menu", u"shortcuts"), host) {
    setObjectName(QStringLiteral("ShortcutsPage"));
    for (const Shortcut &shortcut : shortcutTable()) {
        const QString keys = shortcutKeys(shortcut);
        if (keys.isEmpty()) {
            continue; // a menu entry without a key
        }
        // Word wrap lets a long keyText, such as the list of drawing-tool keys, break inside its
        // row.
        QLabel *keyLabel = styledLabel(keys, rowFont(true), Tone::Accent, nullptr);
        keyLabel->setObjectName(QStringLiteral("keys"));
        keyLabel->setWordWrap(true);
        addRow(labelRow(shortcut.title, rowFont(false), Tone::Section, keyLabel));
    }
}
