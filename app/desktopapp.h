#pragma once

// The desktop pairing page. On a desktop it shows this installation's pairing code as a QR code
// and asks for the account's user id; the desktop signs in once a phone of that account has
// scanned the code. On a phone it scans a desktop's code and registers that desktop.

#include "app/page.h"

#include <QCoro/QCoroTask>
#include <QTimer>

class QLabel;

class DesktopApp : public Page {
    Q_OBJECT

public:
    explicit DesktopApp(QWidget *parent = nullptr);

    // Phone: scans a code and registers its desktop.
    QCoro::Task<> scan();

    // Desktop: the sign-in attempt of the "done" button and of back navigation; true when signed in.
    QCoro::Task<bool> attemptSignIn();

    // Desktop: the pairing code drawn as a QR code.
    [[nodiscard]] QImage qrImage() const { return mQrImage; }

protected:
    QCoro::Task<bool> mayLeave() override;

private:
    void buildPhone();
    void buildDesktop();
    QCoro::Task<> done();
    void closeWhenSignedIn();

    QImage mQrImage;
    bool mSignedOutAtOpen = false;
    QTimer mTokenWatch;
};
