/*
 * Exercises the app's widgets offscreen against the shared `appData` state, the preferences file
 * and the device identifier query. Each test that changes one of these sets it before building
 * anything that reads it and clears it at the end, so later tests start from an empty folder, no
 * device identifier and the default query. Dialogs and toasts are checked while the event loop
 * runs, through timers, `QTRY` polling or `QCoro::waitFor`. The termination signal test runs in a
 * child process, because ending the event loops there cannot be undone.
 */
#include "../logcapture.h"
#include "app/appfolder.h"
#include "app/customerror.h"
#include "app/myapp.h"
#include "app/myhomepage.h"
#include "app/quitsignals.h"
#include "app/settings.h"
#include "app/toast.h"
#include "app/widgetpresenter.h"
#include "chart/uipalette.h"
#include "core/appdata.h"
#include "core/deviceidentity.h"
#include "platform/deviceinfo.h"
#include "platform/formfactor.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace {

// Grabs the widget and reads one pixel, scaling the logical point by the image's device pixel
// ratio: at a ratio of 2, the point (2, 2) reads pixel (4, 4).
QColor pixelAt(QWidget &widget, QPoint point) {
    const QImage image = widget.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(point.x() * ratio), static_cast<int>(point.y() * ratio));
}

TEST(RootView, ShowsTheHomePage) {
    // The home page reads and writes the preferences and the app folder: never the machine's own.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    appData.mAppDocDir = dir.path();
    setPreferencesFile(dir.filePath(QStringLiteral("settings.ini")));
    {
        // The inner scope destroys `root` before the preferences file and folder are cleared, so
        // it never sees them reset while alive.
        MyApp root;
        EXPECT_NE(qobject_cast<MyHomePage *>(root.centralWidget()), nullptr);
    }
    setPreferencesFile({});
    appData.mAppDocDir.clear();
}

TEST(RootView, APageThatThrowsShowsTheRedCardAndTheRestKeepsWorking) {
    // A page with a working button beside a part that fails to build.
    auto buildPage = [](QWidget *parent) -> QWidget * {
        auto *page = new QWidget(parent);
        auto *layout = new QVBoxLayout(page);
        auto *button = new QPushButton(QStringLiteral("works"), page);
        button->setObjectName(QStringLiteral("button"));
        button->setCheckable(true);
        layout->addWidget(button);
        // `buildOrError` takes the builder that throws, and the test expects a `CustomError` card
        // where its widget would be.
        layout->addWidget(buildOrError(
            QStringLiteral("the broken part"), [](QWidget *) -> QWidget * { throw std::runtime_error("no data"); },
            page));
        return page;
    };
    MyApp root(buildPage);
    root.resize(400, 300);
    root.show();
    // Waiting for exposure lets the grab and the click below act on a painted window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));

    auto *card = root.centralWidget()->findChild<CustomError *>();
    ASSERT_NE(card, nullptr);
    const QLabel *label = card->findChild<QLabel *>();
    ASSERT_NE(label, nullptr);
    // The label holds the exception's message first, then what was being built.
    EXPECT_EQ(label->text(), QStringLiteral("no data\ntessaro  while building the broken part\n"));
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->geometry().topLeft(), QPoint(8, 8)) << "text inset by 8 pixels";
    // The point (2, 2) lies inside the 8-pixel inset, so it reads the card's background and not
    // the label's text.
    EXPECT_EQ(pixelAt(*card, QPoint(2, 2)), QColor::fromRgba(uiPalette().mErrorCard)) << "the theme's red card";

    auto *button = root.centralWidget()->findChild<QPushButton *>(QStringLiteral("button"));
    // The sibling button still toggles, so one failing part leaves the rest of the page usable.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(button->isChecked());

    // When the home page builder itself throws, the whole central widget becomes the card.
    MyApp broken([](QWidget *) -> QWidget * { throw std::runtime_error("home failed"); });
    EXPECT_NE(qobject_cast<CustomError *>(broken.centralWidget()), nullptr);
}

TEST(Toast, ShowsOneSnackBarAndHidesIt) {
    QWidget window;
    window.resize(400, 300);
    window.show();
    // Both toasts last 50 ms, and the second is shown before the first can expire, so only
    // replacement explains a single label.
    showToast(&window, QStringLiteral("first"), 50);
    showToast(&window, QStringLiteral("second"), 50);
    const QList<QLabel *> toasts = window.findChildren<QLabel *>(QStringLiteral("toast"));
    ASSERT_EQ(toasts.size(), 1) << "a newer toast replaces the older";
    EXPECT_EQ(toasts.front()->text(), QStringLiteral("second"));
    EXPECT_TRUE(toasts.front()->isVisible());
    // Below 150 in a window 300 high puts the toast in the lower half.
    EXPECT_GT(toasts.front()->y(), 150) << "at the bottom of the window";
    // `QTRY` keeps the event loop running while it polls, which lets the 50 ms timer remove the
    // toast well within 2 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(window.findChildren<QLabel *>(QStringLiteral("toast")).isEmpty(), 2000);
}

TEST(Presenter, DialogsAnswerWithTheButtonChosenWithoutBlocking) {
    QWidget window;
    window.show();
    WidgetPresenter presenter(&window);
    // The box is answered from a timer because `showDialog` is awaited below, and the event loop
    // that wait runs is what fires the timer. "Later" is the second button given, hence the
    // expected 1.
    QTimer::singleShot(50, &window, [&window] {
        auto *box = window.findChild<QMessageBox *>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("A new version is out"));
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == QLatin1String("Later")) {
                button->click();
            }
        }
    });
    const int chosen =
        QCoro::waitFor(presenter.showDialog(QStringLiteral("Update"), QStringLiteral("A new version is out"),
                                            {QStringLiteral("Now"), QStringLiteral("Later")}));
    EXPECT_EQ(chosen, 1);

    // The window is deleted during the wait with its dialog open, and the awaited answer must
    // still arrive as -1 instead of hanging.
    auto *doomed = new QWidget;
    doomed->show();
    WidgetPresenter orphan(doomed);
    QTimer::singleShot(50, [doomed] { delete doomed; });
    EXPECT_EQ(QCoro::waitFor(orphan.showDialog(QStringLiteral("t"), QStringLiteral("x"), {QStringLiteral("Ok")})), -1)
        << "a dialog that dies with its window ends the wait";
}

TEST(AppFolder, DesktopFolderIsCreatedAndKept) {
    QTemporaryDir dir;
    // Cleared so `useAppDocDir` starts with no folder known.
    appData.mAppDocDir.clear();
    // Neither level of this path exists yet, so success shows that the parent folder is created
    // too.
    const QString wanted = dir.filePath(QStringLiteral("nested/Tessaro"));
    ASSERT_TRUE(useAppDocDir(wanted));
    EXPECT_TRUE(QDir(wanted).exists());
    EXPECT_EQ(appData.mAppDocDir, wanted);
    EXPECT_EQ(getAppDocDir(), wanted) << "once known it is kept";

    // A plain file named "file" makes "file/sub" impossible to create as a folder, which forces
    // the failure path.
    ASSERT_TRUE(QFile(dir.filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly));
    LogCapture log;
    EXPECT_FALSE(useAppDocDir(dir.filePath(QStringLiteral("file/sub"))));
    EXPECT_TRUE(log.contains("cannot create the app folder"));
    EXPECT_EQ(appData.mAppDocDir, wanted) << "a failed change keeps the folder";
    appData.mAppDocDir.clear();
}

TEST(DeviceId, AskedOnceAndEmptyAnswerIsLogged) {
    // Cleared so that the first `getDeviceId` has to ask the query.
    appData.mDeviceID.clear();
    int asked = 0;
    setDeviceIdQuery([&asked] {
        ++asked;
        return QString();
    });
    {
        LogCapture log;
        // An empty answer is returned and logged but not stored. The first query is therefore
        // asked once, the second once more, and its answer is then kept, which gives 2.
        EXPECT_EQ(getDeviceId(), QString());
        EXPECT_TRUE(log.contains("failed to get device id"));
    }
    setDeviceIdQuery([&asked] {
        ++asked;
        return QStringLiteral("machine-1");
    });
    EXPECT_EQ(getDeviceId(), QStringLiteral("machine-1"));
    EXPECT_EQ(getDeviceId(), QStringLiteral("machine-1"));
    EXPECT_EQ(asked, 2) << "a stored identifier is not asked again";
    // Restores the default query so later tests do not call this lambda.
    setDeviceIdQuery({});
    appData.mDeviceID.clear();
}

TEST(FormFactor, DrivesIsMobileAndRecentListLength) {
    // Phone keeps 5 recent symbols, desktop 15, and only the phone counts as mobile.
    setFormFactor(FormFactor::Phone);
    EXPECT_TRUE(isMobile());
    EXPECT_EQ(MAXSYMS(), 5);
    setFormFactor(FormFactor::Desktop);
    EXPECT_FALSE(isMobile());
    EXPECT_EQ(MAXSYMS(), 15);
}

} // namespace

namespace {

// A message box whose buttons are all accepting (the desktop tip's "Ok" and "Don't show again")
// has no escape button and refuses to close, which cancels a plain quit. A termination signal
// must end the program all the same, with exit code 0. Run in a child process: ending the event
// loops for good is not undone for the tests that follow.
TEST(QuitSignals, ATerminationSignalEndsTheProgramUnderAMessageBoxThatWillNotClose) {
    // The "threadsafe" style starts the child by running the test binary again instead of only
    // forking, so the child builds its own Qt state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A window-modal box with two accept-role buttons cannot close, and `SIGTERM` is raised once
    // the loop is running. If the signal did not end the program, the 5 s timer exits with code 3,
    // so a hang fails instead of blocking.
    EXPECT_EXIT(
        {
            QWidget window;
            window.show();
            auto *box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("tip"), QStringLiteral("text"),
                                        QMessageBox::NoButton, &window);
            box->addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole);
            box->addButton(QStringLiteral("Don't show again"), QMessageBox::AcceptRole);
            box->setWindowModality(Qt::WindowModal);
            box->show();
            quitOnTerminationSignals();
            QTimer::singleShot(0, [] { ::raise(SIGTERM); });
            QTimer::singleShot(5000, [] { std::_Exit(3); });
            std::exit(QApplication::exec());
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
