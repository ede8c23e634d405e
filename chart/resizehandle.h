#pragma once

// One of the eight resize handles of a chart window: a strip along an edge or a square in a
// corner, moving the edges it stands for as the pointer drags it.

#include "chart/viewport.h"

#include <QPointF>
#include <QWidget>

#include <vector>

class ChartWindow;

class ResizeHandle : public QWidget {
    Q_OBJECT

public:
    // A corner names its horizontal edge first.
    ResizeHandle(ChartWindow &window, std::vector<Edge> edges, QWidget *parent);

    [[nodiscard]] const std::vector<Edge> &edges() const { return mEdges; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    ChartWindow &mWindow;
    std::vector<Edge> mEdges;
    QPointF mLast; // global pointer position of the last drag step
};
