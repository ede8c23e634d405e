#pragma once

// A one-shot completion: the stop handle of a repeated job. Completing it ends the job; it
// completes at most once.

#include <QObject>

class StopHandle : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    [[nodiscard]] bool isCompleted() const { return mCompleted; }

    // Completes the handle; later calls do nothing.
    void complete();

Q_SIGNALS:
    void completed();

private:
    bool mCompleted = false;
};
