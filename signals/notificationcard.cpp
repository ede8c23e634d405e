/*
 * Builds the editing card of one alert and keeps the alert in step with it: each editor writes
 * into the referenced TopicInfo, directly or through calls such as typeSymbol and pickIndicator,
 * then emits changed. Focus in the symbol or target field fills the list under the frame with that
 * field's suggestions. mSuggesting records which field the list serves, so a pressed row goes back
 * there. The frame's mouse events, seen by the event filter, drive the swipe that emits removed,
 * as the delete button does. buildRule reshapes the rule controls whenever the indicator or the
 * rule changes.
 */
#include "notificationcard.h"

#include "core/timeframe.h"
#include "core/translations.h"
#include "notificationediting.h"
#include "platform/formfactor.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

constexpr int SWIPE_FRACTION = 3;
constexpr int SUGGESTION_ROWS = 6;
constexpr int SUGGESTION_PADDING = 3;
constexpr int ICON_PIXELS = 20;
const QChar DELETE_GLYPH(0xE872);

QFont iconFont() {
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(ICON_PIXELS);
    return font;
}

} // namespace

NotificationCard::NotificationCard(TopicInfo &alert, const QStringList &indicatorKeys, QWidget *parent)
    : QWidget(parent)
    , mAlert(alert)
    , mFrame(new QFrame(this))
    , mSymbol(new QLineEdit(mFrame))
    , mTF(new QComboBox(mFrame))
    , mIndicator(new QComboBox(mFrame))
    , mRuleChooser(new QComboBox(mFrame))
    , mRuleText(new QLabel(mFrame))
    , mTarget(new QLineEdit(mFrame))
    , mDelete(new QToolButton(mFrame))
    , mSuggestions(new QListWidget(this)) {
    setObjectName(QStringLiteral("NotificationCard"));
    mFrame->setObjectName(QStringLiteral("NotificationCardFrame"));
    mSymbol->setPlaceholderText(text(u"caption", u"sym_hint"));
    mSymbol->setText(alert.mSymbol);
    mSymbol->setMaximumWidth(110);
    for (const char *code : TF_CODES) {
        mTF->addItem(QString::fromLatin1(code));
    }
    mTF->setCurrentText(alert.mTF);
    mIndicator->addItems(indicatorKeys);
    // An indicator outside the offered keys gets its own entry, so the chooser can still show it.
    if (!indicatorKeys.contains(alert.mIndicator)) {
        mIndicator->addItem(alert.mIndicator);
    }
    mIndicator->setCurrentText(alert.mIndicator);
    mTarget->setPlaceholderText(text(u"caption", u"subj_hint"));
    mTarget->setText(alert.mTarget);
    mTarget->setMaximumWidth(110);
    mDelete->setFont(iconFont());
    mDelete->setText(QString(DELETE_GLYPH));
    mDelete->setAutoRaise(true);
    // Rows a finger can hit: each a little taller than its text.
    mSuggestions->setStyleSheet(QStringLiteral("QListWidget::item { padding: %1px 6px; }").arg(SUGGESTION_PADDING));
    // With a font 16 pixels high, this caps the list at 6 × (16 + 6 + 2) + 8 = 152 pixels.
    mSuggestions->setMaximumHeight(SUGGESTION_ROWS * (fontMetrics().height() + 2 * SUGGESTION_PADDING + 2) + 8);
    mSuggestions->setFocusPolicy(Qt::NoFocus); // the list itself never holds the focus
    mSuggestions->hide();

    layEditors();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(mFrame);
    column->addWidget(mSuggestions);
    buildRule();

    // textEdited fires only on typing, so the setText calls inside the handlers do not re-enter
    // them.
    connect(mSymbol, &QLineEdit::textEdited, this, &NotificationCard::onSymbolEdited);
    connect(mTarget, &QLineEdit::textEdited, this, &NotificationCard::onTargetEdited);
    connect(mTF, &QComboBox::currentTextChanged, this, [this](const QString &code) {
        mAlert.mTF = code;
        Q_EMIT changed();
    });
    // activated fires only on a user's choice, so buildRule clearing and refilling the rule
    // chooser sends no change.
    connect(mIndicator, &QComboBox::activated, this, &NotificationCard::onIndicator);
    connect(mRuleChooser, &QComboBox::activated, this, [this](int index) {
        mAlert.mRule = mRuleChooser->itemData(index).toString();
        buildRule();
        Q_EMIT changed();
    });
    connect(mSuggestions, &QListWidget::itemPressed, this,
            [this](const QListWidgetItem *item) { onSuggestion(item->text()); });
    connect(mDelete, &QToolButton::clicked, this, &NotificationCard::removed);
    mSymbol->installEventFilter(this);
    mTarget->installEventFilter(this);
    mFrame->installEventFilter(this);
}

// One line on a desktop; a phone's finger-sized editors need two: what is watched, then the rule.
void NotificationCard::layEditors() {
    auto *lines = new QVBoxLayout(mFrame);
    auto *first = new QHBoxLayout;
    // On a desktop, second is the same layout as first, so every editor lands in the one row.
    auto *second = isMobile() ? new QHBoxLayout : first;
    lines->addLayout(first);
    first->addWidget(mSymbol);
    first->addWidget(mTF);
    first->addWidget(mIndicator);
    second->addWidget(mRuleChooser);
    second->addWidget(mRuleText);
    second->addWidget(mTarget);
    if (second != first) {
        second->addStretch(1);
        lines->addLayout(second);
    }
    // Because it is added after the other editors, the stretch pushes the delete button to the
    // row's right end.
    first->addStretch(1);
    first->addWidget(mDelete);
}

// The rule chooser when the indicator allows more than one rule, its one rule as text otherwise;
// the target field only for a crossing.
void NotificationCard::buildRule() {
    mRuleChooser->clear();
    for (const QString &rule : mAlert.mRules) {
        mRuleChooser->addItem(text(u"msg", rule).trimmed(), rule);
    }
    // indexOf gives -1 for a rule not in the list, which leaves the chooser without a selection.
    mRuleChooser->setCurrentIndex(static_cast<int>(mAlert.mRules.indexOf(mAlert.mRule)));
    mRuleChooser->setVisible(mAlert.mRules.size() > 1);
    // With no rules, or with several, the label is emptied and hidden.
    mRuleText->setText(mAlert.mRules.size() == 1 ? text(u"msg", mAlert.mRules.first()).trimmed() : QString());
    mRuleText->setVisible(mAlert.mRules.size() == 1);
    mTarget->setVisible(mAlert.mRule == QLatin1String(RULE_CROSS));
}

void NotificationCard::showSuggestions(Field field, const QStringList &names) {
    // An empty list resets mSuggesting, so the field is None whenever the list is hidden.
    mSuggesting = names.isEmpty() ? Field::None : field;
    mSuggestions->clear();
    mSuggestions->addItems(names);
    mSuggestions->setVisible(!names.isEmpty());
}

void NotificationCard::onSymbolEdited(const QString &text) {
    QStringList names;
    // When typeSymbol reports true, the field takes mAlert.mSymbol as the call left it, and both
    // fields lose focus.
    if (typeSymbol(mAlert, text, names)) {
        mSymbol->setText(mAlert.mSymbol);
        release();
    }
    showSuggestions(Field::Symbol, names);
    Q_EMIT changed();
}

void NotificationCard::onTargetEdited(const QString &text) {
    // mTypedFirst goes to typeTarget and is cleared again when the indicator changes.
    typeTarget(mAlert, text, mTypedFirst);
    showSuggestions(Field::Target, targetSuggestions(mAlert));
    Q_EMIT changed();
}

void NotificationCard::onSuggestion(const QString &text) {
    // With Field::None, the press only releases the focus and hides the list.
    if (mSuggesting == Field::Symbol) {
        pickSymbol(mAlert, text);
        mSymbol->setText(text);
    } else if (mSuggesting == Field::Target) {
        pickTarget(mAlert, text);
        mTarget->setText(text);
    }
    release();
    showSuggestions(Field::None, {});
    Q_EMIT changed();
}

void NotificationCard::onIndicator(int index) {
    pickIndicator(mAlert, mIndicator->itemText(index));
    // A new indicator brings new rules, so the old target text and mTypedFirst are dropped.
    mTarget->clear();
    mTypedFirst = false;
    buildRule();
    Q_EMIT changed();
}

void NotificationCard::release() {
    mSymbol->clearFocus();
    mTarget->clearFocus();
}

// The frame follows a left-button drag sideways; let go past a third of its width, the alert goes.
// Positions are taken in the card's coordinates: the frame itself moves under the pointer.
void NotificationCard::drag(QEvent *event) {
    auto *mouse = dynamic_cast<QMouseEvent *>(event);
    if (mouse == nullptr) {
        return;
    }
    // Positions are taken in card coordinates: a press at card x 100 followed by a move to x 160
    // puts the frame at x 60.
    const int x = mFrame->mapTo(this, mouse->position()).toPoint().x();
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        mDragStart = x;
    } else if (event->type() == QEvent::MouseMove && mDragStart) {
        mFrame->move(x - *mDragStart, mFrame->y());
    } else if (event->type() == QEvent::MouseButtonRelease && mDragStart) {
        const int moved = x - *mDragStart;
        mDragStart.reset();
        // The frame snaps back to x 0 whether or not the alert is removed.
        mFrame->move(0, mFrame->y());
        // With a 300-pixel frame, a move of 101 pixels gives 303 and removes the alert; a move of
        // 100 gives exactly 300 and keeps it.
        if (std::abs(moved) * SWIPE_FRACTION > mFrame->width()) {
            Q_EMIT removed();
        }
    }
}

bool NotificationCard::eventFilter(QObject *watched, QEvent *event) {
    if (watched == mSymbol && event->type() == QEvent::FocusIn) {
        // The symbol list comes from the field's current text; the target list comes from the
        // alert.
        showSuggestions(Field::Symbol, symbolSuggestions(mSymbol->text()));
    } else if (watched == mTarget && event->type() == QEvent::FocusIn) {
        showSuggestions(Field::Target, targetSuggestions(mAlert));
    } else if ((watched == mSymbol || watched == mTarget) && event->type() == QEvent::FocusOut) {
        // A press on a suggestion takes the focus before the list sees the press: the list goes
        // only after the press had its turn, and stays for the other field's suggestions.
        QTimer::singleShot(0, this, [this] {
            if (!mSymbol->hasFocus() && !mTarget->hasFocus()) {
                showSuggestions(Field::None, {});
            }
        });
    } else if (watched == mFrame) {
        drag(event);
    }
    // This always returns false, so each watched widget still handles every event itself.
    return false;
}
