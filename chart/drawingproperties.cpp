/*
 * Shows one drawing's properties in a dialog built from a copy of it. Only the fields its tool
 * uses get widgets: colour and lock for all tools, width and style for all but notes, extensions
 * for trend lines, level boxes for Fibonacci, and text for notes. A colour choice goes straight
 * into the copy. Every other field is read from its widget only when edited() is called.
 * openDrawingDialog opens the dialog with open(), which returns at once, and hands edited() to the
 * callback on OK. The dialog deletes itself when closed.
 */
#include "drawingproperties.h"

#include "analysis/chartpalette.h"
#include "chart/colourpalette.h"
#include "chart/drawingtoolbar.h"
#include "core/translations.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>

namespace {

// Height of the colour swatch; the button is twice as wide.
constexpr int SWATCH_SIZE = 22;

// Notes are the only tool without line width or style.
bool hasLines(DrawingTool tool) {
    return tool != DrawingTool::Note;
}

} // namespace

DrawingProperties::DrawingProperties(const Drawing &drawing, QWidget *parent)
    : QDialog(parent)
    , mDrawing(drawing) {
    setObjectName(QStringLiteral("drawingProperties"));
    setWindowTitle(toolTitle(drawing.tool));
    auto *form = new QFormLayout(this);
    mColour = new QToolButton(this);
    mColour->setObjectName(QStringLiteral("colour"));
    mColour->setFixedSize(SWATCH_SIZE * 2, SWATCH_SIZE);
    // The palette callback stores the picked colour in mDrawing and repaints the swatch. Cancel
    // still discards it, because only OK passes edited() on.
    connect(mColour, &QToolButton::clicked, this, [this] {
        openColourPalette(this, mDrawing.colour, [this](QRgb colour) {
            mDrawing.colour = colour;
            showColour();
        });
    });
    showColour();
    form->addRow(text(u"caption", u"draw_colour"), mColour);
    if (hasLines(drawing.tool)) {
        mWidth = new QSpinBox(this);
        mWidth->setRange(MIN_LINE_WIDTH, MAX_LINE_WIDTH);
        // QSpinBox clamps a stored width outside MIN_LINE_WIDTH to MAX_LINE_WIDTH into that range.
        mWidth->setValue(drawing.width);
        form->addRow(text(u"caption", u"draw_width"), mWidth);
        mStyle = new QComboBox(this);
        mStyle->addItems(
            {text(u"caption", u"draw_solid"), text(u"caption", u"draw_dashed"), text(u"caption", u"draw_dotted")});
        // The index is the LineStyle value cast to int, and edited() casts it back, so the three
        // entries must stay in LineStyle's order.
        mStyle->setCurrentIndex(static_cast<int>(drawing.style));
        form->addRow(text(u"caption", u"draw_style"), mStyle);
    }
    if (drawing.tool == DrawingTool::Trend) {
        mExtendLeft = new QCheckBox(text(u"caption", u"draw_extend_left"), this);
        mExtendLeft->setChecked(drawing.extendLeft);
        mExtendRight = new QCheckBox(text(u"caption", u"draw_extend_right"), this);
        mExtendRight->setChecked(drawing.extendRight);
        form->addRow(mExtendLeft);
        form->addRow(mExtendRight);
    }
    if (drawing.tool == DrawingTool::Fibonacci) {
        auto *levels = new QWidget(this);
        addFibLevels(levels);
        form->addRow(text(u"caption", u"draw_levels"), levels);
    }
    if (drawing.tool == DrawingTool::Note) {
        mText = new QPlainTextEdit(drawing.text, this);
        mText->setObjectName(QStringLiteral("noteText"));
        form->addRow(text(u"caption", u"draw_text"), mText);
    }
    mLocked = new QCheckBox(text(u"caption", u"draw_lock"), this);
    mLocked->setChecked(drawing.locked);
    form->addRow(mLocked);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

// Adds one box per entry of FIB_RATIOS, labelled as a percent with one decimal, so 0.618 shows as
// 61.8%. A box is checked when bit i of fibLevels is set. Boxes go three to a row, so entry 4
// lands at row 1, column 1. mLevels keeps the bit order.
void DrawingProperties::addFibLevels(QWidget *box) {
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    for (size_t i = 0; i < FIB_RATIOS.size(); ++i) {
        auto *level = new QCheckBox(QString::number(FIB_RATIOS[i] * 100.0, 'f', 1) + QLatin1Char('%'), box);
        level->setChecked((mDrawing.fibLevels & (1U << i)) != 0);
        grid->addWidget(level, static_cast<int>(i / 3), static_cast<int>(i % 3));
        mLevels.push_back(level);
    }
}

// The swatch shows the colour with its alpha (HexArgb) inside a 1 px border in the chart frame
// colour.
void DrawingProperties::showColour() {
    mColour->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid %2;")
                               .arg(QColor::fromRgba(mDrawing.colour).name(QColor::HexArgb),
                                    QColor::fromRgba(chartPalette().mChartFrame).name()));
}

// Starts from mDrawing, so the colour and every field the tool has no widget for keep their
// values. A widget group is read only if it was built, which a non-null pointer or a non-empty
// mLevels tells.
Drawing DrawingProperties::edited() const {
    Drawing drawing = mDrawing;
    if (mWidth != nullptr) {
        drawing.width = mWidth->value();
        // mStyle is built together with mWidth, so checking mWidth covers both; the same holds for
        // the two extension boxes.
        drawing.style = static_cast<LineStyle>(mStyle->currentIndex());
    }
    if (mExtendLeft != nullptr) {
        drawing.extendLeft = mExtendLeft->isChecked();
        drawing.extendRight = mExtendRight->isChecked();
    }
    if (!mLevels.empty()) {
        // The mask is rebuilt from zero, so any bit at or above the number of boxes comes out
        // cleared.
        drawing.fibLevels = 0;
        for (size_t i = 0; i < mLevels.size(); ++i) {
            drawing.fibLevels |= mLevels[i]->isChecked() ? 1U << i : 0U;
        }
    }
    if (mText != nullptr) {
        // Text longer than MAX_NOTE_LENGTH UTF-16 units is cut to that length.
        drawing.text = mText->toPlainText().left(MAX_NOTE_LENGTH);
    }
    drawing.locked = mLocked->isChecked();
    return drawing;
}

// The accepted handler is parented to the dialog, so its connection ends with the dialog. It reads
// edited() when OK is pressed, before the dialog closes and is deleted.
DrawingProperties *openDrawingDialog(QWidget *parent, const Drawing &drawing,
                                     std::function<void(const Drawing &)> onAccepted) {
    auto *dialog = new DrawingProperties(drawing, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::accepted, dialog,
                     [dialog, onAccepted = std::move(onAccepted)] { onAccepted(dialog->edited()); });
    dialog->open();
    return dialog;
}
