/*
 * Lists the price alerts of alertBook in a table, edits them through a one-row form and shows the
 * firing log, newest first. Selecting a row fills the form. Add builds a new alert from the form,
 * Save copies the form's fields onto the selected alert, and Delete removes it while keeping one
 * copy for Undo. Every edit goes to the book, and its changed and fired signals rebuild the table
 * and the log. Each row's alert id sits in its EnabledColumn item, which is how the selection and
 * the check box find their alert.
 */
#include "signals/pricealertstab.h"

#include "chart/drawingstore.h"
#include "chart/drawingtoolbar.h"
#include "chart/linelevels.h"
#include "core/detached.h"
#include "core/symbolfile.h"
#include "core/translations.h"
#include "signals/alertannouncer.h"
#include "signals/alertbook.h"
#include "signals/alerttexts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace {

// The order of the condition choices in the form.
constexpr std::array CONDITIONS{AlertCondition::Crosses, AlertCondition::CrossesUp, AlertCondition::CrossesDown,
                                AlertCondition::Above, AlertCondition::Below};

// Column indexes of the table; the EnabledColumn item also carries the alert id in Qt::UserRole.
enum Column { SymbolColumn, ConditionColumn, LevelColumn, ModeColumn, EnabledColumn, NoteColumn, StateColumn };

constexpr int COLUMNS = 7;

QString modeText(AlertMode mode) {
    return mode == AlertMode::Once ? text(u"msg", u"alert_once") : text(u"msg", u"alert_every");
}

// Only the first state that applies is shown, in this order: line gone, over limit, expired,
// fired; none gives empty text.
QString stateText(const PriceAlert &alert) {
    if (alertBook().lineGone(alert)) {
        return text(u"msg", u"alert_line_gone");
    }
    // Over limit is shown only for enabled alerts.
    if (alert.mEnabled && alertBook().overLimit(alert.mSymbol)) {
        return text(u"msg", u"alert_over_limit");
    }
    if (alert.expiredAt(QDateTime::currentDateTime())) {
        return text(u"msg", u"alert_expired");
    }
    // A once alert that is disabled and has a last fired bar in the log counts as fired.
    const bool fired = alert.mMode == AlertMode::Once && !alert.mEnabled && alertBook().log().lastFiredBar(alert.mId);
    return fired ? text(u"msg", u"alert_fired") : QString();
}

// A typed price: "1,269.2" or "1269.2"; none for anything else, zero or below.
std::optional<double> typedPrice(const QString &typed) {
    bool ok = false;
    // The English locale is used regardless of the system's, so ',' is always a group separator
    // and '.' the decimal point.
    const double value = QLocale(QLocale::English).toDouble(typed.trimmed(), &ok);
    if (!ok || !std::isfinite(value) || value <= 0) {
        return std::nullopt;
    }
    return value;
}

// Only these three tools are offered as lines to follow.
bool isLine(const Drawing &drawing) {
    return drawing.tool == DrawingTool::Trend || drawing.tool == DrawingTool::Ray ||
           drawing.tool == DrawingTool::Horizontal;
}

QString lineTitle(const Drawing &drawing) {
    return toolTitle(drawing.tool) + QStringLiteral(" #") + drawingRef(drawing.id);
}

// The lines of the symbol an alert can follow; none for a text that is no symbol.
std::vector<Drawing> linesOf(const QString &symbol) {
    std::vector<Drawing> lines;
    // Checked first so that drawingsOf is asked only for valid symbol names.
    if (!isSymbolFileName(symbol)) {
        return lines;
    }
    for (const Drawing &drawing : drawingsOf(symbol)->drawings()) {
        if (isLine(drawing)) {
            lines.push_back(drawing);
        }
    }
    return lines;
}

QString levelText(const PriceAlert &alert) {
    if (!alert.isLineAlert()) {
        return alertPriceText(alert.mPrice);
    }
    const auto id = drawingIdOf(alert.mDrawing);
    // An unreadable drawing text, a bad symbol and a line no longer in the store all read as
    // deleted.
    const Drawing *line = id && isSymbolFileName(alert.mSymbol) ? drawingsOf(alert.mSymbol)->find(*id) : nullptr;
    return line != nullptr ? lineTitle(*line) : text(u"msg", u"alert_line_deleted");
}

QString logLine(const AlertFiring &firing) {
    // Only the first line of the firing's body goes into the log list.
    return firing.mTime.toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral("  ") + firingTitle(firing) +
           QStringLiteral("  ") + firingBody(firing).section(u'\n', 0, 0);
}

} // namespace

PriceAlertsTab::PriceAlertsTab(QWidget *home, QWidget *parent)
    : QWidget(parent)
    , mHome(home)
    , mTable(new QTableWidget(0, COLUMNS, this))
    , mSymbol(new QLineEdit(this))
    , mCondition(new QComboBox(this))
    , mLevel(new QLineEdit(this))
    , mLine(new QComboBox(this))
    , mMode(new QComboBox(this))
    , mNote(new QLineEdit(this))
    , mError(new QLabel(this))
    , mUndo(new QPushButton(text(u"caption", u"alert_undo"), this))
    , mLog(new QListWidget(this)) {
    mTable->setObjectName(QStringLiteral("alertTable"));
    mLog->setObjectName(QStringLiteral("alertLog"));
    mTable->setHorizontalHeaderLabels({text(u"caption", u"alert_symbol_hint"), QString(),
                                       text(u"caption", u"alert_level_hint"), QString(), QString(),
                                       text(u"caption", u"alert_note_hint"), QString()});
    mTable->horizontalHeader()->setStretchLastSection(true);
    mTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    mTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are not editable; the enabled check box is the only change made from the table.
    mTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(mTable, 3);
    // buildForm runs after the layout is set, since it adds its row and the error label to
    // layout().
    buildForm();
    layout->addWidget(new QLabel(text(u"menu", u"alert_log"), this));
    layout->addWidget(mLog, 2);
    connect(mTable, &QTableWidget::itemSelectionChanged, this, &PriceAlertsTab::choose);
    connect(mTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // mFilling skips the itemChanged signals raised by rebuild's own setItem calls.
        if (mFilling || item->column() != EnabledColumn) {
            return;
        }
        // An alert no longer in the book is ignored.
        if (auto alert = alertBook().find(item->data(Qt::UserRole).toInt())) {
            alert->mEnabled = item->checkState() == Qt::Checked;
            alertBook().update(*alert);
        }
    });
    connect(mLog, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        const auto &entries = alertBook().log().entries();
        const int index = item->data(Qt::UserRole).toInt();
        // The stored index is bounds-checked against the entries as they are now.
        if (index >= 0 && static_cast<size_t>(index) < entries.size()) {
            startDetached(openFiring(mHome, entries[static_cast<size_t>(index)]), QStringLiteral("openFiring"));
            Q_EMIT firingOpened();
        }
    });
    // Any change or firing refills the whole table and log.
    connect(&alertBook(), &AlertBook::changed, this, &PriceAlertsTab::rebuild);
    connect(&alertBook(), &AlertBook::fired, this, &PriceAlertsTab::rebuild);
    rebuild();
}

void PriceAlertsTab::buildForm() {
    for (const AlertCondition condition : CONDITIONS) {
        mCondition->addItem(conditionText(condition), static_cast<int>(condition));
    }
    mMode->addItem(modeText(AlertMode::Once), static_cast<int>(AlertMode::Once));
    mMode->addItem(modeText(AlertMode::Every), static_cast<int>(AlertMode::Every));
    mSymbol->setPlaceholderText(text(u"caption", u"alert_symbol_hint"));
    mLevel->setPlaceholderText(text(u"caption", u"alert_level_hint"));
    mNote->setPlaceholderText(text(u"caption", u"alert_note_hint"));
    mSymbol->setObjectName(QStringLiteral("alertSymbol"));
    mLevel->setObjectName(QStringLiteral("alertLevel"));
    mLine->setObjectName(QStringLiteral("alertLine"));
    fillLines();
    // Every edit of the symbol text refills the line choices.
    connect(mSymbol, &QLineEdit::textChanged, this, &PriceAlertsTab::fillLines);
    connect(mLine, &QComboBox::currentIndexChanged, this,
            [this] { mLevel->setEnabled(mLine->currentData().toULongLong() == 0); });
    auto *add = new QPushButton(text(u"caption", u"add"), this);
    auto *save = new QPushButton(text(u"caption", u"alert_save"), this);
    auto *remove = new QPushButton(text(u"caption", u"alert_delete"), this);
    add->setObjectName(QStringLiteral("alertAdd"));
    remove->setObjectName(QStringLiteral("alertDelete"));
    mUndo->setObjectName(QStringLiteral("alertUndo"));
    mUndo->setEnabled(false);
    auto *row = new QHBoxLayout;
    for (QWidget *widget :
         std::initializer_list<QWidget *>{mSymbol, mCondition, mLevel, mLine, mMode, mNote, add, save, remove, mUndo}) {
        row->addWidget(widget);
    }
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
    layout()->addWidget(mError);
    connect(add, &QPushButton::clicked, this, &PriceAlertsTab::addTyped);
    connect(save, &QPushButton::clicked, this, &PriceAlertsTab::saveChosen);
    connect(remove, &QPushButton::clicked, this, &PriceAlertsTab::deleteChosen);
    connect(mUndo, &QPushButton::clicked, this, &PriceAlertsTab::undoDelete);
}

// The symbol's lines to follow instead of a typed price; the chosen one stays chosen while it is
// still there.
void PriceAlertsTab::fillLines() {
    // Read before clear, which drops the current choice.
    const uint64_t chosen = mLine->currentData().toULongLong();
    mLine->clear();
    mLine->addItem(text(u"caption", u"alert_level_hint"), QVariant::fromValue<qulonglong>(0));
    // The symbol is normalized as in typedAlert, so the lines offered belong to the alert's
    // symbol.
    for (const Drawing &line : linesOf(mSymbol->text().trimmed().toUpper())) {
        mLine->addItem(lineTitle(line), QVariant::fromValue<qulonglong>(line.id));
    }
    // findData gives -1 when the old line is gone, and max turns that into entry 0, the typed
    // price.
    mLine->setCurrentIndex(std::max(0, mLine->findData(QVariant::fromValue<qulonglong>(chosen))));
}

std::optional<PriceAlert> PriceAlertsTab::typedAlert() {
    PriceAlert alert;
    alert.mSymbol = mSymbol->text().trimmed().toUpper();
    const uint64_t line = mLine->currentData().toULongLong();
    // A line alert needs no typed price; 0 goes into mPrice and the price field is ignored.
    const auto price = line != 0 ? std::optional<double>(0) : typedPrice(mLevel->text());
    // The symbol is checked before the level, so only one error shows at a time.
    if (!isSymbolFileName(alert.mSymbol)) {
        mError->setText(text(u"msg", u"alert_bad_symbol"));
        return std::nullopt;
    }
    if (!price) {
        mError->setText(text(u"msg", u"alert_bad_level"));
        return std::nullopt;
    }
    // A valid form clears any earlier error.
    mError->clear();
    alert.mPrice = *price;
    // drawingRef turns the line id into the text kept in mDrawing.
    alert.mDrawing = line != 0 ? drawingRef(line) : QString();
    // The combo data holds the enum as the int set in buildForm.
    alert.mCondition = static_cast<AlertCondition>(mCondition->currentData().toInt());
    alert.mMode = static_cast<AlertMode>(mMode->currentData().toInt());
    alert.mNote = mNote->text().trimmed();
    return alert;
}

void PriceAlertsTab::addTyped() {
    if (const auto alert = typedAlert()) {
        alertBook().add(*alert);
    }
}

void PriceAlertsTab::saveChosen() {
    const auto id = chosenId();
    const auto typed = typedAlert();
    // The stored alert is edited, so its id, enabled flag, tf, created and expiry times stay as
    // they were; only the form's fields are copied.
    auto alert = id ? alertBook().find(*id) : std::nullopt;
    if (!typed || !alert) {
        return;
    }
    alert->mSymbol = typed->mSymbol;
    alert->mPrice = typed->mPrice;
    alert->mDrawing = typed->mDrawing;
    alert->mCondition = typed->mCondition;
    alert->mMode = typed->mMode;
    alert->mNote = typed->mNote;
    alertBook().update(*alert);
}

void PriceAlertsTab::deleteChosen() {
    if (const auto id = chosenId()) {
        // Only the last deletion can be undone, since a new one replaces it; with no alert
        // returned, undo is disabled.
        mDeleted = alertBook().remove(*id);
        mUndo->setEnabled(mDeleted.has_value());
    }
}

void PriceAlertsTab::undoDelete() {
    if (mDeleted) {
        // std::exchange empties mDeleted before restore, so a deletion is restored at most once.
        alertBook().restore(*std::exchange(mDeleted, std::nullopt));
    }
    mUndo->setEnabled(false);
}

std::optional<int> PriceAlertsTab::chosenId() const {
    const QList<QTableWidgetItem *> chosen = mTable->selectedItems();
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    // The id comes from the EnabledColumn item of the selected row, whichever cell the selection
    // holds.
    return mTable->item(chosen.first()->row(), EnabledColumn)->data(Qt::UserRole).toInt();
}

void PriceAlertsTab::choose() {
    const auto id = chosenId();
    // A selection whose alert is gone from the book leaves the form unchanged.
    const auto alert = id ? alertBook().find(*id) : std::nullopt;
    if (!alert) {
        return;
    }
    mSymbol->setText(alert->mSymbol);
    mLevel->setText(alert->isLineAlert() ? QString() : alertPriceText(alert->mPrice));
    const auto line = alert->isLineAlert() ? drawingIdOf(alert->mDrawing) : std::nullopt;
    // setText above refilled mLine with this symbol's lines through textChanged, so the alert's
    // line can be found; no line, or one no longer listed, selects entry 0.
    mLine->setCurrentIndex(std::max(0, mLine->findData(QVariant::fromValue<qulonglong>(line.value_or(0)))));
    mCondition->setCurrentIndex(mCondition->findData(static_cast<int>(alert->mCondition)));
    mMode->setCurrentIndex(mMode->findData(static_cast<int>(alert->mMode)));
    mNote->setText(alert->mNote);
}

void PriceAlertsTab::rebuild() {
    mFilling = true;
    const auto &alerts = alertBook().alerts();
    // setRowCount drops extra rows, and fillRow replaces the items of every remaining one.
    mTable->setRowCount(static_cast<int>(alerts.size()));
    for (size_t i = 0; i < alerts.size(); ++i) {
        fillRow(static_cast<int>(i), alerts[i]);
    }
    mTable->resizeColumnsToContents();
    mFilling = false;
    mLog->clear();
    const auto &entries = alertBook().log().entries();
    // Newest first.
    for (size_t i = entries.size(); i-- > 0;) {
        auto *item = new QListWidgetItem(logLine(entries[i]), mLog);
        // The stored index is into entries, not the reversed list row.
        item->setData(Qt::UserRole, static_cast<int>(i));
    }
}

void PriceAlertsTab::fillRow(int row, const PriceAlert &alert) {
    const QString level = levelText(alert);
    // EnabledColumn has no text; its check box shows the state.
    const std::array<QString, COLUMNS> texts{
        alert.mSymbol,   conditionText(alert.mCondition), level, modeText(alert.mMode), QString(), alert.mNote,
        stateText(alert)};
    for (int column = 0; column < COLUMNS; ++column) {
        auto *item = new QTableWidgetItem(texts.at(static_cast<size_t>(column)));
        if (column == EnabledColumn) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(alert.mEnabled ? Qt::Checked : Qt::Unchecked);
            // chosenId and the itemChanged handler both read the id stored here.
            item->setData(Qt::UserRole, alert.mId);
        }
        mTable->setItem(row, column, item);
    }
}
