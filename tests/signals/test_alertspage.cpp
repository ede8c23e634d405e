// The alerts page on real widgets offscreen over a book in a temporary app folder: typing, editing,
// switching off, deleting with undo, and the two tabs.

#include "../logcapture.h"
#include "../net/sessionfixture.h"
#include "core/appdata.h"
#include "core/translations.h"
#include "signals/alertbook.h"
#include "signals/alertspage.h"
#include "signals/pricealertstab.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class AlertsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        appData.mAppDocDir = mDir.path();
        allTranslations().setNewLanguage(QStringLiteral("en"));
        installPresenter(std::make_shared<RecordingPresenter>());
        alertBook().load();
        mHome.resize(1200, 700);
        mPage = new AlertsPage(&mHome);
        mPage->setParent(&mHome);
        mPage->resize(mHome.size());
        mHome.show();
        mTab = mPage->findChild<PriceAlertsTab *>();
        ASSERT_NE(mTab, nullptr);
    }

    void TearDown() override {
        installPresenter(nullptr);
        appData.mAppDocDir.clear();
        alertBook().load();
    }

    template <typename T>
    T *child(const char *name) {
        return mPage->findChild<T *>(QString::fromLatin1(name));
    }

    void type(const QString &symbol, const QString &level) {
        child<QLineEdit>("alertSymbol")->setText(symbol);
        child<QLineEdit>("alertLevel")->setText(level);
        QTest::mouseClick(child<QPushButton>("alertAdd"), Qt::LeftButton);
    }

    QTemporaryDir mDir;
    QWidget mHome;
    AlertsPage *mPage = nullptr;
    PriceAlertsTab *mTab = nullptr;
};

TEST_F(AlertsPageTest, ShowsPriceAndIndicatorAlertsInTwoTabs) {
    ASSERT_EQ(mPage->tabs()->count(), 2);
    EXPECT_EQ(mPage->tabs()->tabText(0), QStringLiteral("Price alerts"));
    EXPECT_EQ(mPage->tabs()->tabText(1), QStringLiteral("Indicator alerts"));
}

TEST_F(AlertsPageTest, ATypedAlertIsAddedAndAWrongOneExplained) {
    type(QStringLiteral("vnm"), QStringLiteral("1,269.2"));
    ASSERT_EQ(alertBook().alerts().size(), 1U);
    EXPECT_EQ(alertBook().alerts()[0].mSymbol, QStringLiteral("VNM"));
    EXPECT_DOUBLE_EQ(alertBook().alerts()[0].mPrice, 1269.2);
    EXPECT_EQ(child<QTableWidget>("alertTable")->rowCount(), 1);
    EXPECT_EQ(child<QTableWidget>("alertTable")->item(0, 2)->text(), QStringLiteral("1,269.2"));

    for (const auto &[symbol, level] : {std::pair{"VNM", "abc"}, std::pair{"VNM", "-3"}, std::pair{"", "12"}}) {
        type(QString::fromLatin1(symbol), QString::fromLatin1(level));
        EXPECT_EQ(alertBook().alerts().size(), 1U) << symbol << " " << level;
    }
    bool explained = false;
    for (const QLabel *label : mTab->findChildren<QLabel *>()) {
        explained = explained || label->text() == text(u"msg", u"alert_bad_symbol");
    }
    EXPECT_TRUE(explained);
}

TEST_F(AlertsPageTest, AnAlertIsSwitchedOffEditedAndDeletedWithUndo) {
    type(QStringLiteral("FPT"), QStringLiteral("95"));
    auto *table = child<QTableWidget>("alertTable");
    table->item(0, 4)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(alertBook().alerts()[0].mEnabled);

    table->selectRow(0);
    EXPECT_EQ(child<QLineEdit>("alertLevel")->text(), QStringLiteral("95"));
    child<QLineEdit>("alertLevel")->setText(QStringLiteral("96.5"));
    mTab->saveChosen();
    EXPECT_DOUBLE_EQ(alertBook().alerts()[0].mPrice, 96.5);

    table->selectRow(0);
    QTest::mouseClick(child<QPushButton>("alertDelete"), Qt::LeftButton);
    EXPECT_TRUE(alertBook().alerts().empty());
    ASSERT_TRUE(child<QPushButton>("alertUndo")->isEnabled());
    QTest::mouseClick(child<QPushButton>("alertUndo"), Qt::LeftButton);
    ASSERT_EQ(alertBook().alerts().size(), 1U);
    EXPECT_DOUBLE_EQ(alertBook().alerts()[0].mPrice, 96.5);
    EXPECT_FALSE(child<QPushButton>("alertUndo")->isEnabled());
}

// A fired alert of the log opens its chart (Return, as a double click does), and the page gives
// way to it.
TEST_F(AlertsPageTest, OpeningALoggedFiringClosesThePage) {
    QFile log(QDir(mDir.path()).filePath(QStringLiteral("alertlog.json")));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(R"({"version": 1, "entries": [{"time": "2026-12-18T10:01:00+07:00", "alert": 4, "symbol": "VNM",
        "condition": "crosses", "level": 61.5, "price": 61.6, "bar": 20261218100100, "tf": 5}]})");
    log.close();
    alertBook().load();
    auto *list = child<QListWidget>("alertLog");
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().contains(QStringLiteral("VNM crosses 61.5")));
    LogCapture capture;
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(capture.contains("opening the chart of price alert 4 at 20261218100100"));
    EXPECT_FALSE(mPage->isVisible());
}

} // namespace
