/*
 * Implements the presenter's three outputs for a widget window: toasts through showToast, dialogs
 * through a message box that the coroutine awaits, and links through the desktop's URL handler.
 * The window is held by QPointer, so once it is gone a toast becomes a log line and a dialog
 * returns -1 at once.
 */
#include "widgetpresenter.h"

#include "app/toast.h"
#include "core/logging.h"

#include <QCoro/QCoroSignal>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace {

class DialogClosed : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void closed();
};

} // namespace

WidgetPresenter::WidgetPresenter(QWidget *window)
    : mWindow(window) {}

void WidgetPresenter::showToast(QString text, int milliseconds) {
    ::showToast(mWindow.data(), text, milliseconds);
}

QCoro::Task<int> WidgetPresenter::showDialog(QString title, QString text, QStringList buttons) {
    if (mWindow.isNull()) {
        spdlog::info("dialog without a window: {}: {}", title, text);
        co_return -1;
    }
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, mWindow);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    std::vector<QAbstractButton *> added;
    for (const QString &label : buttons) {
        added.push_back(box->addButton(label, QMessageBox::AcceptRole));
    }
    // Shared with the click handler, it holds the clicked button's position in buttons. It stays
    // -1 when the box closes without a click on one of them.
    auto index = std::make_shared<int>(-1);
    // The box is the connection's context, so the handler is dropped when the box is deleted.
    QObject::connect(box, &QMessageBox::buttonClicked, box, [added, index](QAbstractButton *button) {
        const auto found = std::find(added.begin(), added.end(), button);
        *index = found == added.end() ? -1 : static_cast<int>(found - added.begin());
    });
    // The wait is on an object of the coroutine's own: a box that dies with its window never sends
    // finished, and a deleted sender never resumes its awaiter.
    const auto closed = std::make_unique<DialogClosed>();
    QObject::connect(box, &QDialog::finished, closed.get(), &DialogClosed::closed);
    QObject::connect(box, &QObject::destroyed, closed.get(), &DialogClosed::closed);
    box->open();
    co_await qCoro(closed.get(), &DialogClosed::closed);
    co_return *index;
}

void WidgetPresenter::openUrl(QUrl url) {
    if (!QDesktopServices::openUrl(url)) {
        spdlog::error("cannot open {}", url.toString());
    }
}

#include "widgetpresenter.moc"
