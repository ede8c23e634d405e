/*
 * Tests the protected file store. writeSecurely encrypts lines into a file in the document
 * directory and readSecurely decrypts them back, with the key derived from the file name and
 * appData.mDeviceID. The fixture uses a temporary directory and a fixed device id, and clears both
 * afterwards. Tests cover a known answer, round trips, a wrong identity or a damaged file (each
 * read deletes the file), an absent file with legacy cleanup, refused names and MD5 digests.
 */
#include "../logcapture.h"
#include "core/appdata.h"
#include "net/protectedfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ProtectedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        appData.mAppDocDir = mDir.path();
        appData.mDeviceID = QStringLiteral("abc-0a");
    }

    void TearDown() override {
        appData.mAppDocDir.clear();
        appData.mDeviceID.clear();
    }

    QString path(const char *name) const { return mDir.filePath(QLatin1String(name)); }

    QTemporaryDir mDir;
};

// Expected bytes computed independently with the openssl command line:
//   openssl enc -aes-256-ctr -K <hex of the key text> -iv 9629eec658a7 followed by 20 zero digits,
//   over "line one\nline two" padded with PKCS#7.
TEST_F(ProtectedFileTest, KnownAnswer) {
    EXPECT_EQ(protectedFileKey(QStringLiteral("gensigs.md5")), QByteArray("gensigs.md57bckz7gensigs.md57bck"))
        << "identity substituted, appended to the name, doubled to 32 characters";
    EXPECT_EQ(protectedFileIv().toHex(), QByteArray("9629eec658a7")) << "Base64 of \"linuxlin\"";

    // The text "line one\nline two" is 17 bytes; PKCS#7 pads it to 32, which is the 64 hex digits
    // expected.
    writeSecurely({QStringLiteral("line one"), QStringLiteral("line two")}, QStringLiteral("gensigs.md5"));
    QFile file(path("gensigs.md5"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toHex(), QByteArray("e520cd0d273e2c4cb53c65f1dcc515c7659d44b7283caa9ca4f94cb5ae103714"));
}

TEST_F(ProtectedFileTest, RoundTripsLinesInOrder) {
    const QStringList cases[] = {
        {QStringLiteral("20210802;VNM;BUY"), QString(), QStringLiteral("Tiếng Việt ✓"), QStringLiteral("last")},
        {QString(QStringLiteral("x")).repeated(5000)},
        {}, // an empty list is one padding block and reads back as one empty entry
    };
    for (const QStringList &lines : cases) {
        writeSecurely(lines, QStringLiteral("analytics.md5"));
        // An empty list reads back as one empty string, so the expected result is adjusted for it.
        const QStringList expected = lines.isEmpty() ? QStringList{QString()} : lines;
        EXPECT_EQ(readSecurely(QStringLiteral("analytics.md5")), expected);
    }
    QFile file(path("analytics.md5"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // After the last case, the file holds only the 16-byte padding block.
    EXPECT_EQ(file.size(), 16);
}

TEST_F(ProtectedFileTest, AnotherIdentityOrDamageReadsEmptyAndDeletes) {
    writeSecurely({QStringLiteral("secret line")}, QStringLiteral("appv2.conf.md5"));
    // A different id gives a different key, so the file written above no longer decrypts.
    appData.mDeviceID = QStringLiteral("another-device");
    {
        LogCapture log;
        EXPECT_TRUE(readSecurely(QStringLiteral("appv2.conf.md5")).isEmpty());
        EXPECT_TRUE(log.contains("corrupted"));
    }
    // The failed read removed the file.
    EXPECT_FALSE(QFile::exists(path("appv2.conf.md5")));

    QFile damaged(path("gensigs.md5"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // These 17 bytes are not a multiple of the 16-byte block.
    damaged.write("not a whole block");
    damaged.close();
    EXPECT_TRUE(readSecurely(QStringLiteral("gensigs.md5")).isEmpty());
    EXPECT_FALSE(QFile::exists(path("gensigs.md5")));
}

TEST_F(ProtectedFileTest, AbsentFileAndLegacyCleanUp) {
    // An empty legacy file, which reading analytics.md5 is expected to remove.
    QFile legacy(path("analytics.list"));
    ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
    legacy.close();
    {
        LogCapture log;
        EXPECT_TRUE(readSecurely(QStringLiteral("analytics.md5")).isEmpty());
        EXPECT_EQ(log.text(), "") << "an absent file is not an error";
    }
    EXPECT_FALSE(QFile::exists(path("analytics.list"))) << "removed even though the .md5 file is absent";

    // With an empty device id, writing and reading still agree, and "empty identity" is logged.
    appData.mDeviceID.clear();
    LogCapture log;
    writeSecurely({QStringLiteral("a")}, QStringLiteral("gensigs.md5"));
    EXPECT_EQ(readSecurely(QStringLiteral("gensigs.md5")), QStringList{QStringLiteral("a")})
        << "the key then comes from the file name alone";
    EXPECT_TRUE(log.contains("empty identity"));
}

TEST_F(ProtectedFileTest, UnsafeNamesAreRefused) {
    LogCapture log;
    // A name that climbs out of the directory is neither written nor read.
    writeSecurely({QStringLiteral("a")}, QStringLiteral("../escape.md5"));
    EXPECT_FALSE(QFile::exists(mDir.filePath(QStringLiteral("../escape.md5"))));
    EXPECT_TRUE(readSecurely(QStringLiteral("../escape.md5")).isEmpty());
    EXPECT_TRUE(log.contains("refused name"));
}

TEST(Md5, KnownDigests) {
    // The well-known MD5 digests of the empty input and of "abc", in lower-case hex.
    EXPECT_EQ(generateMd5(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(generateMd5(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
}

} // namespace
