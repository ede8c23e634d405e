#pragma once

// The parameter page of one indicator of a chart window's symbol: one row per parameter, a colour
// button for a colour and a number field for a period or a factor, labelled from the indicator's
// parameter table. A number takes effect as it is typed, once it reads as a value the parameter
// can take; anything else is ignored and the parameter keeps its value.

#include "chart/settingspage.h"

#include <QPointer>

#include <optional>
#include <vector>

class ChartWindow;
class Indicator;
class QLabel;
class QLineEdit;
class QToolButton;

class IndicatorParam : public SettingsPage {
    Q_OBJECT

public:
    // The page of the indicator named name (its display name) of the window's symbol, over host.
    IndicatorParam(ChartWindow &window, const QString &name, QWidget *host);

    // By parameter index; none where the row is of the other kind.
    [[nodiscard]] QLineEdit *numberField(int index) const;

    // The line under a number field: its allowed range, or why the typed text was refused.
    [[nodiscard]] QLabel *numberNote(int index) const;
    [[nodiscard]] QToolButton *colourButton(int index) const;

private:
    // The indicator, looked up by name each time: the window's symbol owns it.
    [[nodiscard]] Indicator *indicator() const;
    void build();
    void addColourRow(int index, const QString &label);
    void addNumberRow(int index, const QString &label, bool real);
    void onNumberEdited(int index, bool real, const QString &typed);
    // A red frame and the reason while the typed text is refused; the range otherwise.
    void showRefusal(int index, bool real, const std::optional<QString> &refused);

    QPointer<ChartWindow> mWindow;
    QString mName;
    std::vector<QLineEdit *> mNumbers;
    std::vector<QLabel *> mNotes;
    std::vector<QToolButton *> mColours;
};

// What typing text into a parameter's number field stores: for a real parameter any positive
// number, for a period a number of at least 2 rounded to the nearest integer; none for anything
// else (empty, not a number, 0 or less, a period below 2).
std::optional<double> typedRealParam(const QString &text);
std::optional<int64_t> typedPeriod(const QString &text);
