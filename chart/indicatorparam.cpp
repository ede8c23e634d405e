/*
 * Builds one row per entry of the named indicator's parameter table, with a colour button for a
 * colour and a number field with a note under it otherwise. Typed text passes through
 * typedRealParam or typedPeriod, and an accepted value is stored with setParam before every chart
 * is redrawn; showRefusal then updates the note and the field's "refused" property. The widget
 * vectors are indexed by parameter index and hold null where a row is of the other kind. The
 * indicator is looked up again through the window on every use.
 */
#include "indicatorparam.h"

#include "analysis/indicator.h"
#include "chart/appstyle.h"
#include "chart/chartwindow.h"
#include "chart/colourpalette.h"
#include "chart/indicatorsetting.h"
#include "core/logging.h"
#include "core/symbol.h"
#include "core/translations.h"
#include "platform/formfactor.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int COLOUR_BUTTON_PX = 34;
constexpr int PHONE_COLOUR_BUTTON_PX = 44; // a finger's size

int colourButtonPixels() {
    return isMobile() ? PHONE_COLOUR_BUTTON_PX : COLOUR_BUTTON_PX;
}

// Colour and number labels line up at the colour rows' inset.
constexpr int LABEL_INSET = 8;
constexpr int FIELD_MIN_PX = 120;
// The check comes before rounding, so 1.6 is refused rather than rounded up to 2.
constexpr double SMALLEST_PERIOD = 2.0;

// Integers print as they are and reals in 'g' form with up to 15 significant digits; a colour or
// any other kind of value leaves the field empty.
QString numberText(const IndicatorValue &value) {
    if (const auto *integer = std::get_if<int64_t>(&value)) {
        return QString::number(*integer);
    }
    if (const auto *real = std::get_if<double>(&value)) {
        return QString::number(*real, 'g', 15);
    }
    return {};
}

// Surrounding spaces are ignored, so " 2.5 " gives 2.5; unparsable text, infinities, NaN, zero and
// negatives give none.
std::optional<double> positiveNumber(const QString &text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0.0) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<double> typedRealParam(const QString &text) {
    return positiveNumber(text);
}

// std::llround rounds halves away from zero: 2.5 is stored as 3 and 2.4 as 2.
std::optional<int64_t> typedPeriod(const QString &text) {
    const std::optional<double> value = positiveNumber(text);
    if (!value || *value < SMALLEST_PERIOD) {
        return std::nullopt;
    }
    return static_cast<int64_t>(std::llround(*value));
}

IndicatorParam::IndicatorParam(ChartWindow &window, const QString &name, QWidget *host)
    : SettingsPage(name, host)
    , mWindow(&window)
    , mName(name) {
    // Later: while the window is being destroyed, a page hiding would hand the focus to it.
    connect(&window, &QObject::destroyed, this, &QWidget::close, Qt::QueuedConnection);
    // If the indicator is missing, build adds no rows and leaves the vectors empty, so every
    // accessor returns null.
    build();
}

Indicator *IndicatorParam::indicator() const {
    if (!mWindow) {
        return nullptr;
    }
    // A window already destroyed leaves mWindow null, and a named entry that is not an Indicator
    // fails the dynamic_cast; both give null.
    return dynamic_cast<Indicator *>(mWindow->symbol()->getIndicator(mName));
}

void IndicatorParam::build() {
    Indicator *shown = indicator();
    if (shown == nullptr) {
        spdlog::error("no indicator {} to set", mName);
        return;
    }
    const std::span<const ParamSpec> specs = shown->paramSpecs();
    // The vectors are sized before the rows are added, so each row can store its widget at its own
    // index.
    mNumbers.assign(specs.size(), nullptr);
    mNotes.assign(specs.size(), nullptr);
    mColours.assign(specs.size(), nullptr);
    for (size_t k = 0; k < specs.size(); ++k) {
        const auto index = static_cast<int>(k);
        const QString label = QString::fromLatin1(specs[k].label);
        if (specs[k].kind == ParamKind::Colour) {
            addColourRow(index, label);
        } else {
            addNumberRow(index, label, specs[k].kind == ParamKind::Real);
        }
    }
}

void IndicatorParam::addColourRow(int index, const QString &label) {
    // A missing or non-colour value paints the button with 0.
    const std::optional<IndicatorValue> value = indicator()->getParam(index);
    const Colour *colour = value ? std::get_if<Colour>(&*value) : nullptr;
    auto *button = new QToolButton;
    button->setFixedSize(colourButtonPixels(), colourButtonPixels());
    fillColourButton(*button, colour != nullptr ? colour->argb : 0);
    connect(button, &QToolButton::clicked, this, [this, index, button] {
        // The parameter is read again at click time, so the palette opens on the current colour
        // rather than the one shown when the page was built.
        const std::optional<IndicatorValue> current = indicator() ? indicator()->getParam(index) : std::nullopt;
        const Colour *shown = current ? std::get_if<Colour>(&*current) : nullptr;
        openColourPalette(this, shown != nullptr ? shown->argb : 0, [this, index, button](QRgb picked) {
            // If the indicator has gone while the palette was open, the pick is dropped and the
            // button keeps its colour.
            if (Indicator *target = indicator()) {
                target->setParam(index, Colour{picked});
                fillColourButton(*button, picked);
                redrawAllCharts();
            }
        });
    });
    mColours[static_cast<size_t>(index)] = button;
    addRow(labelRow(label, entryFont(), Tone::Entry, button, LABEL_INSET));
}

void IndicatorParam::addNumberRow(int index, const QString &label, bool real) {
    const std::optional<IndicatorValue> value = indicator()->getParam(index);
    auto *field = new QLineEdit(value ? numberText(*value) : QString());
    // The same range text serves as placeholder, tooltip and the note's resting text.
    const QString range = real ? text(u"msg", u"range_real") : text(u"msg", u"range_period");
    field->setPlaceholderText(range);
    field->setToolTip(range);
    field->setFrame(false);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setFont(entryFont());
    field->setMinimumWidth(FIELD_MIN_PX);
    // textEdited fires only on the user's edits, not on setText, so filling the field at build
    // time stores nothing.
    connect(field, &QLineEdit::textEdited, this,
            [this, index, real](const QString &typed) { onNumberEdited(index, real, typed); });
    mNumbers[static_cast<size_t>(index)] = field;
    auto *row = new QWidget;
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(0);
    column->addWidget(labelRow(label, entryFont(), Tone::Entry, field, LABEL_INSET));
    // The note starts out showing the range; showRefusal swaps in the refusal message and back.
    QLabel *note = styledLabel(range, QFont(), Tone::Muted, row);
    note->setObjectName(QStringLiteral("rangeNote"));
    note->setAlignment(Qt::AlignRight);
    note->setContentsMargins(0, 0, 16, 0);
    note->setWordWrap(true);
    column->addWidget(note);
    mNotes[static_cast<size_t>(index)] = note;
    addRow(row);
}

void IndicatorParam::onNumberEdited(int index, bool real, const QString &typed) {
    Indicator *target = indicator();
    if (target == nullptr) {
        return;
    }
    // Blank text stores nothing, so the parameter keeps its old value, yet no refusal is shown
    // while the field is being retyped.
    bool taken = typed.trimmed().isEmpty(); // an empty field is being retyped, not refused
    if (real) {
        if (const std::optional<double> value = typedRealParam(typed)) {
            target->setParam(index, *value);
            redrawAllCharts();
            taken = true;
        }
    } else if (const std::optional<int64_t> period = typedPeriod(typed)) {
        target->setParam(index, *period);
        redrawAllCharts();
        taken = true;
    }
    // Typing "1" into a period field gives no period and the text is not blank, so "1" is passed
    // on as refused.
    showRefusal(index, real, taken ? std::nullopt : std::optional<QString>(typed));
}

void IndicatorParam::showRefusal(int index, bool real, const std::optional<QString> &refused) {
    QLineEdit *field = numberField(index);
    QLabel *note = numberNote(index);
    if (field == nullptr || note == nullptr) {
        return;
    }
    const QString range = real ? text(u"msg", u"range_real") : text(u"msg", u"range_period");
    // The refusal message is filled with the head of the typed text and the range.
    note->setText(refused ? text(u"msg", u"refused_number").arg(printableHead(*refused, 20), range) : range);
    setTone(*note, refused ? Tone::Error : Tone::Muted);
    // The style re-reads the dynamic property only after unpolish and polish, so this is done only
    // when the refused state flips; repeated edits in the same state skip it.
    if (field->property("refused").toBool() != refused.has_value()) {
        field->setProperty("refused", refused.has_value());
        field->style()->unpolish(field);
        field->style()->polish(field);
    }
}

// A negative or out-of-range index gives null, as does the index of a row of the other kind.
QLabel *IndicatorParam::numberNote(int index) const {
    return index >= 0 && static_cast<size_t>(index) < mNotes.size() ? mNotes[static_cast<size_t>(index)] : nullptr;
}

QLineEdit *IndicatorParam::numberField(int index) const {
    return index >= 0 && static_cast<size_t>(index) < mNumbers.size() ? mNumbers[static_cast<size_t>(index)] : nullptr;
}

QToolButton *IndicatorParam::colourButton(int index) const {
    return index >= 0 && static_cast<size_t>(index) < mColours.size() ? mColours[static_cast<size_t>(index)] : nullptr;
}
