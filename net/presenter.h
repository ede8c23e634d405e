#pragma once

// How code below the application shell speaks to the user: toasts, modal dialogs, and opening a
// page in the browser or store app. The shell installs its widget-backed presenter at start-up;
// tests install a scripted one that answers each dialog at once. Until one is installed, a
// headless presenter logs what it would have shown and reports every dialog as dismissed, so
// nothing ever waits for a person who is not there.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

// How long a toast stays when the caller has no reason to choose.
inline constexpr int DEFAULT_TOAST_MILLISECONDS = 4000;

class Presenter {
public:
    virtual ~Presenter() = default;

    // A short message that goes away by itself after the given time.
    virtual void showToast(QString text, int milliseconds) = 0;

    // A modal dialog with one button per label, in order. Completes when it closes: with the index
    // of the button that closed it, or -1 when it was closed some other way.
    virtual QCoro::Task<int> showDialog(QString title, QString text, QStringList buttons) = 0;

    // Opens the address in the platform's browser or store app.
    virtual void openUrl(QUrl url) = 0;
};

// The installed presenter. Callers keep the returned pointer across their waits, so a presenter
// replaced meanwhile lives until its dialog has closed.
std::shared_ptr<Presenter> presenter();

// Installs the presenter; an empty pointer brings back the headless one.
void installPresenter(std::shared_ptr<Presenter> replacement);
