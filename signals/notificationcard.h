#pragma once

// One alert on the notifications page: a card with its editors (symbol, timeframe, indicator,
// rule, target) and under it the suggestions of the field being typed in. Dragging the card
// sideways past a third of its width deletes the alert.

#include "topicinfo.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

class NotificationCard : public QWidget {
    Q_OBJECT

public:
    // Edits the alert in place; the alert outlives the card.
    NotificationCard(TopicInfo &alert, const QStringList &indicatorKeys, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *symbolField() const { return mSymbol; }

    [[nodiscard]] QLineEdit *targetField() const { return mTarget; }

    [[nodiscard]] QComboBox *timeframeChooser() const { return mTF; }

    [[nodiscard]] QComboBox *indicatorChooser() const { return mIndicator; }

    [[nodiscard]] QListWidget *suggestions() const { return mSuggestions; }

Q_SIGNALS:
    void changed();
    void removed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Field { None, Symbol, Target };

    void layEditors();
    void buildRule();
    void showSuggestions(Field field, const QStringList &names);
    void onSuggestion(const QString &text);
    void onSymbolEdited(const QString &text);
    void onTargetEdited(const QString &text);
    void onIndicator(int index);
    void release();
    void drag(QEvent *event);

    TopicInfo &mAlert;
    QFrame *mFrame;
    QLineEdit *mSymbol;
    QComboBox *mTF;
    QComboBox *mIndicator;
    QComboBox *mRuleChooser;
    QLabel *mRuleText;
    QLineEdit *mTarget;
    QToolButton *mDelete;
    QListWidget *mSuggestions;
    Field mSuggesting = Field::None;
    bool mTypedFirst = false;
    std::optional<int> mDragStart; // the card's x where the drag began
};
