/*
 * Turns pointer and key events over a chart body into edits of the symbol's shared drawings.
 * press, move and release drive a small gesture state (placing, moving a point, moving the whole
 * drawing, measuring) around one pending copy of a drawing, which view paints in place of or
 * beside the stored ones. Only a finished gesture, edit or removal reaches the set, always after
 * record has pushed an undo step holding the drawing before and after. set() is called before any
 * use of mSet because it rebinds the editor when the symbol's name changes.
 */
#include "drawingeditor.h"

#include "chart/chartframe.h"
#include "chart/drawingstore.h"
#include "chart/priceframe.h"
#include "core/symbol.h"
#include "core/symbolwindow.h"
#include "core/translations.h"

#include <QApplication>

namespace {

// Ctrl flips the magnet for one event, so the magnet in use is mMagnet XOR this.
bool invertsMagnet(Qt::KeyboardModifiers modifiers) {
    return modifiers.testFlag(Qt::ControlModifier);
}

} // namespace

DrawingEditor::DrawingEditor(Symbol &symbol)
    : mSymbol(symbol) {}

DrawingEditor::~DrawingEditor() {
    // The lambda captures this, so the connection must not outlive the editor.
    QObject::disconnect(mSetChanged);
}

SymbolDrawings &DrawingEditor::set() {
    // The undo steps, selection and pending drawing refer to ids of the old set, so all of them
    // are dropped when the symbol's name changes.
    if (!mSet || mSet->symbol() != mSymbol.mName) {
        QObject::disconnect(mSetChanged);
        mSet = drawingsOf(mSymbol.mName);
        mSetChanged = QObject::connect(mSet.get(), &SymbolDrawings::changed, [this] { changed(); });
        mUndo.clear();
        mRedo.clear();
        mSelected = 0;
        mGesture = Gesture::None;
        mPending.reset();
    }
    return *mSet;
}

const std::vector<Drawing> &DrawingEditor::drawings() {
    return set().drawings();
}

// Hidden drawings show nothing, not even the selection; a pending drawing is painted on its own
// only while it is new or a measure.
DrawingView DrawingEditor::view() {
    const std::vector<Drawing> &all = drawings();
    const bool moving = mGesture == Gesture::MovePoint || mGesture == Gesture::MoveWhole;
    DrawingView shown{mHidden ? std::span<const Drawing>() : std::span<const Drawing>(all), mHidden ? 0 : mSelected,
                      mPending && !moving ? &*mPending : nullptr};
    if (moving && mPending && !mHidden) {
        // The moved drawing is painted where the pointer takes it, in its place in the order.
        mShown = all;
        for (Drawing &drawing : mShown) {
            if (drawing.id == mPending->id) {
                drawing = *mPending;
            }
        }
        shown.drawings = mShown;
    }
    return shown;
}

void DrawingEditor::setTool(std::optional<DrawingTool> tool) {
    mTool = tool;
    if (mGesture == Gesture::Placing) {
        mGesture = Gesture::None;
        mPending.reset();
    }
    changed();
}

void DrawingEditor::setHidden(bool hidden) {
    mHidden = hidden;
    changed();
}

const QString &DrawingEditor::symbolName() const {
    return mSymbol.mName;
}

int DrawingEditor::timeframe() const {
    return mSymbol.mWindow != nullptr ? mSymbol.mWindow->windowTF() : mSymbol.mTF;
}

DrawingMap DrawingEditor::mapOf(const ChartFrame &frame) const {
    return {priceFrameOf(frame), mSymbol.getDrawBars(), timeframe()};
}

// Order matters: a press while placing fixes the next point before anything else, and only a press
// that hits no drawing and has no Shift deselects and returns false, so the body can use it (for
// panning, say).
bool DrawingEditor::press(const ChartFrame &frame, QPointF pos, Qt::KeyboardModifiers modifiers) {
    const DrawingMap map = mapOf(frame);
    if (!frame.drawable || !map.area().contains(pos)) {
        return false;
    }
    const bool magnet = mMagnet != invertsMagnet(modifiers);
    mPressPos = pos;
    mMoved = false;
    if (mGesture == Gesture::Placing) {
        placePoint(map, pos, magnet);
        return true;
    }
    // Gesture None with a pending drawing means a measure that has been released.
    if (mGesture == Gesture::None && mPending) { // the last measure goes with the next press
        mPending.reset();
        changed();
    }
    if (mTool) {
        startPlacing(map, pos, magnet);
        return true;
    }
    if (startEditing(map, pos)) {
        return true;
    }
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        Drawing measure = newDrawing(DrawingTool::Measure);
        const AnchorPoint anchor = map.anchorAt(pos, magnet);
        measure.points = {anchor, anchor};
        mPending = measure;
        mGesture = Gesture::Measure;
        changed();
        return true;
    }
    if (mSelected != 0) {
        mSelected = 0;
        changed();
    }
    return false;
}

// Every point starts at the press so the points not yet placed follow the pointer; one-point tools
// (horizontal, vertical, note) finish on this press.
void DrawingEditor::startPlacing(const DrawingMap &map, QPointF pos, bool magnet) {
    Drawing drawing = newDrawing(*mTool);
    if (drawing.tool == DrawingTool::Note) {
        drawing.text = text(u"caption", u"draw_note_text");
    }
    const AnchorPoint anchor = map.anchorAt(pos, magnet);
    drawing.points.assign(static_cast<size_t>(pointCount(drawing.tool)), anchor);
    mPending = drawing;
    mPlaced = 1;
    mGesture = Gesture::Placing;
    if (mPlaced == mPending->points.size()) {
        finishPlacing();
        return;
    }
    changed();
}

// Example for a channel: the second press sets points 1 and 2 and mPlaced becomes 2, the third
// sets point 2 and mPlaced reaches 3, which finishes it.
void DrawingEditor::placePoint(const DrawingMap &map, QPointF pos, bool magnet) {
    for (size_t i = mPlaced; i < mPending->points.size(); ++i) {
        mPending->points[i] = map.anchorAt(pos, magnet);
    }
    ++mPlaced;
    if (mPlaced == mPending->points.size()) {
        finishPlacing();
    } else {
        changed();
    }
}

// The tool is dropped, so each choice of tool places one drawing; the step is recorded before put.
void DrawingEditor::finishPlacing() {
    Drawing drawing = *mPending;
    mPending.reset();
    mGesture = Gesture::None;
    mTool.reset();
    drawing.id = set().nextId();
    mSelected = drawing.id;
    record(drawing.id, std::nullopt, drawing);
    mSet->put(drawing.id, drawing);
    if (drawing.tool == DrawingTool::Note && onOpenProperties) {
        onOpenProperties(drawing.id);
    }
}

// A locked drawing is selected and the event taken, but no move gesture starts.
bool DrawingEditor::startEditing(const DrawingMap &map, QPointF pos) {
    if (mHidden) {
        return false;
    }
    const std::optional<DrawingHit> hit = hitTest(set().drawings(), map, pos, mSelected);
    if (!hit) {
        return false;
    }
    mSelected = hit->id;
    const Drawing *drawing = mSet->find(hit->id);
    if (drawing != nullptr && !drawing->locked) {
        mOriginal = *drawing;
        mPending = *drawing;
        // mPlaced is reused here as the index of the dragged point.
        mPlaced = hit->point < 0 ? 0 : static_cast<size_t>(hit->point);
        mGesture = hit->point < 0 ? Gesture::MoveWhole : Gesture::MovePoint;
    }
    changed();
    return true;
}

bool DrawingEditor::move(const ChartFrame &frame, QPointF pos, Qt::KeyboardModifiers modifiers) {
    if (mGesture == Gesture::None || !mPending) {
        return false;
    }
    const DrawingMap map = mapOf(frame);
    // mMoved stays true once the pointer has gone the platform's drag distance from the press,
    // even if it comes back.
    if ((pos - mPressPos).manhattanLength() >= QApplication::startDragDistance()) {
        mMoved = true;
    }
    dragTo(map, pos, mMagnet != invertsMagnet(modifiers));
    changed();
    return true;
}

void DrawingEditor::dragTo(const DrawingMap &map, QPointF pos, bool magnet) {
    switch (mGesture) {
    case Gesture::Placing:
        for (size_t i = mPlaced; i < mPending->points.size(); ++i) {
            mPending->points[i] = map.anchorAt(pos, magnet);
        }
        break;
    case Gesture::Measure:
        mPending->points[1] = map.anchorAt(pos, magnet);
        break;
    case Gesture::MovePoint:
        mPending->points[mPlaced] = map.anchorAt(pos, magnet);
        break;
    // Each point is moved from its place in mOriginal, not from the last drag, so steps do not add
    // up; time moves by whole bar slots and price by the pointer's pixel offset through the frame.
    // Example: three slots to the right takes a point on slot 10 to the time of slot 13, whatever
    // gaps lie between the bars' times.
    case Gesture::MoveWhole: {
        const int64_t slots = map.slotAt(pos.x()) - map.slotAt(mPressPos.x());
        const double dy = pos.y() - mPressPos.y();
        const PriceFrame &frame = map.frame();
        for (size_t i = 0; i < mPending->points.size(); ++i) {
            const AnchorPoint &was = mOriginal->points[i];
            const int64_t slot = slotOfTime(map.bars(), was.time, map.tfMinutes()) + slots;
            mPending->points[i] = {timeOfSlot(map.bars(), slot, map.tfMinutes()), frame.price(frame.y(was.price) + dy)};
        }
        break;
    }
    case Gesture::None:
        break;
    }
}

bool DrawingEditor::release(const ChartFrame &frame, QPointF pos, Qt::KeyboardModifiers modifiers) {
    switch (mGesture) {
    case Gesture::Placing:
        // A drag places the next point where it ends; a click waits for the next click.
        if (mMoved) {
            placePoint(mapOf(frame), pos, mMagnet != invertsMagnet(modifiers));
        }
        return true;
    case Gesture::MovePoint:
    case Gesture::MoveWhole: {
        const Drawing moved = *mPending;
        mGesture = Gesture::None;
        mPending.reset();
        // A move that ends where it began leaves no history step; the repaint still drops the
        // pending copy.
        if (moved != *mOriginal) {
            record(moved.id, mOriginal, moved);
            set().put(moved.id, moved);
        } else {
            changed();
        }
        return true;
    }
    case Gesture::Measure:
        mGesture = Gesture::None; // the measure stays shown until the next press or Escape
        return true;
    case Gesture::None:
        // A click that reaches here with no gesture hit a drawing that did not start one (a locked
        // one, say); it is taken so the body does nothing else with it.
        return mSelected != 0 && !mMoved && (pos - mPressPos).manhattanLength() < QApplication::startDragDistance() &&
               hitTest(drawings(), mapOf(frame), pos, mSelected).has_value();
    }
    return false;
}

bool DrawingEditor::doubleClick(const ChartFrame &frame, QPointF pos) {
    const std::optional<uint64_t> id = drawingAt(frame, pos);
    if (!id) {
        return false;
    }
    mSelected = *id;
    changed();
    if (onOpenProperties) {
        onOpenProperties(*id);
    }
    return true;
}

std::optional<uint64_t> DrawingEditor::drawingAt(const ChartFrame &frame, QPointF pos) {
    if (mHidden || !frame.drawable) {
        return std::nullopt;
    }
    const std::optional<DrawingHit> hit = hitTest(drawings(), mapOf(frame), pos, mSelected);
    return hit ? std::optional<uint64_t>(hit->id) : std::nullopt;
}

bool DrawingEditor::key(int key, Qt::KeyboardModifiers modifiers) {
    // Other modifiers such as Meta are ignored, so Ctrl+Meta+Z still undoes.
    const Qt::KeyboardModifiers held = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (held == Qt::AltModifier) {
        return toolKey(key);
    }
    if (key == Qt::Key_Z && held.testFlag(Qt::ControlModifier)) {
        return held.testFlag(Qt::ShiftModifier) ? redo() : undo();
    }
    if (key == Qt::Key_Y && held == Qt::ControlModifier) {
        return redo();
    }
    if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && held == Qt::NoModifier && mSelected != 0) {
        remove(mSelected);
        return true;
    }
    // Escape also ends a move without storing it, since the set was never changed during the drag.
    if (key == Qt::Key_Escape && (mTool || mPending)) {
        mTool.reset();
        mGesture = Gesture::None;
        mPending.reset();
        changed();
        return true;
    }
    return false;
}

bool DrawingEditor::toolKey(int key) {
    // Ray and Measure have no key.
    static const std::array<std::pair<int, DrawingTool>, 7> KEYS{{{Qt::Key_T, DrawingTool::Trend},
                                                                  {Qt::Key_H, DrawingTool::Horizontal},
                                                                  {Qt::Key_V, DrawingTool::Vertical},
                                                                  {Qt::Key_F, DrawingTool::Fibonacci},
                                                                  {Qt::Key_R, DrawingTool::Rectangle},
                                                                  {Qt::Key_C, DrawingTool::Channel},
                                                                  {Qt::Key_N, DrawingTool::Note}}};
    const auto it = std::find_if(KEYS.begin(), KEYS.end(), [key](const auto &entry) { return entry.first == key; });
    if (it == KEYS.end()) {
        return false;
    }
    setTool(it->second);
    return true;
}

void DrawingEditor::edit(const Drawing &drawing) {
    const Drawing *was = set().find(drawing.id);
    // An unknown id or an unchanged drawing adds no empty step.
    if (was == nullptr || *was == drawing) {
        return;
    }
    record(drawing.id, *was, drawing);
    mSet->put(drawing.id, drawing);
}

void DrawingEditor::remove(uint64_t id) {
    const Drawing *was = set().find(id);
    if (was == nullptr) {
        return;
    }
    record(id, *was, std::nullopt);
    if (mSelected == id) {
        mSelected = 0;
    }
    mSet->put(id, std::nullopt);
}

void DrawingEditor::select(uint64_t id) {
    mSelected = id;
    changed();
}

// A new step drops the oldest beyond UNDO_STEPS and clears redo, since the steps there no longer
// follow from the current drawings.
void DrawingEditor::record(uint64_t id, std::optional<Drawing> before, std::optional<Drawing> after) {
    mUndo.push_back({id, std::move(before), std::move(after)});
    if (mUndo.size() > UNDO_STEPS) {
        mUndo.pop_front();
    }
    mRedo.clear();
}

bool DrawingEditor::undo() {
    if (mUndo.empty()) {
        return false;
    }
    Step step = std::move(mUndo.back());
    mUndo.pop_back();
    set().put(step.id, step.before);
    mRedo.push_back(std::move(step));
    return true;
}

bool DrawingEditor::redo() {
    if (mRedo.empty()) {
        return false;
    }
    Step step = std::move(mRedo.back());
    mRedo.pop_back();
    set().put(step.id, step.after);
    mUndo.push_back(std::move(step));
    return true;
}

void DrawingEditor::changed() const {
    if (onChanged) {
        onChanged();
    }
}
