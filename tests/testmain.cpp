// Test entry shared by every test binary: a QApplication when Qt Widgets is linked in (widget
// tests need one), a QGuiApplication for painting tests (text needs the font database), a
// QCoreApplication otherwise, and quiet logs unless a test asks for them.

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#if defined(TESSARO_TEST_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(TESSARO_TEST_GUI)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TestApplication application(argc, argv);
    spdlog::set_level(spdlog::level::off);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
