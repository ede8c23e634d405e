/*
 * Places a word-wrapped, centred label near the bottom of the given widget's top-level window and
 * deletes it after the given time. The label is found again by its object name, so a new toast
 * first removes the one still showing.
 */
#include "toast.h"

#include "core/logging.h"

#include <QLabel>
#include <QTimer>

namespace {
constexpr int TOAST_MARGIN = 24;
const char *const TOAST_NAME = "toast";
} // namespace

void showToast(QWidget *context, const QString &text, int milliseconds) {
    if (context == nullptr) {
        spdlog::info("toast without a window: {}", text);
        return;
    }
    QWidget *window = context->window();
    // Deleting a null pointer does nothing, so a window with no toast needs no check.
    delete window->findChild<QLabel *>(QLatin1String(TOAST_NAME), Qt::FindDirectChildrenOnly);

    auto *toast = new QLabel(text, window);
    toast->setObjectName(QLatin1String(TOAST_NAME));
    toast->setWordWrap(true);
    toast->setAlignment(Qt::AlignCenter);
    toast->setMaximumWidth(std::max(window->width() - 2 * TOAST_MARGIN, 100));
    toast->adjustSize();
    toast->move((window->width() - toast->width()) / 2, window->height() - toast->height() - TOAST_MARGIN);
    toast->show();
    toast->raise();
    QTimer::singleShot(milliseconds, toast, &QObject::deleteLater);
}
