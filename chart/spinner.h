#pragma once

// The turning circle shown while a window loads; it turns only while it is visible.

#include <QTimer>
#include <QWidget>

class Spinner : public QWidget {
    Q_OBJECT

public:
    Spinner(int radius, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer mTimer;
    int mAngle = 0;
};
