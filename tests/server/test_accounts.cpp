// Sign-in, pairing, topics and account deletion; the token rule of every guarded endpoint; the
// sign-out order when an account signs in elsewhere or is deleted; a log without secrets.

#include "core/protocolsettings.h"
#include "serverharness.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

// Builds the same body as `signIn` but for any email, device and password, including empty ones.
nlohmann::ordered_json loginBody(const QString &email, const QString &device, const QString &password) {
    nlohmann::ordered_json body;
    body["email"] = email.toStdString();
    body["mobile_device_id"] = device.toStdString();
    body["desktop_id"] =
        posEncode(QString(email + QLatin1Char('|') + device + QLatin1Char('|') + password)).toStdString();
    return body;
}

// The hex MD5 of a name, 32 characters, used as a desktop's id.
QString desktopDigest(const char *deviceId) {
    return QString::fromLatin1(QCryptographicHash::hash(deviceId, QCryptographicHash::Md5).toHex());
}

// `mac` must be `posEncode` of the digest's first 12 characters. The `/desktoplogin` test with
// `mac` "00" expects 400. `id` is the user id the desktop claims.
nlohmann::ordered_json desktopBody(const QString &digest, int id) {
    nlohmann::ordered_json body;
    body["desktop_id"] = digest.toStdString();
    body["mac"] = posEncode(QStringView(digest).first(12)).toStdString();
    body["id"] = id;
    return body;
}

// Returns a discarded value instead of throwing on a malformed body.
nlohmann::json parse(const QByteArray &body) {
    return nlohmann::json::parse(body.toStdString(), nullptr, false);
}

// Each test gets a fresh server with its own data folder, so accounts and pairings never carry
// over between tests.
class ServerAccounts : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mServer.start()); }

    HttpReply call(const char *path, const nlohmann::ordered_json &body, const QByteArray &token = {}) {
        return post(mServer.port(), QString::fromLatin1(path), body, token);
    }

    ServerProcess mServer;
};

// `ordered_json` keeps keys in the order received, so this checks the reply's key order, not only
// its values.
TEST_F(ServerAccounts, LoginAnswersTokenIdEmailAndPasswordInThatOrder) {
    const HttpReply reply =
        call("/login", loginBody(QStringLiteral("demo@tessaro.dev"), QStringLiteral("p1"), QStringLiteral("demo1234")));
    ASSERT_EQ(reply.mStatus, 200);
    const auto ordered = nlohmann::ordered_json::parse(reply.mBody.toStdString());
    std::vector<std::string> keys;
    for (const auto &item : ordered.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"token", "id", "email", "psw"}));
    EXPECT_FALSE(ordered["token"].get<std::string>().empty());
    EXPECT_TRUE(ordered["id"].is_number_integer());
}

// The cases share one server and run in order. "same social account again" and "no e-mail, device
// known" rely on "new social account" having created the account on device p2 with "G" as the
// third field.
TEST_F(ServerAccounts, LoginRules) {
    struct Case {
        const char *mWhat;
        nlohmann::ordered_json mBody;
        int mStatus;
        const char *mPsw; // expected "psw" of a 200 reply
    };

    // The encoded part still holds the demo email while the plain field says another, so the two
    // disagree.
    nlohmann::ordered_json tampered =
        loginBody(QStringLiteral("demo@tessaro.dev"), QStringLiteral("p1"), QStringLiteral("demo1234"));
    tampered["email"] = "other@tessaro.dev";
    nlohmann::ordered_json notHex = tampered;
    notHex["desktop_id"] = "zz";
    const Case cases[] = {
        {"wrong password",
         loginBody(QStringLiteral("demo@tessaro.dev"), QStringLiteral("p1"), QStringLiteral("nope1234")), 401, nullptr},
        {"unknown e-mail account",
         loginBody(QStringLiteral("new@tessaro.dev"), QStringLiteral("p1"), QStringLiteral("secret99")), 401, nullptr},
        {"new social account", loginBody(QStringLiteral("g@tessaro.dev"), QStringLiteral("p2"), QStringLiteral("G")),
         200, "G"},
        {"same social account again",
         loginBody(QStringLiteral("g@tessaro.dev"), QStringLiteral("p2"), QStringLiteral("G")), 200, "G"},
        {"social account with another provider",
         loginBody(QStringLiteral("g@tessaro.dev"), QStringLiteral("p2"), QStringLiteral("A")), 401, nullptr},
        {"no e-mail, device never signed in", loginBody(QString(), QStringLiteral("p9"), QString()), 401, nullptr},
        {"no e-mail, device known", loginBody(QString(), QStringLiteral("p2"), QString()), 200, "G"},
        {"encoded part does not match", tampered, 400, nullptr},
        {"encoded part is no encoding", notHex, 400, nullptr},
    };
    for (const Case &c : cases) {
        const HttpReply reply = call("/login", c.mBody);
        EXPECT_EQ(reply.mStatus, c.mStatus) << c.mWhat;
        // `psw` and `email` are checked only for cases that expect a 200 and got one.
        if (c.mPsw != nullptr && reply.mStatus == 200) {
            EXPECT_EQ(parse(reply.mBody).value("psw", ""), c.mPsw) << c.mWhat;
            EXPECT_EQ(parse(reply.mBody).value("email", ""), "g@tessaro.dev") << c.mWhat;
        }
    }
}

TEST_F(ServerAccounts, GuardedEndpointsRefuseMissingAndUnknownTokens) {
    const QByteArray good = signIn(mServer.port());
    ASSERT_FALSE(good.isEmpty());
    // For every path, no token and an unknown token must both give 401. The issued token may still
    // fail for the empty body with another status; only 401 counts as a failure here.
    for (const char *path : {"/getappconf", "/getadj", "/getsiggen", "/getana", "/update", "/download", "/gettopics",
                             "/settopics", "/setdesktopid", "/delacc"}) {
        EXPECT_EQ(call(path, nlohmann::ordered_json::object()).mStatus, 401) << path;
        EXPECT_EQ(call(path, nlohmann::ordered_json::object(), "0123456789abcdef").mStatus, 401) << path;
        EXPECT_NE(call(path, nlohmann::ordered_json::object(), good).mStatus, 401) << path;
    }
}

// A JSON array and a JSON string are both refused before any field is looked at.
TEST_F(ServerAccounts, BodiesThatAreNotJsonObjectsAreBadRequests) {
    EXPECT_EQ(call("/login", nlohmann::ordered_json::array()).mStatus, 400);
    EXPECT_EQ(call("/login", "text").mStatus, 400);
}

// The checks run in this order: a malformed `mac` gives 400 even before pairing, and an unpaired
// desktop gives 401. Pairing refuses a path-like id with 400, then accepts the digest. After
// pairing, only the demo account's id 1001 signs the desktop in; 1002 does not.
TEST_F(ServerAccounts, DesktopSignsInOnlyAfterPairing) {
    const QByteArray phone = signIn(mServer.port());
    const QString digest = desktopDigest("desk-1");
    nlohmann::ordered_json badMac = desktopBody(digest, 1001);
    badMac["mac"] = "00";
    EXPECT_EQ(call("/desktoplogin", badMac).mStatus, 400);
    EXPECT_EQ(call("/desktoplogin", desktopBody(digest, 1001)).mStatus, 401);

    nlohmann::ordered_json pair;
    pair["desktop_id"] = digest.toStdString();
    pair["desktop_os"] = "lin";
    nlohmann::ordered_json badPair = pair;
    badPair["desktop_id"] = "../../etc";
    EXPECT_EQ(call("/setdesktopid", badPair, phone).mStatus, 400);
    EXPECT_EQ(call("/setdesktopid", pair, phone).mStatus, 200);

    EXPECT_EQ(call("/desktoplogin", desktopBody(digest, 1002)).mStatus, 401); // another user id
    const HttpReply reply = call("/desktoplogin", desktopBody(digest, 1001));
    ASSERT_EQ(reply.mStatus, 200);
    const QByteArray desktop = QByteArray::fromStdString(parse(reply.mBody).value("token", ""));
    ASSERT_FALSE(desktop.isEmpty());
    // The desktop's sign-in does not end the phone's session.
    EXPECT_EQ(call("/getana", nlohmann::ordered_json{{"date_from", 0}}, phone).mStatus, 200);
    EXPECT_EQ(call("/getana", nlohmann::ordered_json{{"date_from", 0}}, desktop).mStatus, 200);
    // The phone's configuration reply now says that the user has a desktop.
    EXPECT_TRUE(parse(call("/getappconf", nlohmann::ordered_json{{"date", 0}}, phone).mBody).contains("dsk"));
}

// Pairing the same digest from a second account moves the desktop. Afterwards the first account's
// id is refused and the new account's id is accepted.
TEST_F(ServerAccounts, ADesktopScannedByAnotherAccountMovesToIt) {
    const QByteArray demo = signIn(mServer.port());
    const HttpReply other =
        call("/login", loginBody(QStringLiteral("other@tessaro.dev"), QStringLiteral("p2"), QStringLiteral("G")));
    ASSERT_EQ(other.mStatus, 200);
    const QByteArray otherToken = QByteArray::fromStdString(parse(other.mBody).value("token", ""));
    const int otherId = parse(other.mBody).value("id", 0);
    const QString digest = desktopDigest("desk-2");
    nlohmann::ordered_json pair;
    pair["desktop_id"] = digest.toStdString();
    pair["desktop_os"] = "lin";
    ASSERT_EQ(call("/setdesktopid", pair, demo).mStatus, 200);
    EXPECT_EQ(call("/desktoplogin", desktopBody(digest, 1001)).mStatus, 200);
    ASSERT_EQ(call("/setdesktopid", pair, otherToken).mStatus, 200);
    EXPECT_EQ(call("/desktoplogin", desktopBody(digest, 1001)).mStatus, 401) << "no longer the demo account's";
    EXPECT_EQ(call("/desktoplogin", desktopBody(digest, otherId)).mStatus, 200);
}

// With `--demo`, a desktop never paired signs in with any id, and its token passes a guarded
// endpoint.
TEST(ServerAccountsDemo, DemoServerSignsInEveryDesktop) {
    ServerProcess server;
    ASSERT_TRUE(server.start({QStringLiteral("--demo")}));
    const HttpReply reply = post(server.port(), QStringLiteral("/desktoplogin"), desktopBody(desktopDigest("any"), 77));
    ASSERT_EQ(reply.mStatus, 200);
    const QByteArray token = QByteArray::fromStdString(parse(reply.mBody).value("token", ""));
    EXPECT_EQ(post(server.port(), QStringLiteral("/getadj"), nlohmann::ordered_json{{"date_from", 0}}, token).mStatus,
              200);
}

// The configuration's first line is its date stamp, here the date part of `TEST_NOW`. A copy dated
// 20200101 is older and gets the text. A copy dated on the stamp or one day later gets no
// `app_conf` key.
TEST_F(ServerAccounts, ConfigurationIsSentOnlyToOlderCopies) {
    const QByteArray token = signIn(mServer.port());
    const auto older = parse(call("/getappconf", nlohmann::ordered_json{{"date", 20200101}}, token).mBody);
    ASSERT_TRUE(older.contains("app_conf"));
    const QString conf = QString::fromStdString(older["app_conf"].get<std::string>());
    const int64_t stamp = conf.section(QLatin1Char('\n'), 0, 0).toLongLong();
    EXPECT_EQ(stamp, 20240105);
    EXPECT_TRUE(conf.contains(QStringLiteral("\nrelay:")));
    EXPECT_TRUE(conf.contains(QStringLiteral("\ntrade_key:17-FPT|D1|BUY")));
    EXPECT_TRUE(conf.contains(QStringLiteral("\nTopic:MACD(9,12,26)\nMACD_Signal")));
    for (const int64_t date : {stamp, stamp + 1}) {
        EXPECT_FALSE(
            parse(call("/getappconf", nlohmann::ordered_json{{"date", date}}, token).mBody).contains("app_conf"))
            << date;
    }
}

TEST_F(ServerAccounts, TopicsAreKeptPerAccount) {
    const QByteArray token = signIn(mServer.port());
    const nlohmann::ordered_json ask{{"mobile_device_id", "p1"}};
    // A fresh account's topic list is the single line "zero".
    EXPECT_EQ(quotedLines(call("/gettopics", ask, token).mBody), QStringList{QStringLiteral("zero")});
    nlohmann::ordered_json set;
    set["deviceid"] = "p1";
    set["token_topics"] = "fcm-token|signals;.VNM_m30.MACD_Signal";
    EXPECT_EQ(call("/settopics", set, token).mStatus, 200);
    EXPECT_EQ(quotedLines(call("/gettopics", ask, token).mBody),
              QStringList{QStringLiteral("fcm-token|signals;.VNM_m30.MACD_Signal")});
    // After this numeric value is accepted, removing the key gives 400.
    set["token_topics"] = 5;
    EXPECT_EQ(call("/settopics", set, token).mStatus, 200); // a number reads as its digits
    set.erase("token_topics");
    EXPECT_EQ(call("/settopics", set, token).mStatus, 400);
}

// The live session is opened with the first token before the second sign-in, so it is connected
// when the server ends that session. Afterwards the old token is refused by plain HTTP as well.
TEST_F(ServerAccounts, SigningInElsewhereSendsLogoutToTheOldSession) {
    const QByteArray first = signIn(mServer.port(), QStringLiteral("phone-a"));
    LiveClient live;
    ASSERT_TRUE(live.open(mServer.port(), first));
    const QByteArray second = signIn(mServer.port(), QStringLiteral("phone-b"));
    ASSERT_FALSE(second.isEmpty());
    EXPECT_TRUE(live.waitFor([&] { return live.mTexts.contains(QStringLiteral("logout")); }));
    EXPECT_EQ(post(mServer.port(), QStringLiteral("/getana"), nlohmann::ordered_json{{"date_from", 0}}, first).mStatus,
              401);
}

TEST_F(ServerAccounts, DeletingTheAccountSignsOutItsOtherSessions) {
    const QByteArray phone = signIn(mServer.port());
    nlohmann::ordered_json pair{{"desktop_id", desktopDigest("desk-2").toStdString()}, {"desktop_os", "lin"}};
    ASSERT_EQ(call("/setdesktopid", pair, phone).mStatus, 200);
    const QByteArray desktop = QByteArray::fromStdString(
        parse(call("/desktoplogin", desktopBody(desktopDigest("desk-2"), 1001)).mBody).value("token", ""));
    LiveClient desktopLive;
    ASSERT_TRUE(desktopLive.open(mServer.port(), desktop));
    // Deletion names the account's email. Another address gives 403, and the desktop paired to the
    // account receives "logout".
    EXPECT_EQ(call("/delacc", nlohmann::ordered_json{{"email", "someone@else"}}, phone).mStatus, 403);
    EXPECT_EQ(call("/delacc", nlohmann::ordered_json{{"email", "demo@tessaro.dev"}}, phone).mStatus, 200);
    EXPECT_TRUE(desktopLive.waitFor([&] { return desktopLive.mTexts.contains(QStringLiteral("logout")); }));
    EXPECT_EQ(
        call("/login", loginBody(QStringLiteral("demo@tessaro.dev"), QStringLiteral("p1"), QStringLiteral("demo1234")))
            .mStatus,
        401);
}

TEST_F(ServerAccounts, RequestLogNamesPathsAndKeysButNoSecrets) {
    const QByteArray token = signIn(mServer.port());
    call("/getana", nlohmann::ordered_json{{"date_from", 0}}, token);
    LiveClient live;
    ASSERT_TRUE(live.open(mServer.port(), token));
    live.send({{"cmd", "getdashboard"}, {"date_from", 0}});
    // Waiting for a first reply makes sure the command was handled and logged before the log is
    // read.
    live.waitFor([&] { return !live.mTexts.isEmpty(); });
    const QString log = mServer.log();
    // The log lists body keys sorted, not in sent order: the login body is built as email,
    // mobile_device_id, desktop_id but logged alphabetically.
    EXPECT_TRUE(log.contains(QStringLiteral("/login keys=[desktop_id,email,mobile_device_id] token=no")));
    EXPECT_TRUE(log.contains(QStringLiteral("/getana keys=[date_from] token=yes")));
    EXPECT_TRUE(log.contains(QStringLiteral("ws handshake /ws token=yes accepted=true")));
    EXPECT_TRUE(log.contains(QStringLiteral("ws command getdashboard keys=[cmd,date_from]")));
    // Neither the token, nor the password, nor the encoded login part may appear anywhere in the
    // log.
    EXPECT_FALSE(log.contains(QString::fromLatin1(token)));
    EXPECT_FALSE(log.contains(QStringLiteral("demo1234")));
    EXPECT_FALSE(log.contains(posEncode(QStringLiteral("demo@tessaro.dev|phone-1|demo1234"))));
}

} // namespace
