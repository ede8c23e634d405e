/*
 * Builds the single shortcut table in a fixed order: the menu entries written out in
 * shortcutTable, then one Timeframe entry per Alt key, then the chart's own keys. It also renders
 * each entry's keys and each menu's title for display. Sequences are parsed from Qt's portable
 * text and shown in the platform's native text, so the table is written once for every platform.
 * An entry without a sequence can carry a free keyText instead, and an entry with neither has
 * nothing to show on the shortcuts page.
 */
#include "shortcuts.h"

#include "core/timeframe.h"
#include "core/translations.h"

namespace {

// Alt with a digit picks the picker's timeframes from m1 on; Alt+0 (after Alt+9) takes D1.
constexpr std::array<const char *, 10> TF_KEYS{"Alt+1", "Alt+2", "Alt+3", "Alt+4", "Alt+5",
                                               "Alt+6", "Alt+7", "Alt+8", "Alt+9", "Alt+0"};

// Parsing in PortableText form means "Ctrl+N" stands for the same key on every platform, however
// the platform later writes it.
QKeySequence keys(const char *text) {
    return QKeySequence(QString::fromLatin1(text), QKeySequence::PortableText);
}

// Pairs TF_KEYS[i] with TF_CODES[i] by position, so TF_CODES must list its codes in the keys'
// order and hold at least ten of them. The code fills both the title's argument and the entry's tf
// field.
void addTimeframes(std::vector<Shortcut> &table) {
    for (size_t i = 0; i < TF_KEYS.size(); ++i) {
        const QString code = QString::fromLatin1(TF_CODES[i]);
        table.push_back({Command::Timeframe,
                         MenuName::None,
                         keys(TF_KEYS[i]),
                         text(u"menu", u"key_timeframe").arg(code),
                         code,
                         {}});
    }
}

void addChartKeys(std::vector<Shortcut> &table) {
    // Adds a ChartKey row with a parsed sequence and no keyText. Rows whose keys no single
    // sequence names are pushed directly, with an empty sequence and a keyText instead.
    const auto chart = [&table](const char *sequence, const QString &title) {
        table.push_back({Command::ChartKey, MenuName::None, keys(sequence), title, {}, {}});
    };
    chart("Left", text(u"menu", u"key_older"));
    chart("Right", text(u"menu", u"key_newer"));
    chart("PgUp", text(u"menu", u"key_page_older"));
    chart("PgDown", text(u"menu", u"key_page_newer"));
    chart("Home", text(u"menu", u"key_first"));
    chart("End", text(u"menu", u"key_latest"));
    chart("+", text(u"menu", u"key_zoom_in"));
    chart("-", text(u"menu", u"key_zoom_out"));
    chart("Alt+A", text(u"menu", u"key_price_alert"));
    // No sequence covers every letter and digit, so the page shows this keyText through
    // shortcutKeys.
    table.push_back(
        {Command::ChartKey, MenuName::None, {}, text(u"menu", u"key_type_symbol"), {}, QStringLiteral("A–Z, 0–9")});
    chart("Return", text(u"menu", u"key_take_symbol"));
    chart("Up", text(u"menu", u"key_suggestion_up"));
    chart("Down", text(u"menu", u"key_suggestion_down"));
    chart("Esc", text(u"menu", u"key_escape"));
    table.push_back({Command::ChartKey,
                     MenuName::None,
                     {},
                     text(u"menu", u"key_draw_tools"),
                     {},
                     QStringLiteral("Alt+T, Alt+H, Alt+V, Alt+F, Alt+R, Alt+C, Alt+N")});
    chart("Ctrl+Z", text(u"menu", u"key_draw_undo"));
    chart("Ctrl+Shift+Z", text(u"menu", u"key_draw_redo"));
    chart("Del", text(u"menu", u"key_draw_delete"));
    table.push_back(
        {Command::ChartKey, MenuName::None, {}, text(u"menu", u"key_draw_measure"), {}, QStringLiteral("Shift+drag")});
    chart("Space", text(u"menu", u"key_replay_play"));
    // Right and Esc appear a second time under the replay titles, so the page lists both meanings
    // of each key. As ChartKey rows they are only listed here and are handled by the chart.
    chart("Right", text(u"menu", u"key_replay_step"));
    chart("Esc", text(u"menu", u"key_replay_live"));
    // F10 closes the list but is a MenuBar command rather than a ChartKey, and it belongs to no
    // menu.
    table.push_back({Command::MenuBar, MenuName::None, keys("F10"), text(u"menu", u"key_menu_bar"), {}, {}});
}

} // namespace

std::vector<Shortcut> shortcutTable() {
    // Rows go in the order the menus show them. The three ChooseTheme rows have no key and set the
    // last field; every other row leaves it at Theme::Light.
    std::vector<Shortcut> table{
        {Command::NewChart, MenuName::File, keys("Ctrl+N"), text(u"menu", u"new_chart"), {}, {}},
        {Command::ExportImage, MenuName::File, keys("Ctrl+S"), text(u"menu", u"export_image"), {}, {}},
        {Command::Quit, MenuName::File, keys("Ctrl+Q"), text(u"menu", u"quit"), {}, {}},
        {Command::FullScreen, MenuName::View, keys("F11"), text(u"menu", u"full_screen"), {}, {}},
        {Command::TradesPage, MenuName::View, keys("Ctrl+Shift+T"), text(u"menu", u"trades"), {}, {}},
        {Command::AnalyticsPage, MenuName::View, keys("Ctrl+Shift+A"), text(u"menu", u"analytics"), {}, {}},
        {Command::Replay, MenuName::View, keys("Shift+R"), text(u"menu", u"replay"), {}, {}},
        {Command::DataWindow, MenuName::View, keys("Ctrl+Shift+D"), text(u"menu", u"data_window"), {}, {}},
        {Command::Watchlist, MenuName::View, keys("Alt+W"), text(u"menu", u"watchlist_panel"), {}, {}},
        {Command::AlertsPage, MenuName::View, keys("Ctrl+Shift+L"), text(u"menu", u"alerts"), {}, {}},
        {Command::ChooseTheme, MenuName::View, {}, themeTitle(Theme::Light), {}, {}, Theme::Light},
        {Command::ChooseTheme, MenuName::View, {}, themeTitle(Theme::Dark), {}, {}, Theme::Dark},
        {Command::ChooseTheme, MenuName::View, {}, themeTitle(Theme::System), {}, {}, Theme::System},
        {Command::Tile, MenuName::Window, {}, text(u"menu", u"tile"), {}, {}},
        {Command::Cascade, MenuName::Window, {}, text(u"menu", u"cascade"), {}, {}},
        {Command::Maximise, MenuName::Window, {}, text(u"menu", u"maximise"), {}, {}},
        {Command::CloseWindow, MenuName::Window, keys("Ctrl+W"), text(u"menu", u"close_window"), {}, {}},
        {Command::NextWindow, MenuName::Window, keys("Ctrl+Tab"), text(u"menu", u"next_window"), {}, {}},
        {Command::PreviousWindow, MenuName::Window, keys("Ctrl+Shift+Tab"), text(u"menu", u"previous_window"), {}, {}},
        {Command::Shortcuts, MenuName::Help, keys("F1"), text(u"menu", u"shortcuts"), {}, {}},
        {Command::About, MenuName::Help, {}, text(u"menu", u"about"), {}, {}},
    };
    addTimeframes(table);
    addChartKeys(table);
    return table;
}

QString shortcutKeys(const Shortcut &shortcut) {
    // A row with a sequence shows it in the platform's native text, for example symbols rather
    // than "Ctrl" on macOS. A row without one falls back to keyText, which is empty for menu-only
    // rows such as Tile or About.
    return shortcut.keys.isEmpty() ? shortcut.keyText : shortcut.keys.toString(QKeySequence::NativeText);
}

QString menuTitle(MenuName menu) {
    switch (menu) {
    case MenuName::File:
        return text(u"menu", u"file");
    case MenuName::View:
        return text(u"menu", u"view");
    case MenuName::Window:
        return text(u"menu", u"window");
    case MenuName::Help:
        return text(u"menu", u"help");
    // None names no menu, so it falls through to the empty title below.
    case MenuName::None:
        break;
    }
    return {};
}
