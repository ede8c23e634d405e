#pragma once

// The colour picker of the settings pages: a dialog with the material design palette, the
// primary shade of each of its nineteen hues with a lighter and a darker one, black and white.
// The colour it opens with is marked; a tap on a swatch reports that colour and closes it.

#include <QDialog>
#include <QRgb>

#include <array>
#include <functional>

// The swatches, row by row: each hue's 300, 500 and 800 shades, then black and white.
extern const std::array<QRgb, 59> MATERIAL_PALETTE;

class ColourPalette : public QDialog {
    Q_OBJECT

public:
    ColourPalette(QRgb current, QWidget *parent);

Q_SIGNALS:
    void picked(QRgb colour);
};

// Opens the palette over parent without waiting for it; onPicked runs with the colour a tap
// picked, after which the dialog closes. Closing it otherwise picks nothing.
ColourPalette *openColourPalette(QWidget *parent, QRgb current, std::function<void(QRgb)> onPicked);
