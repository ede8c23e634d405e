#pragma once

// The colour picker of the settings pages: a dialog with a title, the material design palette (the
// primary shade of each of its nineteen hues with a lighter and a darker one, black and white), the
// colour chosen so far beside the one it opened with, and Cancel and OK. A tap on a swatch chooses
// it; OK reports the chosen colour, Cancel (or Escape) nothing.

#include <QDialog>
#include <QRgb>

class QLabel;
class QToolButton;

#include <array>
#include <functional>

// The swatches, row by row: each hue's 300, 500 and 800 shades, then black and white.
extern const std::array<QRgb, 59> MATERIAL_PALETTE;

class ColourPalette : public QDialog {
    Q_OBJECT

public:
    ColourPalette(QRgb current, QWidget *parent);

    [[nodiscard]] QRgb chosen() const { return mChosen; }

Q_SIGNALS:
    void picked(QRgb colour);

private:
    void choose(QRgb colour);

    QRgb mCurrent;
    QRgb mChosen;
    std::array<QToolButton *, 59> mSwatches{};
    QLabel *mPreview = nullptr;
};

// Opens the palette over parent without waiting for it; onPicked runs with the colour chosen when
// OK closes the dialog. Closing it otherwise picks nothing.
ColourPalette *openColourPalette(QWidget *parent, QRgb current, std::function<void(QRgb)> onPicked);
