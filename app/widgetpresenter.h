#pragma once

// The presenter of the desktop program: toasts over the main window, dialogs as window-modal
// message boxes that do not block the event loop, pages in the system browser.

#include "net/presenter.h"

#include <QPointer>
#include <QWidget>

class WidgetPresenter : public Presenter {
public:
    explicit WidgetPresenter(QWidget *window);

    void showToast(QString text, int milliseconds) override;
    QCoro::Task<int> showDialog(QString title, QString text, QStringList buttons) override;
    void openUrl(QUrl url) override;

private:
    QPointer<QWidget> mWindow;
};
