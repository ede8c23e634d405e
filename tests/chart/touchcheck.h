#pragma once

// What a phone page fails of the touch rules: every visible button, check box, chooser and field
// at least 44 x 44 px (a field only 44 px high), each showing its whole text, and no one-line label
// narrower than its text. One line per fault, naming the control.

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include <string>
#include <vector>

namespace touchcheck {

inline constexpr int TOUCH = 44;

// The room a field leaves for its text: its frame and the line edit's own margins on both sides.
inline int fieldRoom(const QLineEdit &field) {
    constexpr int LINE_EDIT_MARGIN = 2;
    const int frame = field.hasFrame() ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &field) : 0;
    const QMargins margins = field.textMargins();
    return field.width() - 2 * (frame + LINE_EDIT_MARGIN) - margins.left() - margins.right();
}

inline bool hasLabel(const QWidget &control) {
    const auto *button = qobject_cast<const QAbstractButton *>(&control);
    return button == nullptr || !button->text().isEmpty();
}

// What one control fails, or empty.
inline std::string controlFault(const QWidget &control) {
    if (control.height() < TOUCH) {
        return "is " + std::to_string(control.height()) + " px high";
    }
    const auto *field = qobject_cast<const QLineEdit *>(&control);
    if (field == nullptr && control.width() < TOUCH) {
        return "is " + std::to_string(control.width()) + " px wide";
    }
    if (field != nullptr) {
        const QString shown = field->text().isEmpty() ? field->placeholderText() : field->text();
        if (field->fontMetrics().horizontalAdvance(shown) > fieldRoom(*field)) {
            return "cuts its text \"" + shown.toStdString() + "\"";
        }
    } else if (hasLabel(control) && control.width() < control.sizeHint().width()) {
        return "is narrower than its label needs";
    }
    return {};
}

inline std::string describe(const QWidget &control) {
    std::string name = control.metaObject()->className();
    if (const auto *button = qobject_cast<const QAbstractButton *>(&control)) {
        name += " \"" + button->text().toStdString() + "\"";
    } else if (!control.objectName().isEmpty()) {
        name += " #" + control.objectName().toStdString();
    }
    return name;
}

inline bool cutShort(const QLabel &label) {
    if (label.wordWrap() || label.text().isEmpty() || label.text().contains(QLatin1Char('<'))) {
        return false; // wrapped or rich text lays itself out over lines
    }
    return label.width() < label.fontMetrics().horizontalAdvance(label.text());
}

inline bool tappable(const QWidget &widget) {
    return qobject_cast<const QAbstractButton *>(&widget) != nullptr ||
           qobject_cast<const QComboBox *>(&widget) != nullptr || qobject_cast<const QLineEdit *>(&widget) != nullptr;
}

struct Faults {
    int measured = 0; // the controls looked at
    std::vector<std::string> lines;
};

inline Faults pageFaults(const QWidget &page) {
    Faults faults;
    for (const QWidget *control : page.findChildren<QWidget *>()) {
        const bool shown = control->isVisibleTo(&page) && control->width() > 0;
        // A combo box's own line edit is measured as the combo box.
        if (!shown || !tappable(*control) || qobject_cast<const QComboBox *>(control->parentWidget())) {
            continue;
        }
        ++faults.measured;
        if (const std::string fault = controlFault(*control); !fault.empty()) {
            faults.lines.push_back(describe(*control) + " " + fault);
        }
    }
    for (const QLabel *label : page.findChildren<QLabel *>()) {
        if (label->isVisibleTo(&page) && cutShort(*label)) {
            faults.lines.push_back("label \"" + label->text().toStdString() + "\" is cut");
        }
    }
    return faults;
}

} // namespace touchcheck
