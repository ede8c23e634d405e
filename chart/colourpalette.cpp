/*
 * A modal dialog that lays the fixed palette out as round swatches in a grid nine columns wide.
 * Clicking a swatch calls choose, which restyles every swatch and updates the before-and-after
 * preview. OK emits picked with the chosen colour and then accepts, while Cancel rejects and emits
 * nothing. openColourPalette builds the dialog on the heap, makes it delete itself when closed,
 * connects the caller's callback and opens it without blocking.
 */
#include "colourpalette.h"

#include "chart/uipalette.h"
#include "core/translations.h"

#include <QColor>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Material design: red, pink, purple, deep purple, indigo, blue, light blue, cyan, teal, green,
// light green, lime, yellow, amber, orange, deep orange, brown, grey, blue grey.
const std::array<QRgb, 59> MATERIAL_PALETTE{
    0xFFE57373, 0xFFF44336, 0xFFC62828, 0xFFF06292, 0xFFE91E63, 0xFFAD1457, 0xFFBA68C8, 0xFF9C27B0, 0xFF6A1B9A,
    0xFF9575CD, 0xFF673AB7, 0xFF4527A0, 0xFF7986CB, 0xFF3F51B5, 0xFF283593, 0xFF64B5F6, 0xFF2196F3, 0xFF1565C0,
    0xFF4FC3F7, 0xFF03A9F4, 0xFF0277BD, 0xFF4DD0E1, 0xFF00BCD4, 0xFF00838F, 0xFF4DB6AC, 0xFF009688, 0xFF00695C,
    0xFF81C784, 0xFF4CAF50, 0xFF2E7D32, 0xFFAED581, 0xFF8BC34A, 0xFF558B2F, 0xFFDCE775, 0xFFCDDC39, 0xFF9E9D24,
    0xFFFFF176, 0xFFFFEB3B, 0xFFF9A825, 0xFFFFD54F, 0xFFFFC107, 0xFFFF8F00, 0xFFFFB74D, 0xFFFF9800, 0xFFEF6C00,
    0xFFFF8A65, 0xFFFF5722, 0xFFD84315, 0xFFA1887F, 0xFF795548, 0xFF4E342E, 0xFFE0E0E0, 0xFF9E9E9E, 0xFF424242,
    0xFF90A4AE, 0xFF607D8B, 0xFF37474F, 0xFF000000, 0xFFFFFFFF};

namespace {

// The 59 palette entries fill six full rows of 9 and a seventh row of 5.
constexpr int COLUMNS = 9;
constexpr int SWATCH_PX = 36;
constexpr int SPACING = 6;

// The swatch chosen has a thick edge of the theme's text colour, the others a thin one.
QString swatchStyle(QRgb colour, bool chosen) {
    const UiPalette &ui = uiPalette();
    const QString edge = QStringLiteral("%1px solid %2")
                             .arg(chosen ? 3 : 1)
                             .arg(QColor::fromRgba(chosen ? ui.mText : ui.mMutedText).name());
    // The radius is half the button side (36 / 2 = 18 px), which draws each swatch as a circle.
    return QStringLiteral("QToolButton { background: %1; border: %2; border-radius: %3px; }")
        .arg(QColor::fromRgba(colour).name(), edge)
        .arg(SWATCH_PX / 2);
}

// The colour it opened with beside the one chosen, so the change shows before OK.
QString previewStyle(QRgb before, QRgb after) {
    // The stops at 0.5 and 0.501 make a hard edge, with the old colour on the left half and the
    // new one on the right.
    return QStringLiteral("QLabel { border: 1px solid %1; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                          "stop:0 %2, stop:0.5 %2, stop:0.501 %3, stop:1 %3); }")
        .arg(QColor::fromRgba(uiPalette().mMutedText).name(), QColor::fromRgba(before).name(),
             QColor::fromRgba(after).name());
}

} // namespace

ColourPalette::ColourPalette(QRgb current, QWidget *parent)
    : QDialog(parent)
    , mCurrent(current)
    , mChosen(current) {
    setModal(true);
    setWindowTitle(text(u"msg", u"choose_colour"));
    auto *column = new QVBoxLayout(this);
    auto *title = new QLabel(text(u"msg", u"choose_colour"), this);
    title->setObjectName(QStringLiteral("pickerTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    auto *grid = new QGridLayout;
    grid->setSpacing(SPACING);
    // Example: entry k = 10 sits at row 10 / 9 = 1, column 10 % 9 = 1.
    for (size_t k = 0; k < MATERIAL_PALETTE.size(); ++k) {
        const QRgb colour = MATERIAL_PALETTE[k];
        auto *swatch = new QToolButton(this);
        swatch->setFixedSize(SWATCH_PX, SWATCH_PX);
        // The object name carries the colour as eight zero-padded hex digits, so each swatch can
        // be found by its colour.
        swatch->setObjectName(QStringLiteral("swatch%1").arg(colour, 8, 16, QLatin1Char('0')));
        // The colour is captured by value, so each swatch's handler chooses its own entry.
        connect(swatch, &QToolButton::clicked, this, [this, colour] { choose(colour); });
        mSwatches.at(k) = swatch;
        grid->addWidget(swatch, static_cast<int>(k) / COLUMNS, static_cast<int>(k) % COLUMNS);
    }
    column->addLayout(grid);
    auto *bottom = new QHBoxLayout;
    mPreview = new QLabel(this);
    mPreview->setObjectName(QStringLiteral("preview"));
    mPreview->setFixedSize(SWATCH_PX * 2, SWATCH_PX);
    mPreview->setToolTip(text(u"msg", u"colour_before_after"));
    bottom->addWidget(mPreview);
    bottom->addStretch(1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    // picked is emitted before accept closes the dialog, so a listener still sees it alive.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Q_EMIT picked(mChosen);
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    bottom->addWidget(buttons);
    column->addLayout(bottom);
    // Styles the swatches and the preview at the start. A current colour that is not in the
    // palette gives every swatch a thin edge.
    choose(current);
}

void ColourPalette::choose(QRgb colour) {
    mChosen = colour;
    // Every swatch is restyled on each choice, so the thick edge moves off the previous one.
    for (size_t k = 0; k < MATERIAL_PALETTE.size(); ++k) {
        mSwatches.at(k)->setStyleSheet(swatchStyle(MATERIAL_PALETTE[k], MATERIAL_PALETTE[k] == colour));
    }
    mPreview->setStyleSheet(previewStyle(mCurrent, mChosen));
}

ColourPalette *openColourPalette(QWidget *parent, QRgb current, std::function<void(QRgb)> onPicked) {
    auto *dialog = new ColourPalette(current, parent);
    // The dialog deletes itself once closed, so the returned pointer must not be kept past that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // With the dialog as the connection's context, the callback is dropped together with the
    // dialog.
    QObject::connect(dialog, &ColourPalette::picked, dialog, std::move(onPicked));
    // open() returns at once and shows the dialog window-modal, so the result arrives only through
    // the callback.
    dialog->open();
    return dialog;
}
