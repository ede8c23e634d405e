#pragma once

// The mouse and key editing of one window's drawings: placing a drawing with the chosen tool,
// selecting, moving a point or a whole drawing, removing, locking, hiding, the Shift + drag
// measure, and an undo history of its own. The drawings themselves belong to the symbol and are
// shared with its other windows (SymbolDrawings); the window's body hands its events here first
// and handles those the editor does not take.

#include "chart/drawing.h"
#include "chart/drawinggeometry.h"

#include <QMetaObject>
#include <QPointF>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class SymbolDrawings;
class Symbol;
struct ChartFrame;

// The history keeps at least this many steps.
inline constexpr size_t UNDO_STEPS = 100;

class DrawingEditor {
public:
    explicit DrawingEditor(Symbol &symbol);
    ~DrawingEditor();

    DrawingEditor(const DrawingEditor &) = delete;
    DrawingEditor &operator=(const DrawingEditor &) = delete;

    // Something the chart shows of the drawings changed: the window repaints.
    std::function<void()> onChanged;
    // A double click on a drawing, or the menu, asks for its properties.
    std::function<void(uint64_t)> onOpenProperties;

    // What the next paint shows.
    [[nodiscard]] DrawingView view();

    [[nodiscard]] const std::vector<Drawing> &drawings();

    [[nodiscard]] std::optional<DrawingTool> tool() const { return mTool; }

    void setTool(std::optional<DrawingTool> tool);

    [[nodiscard]] bool magnet() const { return mMagnet; }

    void setMagnet(bool on) { mMagnet = on; }

    [[nodiscard]] bool hidden() const { return mHidden; }

    void setHidden(bool hidden);

    [[nodiscard]] uint64_t selected() const { return mSelected; }

    [[nodiscard]] const QString &symbolName() const;
    // The minutes of the bars the drawings are placed on.
    [[nodiscard]] int timeframe() const;

    // The pointer's events over the body, in body coordinates. Each returns whether it took the
    // event (the body then does nothing else with it).
    bool press(const ChartFrame &frame, QPointF pos, Qt::KeyboardModifiers modifiers);
    bool move(const ChartFrame &frame, QPointF pos, Qt::KeyboardModifiers modifiers);
    bool release(const ChartFrame &frame, QPointF pos, Qt::KeyboardModifiers modifiers);
    bool doubleClick(const ChartFrame &frame, QPointF pos);
    bool key(int key, Qt::KeyboardModifiers modifiers);

    // The drawing under a body point, for the context menu.
    [[nodiscard]] std::optional<uint64_t> drawingAt(const ChartFrame &frame, QPointF pos);

    // Edits one drawing as a single step of the history (properties, lock).
    void edit(const Drawing &drawing);
    void remove(uint64_t id);
    void select(uint64_t id);

    bool undo();
    bool redo();

private:
    struct Step {
        uint64_t id;
        std::optional<Drawing> before;
        std::optional<Drawing> after;
    };
    enum class Gesture { None, Placing, MovePoint, MoveWhole, Measure };

    SymbolDrawings &set();
    [[nodiscard]] DrawingMap mapOf(const ChartFrame &frame) const;
    void record(uint64_t id, std::optional<Drawing> before, std::optional<Drawing> after);
    void startPlacing(const DrawingMap &map, QPointF pos, bool magnet);
    void placePoint(const DrawingMap &map, QPointF pos, bool magnet);
    void finishPlacing();
    bool startEditing(const DrawingMap &map, QPointF pos);
    void dragTo(const DrawingMap &map, QPointF pos, bool magnet);
    bool toolKey(int key);
    void changed() const;

    Symbol &mSymbol;
    std::shared_ptr<SymbolDrawings> mSet;
    QMetaObject::Connection mSetChanged;
    std::optional<DrawingTool> mTool;
    bool mMagnet = true;
    bool mHidden = false;
    uint64_t mSelected = 0;
    Gesture mGesture = Gesture::None;
    std::optional<Drawing> mPending;  // being placed, moved, or the measure
    std::optional<Drawing> mOriginal; // the moved drawing as it was
    size_t mPlaced = 0;               // points of the pending drawing already fixed
    QPointF mPressPos;
    bool mMoved = false;
    std::deque<Step> mUndo;
    std::deque<Step> mRedo;
    std::vector<Drawing> mShown; // the drawings while one of them is being moved
};
