/*
 * Provides the replay control strip along the bottom of a chart's host widget, plus the calls that
 * start replay and handle its keys. Only one bar is tracked, through a guarded static pointer, and
 * startReplay rebuilds it when the window's host differs. The buttons and the speed and date
 * fields act on the shared replay clock. The clock's changed signal calls sync, which shows or
 * hides the bar and mirrors the play state, speed and time. Resize events from the host keep the
 * bar placed.
 */
#include "replaybar.h"

#include "analysis/chartpalette.h"
#include "chart/chartwindow.h"
#include "chart/replayclock.h"
#include "chart/symbolpick.h"
#include "core/datetime.h"
#include "core/logging.h"
#include "core/symbol.h"
#include "core/translations.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

namespace {

constexpr int BAR_PX = 44;
constexpr int MARGIN = 10;
constexpr int ICON_PX = 24;
constexpr int TEXT_PX = 14;
constexpr char32_t PLAY_GLYPH = 0xE037;
constexpr char32_t PAUSE_GLYPH = 0xE034;
constexpr char32_t STEP_GLYPH = 0xE044; // skip_next
// Scales hour × 100 + minute by 100, leaving two zero digits below the minute: 10:41 becomes
// 104100.
constexpr int64_t WHOLE_MINUTE = 100;

QString glyph(char32_t code) {
    return QString::fromUcs4(&code, 1);
}

QString colourStyle() {
    return QStringLiteral("color: %1;").arg(QColor::fromRgba(chartPalette().mReplayText).name());
}

// A glyph of the icon font, or a text at the bar's text size (a style's size would override the
// icon font's).
QToolButton *barButton(const QString &label, bool icon, const QString &tip, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setFont(icon ? chartPalette().iconFont(ICON_PX) : chartPalette().textFont(TEXT_PX));
    button->setText(label);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    // Clicking a button leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; %1 }").arg(colourStyle()));
    return button;
}

QDateTime clockDateTime(int64_t clock) {
    // Rebuilds the date and time from the clock's fields; anything below the minute is dropped.
    return QDateTime(
        QDate(static_cast<int>(dt::year(clock)), static_cast<int>(dt::month(clock)), static_cast<int>(dt::day(clock))),
        QTime(static_cast<int>(dt::hour(clock)), static_cast<int>(dt::minute(clock))));
}

int64_t clockOfDateTime(const QDateTime &at) {
    const QDate date = at.date();
    const QTime time = at.time();
    // Packs year, month and day into the high digits and hour and minute, times WHOLE_MINUTE, into
    // the low six.
    return ((static_cast<int64_t>(date.year()) * 100 + date.month()) * 100 + date.day()) * 1000000 +
           (time.hour() * 100 + time.minute()) * WHOLE_MINUTE;
}

QPointer<ReplayBar> &shownBar() {
    // The QPointer becomes null when the bar is deleted elsewhere, for instance together with its
    // host.
    static QPointer<ReplayBar> bar;
    return bar;
}

} // namespace

ReplayBar::ReplayBar(QWidget *host)
    : QWidget(host) {
    setObjectName(QStringLiteral("replayBar"));
    setFixedHeight(BAR_PX);
    auto *title = new QLabel(text(u"menu", u"replay"), this);
    title->setFont(chartPalette().textFont(TEXT_PX, true));
    title->setStyleSheet(colourStyle());
    mPlay = barButton(glyph(PLAY_GLYPH), true, text(u"menu", u"replay_play"), this);
    mStep = barButton(glyph(STEP_GLYPH), true, text(u"menu", u"replay_step"), this);
    mSpeed = new QComboBox(this);
    mSpeed->setFocusPolicy(Qt::NoFocus);
    mSpeed->setToolTip(text(u"menu", u"replay_speed"));
    // Each item stores its speed as data, so sync can find the clock's speed with findData.
    for (const int speed : REPLAY_SPEEDS) {
        mSpeed->addItem(text(u"menu", u"replay_bars_per_second").arg(speed), speed);
    }
    mDate = new QDateTimeEdit(this);
    mDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    mDate->setToolTip(text(u"menu", u"replay_date"));
    // Taking focus only on a click lets sync tell when the user is editing the date.
    mDate->setFocusPolicy(Qt::ClickFocus);
    mLive = barButton(text(u"menu", u"replay_live"), false, QString(), this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(MARGIN, 0, MARGIN, 0);
    row->addWidget(title);
    row->addSpacing(MARGIN);
    row->addWidget(mPlay);
    row->addWidget(mStep);
    row->addWidget(mSpeed);
    row->addSpacing(MARGIN);
    row->addWidget(mDate);
    row->addStretch();
    row->addWidget(mLive);

    ReplayClock &clock = replayClock();
    // The lambdas read the clock anew on each click, so they never act on a stale state.
    connect(mPlay, &QToolButton::clicked, this, [] { replayClock().setPlaying(!replayClock().playing()); });
    connect(mStep, &QToolButton::clicked, this, [] { replayClock().step(); });
    connect(mSpeed, &QComboBox::activated, this,
            [this](int index) { replayClock().setSpeed(mSpeed->itemData(index).toInt()); });
    // editingFinished also fires on focus loss; startAtTypedDate ignores an unchanged minute.
    connect(mDate, &QDateTimeEdit::editingFinished, this, &ReplayBar::startAtTypedDate);
    connect(mLive, &QToolButton::clicked, this, [] { replayClock().stop(); });
    connect(&clock, &ReplayClock::changed, this, &ReplayBar::sync);
    // Watches the host's resizes so place can keep the bar along the bottom edge.
    host->installEventFilter(this);
    place();
    // Places and syncs at once, so a new bar starts with the right geometry and visibility.
    sync();
}

void ReplayBar::sync() {
    const ReplayClock &clock = replayClock();
    setVisible(clock.running());
    if (!clock.running()) {
        return;
    }
    // Raises the bar on every sync, so it stays above the host's other children.
    raise();
    mPlay->setText(glyph(clock.playing() ? PAUSE_GLYPH : PLAY_GLYPH));
    mPlay->setToolTip(clock.playing() ? text(u"menu", u"replay_pause") : text(u"menu", u"replay_play"));
    // A speed missing from the list gives index −1, which leaves no item selected.
    mSpeed->setCurrentIndex(mSpeed->findData(clock.speed()));
    // Skips the update while the field has focus, so clock ticks do not overwrite a date being
    // typed.
    if (!mDate->hasFocus()) {
        mDate->setDateTime(clockDateTime(clock.now()));
    }
}

void ReplayBar::place() {
    if (const QWidget *host = parentWidget()) {
        setGeometry(0, host->height() - BAR_PX, host->width(), BAR_PX);
    }
}

void ReplayBar::startAtTypedDate() {
    const ReplayClock &clock = replayClock();
    const int64_t typed = clockOfDateTime(mDate->dateTime());
    ChartWindow *active = frontChartWindow();
    // Does nothing when replay is off, when there is no front chart window, or when the typed
    // minute equals the clock's current minute.
    if (!clock.running() || active == nullptr || typed == dt::minuteStart(clock.now())) {
        return;
    }
    startReplay(*active, stampOf(typed, active->symbol()->isFx()));
}

bool ReplayBar::eventFilter(QObject *watched, QEvent *event) {
    // Only the host's resizes move the bar; the event still passes on.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void ReplayBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(chartPalette().mReplayBar));
}

bool startReplay(ChartWindow &window, int64_t at) {
    // If the clock refuses to start, the bar is left as it was.
    if (!replayClock().start(window, at)) {
        return false;
    }
    QWidget *host = window.parentWidget();
    QPointer<ReplayBar> &bar = shownBar();
    // Replaces the bar when there is none or it sits on another host; delete on a null pointer
    // does nothing.
    if (host != nullptr && (!bar || bar->parentWidget() != host)) {
        delete bar.data();
        bar = new ReplayBar(host);
    }
    // The bar can still be null when the window has no host and no bar existed before.
    if (bar) {
        bar->show();
        bar->raise();
    }
    window.leaveSymBox();
    return true;
}

bool startReplayHere(ChartWindow &window) {
    const std::optional<int64_t> at = replayStartTime(window);
    if (!at) {
        // Logs the reason and starts nothing when the window has no bars to replay.
        spdlog::info("replay: {} has no bars to replay", window.setting.sym);
        return false;
    }
    return startReplay(window, *at);
}

bool replayKey(ChartWindow &window, const QKeyEvent &event) {
    ReplayClock &clock = replayClock();
    // Shift+R with no other modifier is always consumed, even when the start fails.
    if (event.key() == Qt::Key_R && event.modifiers() == Qt::ShiftModifier) {
        startReplayHere(window);
        return true;
    }
    // The other keys act only while replay runs and this window has a replay.
    if (!clock.running() || window.replay() == nullptr) {
        return false;
    }
    switch (event.key()) {
    case Qt::Key_Space:
        clock.setPlaying(!clock.playing());
        return true;
    case Qt::Key_Right:
        clock.step();
        return true;
    case Qt::Key_Escape:
        clock.stop();
        return true;
    // Unhandled keys return false, so the caller still processes them.
    default:
        return false;
    }
}
