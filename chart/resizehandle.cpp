/*
 * Moves its window's edges as the pointer drags the handle. The press stores the global pointer
 * position; each move with the left button held sends that step's delta to resizeEdge for every
 * edge the handle stands for. Any change reapplies the window's geometry and marks the settings
 * for saving.
 */
#include "resizehandle.h"

#include "chart/chartwindow.h"
#include "core/appdata.h"

#include <QMouseEvent>

namespace {

// A corner names its horizontal edge first. Left+Top and Right+Bottom give the falling diagonal,
// and the other two pairs give the rising one.
Qt::CursorShape cursorFor(const std::vector<Edge> &edges) {
    if (edges.size() == 1) {
        const bool horizontal = edges.front() == Edge::Left || edges.front() == Edge::Right;
        return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
    }
    const bool falling = (edges.front() == Edge::Left) == (edges.back() == Edge::Top);
    return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
}

} // namespace

ResizeHandle::ResizeHandle(ChartWindow &window, std::vector<Edge> edges, QWidget *parent)
    : QWidget(parent)
    , mWindow(window)
    , mEdges(std::move(edges)) {
    setCursor(cursorFor(mEdges));
}

void ResizeHandle::mousePressEvent(QMouseEvent *event) {
    mLast = event->globalPosition();
    event->accept();
}

void ResizeHandle::mouseMoveEvent(QMouseEvent *event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        return;
    }
    // The delta is measured from the last step, not from the press. Left and Right edges take its
    // x, Top and Bottom its y.
    const QPointF delta = event->globalPosition() - mLast;
    mLast = event->globalPosition();
    bool changed = false;
    for (const Edge edge : mEdges) {
        const bool horizontal = edge == Edge::Left || edge == Edge::Right;
        changed |= resizeEdge(mWindow.setting, edge, horizontal ? delta.x() : delta.y(), mWindow.lockTopLeft());
    }
    if (changed) {
        mWindow.applyGeometry();
        appData.mToSaveSetting = true;
    }
    event->accept();
}
