/*
 * Registers the account and pairing pages with page openers that push a new page each time, and
 * installs a QR scanner that reads a picked image file.
 */
#include "accountpages.h"

#include "app/account.h"
#include "app/desktopapp.h"
#include "app/imagescanner.h"
#include "app/pages.h"
#include "app/pagestack.h"

#include <QPointer>

void installAccountPages(QWidget *window) {
    installPageStackHooks();
    installPageOpener(QString::fromLatin1(ACCOUNT_PAGE), []() -> QCoro::Task<> { co_await pushPage(new Account); });
    installPageOpener(QString::fromLatin1(PAIRING_PAGE), []() -> QCoro::Task<> { co_await pushPage(new DesktopApp); });
    // The guarded pointer hands the picker a null parent, not a dangling one, once the window is
    // gone.
    const QPointer<QWidget> parent(window);
    installQrScanner(imageFileScanner([parent]() { return pickImageFile(parent.data()); }));
}
