/*
 * Tests the app configuration: how single lines are classified, relay host lists, trade keys,
 * version checks and the dialogs they lead to, whole stored files, the server's replies, the
 * choice of the next host, and the stored signal list. AppConfTest points appData at a temporary
 * folder and installs a ScriptedPresenter. That presenter writes every toast, dialog and opened
 * page into one ordered transcript. A relay form of "r-" prefix and ".test" suffix makes host
 * names predictable. resetState runs in both SetUp and TearDown because the parse writes into the
 * global appData. store writes through writeSecurely, so load reads a file the same way the app
 * does.
 */
#include "../logcapture.h"
#include "core/appdata.h"
#include "core/translations.h"
#include "net/appconf.h"
#include "net/appconfparser.h"
#include "net/presenter.h"
#include "net/protectedfile.h"
#include "net/serverselection.h"
#include "net/versioncheck.h"
#include "platform/formfactor.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Answers every dialog at once with a chosen button and writes what the user would have seen into
// one transcript, so the order of alerts, dialogs and opened pages can be checked.
class ScriptedPresenter final : public Presenter {
public:
    // Every entry starts with its kind ("toast", "dialog", "open"), so a test can compare one list
    // for content and order.
    void showToast(QString text, int /*milliseconds*/) override { mTranscript << QStringLiteral("toast ") + text; }

    QCoro::Task<int> showDialog(QString title, QString text, QStringList buttons) override {
        mTranscript << QStringLiteral("dialog %1 | %2 | %3").arg(title, text, buttons.join(QLatin1Char(',')));
        // The dialog ends at once with the chosen index, so the parse goes on without a user.
        co_return mAnswer;
    }

    void openUrl(QUrl url) override { mTranscript << QStringLiteral("open ") + url.toString(); }

    QStringList mTranscript;
    int mAnswer = 0; // the index of the button "pressed"; -1 closes the dialog otherwise
};

QString msg(const char16_t *key) {
    // Looked up in the "msg" group, so the expected text follows the current language, as the
    // parser's does.
    return text(u"msg", key);
}

// What the transcript holds for each thing the parser can show.
QString upgradeAlert() {
    // The forced-upgrade alert has the single button "Ok".
    return QStringLiteral("dialog %1 | %2 | Ok").arg(msg(u"upgrade"), msg(u"must_upgrade"));
}

QString updateDialog() {
    // Buttons are joined with ',', as showDialog writes them: update now first (index 0), later
    // second (index 1).
    return QStringLiteral("dialog %1 | %2 | %3,%4")
        .arg(msg(u"update"), msg(u"update_detail"), msg(u"update_now"), msg(u"update_later"));
}

QString opened(PackagePlatform platform) {
    // The page that the opened-URL entry must name for the platform's store.
    return QStringLiteral("open ") + storePage(platform).toString();
}

// Hosts pinged by the nearest-server choice; every host answers, the one named "r-b.test" fastest.
QStringList pinged;

// Every host is recorded in the order it is pinged. r-b.test answers with 5 and the rest with 50,
// so the choice must land on r-b.test.
QCoro::Task<std::optional<double>> recordingPing(QString host) {
    pinged << host;
    co_return host == QStringLiteral("r-b.test") ? 5.0 : 50.0;
}

class AppConfTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        appData.mAppDocDir = mDir.path();
        appData.mDeviceID = QStringLiteral("test-device-7");
        appData.mPackageVersion = QStringLiteral("1.2.2");
        mPresenter = std::make_shared<ScriptedPresenter>();
        installPresenter(mPresenter);
        // The previous form was captured in mForm when the fixture was built, and TearDown puts it
        // back.
        setRelayHostForm({QStringLiteral("r-"), QStringLiteral(".test")});
        resetState();
    }

    void TearDown() override {
        // The presenter, form, pinger and form factor are global hooks, so each one is reset
        // before the next test.
        installPresenter(nullptr);
        setRelayHostForm(mForm);
        setPinger({});
        setFormFactor(FormFactor::Desktop);
        resetState();
        appData.mAppDocDir.clear();
        appData.mDeviceID.clear();
        appData.mPackageVersion.reset();
    }

    static void resetState() {
        appData.mServer = QString::fromLatin1(DEFAULT_DATA_HOST);
        appData.mRelayList.clear();
        appData.mTradeKey.clear();
        appData.mTopicConfig.clear();
        appData.mGenSigs.clear();
        appData.mYmdAppv2Conf.reset();
        appData.mMustUpgrade = false;
        appData.mToken.clear();
        // 1 is the starting value that the server-reply test checks a desktop pairing against.
        appData.mShowDekstopTip = 1;
        pinged.clear();
    }

    // The whole text goes in as one element. Its embedded newlines are what make the lines of the
    // file.
    static void store(const QString &conf) { writeSecurely({conf}, QString(APP_CONF_FILE)); }

    static bool load(PackagePlatform platform = PackagePlatform::Desktop) {
        return QCoro::waitFor(loadAppConfFromFile(platform));
    }

    // Parses the lines directly, with no file and no decryption, for tests of the parse alone.
    static bool apply(const QStringList &lines, PackagePlatform platform = PackagePlatform::Desktop) {
        AppConfParser parser(platform);
        return QCoro::waitFor(parser.apply(lines));
    }

    [[nodiscard]] QString path(const char *name) const { return mDir.filePath(QLatin1String(name)); }

    QTemporaryDir mDir;
    std::shared_ptr<ScriptedPresenter> mPresenter;
    RelayHostForm mForm = relayHostForm();
};

TEST(AppConfLine, Classification) {
    using D = AppConfDirective;
    using P = PackagePlatform;

    struct Row {
        const char *mLine;
        P mPlatform;
        D mDirective;
        const char *mArgument;
        const char *mWhy;
    };

    // A "Topic:" line needs nine characters, so a name follows the colon. trade_key keeps its
    // separator for tradeKeyOf. A relay line keeps the whole line for relayHostsOf. A version line
    // of another platform falls back to Other.
    const Row rows[] = {
        {"# relay:a,b", P::Desktop, D::Skip, "", "a comment"},
        {"x", P::Desktop, D::Skip, "", "shorter than two characters"},
        {"relay:a,b", P::Desktop, D::Relay, "relay:a,b", "the relay line keeps the whole line for its split"},
        {"relayed", P::Desktop, D::Relay, "relayed", "recognised by its beginning alone"},
        {"min_version:1.2.3", P::Ios, D::MinimumVersion, "1.2.3", "every platform"},
        {"min_version_desktop: 1.2.3", P::Desktop, D::MinimumVersion, "1.2.3", "blanks around the version go"},
        {"min_version_android:1.2.3", P::Android, D::MinimumVersion, "1.2.3", "its own platform"},
        {"min_version_android:1.2.3", P::Desktop, D::Other, "min_version_android:1.2.3",
         "another platform's line is an ordinary line"},
        {"cur_version_ios:2.0.0", P::Ios, D::CurrentVersion, "2.0.0", "its own platform"},
        {"cur_version_ios:2.0.0", P::Android, D::Other, "cur_version_ios:2.0.0", "another platform's line"},
        {"cur_version:1.3.0", P::Desktop, D::CurrentVersion, "1.3.0", "every platform"},
        {"trade_key:7-GER30|m30|BUY", P::Desktop, D::TradeKey, ":7-GER30|m30|BUY", "separator kept for the split"},
        {"Topic:abc", P::Desktop, D::Topic, "abc", "nine characters open a section"},
        {"Topic:ab", P::Desktop, D::Other, "Topic:ab", "eight characters do not"},
        {"RSI_70", P::Desktop, D::Other, "RSI_70", "a topic line"},
    };
    for (const Row &row : rows) {
        const AppConfLine line = classifyAppConfLine(QString::fromUtf8(row.mLine), row.mPlatform);
        EXPECT_EQ(line.mDirective, row.mDirective) << row.mLine << ": " << row.mWhy;
        EXPECT_EQ(line.mArgument, QString::fromUtf8(row.mArgument)) << row.mLine << ": " << row.mWhy;
    }
}

TEST_F(AppConfTest, RelayLines) {
    struct Row {
        const char *mLine;
        QStringList mHosts; // empty: refused
        const char *mWhy;
    };

    // DNS host-name labels are at most 63 characters, so 64 is one too many.
    const QString longId(64, QLatin1Char('a'));
    // A valid id gets the form's prefix and suffix. Any empty id, extra colon, '/', '.' or '@'
    // refuses the whole line.
    const std::vector<Row> rows = {
        {"relay:a1,b-2", {QStringLiteral("r-a1.test"), QStringLiteral("r-b-2.test")}, "prefix and suffix added"},
        {"relay: a1 , b2", {QStringLiteral("r-a1.test"), QStringLiteral("r-b2.test")}, "blanks around ids go"},
        {"relay", {}, "no ':'"},
        {"relay:a:b", {}, "three parts"},
        {"relay:", {}, "no identifier"},
        {"relay:a,,b", {}, "an empty identifier refuses the whole line"},
        {"relay:a,evil.example/x", {}, "an identifier cannot carry its own domain or path"},
        {"relay:a,b@c", {}, "nor user information"},
    };
    for (const Row &row : rows) {
        LogCapture log;
        const std::optional<QStringList> hosts = relayHostsOf(QString::fromUtf8(row.mLine));
        EXPECT_EQ(hosts.value_or(QStringList()), row.mHosts) << row.mLine << ": " << row.mWhy;
        // The format error is logged exactly when the line is refused.
        EXPECT_EQ(log.contains("invalid appv2.conf format"), row.mHosts.isEmpty()) << row.mLine << ": " << row.mWhy;
    }
    EXPECT_FALSE(relayHostsOf(QStringLiteral("relay:") + longId)) << "longer than a host-name label";
    EXPECT_TRUE(relayHostsOf(QStringLiteral("relay:") + longId.left(63))) << "a label's full length";
}

TEST(AppConfTradeKey, Split) {
    struct Row {
        const char *mRest;
        std::optional<std::pair<QString, QString>> mEntry;
        const char *mWhy;
    };

    // The first character after "trade_key" is dropped whatever it is. The rest must split on '-'
    // into exactly two non-empty parts, code and key.
    const std::vector<Row> rows = {
        {":7-GER30|m30|BUY", std::pair{QStringLiteral("7"), QStringLiteral("GER30|m30|BUY")}, "code and key"},
        {" 12-X", std::pair{QStringLiteral("12"), QStringLiteral("X")}, "any separator character"},
        {":7-", std::nullopt, "no key"},
        {":-X", std::nullopt, "no code"},
        {":7-BTC-USD", std::nullopt, "a second '-' makes three parts"},
        {":7GER30", std::nullopt, "no '-'"},
        {"", std::nullopt, "nothing after trade_key"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(tradeKeyOf(QString::fromUtf8(row.mRest)), row.mEntry) << row.mRest << ": " << row.mWhy;
    }
}

TEST_F(AppConfTest, VersionChecks) {
    struct Row {
        const char *mInstalled;
        const char *mConfigured;
        bool mIsMinimum;
        bool mMustBefore;
        bool mOlder;
        bool mMustAfter;
        const char *mLog; // "" when nothing is logged
        const char *mWhy;
    };

    // Columns: installed, configured, minimum check, flag before, result, flag after. A minimum
    // check sets mMustUpgrade when the app is older and clears it otherwise. A current-version
    // check clears it only when the app is current. Any malformed version returns false and leaves
    // the flag as it was.
    const Row rows[] = {
        {"1.2.2", "1.2.3", true, false, true, true, "", "below the minimum"},
        {"1.2.3", "1.2.3", true, true, false, false, "", "at the minimum: cleared"},
        {"1.3.0", "1.2.9", true, true, false, false, "", "above the minimum"},
        {"1.10.0", "1.9.0", true, false, false, false, "", "parts compare as numbers, not text"},
        {"0.9.9", "1.0.0", true, false, true, true, "", "the first part decides"},
        {"2.0.0", "1.9.9", true, true, false, false, "", "the first part decides the other way"},
        {"1.2.2", " 1. 2 .3", true, false, true, true, "", "blanks around parts"},
        {"1.2.9", "1.3.0", false, false, true, false, "", "an update leaves the flag as it was"},
        {"1.2.9", "1.3.0", false, true, true, true, "", "even when set"},
        {"1.3.0", "1.3.0", false, true, false, false, "", "a current app clears the flag"},
        {"1.2.2", "1.2", true, true, false, false, "minVersion error: 1.2", "two parts"},
        {"1.2.2", "1.2.3.4", true, true, false, false, "minVersion error: 1.2.3.4", "four parts"},
        {"1.2.2", "", true, true, false, false, "minVersion error: ", "nothing"},
        {"1.2", "1.2.3", true, true, false, false, "package version error: 1.2", "installed version broken"},
        {"1.2.2", "1.x.3", true, true, false, false, "min/version error: 1.x.3 1.2.2", "not a number"},
        {"1.2.2", "1.-2.3", true, true, false, false, "min/version error: 1.-2.3 1.2.2", "no signs"},
        {"1.2.2", "1.99999999999.3", true, true, false, false, "min/version error: ", "too large for a number"},
        {"1.2.x", "1.2.3", false, true, false, false, "min/version error: 1.2.3 1.2.x", "installed not numbers"},
    };
    for (const Row &row : rows) {
        appData.mPackageVersion = QString::fromUtf8(row.mInstalled);
        appData.mMustUpgrade = row.mMustBefore;
        LogCapture log;
        EXPECT_EQ(checkForUpdate(QString::fromUtf8(row.mConfigured), row.mIsMinimum), row.mOlder) << row.mWhy;
        EXPECT_EQ(appData.mMustUpgrade, row.mMustAfter) << row.mWhy;
        // An empty expected log means nothing at all may be logged.
        if (*row.mLog != '\0') {
            EXPECT_TRUE(log.contains(row.mLog)) << row.mWhy << "; logged: " << log.text();
        } else {
            EXPECT_EQ(log.text(), "") << row.mWhy;
        }
    }
    EXPECT_TRUE(mPresenter->mTranscript.isEmpty()) << "the check itself shows nothing";
}

TEST_F(AppConfTest, InstalledVersionComesFromThePlatformOnce) {
    appData.mPackageVersion.reset();
    // With no package version, the check fills it from the build's version macro before comparing.
    checkForUpdate(QStringLiteral("0.0.1"), true);
    EXPECT_EQ(appData.mPackageVersion, QStringLiteral(TESSARO_VERSION));
}

TEST_F(AppConfTest, VersionLinesShowDialogsInOrder) {
    using P = PackagePlatform;

    struct Row {
        const char *mConf; // the lines after the date stamp
        P mPlatform;
        const char *mInstalled;
        int mAnswer;
        bool mMustBefore;
        QStringList mTranscript;
        bool mMustAfter;
        const char *mWhy;
    };

    // The upgrade alert always opens the store page, whether answered or dismissed. The update
    // dialog opens it only on "update now" (0); "later" (1) and closing (-1) just end it. Lines
    // apply in order, so a later current-version line can clear the flag an earlier one set.
    const std::vector<Row> rows = {
        {"min_version:1.2.3",
         P::Desktop,
         "1.2.2",
         0,
         false,
         {upgradeAlert(), opened(P::Desktop)},
         true,
         "alert, then the product page"},
        {"min_version:1.2.3",
         P::Desktop,
         "1.2.2",
         -1,
         false,
         {upgradeAlert(), opened(P::Desktop)},
         true,
         "the page opens however the alert closed"},
        {"min_version:1.2.3", P::Desktop, "1.2.3", 0, true, {}, false, "current: no dialog, flag cleared"},
        {"cur_version:1.3.0",
         P::Desktop,
         "1.2.9",
         0,
         false,
         {updateDialog(), opened(P::Desktop)},
         false,
         "update now opens the page"},
        {"cur_version:1.3.0", P::Desktop, "1.2.9", 1, true, {updateDialog()}, true, "later only closes"},
        {"cur_version:1.3.0", P::Desktop, "1.2.9", -1, false, {updateDialog()}, false, "dismissed only closes"},
        {"cur_version:1.3.0", P::Desktop, "1.3.0", 0, true, {}, false, "current: flag cleared"},
        {"min_version:1.2", P::Desktop, "1.2.2", 0, true, {}, false, "malformed: no dialog"},
        {"min_version_android:9.9.9", P::Desktop, "1.2.2", 0, false, {}, false, "another platform's line"},
        {"min_version_android:9.9.9",
         P::Android,
         "1.2.2",
         0,
         false,
         {upgradeAlert(), opened(P::Android)},
         true,
         "the store of the package"},
        {"cur_version_ios:9.9.9", P::Ios, "1.2.2", 0, false, {updateDialog(), opened(P::Ios)}, false, "App Store"},
        {"min_version:2.0.0\ncur_version:2.0.0",
         P::Desktop,
         "1.0.0",
         1,
         false,
         {upgradeAlert(), opened(P::Desktop), updateDialog()},
         true,
         "the update check keeps the flag"},
        {"min_version:2.0.0\ncur_version:1.0.0",
         P::Desktop,
         "1.5.0",
         0,
         false,
         {upgradeAlert(), opened(P::Desktop)},
         false,
         "a later line that finds the app current clears the flag"},
    };
    for (const Row &row : rows) {
        mPresenter->mTranscript.clear();
        mPresenter->mAnswer = row.mAnswer;
        appData.mPackageVersion = QString::fromUtf8(row.mInstalled);
        appData.mMustUpgrade = row.mMustBefore;
        // The first stored line must be a date stamp, so each configuration gets one in front.
        store(QStringLiteral("20260101\n") + QString::fromUtf8(row.mConf));
        EXPECT_TRUE(load(row.mPlatform)) << row.mWhy;
        EXPECT_EQ(mPresenter->mTranscript, row.mTranscript) << row.mWhy;
        EXPECT_EQ(appData.mMustUpgrade, row.mMustAfter) << row.mWhy;
    }
}

TEST_F(AppConfTest, WholeConfiguration) {
    appData.mTradeKey[QStringLiteral("99")] = QStringLiteral("OLD|D1|SELL");
    appData.mTopicConfig[QStringLiteral("Gone")] = {QStringLiteral("kept")};
    appData.mPackageVersion = QStringLiteral("5.0.0");
    // The stamp is trimmed of blanks and CR LF. Comments, empty lines, one-character lines and
    // lines before any Topic are dropped. Inside a topic, lines that are not directives (another
    // platform's version line, a too-short "Topic:ab") are kept as its entries.
    store(QStringLiteral("  20261215 \r\n"
                         "# comment line\r\n"
                         "\n"
                         "x\n"
                         "early line before any topic\n"
                         "relay:dev1,dev2\n"
                         "relay:a,,b\n"
                         "trade_key:17-FPT|D1|BUY\n"
                         "trade_key:7-\n"
                         "trade_key:99-NEW|D1|BUY\n"
                         "Topic:RSI(20)\n"
                         "  RSI_70  \n"
                         "min_version_ios:1.0.0\n"
                         "Topic:ab\n"
                         "Topic:MACD(9,12,26)\n"
                         "MACD_0\n"));
    LogCapture log;
    ASSERT_TRUE(load());
    EXPECT_EQ(appData.mYmdAppv2Conf, 20261215);
    EXPECT_EQ(appData.mRelayList, (QStringList{QStringLiteral("r-dev1.test"), QStringLiteral("r-dev2.test")}))
        << "the malformed relay line after it changed nothing";
    EXPECT_TRUE(log.contains("invalid appv2.conf format: relay:a,,b"));
    const std::map<QString, QString> tradeKeys{{QStringLiteral("17"), QStringLiteral("FPT|D1|BUY")},
                                               {QStringLiteral("99"), QStringLiteral("NEW|D1|BUY")}};
    // Existing keys are replaced or added to, so "99" gets the new key. The line with no key
    // changes nothing.
    EXPECT_EQ(appData.mTradeKey, tradeKeys) << "replaced, added, the one without key ignored";
    const std::map<QString, QStringList> topics{
        {QStringLiteral("Gone"), {QStringLiteral("kept")}},
        {QStringLiteral("RSI(20)"),
         {QStringLiteral("RSI_70"), QStringLiteral("min_version_ios:1.0.0"), QStringLiteral("Topic:ab")}},
        {QStringLiteral("MACD(9,12,26)"), {QStringLiteral("MACD_0")}},
    };
    // "Gone" survives, because a parse only replaces the topics it names.
    EXPECT_EQ(appData.mTopicConfig, topics);
    EXPECT_TRUE(mPresenter->mTranscript.isEmpty());
}

TEST_F(AppConfTest, ReopenedTopicStartsEmpty) {
    // A topic named a second time starts again from empty, so "old" is lost.
    store(QStringLiteral("1\nTopic:Trend\nold\nTopic:Other\nx1\nTopic:Trend\nnew"));
    ASSERT_TRUE(load());
    EXPECT_EQ(appData.mTopicConfig[QStringLiteral("Trend")], QStringList{QStringLiteral("new")});
}

TEST_F(AppConfTest, UnusableFilesReadAsNothing) {
    appData.mTradeKey[QStringLiteral("1")] = QStringLiteral("KEEP");
    {
        LogCapture log;
        // A missing file is not an error and logs nothing.
        EXPECT_FALSE(load()) << "no file";
        EXPECT_EQ(log.text(), "");
    }

    struct Row {
        QByteArray mBytes; // written as they are, not encrypted
        bool mDeleted;     // a padding failure deletes the file, so it is fetched again
        const char *mWhy;
    };

    // Each byte string is written unencrypted. Its decryption fails, the file is deleted, and the
    // next load finds nothing.
    const Row rows[] = {
        {QByteArray("garbage that is not a protected file"), true, "not whole blocks"},
        {QByteArray(64, '\x5a'), true, "whole blocks, wrong padding"},
        {QByteArray(), true, "empty"},
    };
    for (const Row &row : rows) {
        QFile file(path(APP_CONF_FILE.data()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row.mBytes);
        file.close();
        EXPECT_FALSE(load()) << row.mWhy;
        EXPECT_EQ(QFile::exists(path(APP_CONF_FILE.data())), !row.mDeleted) << row.mWhy;
    }
    // The failed loads changed neither the trade keys nor the stamp.
    EXPECT_EQ(appData.mTradeKey.size(), 1U);
    EXPECT_FALSE(appData.mYmdAppv2Conf);
}

TEST_F(AppConfTest, FirstLineMustBeADateStamp) {
    struct Row {
        QStringList mLines;
        const char *mWhy;
    };

    // The stamp must be one integer that fits; otherwise the parse stops before the second line.
    const std::vector<Row> rows = {
        {{}, "no line at all"},
        {{QString()}, "an empty plaintext"},
        {{QStringLiteral("relay:a,b"), QStringLiteral("trade_key:1-X")}, "a directive instead of a stamp"},
        {{QStringLiteral("2026-12-15"), QStringLiteral("trade_key:1-X")}, "a date that is not one integer"},
        {{QStringLiteral("99999999999"), QStringLiteral("trade_key:1-X")}, "too large"},
    };
    for (const Row &row : rows) {
        LogCapture log;
        EXPECT_FALSE(apply(row.mLines)) << row.mWhy;
        EXPECT_TRUE(log.contains("not a date stamp")) << row.mWhy;
    }
    EXPECT_TRUE(appData.mTradeKey.empty()) << "nothing after a bad stamp is applied";
    EXPECT_TRUE(appData.mRelayList.isEmpty());
    EXPECT_FALSE(appData.mYmdAppv2Conf);
}

TEST_F(AppConfTest, RelayChangeChoosesTheServerAgainOnlyWhenTheListChanged) {
    setFormFactor(FormFactor::Phone);
    setPinger(recordingPing);
    const QStringList relays{QStringLiteral("r-a.test"), QStringLiteral("r-b.test")};
    // Each new relay is pinged in list order, and the fastest becomes the server before the parse
    // goes on to the next line.
    ASSERT_TRUE(apply({QStringLiteral("1"), QStringLiteral("relay:a,b")}));
    EXPECT_EQ(pinged, relays);
    EXPECT_EQ(appData.mServer, QStringLiteral("r-b.test")) << "chosen before the parse went on";

    pinged.clear();
    // Blanks around ids are trimmed, so this is the same list and nothing is pinged.
    ASSERT_TRUE(apply({QStringLiteral("2"), QStringLiteral("relay: a ,b")}));
    EXPECT_TRUE(pinged.isEmpty()) << "the same list";

    // The same hosts in another order count as a change, so both are pinged again.
    ASSERT_TRUE(apply({QStringLiteral("3"), QStringLiteral("relay:b,a")}));
    EXPECT_EQ(pinged, (QStringList{QStringLiteral("r-b.test"), QStringLiteral("r-a.test")})) << "order counts";
}

// Lines of random characters and random mixtures of the directives: the parse always ends, throws
// nothing into its caller and shows at most what its version lines ask for.
TEST_F(AppConfTest, NoInputLoopsOrThrows) {
    // Directive fragments and separators that random lines are glued from, so that near-directives
    // are tried often.
    const char *pieces[] = {"relay",
                            ":",
                            ",",
                            "min_version:",
                            "cur_version_desktop:",
                            "Topic:",
                            "trade_key",
                            "-",
                            ".",
                            "1",
                            "99999",
                            "\xc3\xa9",
                            " ",
                            "#",
                            "\t"};
    // A fixed seed gives the same 200 rounds on every run.
    QRandomGenerator random(7);
    appData.mPackageVersion = QStringLiteral("1.0.0");
    for (int round = 0; round < 200; ++round) {
        // Each round's first line is its number, a valid date stamp, so the random lines are
        // always parsed.
        QStringList lines{QString::number(round)};
        for (int n = random.bounded(12); n > 0; --n) {
            QString line;
            for (int k = random.bounded(8); k > 0; --k) {
                // One piece in four is a random character from code points 1 up to 0x2FFF, because
                // bounded excludes its upper end.
                line += random.bounded(4) == 0 ? QString(QChar(random.bounded(1, 0x3000)))
                                               : QString::fromUtf8(pieces[random.bounded(15)]);
            }
            lines << line;
        }
        bool parsed = false;
        EXPECT_NO_THROW(parsed = apply(lines));
        // A valid stamp means the parse must report success, whatever follows.
        EXPECT_TRUE(parsed) << lines.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(AppConfTest, RepliesOfTheServer) {
    using nlohmann::ordered_json;
    const QString stored = QStringLiteral("20260101\ntrade_key:1-STORED");

    struct Row {
        int mStatus;
        const char *mReason;
        ordered_json mBody;
        AppConfReply mReply;
        bool mReplaced; // the stored configuration is the new one afterwards
        bool mTokenKept;
        int mTipAfter;    // mShowDekstopTip, 1 before
        const char *mLog; // a part of what is logged; "" for no check
        const char *mWhy;
    };

    // 200 with a text app_conf that has a date stamp replaces and applies the stored copy. An
    // empty object means ours is current, and "dsk" 1 also ends the desktop tip. 400 and 401 drop
    // the token and toast a sign-in request. Any other status fails without reading the body.
    const std::vector<Row> rows = {
        {200, "OK", {{"app_conf", "20270101\ntrade_key:1-NEW"}}, AppConfReply::Applied, true, true, 1, "", "new copy"},
        {200, "OK", ordered_json::object(), AppConfReply::Current, false, true, 1, "", "ours is current"},
        {200, "OK", {{"dsk", 1}}, AppConfReply::Current, false, true, 0, "", "a paired desktop ends the tip"},
        {200, "OK", {{"app_conf", 5}}, AppConfReply::Failed, false, true, 1, "app_conf is not a text", "not a text"},
        {200,
         "OK",
         {{"app_conf", "<html>busy</html>"}},
         AppConfReply::Failed,
         false,
         true,
         1,
         "without a date stamp",
         "a broken copy never replaces a working one"},
        {200,
         "OK",
         {{"app_conf", std::string(MAX_APP_CONF_CHARS + 1, '1')}},
         AppConfReply::Failed,
         false,
         true,
         1,
         "refused",
         "oversized"},
        {200, "OK", ordered_json::array({1, 2}), AppConfReply::Failed, false, true, 1, "not a JSON object", "an array"},
        {200, "OK", ordered_json(), AppConfReply::Failed, false, true, 1, "not a JSON object", "no body"},
        {400, "Bad Request", ordered_json(), AppConfReply::TokenRejected, false, false, 1, "Bad Request",
         "token refused"},
        {401, "Unauthorized", ordered_json(), AppConfReply::TokenRejected, false, false, 1, "Unauthorized",
         "token refused"},
        {500,
         "Internal Server Error",
         {{"app_conf", "20270101"}},
         AppConfReply::Failed,
         false,
         true,
         1,
         "500",
         "another status: the body is not read"},
    };
    for (const Row &row : rows) {
        // Each row starts from the same stored copy and token, so its effect can be seen alone.
        store(stored);
        appData.mToken = QStringLiteral("tok");
        appData.mShowDekstopTip = 1;
        mPresenter->mTranscript.clear();
        LogCapture log;
        EXPECT_EQ(QCoro::waitFor(handleAppConfReply(row.mStatus, QString::fromLatin1(row.mReason), row.mBody)),
                  row.mReply)
            << row.mWhy;
        const QString now = readSecurely(QString(APP_CONF_FILE)).join(QLatin1Char('\n'));
        // Any difference from the stored text means the reply replaced it.
        EXPECT_EQ(now != stored, row.mReplaced) << row.mWhy;
        EXPECT_EQ(appData.mToken.isEmpty(), !row.mTokenKept) << row.mWhy;
        EXPECT_EQ(appData.mShowDekstopTip, row.mTipAfter) << row.mWhy;
        EXPECT_TRUE(log.contains(row.mLog)) << row.mWhy << "; logged: " << log.text();
        const QStringList toast{QStringLiteral("toast ") + msg(u"authen_required")};
        // The sign-in toast appears exactly in the rows that drop the token.
        EXPECT_EQ(mPresenter->mTranscript, row.mTokenKept ? QStringList() : toast) << row.mWhy;
    }
    // Later rows rewrite only the file, not appData, so the first row's parsed key and stamp are
    // still there.
    EXPECT_EQ(appData.mTradeKey[QStringLiteral("1")], QStringLiteral("NEW")) << "the new copy was parsed";
    EXPECT_EQ(appData.mYmdAppv2Conf, 20270101);
}

TEST(AppConfSweep, WhenTheNextHostIsTried) {
    struct Row {
        AppConfReply mReply;
        bool mFromCurrent;
        bool mNext;
        const char *mWhy;
    };

    // From the current server, only Failed starts the sweep. From a relay, only Applied ends it,
    // because a relay's Current or its refusal of the token is not taken as final.
    const Row rows[] = {
        {AppConfReply::Applied, true, false, "done"},
        {AppConfReply::Current, true, false, "the current server says ours is current"},
        {AppConfReply::TokenRejected, true, false, "no relay will take the token either"},
        {AppConfReply::Failed, true, true, "the sweep starts"},
        {AppConfReply::Applied, false, false, "the relay answered"},
        {AppConfReply::Current, false, true, "not usable from a relay"},
        {AppConfReply::TokenRejected, false, true, "next relay"},
        {AppConfReply::Failed, false, true, "next relay"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(tryNextHostAfter(row.mReply, row.mFromCurrent), row.mNext) << row.mWhy;
    }
}

TEST_F(AppConfTest, RequestBodyCarriesTheDateStamp) {
    // With no stamp stored the request asks with 0.
    EXPECT_EQ(appConfRequestBody().dump(), R"({"date":0})");
    appData.mYmdAppv2Conf = 20261215;
    EXPECT_EQ(appConfRequestBody().dump(), R"({"date":20261215})");
}

TEST_F(AppConfTest, StoredSignals) {
    struct Row {
        int mLines;
        bool mKept;
        const char *mWhy;
    };

    // 3000 lines are kept. 3001 are still returned in full, but the file is deleted.
    const Row rows[] = {{3000, true, "at the limit"}, {3001, false, "one over: read, then deleted"}};
    for (const Row &row : rows) {
        QStringList lines;
        for (int i = 0; i < row.mLines; ++i) {
            lines << QStringLiteral("sig %1").arg(i);
        }
        writeSecurely(lines, QString(GEN_SIGS_FILE));
        LogCapture log;
        EXPECT_EQ(readStoredSignals(), lines) << row.mWhy;
        EXPECT_EQ(QFile::exists(path(GEN_SIGS_FILE.data())), row.mKept) << row.mWhy;
        EXPECT_EQ(log.contains("delete large gensigs.md5"), !row.mKept) << row.mWhy;
        // The loaded count is logged in both cases.
        EXPECT_TRUE(log.contains(QStringLiteral("sigs loaded from file %1").arg(row.mLines).toStdString()));
    }
}

TEST_F(AppConfTest, LocalLoadReadsSignalsOnlyOnceAConfigurationIsThere) {
    writeSecurely({QStringLiteral("s1"), QStringLiteral("s2")}, QString(GEN_SIGS_FILE));
    // Without a stored configuration the signal file is not read.
    EXPECT_TRUE(QCoro::waitFor(loadLocalAppConf()).isEmpty()) << "no configuration stored";

    store(QStringLiteral("20260101\nTopic:Trend\nTrend"));
    appData.mGenSigs = {QStringLiteral("in memory")};
    // Signals already in memory are not read again, but the configuration is still parsed.
    EXPECT_TRUE(QCoro::waitFor(loadLocalAppConf()).isEmpty()) << "signals already in memory";
    EXPECT_FALSE(appData.mTopicConfig.empty()) << "the stored configuration was parsed";

    appData.mGenSigs.clear();
    EXPECT_EQ(QCoro::waitFor(loadLocalAppConf()), (QStringList{QStringLiteral("s1"), QStringLiteral("s2")}));
}

TEST_F(AppConfTest, WithoutAShellNothingWaits) {
    // With no presenter the version lines still set the flag. Dialog and page are only logged, and
    // the load does not wait on them.
    installPresenter(nullptr);
    appData.mPackageVersion = QStringLiteral("1.0.0");
    store(QStringLiteral("1\nmin_version:2.0.0\ncur_version:2.0.0"));
    LogCapture log;
    EXPECT_TRUE(load());
    EXPECT_TRUE(appData.mMustUpgrade);
    EXPECT_TRUE(log.contains("dialog not shown"));
    EXPECT_TRUE(log.contains("page not opened"));
}

} // namespace
