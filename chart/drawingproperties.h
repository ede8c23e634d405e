#pragma once

// The properties of one drawing in a dialog: its colour (from the palette), line width 1 to 4,
// line style, a trend line's extensions, the Fibonacci levels shown, a note's text, and the lock.
// It opens without a nested event loop; OK hands the edited copy on, anything else drops it.

#include "chart/drawing.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QSpinBox;
class QToolButton;

class DrawingProperties : public QDialog {
    Q_OBJECT

public:
    DrawingProperties(const Drawing &drawing, QWidget *parent);

    // The drawing as the fields now say.
    [[nodiscard]] Drawing edited() const;

private:
    void addFibLevels(QWidget *box);
    void showColour();

    Drawing mDrawing;
    QToolButton *mColour = nullptr;
    QSpinBox *mWidth = nullptr;
    QComboBox *mStyle = nullptr;
    QCheckBox *mExtendLeft = nullptr;
    QCheckBox *mExtendRight = nullptr;
    QCheckBox *mLocked = nullptr;
    std::vector<QCheckBox *> mLevels;
    QPlainTextEdit *mText = nullptr;
};

DrawingProperties *openDrawingDialog(QWidget *parent, const Drawing &drawing,
                                     std::function<void(const Drawing &)> onAccepted);
