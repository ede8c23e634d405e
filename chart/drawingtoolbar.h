#pragma once

// The column of drawing tools along the left edge of a desktop chart's body: one button per tool
// (with its key in the tooltip), the magnet and hide/show all. It follows the editor's state, so
// a key or the context menu that picks a tool shows here too.

#include "chart/drawing.h"

#include <QWidget>

#include <functional>
#include <vector>

class DrawingEditor;
class QMenu;
class QToolButton;

// The width of the column; the chart under it is not moved.
inline constexpr int DRAWING_TOOLBAR_WIDTH = 30;

class DrawingToolbar : public QWidget {
    Q_OBJECT

public:
    DrawingToolbar(DrawingEditor &editor, QWidget *body);

    // Shows the editor's tool, magnet and hidden state.
    void sync();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *addButton(QChar glyph, const QString &tip);

    DrawingEditor &mEditor;
    std::vector<std::pair<DrawingTool, QToolButton *>> mTools;
    QToolButton *mMagnet = nullptr;
    QToolButton *mHide = nullptr;
};

// The translated name of a tool, and its key ("Alt+T") or none.
QString toolTitle(DrawingTool tool);
QString toolKey(DrawingTool tool);

// The context menu's drawing entries: the tools (the phone's way to draw), and for the selected
// drawing its properties, lock and removal; undo, redo and hide/show all.
void addDrawingEntries(QMenu &menu, DrawingEditor &editor, const std::function<void(uint64_t)> &openProperties);
