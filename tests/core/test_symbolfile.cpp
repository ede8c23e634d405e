/*
 * Tests the checks on names that keep symbol history files inside the app folder: isSafeFileName,
 * the stricter isSymbolFileName, and the path builders symbolFilePath and appFilePath, which
 * return nullopt for refused names. Tables pair each name with the expected answer, printed on
 * failure. appData.mAppDocDir is set to a fixed folder and cleared afterwards because appData is
 * shared with other tests.
 */
#include "../logcapture.h"
#include "core/appdata.h"
#include "core/appfiles.h"
#include "core/symbolfile.h"

#include <gtest/gtest.h>

namespace {

TEST(SymbolFile, RefusesNamesThatCouldLeaveTheAppFolder) {
    struct Case {
        QString name;
        bool safe;
    };

    // Dots inside a name are allowed. A leading dot, "..", either slash, the empty name and
    // control characters such as newline, tab, NUL and DEL are refused.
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

// A symbol's history files share the app folder with the app's own files and with the files of
// other symbols: no symbol name may name any of them, on a file system that ignores case too, nor a
// device of Windows.
TEST(SymbolFile, NamesOfOtherFilesOfTheAppFolderAreNoSymbolNames) {
    struct Case {
        const char *name;
        bool accepted;
        const char *why;
    };

    // The accepted cases show that matching covers whole names, or a name plus extension, and not
    // prefixes: symlist2, CONSOLE and COM10 pass. The length limit sits between 32 characters,
    // accepted, and 33, refused.
    const Case cases[] = {
        {"VN30F1M", true, "a future"},
        {"AAPL.us", true, "a world stock with a market suffix"},
        {"BRK.B", true, "a share class"},
        {"tessaro", true, "the log's stem alone names no file of the app"},
        {"account", true, "nor does the account file's"},
        {"symlist2", true, "a longer name is another name"},
        {"VNM.m16", true, "not a suffix of the app"},
        {"M15", true, "a suffix's letters without its dot"},
        {"COM10", true, "only COM0 to COM9 are devices"},
        {"CONSOLE", true, "nor is a name that begins with one"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", true, "as long as the live frames carry"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", false, "longer than any name the live frames carry"},
        {"QtProject.conf", false, "the toolkit's own settings"},
        {"appv2.conf.md5", false, "the protected configuration"},
        {"account.md5", false, "the account store"},
        {"adjustment", false, "the adjustment records"},
        {"symlist", false, "the symbol list"},
        {"syminfo", false, "the symbol info"},
        {"gensigs.md5", false, "the signals"},
        {"analytics.md5", false, "the analytics"},
        {"market_info", false, "the dashboard"},
        {"tessaro.log", false, "the log"},
        {"tessaro.json", false, "the settings of older versions"},
        {"appv2.conf", false, "the older plain configuration"},
        {"symlist.gz", false, "the symbol list as downloaded"},
        {"tessaro.2.log", false, "a rotated log"},
        {"gensigs.list", false, "a plain list of older versions"},
        {"adjustment.Xk3b9Q", false, "a temporary copy of a file being replaced"},
        {"SYMLIST", false, "the symbol list on a file system that ignores case"},
        {"Tessaro.Log", false, "the log, in other case"},
        {"VNM.m15", false, "another symbol's fifteen-minute file"},
        {"VNM.M15", false, "the same in other case"},
        {"VNM.bad", false, "a damaged file kept aside"},
        {"VNM.m15.bad", false, "a damaged fifteen-minute file kept aside"},
        {"VNM.adj", false, "an adjustment journal"},
        {"VNM.gz", false, "a compressed download"},
        {"VNM.m15.Xk3b9Q", false, "a temporary copy of a fifteen-minute file"},
        {"CON", false, "the console on Windows"},
        {"con.txt", false, "the console with an extension"},
        {"CON .txt", false, "Windows ignores the space before the extension"},
        {"nul", false, "the null device"},
        {"Aux", false, "the auxiliary device"},
        {"PRN", false, "the printer"},
        {"COM1", false, "a serial port"},
        {"com9.log", false, "a serial port with an extension"},
        {"LPT1", false, "a parallel port"},
        {"lpt9", false, "a parallel port in lower case"},
        {"VNM.", false, "Windows drops a trailing dot and opens VNM"},
        {"VNM ", false, "Windows drops a trailing space"},
        {"VNM:m15", false, "an alternate data stream of VNM on Windows"},
        {"a*b", false, "a wildcard"},
        {"a?b", false, "a wildcard"},
        {"a|b", false, "a pipe"},
        {"a\"b", false, "a quote"},
        {"a<b", false, "a redirection"},
        {"a>b", false, "a redirection"},
        {"../VNM", false, "outside the folder"},
    };
    // symbolFilePath needs a folder to build a path, and for every case it must agree with
    // isSymbolFileName.
    appData.mAppDocDir = QStringLiteral("/data/Tessaro");
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(isSymbolFileName(name), c.accepted) << c.name << ": " << c.why;
        EXPECT_EQ(symbolFilePath(name).has_value(), c.accepted) << c.name << ": " << c.why;
    }
    // These loops read APP_FILES and SYMBOL_SUFFIXES directly, so an entry added to either list
    // must also be refused as a symbol name, with no new table row.
    for (const QLatin1String file : APP_FILES) {
        EXPECT_FALSE(isSymbolFileName(QString(file))) << file.data() << " is a file of the app";
        // appFilePath joins the folder and the name with one slash.
        EXPECT_EQ(appFilePath(file), QStringLiteral("/data/Tessaro/") + file) << file.data();
    }
    for (const QLatin1String suffix : SYMBOL_SUFFIXES) {
        EXPECT_FALSE(isSymbolFileName(QStringLiteral("VNM") + suffix)) << suffix.data();
    }
    // appFilePath accepts only names listed in APP_FILES, so even an acceptable symbol name gets
    // nullopt.
    for (const char *name : {"VNM", "CON", "../symlist"}) {
        EXPECT_EQ(appFilePath(QString::fromLatin1(name)), std::nullopt) << name << " is no file of the app";
    }
    appData.mAppDocDir.clear();
}

TEST(SymbolFile, PathIsInsideTheAppFolder) {
    appData.mAppDocDir = QStringLiteral("/data/Tessaro");
    EXPECT_EQ(symbolFilePath(QStringLiteral("VNM")), QStringLiteral("/data/Tessaro/VNM"));
    EXPECT_EQ(symbolFilePath(QStringLiteral("VNM"), M15_SUFFIX), QStringLiteral("/data/Tessaro/VNM.m15"));
    {
        LogCapture log;
        // ".." is refused, and the refusal is logged.
        EXPECT_EQ(symbolFilePath(QStringLiteral("..")), std::nullopt);
        EXPECT_TRUE(log.contains("refused file name"));
    }
    appData.mAppDocDir.clear();
    // With an empty folder, even an accepted name gets no path.
    EXPECT_EQ(symbolFilePath(QStringLiteral("VNM")), std::nullopt) << "no app folder yet";
}

} // namespace
