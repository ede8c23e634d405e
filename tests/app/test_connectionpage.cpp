// The connection page over a real host offscreen: typed servers refused or taken, the choice in
// the preference store, the next sign-in's host, and the start that reads the choice back.

#include "app/connectionpage.h"
#include "app/serverchoice.h"
#include "app/settings.h"
#include "core/appdata.h"
#include "core/translations.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh preference file in its own temporary directory and starts on the built-in
// host with no token.
class ConnectionPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        // English texts make the messages comparable with text().
        allTranslations().setNewLanguage(QStringLiteral("en"));
        setPreferencesFile(mDir.filePath(QStringLiteral("settings.ini")));
        appData.mServer = QString::fromLatin1(DEFAULT_DATA_HOST);
        appData.mHomeServer = QString::fromLatin1(DEFAULT_DATA_HOST);
        // Without a token the page applies a chosen server at once; with one it defers the choice,
        // as the signed-in test shows.
        appData.mToken.clear();
        mHost.resize(800, 600);
        mHost.show();
    }

    void TearDown() override {
        setPreferencesFile({});
        // Both host fields are put back because the tests that accept a server change them.
        appData.mServer = QString::fromLatin1(DEFAULT_DATA_HOST);
        appData.mHomeServer = QString::fromLatin1(DEFAULT_DATA_HOST);
    }

    // Types the text into the page's field and presses its button, as a user would.
    static void enter(ConnectionPage &page, const QString &typed) {
        auto *field = page.findChild<QLineEdit *>(QStringLiteral("serverField"));
        ASSERT_NE(field, nullptr);
        // The field starts with a host filled in, so it is selected and deleted before typing.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, typed);
        QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("useServer")), Qt::LeftButton);
    }

    [[nodiscard]] QVariant stored() const {
        // The file is opened fresh each time, so the test sees what the page has written. An
        // absent key gives an invalid QVariant.
        const QSettings store(mDir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        return store.value(QStringLiteral("server"));
    }

    static QString message(const ConnectionPage &page) {
        return page.findChild<QLabel *>(QStringLiteral("serverMessage"))->text();
    }

    QTemporaryDir mDir;
    QWidget mHost;
};

TEST_F(ConnectionPageTest, ShowsTheServerInUseAndTheConnectionState) {
    appData.mServer = QStringLiteral("relay-2.example.org");
    ConnectionPage page(&mHost);
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("serverInUse"))->text(), QStringLiteral("relay-2.example.org"));
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("connectionState"))->text(), text(u"msg", u"state_offline"));
    // Nothing has been stored yet, so the field shows the built-in host rather than the one in
    // use.
    EXPECT_EQ(page.findChild<QLineEdit *>(QStringLiteral("serverField"))->text(),
              QString::fromLatin1(DEFAULT_DATA_HOST))
        << "nothing chosen yet: the built-in host";
}

TEST_F(ConnectionPageTest, RefusesWhatIsNotAHostAndPort) {
    // Each text is refused: a path, a port of 0 or above 65535, blank text, a space, a scheme, a
    // user, a bad IPv4 address or a missing port.
    for (const char *typed : {"host/path", "host:0", "host:99999", " ", "exa mple.org", "https://example.org",
                              "user@example.org", "example.org:443/x", "1.2.3", "256.1.1.1:80", "host:"}) {
        SCOPED_TRACE(typed);
        // A fresh page for each case keeps one case's message from carrying into the next.
        ConnectionPage page(&mHost);
        enter(page, QString::fromUtf8(typed));
        EXPECT_EQ(message(page), text(u"msg", u"server_invalid"));
        EXPECT_FALSE(stored().isValid()) << "nothing is stored";
        EXPECT_EQ(appData.mServer, QString::fromLatin1(DEFAULT_DATA_HOST)) << "nothing reaches a URL";
        EXPECT_EQ(appData.mHomeServer, QString::fromLatin1(DEFAULT_DATA_HOST));
    }
}

TEST_F(ConnectionPageTest, TakesAHostAndPortStoresItAndSignsInThereNext) {
    struct Case {
        const char *typed;
        const char *server;
    };

    // The last case shows normalising: "  Data.Example.org:0080 " is trimmed and lower-cased, and
    // its port 0080 becomes 80.
    for (const Case c : {Case{"example.org:443", "example.org:443"}, Case{"127.0.0.1:8080", "127.0.0.1:8080"},
                         Case{"  Data.Example.org:0080 ", "data.example.org:80"}}) {
        SCOPED_TRACE(c.typed);
        ConnectionPage page(&mHost);
        enter(page, QString::fromUtf8(c.typed));
        EXPECT_EQ(message(page), text(u"msg", u"server_saved"));
        EXPECT_EQ(stored(), QString::fromLatin1(c.server));
        EXPECT_EQ(appData.mServer, QString::fromLatin1(c.server)) << "the next sign-in goes there";
        EXPECT_EQ(appData.mHomeServer, QString::fromLatin1(c.server));
        // The field is rewritten to the normalised form.
        EXPECT_EQ(page.findChild<QLineEdit *>(QStringLiteral("serverField"))->text(), QString::fromLatin1(c.server));
    }
}

TEST_F(ConnectionPageTest, ASignedInSessionKeepsItsHostUntilTheNextStart) {
    appData.mToken = QStringLiteral("token");
    const QString inUse = appData.mServer;
    {
        ConnectionPage page(&mHost);
        enter(page, QStringLiteral("example.org:443"));
        EXPECT_EQ(message(page), text(u"msg", u"server_next_start"));
    }
    appData.mToken.clear();
    // While signed in, the server in use stays as it was, though the choice is already stored.
    EXPECT_EQ(appData.mServer, inUse);
    EXPECT_EQ(stored(), QStringLiteral("example.org:443"));

    // The next start: the stored choice, unless the command line names a server for the run.
    applyServerChoice({});
    // An empty argument reads the stored choice into both host fields.
    EXPECT_EQ(appData.mServer, QStringLiteral("example.org:443"));
    EXPECT_EQ(appData.mHomeServer, QStringLiteral("example.org:443"));
    applyServerChoice(QStringLiteral("127.0.0.1:9000"));
    EXPECT_EQ(appData.mServer, QStringLiteral("127.0.0.1:9000"));
    // A server given for the run replaces the one in use but is not written to the store.
    EXPECT_EQ(stored(), QStringLiteral("example.org:443")) << "--server is for one run";
}

TEST_F(ConnectionPageTest, ADamagedStoredChoiceFallsBackToTheBuiltInHost) {
    // Two damaged values are tried: a path-like text, and a value stored as a Qt variant rather
    // than text.
    for (const char *content :
         {"[General]\nserver=\"host/../x\"\n", "[General]\nserver=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x1)\n"}) {
        SCOPED_TRACE(content);
        QFile file(mDir.filePath(QStringLiteral("settings.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        // storedServer returns nothing for either value, and the built-in host is used.
        EXPECT_FALSE(storedServer().has_value());
        applyServerChoice({});
        EXPECT_EQ(appData.mServer, QString::fromLatin1(DEFAULT_DATA_HOST));
    }
}

} // namespace
