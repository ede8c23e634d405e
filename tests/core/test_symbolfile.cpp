#include "../logcapture.h"
#include "core/appdata.h"
#include "core/symbolfile.h"

#include <gtest/gtest.h>

namespace {

TEST(SymbolFile, RefusesNamesThatCouldLeaveTheAppFolder) {
    struct Case {
        QString name;
        bool safe;
    };

    const Case cases[] = {
        {QStringLiteral("VN30F1M"), true},
        {QStringLiteral("EURUSD"), true},
        {QStringLiteral("1BTCUSD.m15"), true},
        {QStringLiteral("BRK.B"), true},
        {QString(), false},
        {QStringLiteral("../etc/passwd"), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("a\\b"), false},
        {QStringLiteral("a..b"), false},
        {QStringLiteral(".hidden"), false},
        {QStringLiteral("VNM\nforged log line"), false},
        {QStringLiteral("VNM\t"), false},
        {QString(QStringLiteral("VN")) + QChar(0) + QStringLiteral("M"), false},
        {QString(QStringLiteral("VN")) + QChar(0x7f), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isSafeFileName(c.name), c.safe) << c.name.toStdString();
    }
}

TEST(SymbolFile, PathIsInsideTheAppFolder) {
    appData.mAppDocDir = QStringLiteral("/data/Tessaro");
    EXPECT_EQ(symbolFilePath(QStringLiteral("VNM")), QStringLiteral("/data/Tessaro/VNM"));
    EXPECT_EQ(symbolFilePath(QStringLiteral("VNM"), u".m15"), QStringLiteral("/data/Tessaro/VNM.m15"));
    {
        LogCapture log;
        EXPECT_EQ(symbolFilePath(QStringLiteral("..")), std::nullopt);
        EXPECT_TRUE(log.contains("refused file name"));
    }
    appData.mAppDocDir.clear();
    EXPECT_EQ(symbolFilePath(QStringLiteral("VNM")), std::nullopt) << "no app folder yet";
}

} // namespace
