#pragma once

// The "Price alerts" tab of the alerts page: the list of the alert book (enabled or not, expired,
// fired), a row to type an alert or edit the chosen one, delete with an undo, and the log of the
// firings, each of which opens its chart.

#include "signals/pricealert.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

class PriceAlertsTab : public QWidget {
    Q_OBJECT

public:
    explicit PriceAlertsTab(QWidget *home, QWidget *parent = nullptr);

    // The typed row as an alert, or none with the reason shown under it.
    std::optional<PriceAlert> typedAlert();

    void addTyped();
    void saveChosen();
    void deleteChosen();
    void undoDelete();

Q_SIGNALS:
    // A log entry was opened: its chart is on its way, the page should give way to it.
    void firingOpened();

private:
    void rebuild();
    void fillRow(int row, const PriceAlert &alert);
    void choose();
    [[nodiscard]] std::optional<int> chosenId() const;
    void buildForm();
    void fillLines();

    QWidget *mHome;
    QTableWidget *mTable;
    QLineEdit *mSymbol;
    QComboBox *mCondition;
    QLineEdit *mLevel;
    // Price (0), or the drawn line to follow.
    QComboBox *mLine;
    QComboBox *mMode;
    QLineEdit *mNote;
    QLabel *mError;
    QPushButton *mUndo;
    QListWidget *mLog;
    std::optional<PriceAlert> mDeleted;
    bool mFilling = false;
};
