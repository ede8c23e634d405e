/*
 * Builds a chart's drawing-tool column and the drawing part of its context menu, both driving one
 * DrawingEditor. A button click sends its tool, magnet or hide state to the editor. sync copies
 * the editor's state back onto every button, so it must run after anything else changes the
 * editor. An event filter on the body keeps the column sized and placed below the top strip
 * whenever the body is resized. The menu entries hold the editor by reference and the selected
 * drawing as it was when the menu was built.
 */
#include "drawingtoolbar.h"

#include "analysis/chartpalette.h"
#include "chart/alertmarks.h"
#include "chart/drawingeditor.h"
#include "core/translations.h"

#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The buttons' glyphs in the Material Icons font.
constexpr std::array<char16_t, 9> TOOL_GLYPHS{0xE922, 0xE0B2, 0xE22F, 0xE233, 0xE3C6, 0xE25D, 0xE8FE, 0xE41C, 0xE262};
constexpr char16_t MAGNET_GLYPH = 0xE3B4;
constexpr char16_t HIDE_GLYPH = 0xE8F5;
constexpr int GLYPH_SIZE = 18;
// Pixels from the body's top where the column starts; eventFilter also takes them off the column's
// height.
constexpr int TOOLBAR_TOP = 44;

// Translation keys of the tool names, indexed by DrawingTool value like TOOL_GLYPHS.
constexpr std::array<const char16_t *, 9> TOOL_KEYS{u"draw_trend",    u"draw_ray",       u"draw_horizontal",
                                                    u"draw_vertical", u"draw_rectangle", u"draw_channel",
                                                    u"draw_fib",      u"draw_measure",   u"draw_note"};

// Only these three tools get an alert entry.
bool followsALine(DrawingTool tool) {
    return tool == DrawingTool::Trend || tool == DrawingTool::Ray || tool == DrawingTool::Horizontal;
}

// The entry is left out when no hook is set at menu time. The handler checks the hook again, since
// it may be cleared before the entry is chosen. It captures symbol, timeframe and id by value, so
// it never touches the editor.
void addAlertEntry(QMenu &menu, const DrawingEditor &editor, const Drawing &drawing) {
    if (!followsALine(drawing.tool) || !chartAlertHooks().addOnLine) {
        return;
    }
    QAction *alert = menu.addAction(text(u"caption", u"draw_alert"));
    alert->setData(QStringLiteral("draw_alert"));
    QObject::connect(alert, &QAction::triggered, &menu,
                     [symbol = editor.symbolName(), tf = editor.timeframe(), id = drawing.id] {
                         if (chartAlertHooks().addOnLine) {
                             chartAlertHooks().addOnLine(symbol, tf, id);
                         }
                     });
}

} // namespace

QString toolTitle(DrawingTool tool) {
    // The tool's value indexes TOOL_KEYS; .at throws std::out_of_range for a value of nine or
    // more.
    return text(u"caption", TOOL_KEYS.at(static_cast<size_t>(tool)));
}

// Ray and any other tool without a case give an empty string, which the constructor takes as
// having no key.
QString toolKey(DrawingTool tool) {
    switch (tool) {
    case DrawingTool::Trend:
        return QStringLiteral("Alt+T");
    case DrawingTool::Horizontal:
        return QStringLiteral("Alt+H");
    case DrawingTool::Vertical:
        return QStringLiteral("Alt+V");
    case DrawingTool::Fibonacci:
        return QStringLiteral("Alt+F");
    case DrawingTool::Rectangle:
        return QStringLiteral("Alt+R");
    case DrawingTool::Channel:
        return QStringLiteral("Alt+C");
    case DrawingTool::Note:
        return QStringLiteral("Alt+N");
    case DrawingTool::Measure:
        return QStringLiteral("Shift+drag");
    default:
        return {};
    }
}

// Adds the tool buttons in ALL_TOOLS order, then the magnet and hide toggles, then a stretch that
// holds them at the top. The filter on body lets the column follow the body's size. sync sets the
// checks from the editor before first show.
DrawingToolbar::DrawingToolbar(DrawingEditor &editor, QWidget *body)
    : QWidget(body)
    , mEditor(editor) {
    setObjectName(QStringLiteral("drawingToolbar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(1);
    for (const DrawingTool tool : ALL_TOOLS) {
        const QString key = toolKey(tool);
        QToolButton *button = addButton(
            QChar(TOOL_GLYPHS.at(static_cast<size_t>(tool))),
            key.isEmpty() ? toolTitle(tool) : toolTitle(tool) + QStringLiteral(" (") + key + QLatin1Char(')'));
        button->setObjectName(QStringLiteral("tool_") + toolName(tool));
        connect(button, &QToolButton::clicked, this,
                [this, tool](bool on) { mEditor.setTool(on ? std::optional<DrawingTool>(tool) : std::nullopt); });
        mTools.emplace_back(tool, button);
    }
    mMagnet = addButton(QChar(MAGNET_GLYPH), text(u"caption", u"draw_magnet"));
    connect(mMagnet, &QToolButton::clicked, this, [this](bool on) { mEditor.setMagnet(on); });
    mHide = addButton(QChar(HIDE_GLYPH), text(u"caption", u"draw_hide_all"));
    connect(mHide, &QToolButton::clicked, this, [this](bool on) { mEditor.setHidden(on); });
    column->addStretch();
    body->installEventFilter(this);
    setFixedWidth(DRAWING_TOOLBAR_WIDTH);
    sync();
}

// Buttons are checkable and never take keyboard focus. Their side is 4 px less than the column,
// which leaves room for the 2 px margins on each side. layout() is the column set in the
// constructor, so it must exist before this is called.
QToolButton *DrawingToolbar::addButton(QChar glyph, const QString &tip) {
    auto *button = new QToolButton(this);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(chartPalette().iconFont(GLYPH_SIZE));
    button->setText(glyph);
    button->setToolTip(tip);
    button->setFixedSize(DRAWING_TOOLBAR_WIDTH - 4, DRAWING_TOOLBAR_WIDTH - 4);
    layout()->addWidget(button);
    return button;
}

// setChecked does not emit clicked, so syncing never calls back into the editor.
void DrawingToolbar::sync() {
    for (const auto &[tool, button] : mTools) {
        button->setChecked(mEditor.tool() == tool);
    }
    mMagnet->setChecked(mEditor.magnet());
    mHide->setChecked(mEditor.hidden());
}

// The column lies over the chart's left edge on the chart's own ground, so glyphs stay readable
// over candles; read at paint time, it follows a theme switch.
void DrawingToolbar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(chartPalette().mBodyBackground));
}

// The height is the column's preferred height, capped at the body height less TOOLBAR_TOP and
// never below zero. A body 300 high with a hint of 320 gives 256. raise keeps the column above the
// body's other children.
bool DrawingToolbar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        // Below the name lines and the offline banner across the top, which stay readable.
        const int height = std::max(0, std::min(sizeHint().height(), parentWidget()->height() - TOOLBAR_TOP));
        setGeometry(0, TOOLBAR_TOP, DRAWING_TOOLBAR_WIDTH, height);
        raise();
    }
    // The base result is returned, so the resize still reaches the body.
    return QWidget::eventFilter(watched, event);
}

// Tool entries always appear. The selected drawing's entries appear only when its id is found
// among the editor's drawings. Each handler is parented to the menu, and the editor is captured by
// reference, so the editor must outlive the menu.
void addDrawingEntries(QMenu &menu, DrawingEditor &editor, const std::function<void(uint64_t)> &openProperties) {
    QMenu *tools = menu.addMenu(text(u"caption", u"draw_menu"));
    for (const DrawingTool tool : ALL_TOOLS) {
        QAction *action = tools->addAction(toolTitle(tool));
        action->setData(QStringLiteral("tool_") + toolName(tool));
        QObject::connect(action, &QAction::triggered, &menu, [&editor, tool] { editor.setTool(tool); });
    }
    const uint64_t id = editor.selected();
    const auto &drawings = editor.drawings();
    const auto it = std::find_if(drawings.begin(), drawings.end(), [id](const Drawing &d) { return d.id == id; });
    if (it != drawings.end()) {
        // A copy taken at menu time, so the lock entry sends edit the same drawing with only
        // locked flipped.
        const Drawing drawing = *it;
        QObject::connect(menu.addAction(text(u"caption", u"draw_properties")), &QAction::triggered, &menu,
                         [openProperties, id] { openProperties(id); });
        addAlertEntry(menu, editor, drawing);
        QAction *lock = menu.addAction(text(u"caption", drawing.locked ? u"draw_unlock" : u"draw_lock"));
        QObject::connect(lock, &QAction::triggered, &menu, [&editor, drawing] {
            Drawing toggled = drawing;
            toggled.locked = !drawing.locked;
            editor.edit(toggled);
        });
        QAction *remove = menu.addAction(text(u"caption", u"draw_delete"));
        remove->setData(QStringLiteral("draw_delete"));
        QObject::connect(remove, &QAction::triggered, &menu, [&editor, id] { editor.remove(id); });
    }
    // The label follows hidden() when the menu is built, but the handler flips whatever state
    // holds when it runs.
    QObject::connect(menu.addAction(text(u"caption", editor.hidden() ? u"draw_show_all" : u"draw_hide_all")),
                     &QAction::triggered, &menu, [&editor] { editor.setHidden(!editor.hidden()); });
}
