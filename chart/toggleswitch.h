#pragma once

// An on/off switch as the settings pages show it: a rounded track with a round thumb, green while
// on, grey while off, faded while disabled. It is a checkable button, so a click or the space key
// toggles it and `toggled` reports the change.

#include <QAbstractButton>

class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
