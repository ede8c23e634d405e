#pragma once

// The replay bar: a strip across the bottom of the page while a bar replay runs, with play and
// pause, a step of one bar, the speed, the clock's minute in a date field (a date typed there
// starts the replay again from it) and "back to live". Its buttons take no focus, so the keys
// stay with the active chart.

#include <QWidget>

#include <cstdint>

class ChartWindow;
class QComboBox;
class QDateTimeEdit;
class QKeyEvent;
class QToolButton;

class ReplayBar : public QWidget {
    Q_OBJECT

public:
    explicit ReplayBar(QWidget *host);

    [[nodiscard]] QToolButton *playButton() const { return mPlay; }

    [[nodiscard]] QToolButton *stepButton() const { return mStep; }

    [[nodiscard]] QToolButton *liveButton() const { return mLive; }

    [[nodiscard]] QComboBox *speedPicker() const { return mSpeed; }

    [[nodiscard]] QDateTimeEdit *dateField() const { return mDate; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();
    void place();
    void startAtTypedDate();

    QToolButton *mPlay = nullptr;
    QToolButton *mStep = nullptr;
    QToolButton *mLive = nullptr;
    QComboBox *mSpeed = nullptr;
    QDateTimeEdit *mDate = nullptr;
};

// Replays the page of the window from its minute `at` (its own stamp) and shows the replay bar
// over the page; false when no window has bars then.
bool startReplay(ChartWindow &window, int64_t at);

// Starts the window's replay where the keys and the menu start it (replayStartTime).
bool startReplayHere(ChartWindow &window);

// The chart keys of a replay: Shift+R starts one, and while one runs Space plays and pauses,
// Right steps and Escape goes back to live. Whether the key was one of them.
bool replayKey(ChartWindow &window, const QKeyEvent &event);
