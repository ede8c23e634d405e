#pragma once

// The line chart of the market strength: one point per analytics day, the value axis from 0 to 1,
// the first, middle and last day under the curve; touching a point shows its day.

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

struct StrengthPoint {
    int position = 0; // the line's index in the analytics list
    double value = 0.0;
    QString day; // yyyy/mm/dd
};

class StrengthCurve : public QWidget {
public:
    explicit StrengthCurve(std::vector<StrengthPoint> points, QWidget *parent = nullptr);

    [[nodiscard]] const std::vector<StrengthPoint> &points() const { return mPoints; }

    // The point nearest to x (widget coordinates), if there are points.
    [[nodiscard]] std::optional<size_t> pointAt(double x) const;

    std::optional<size_t> mTouched;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    [[nodiscard]] QRectF plotArea() const;
    [[nodiscard]] QPointF place(const StrengthPoint &point) const;
    void touch(double x);

    std::vector<StrengthPoint> mPoints;
};
