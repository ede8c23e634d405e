// The settings both sides share: the position-keyed encoding and the end-of-day download token.

#include "core/protocolsettings.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// Checks the helpers both sides share. posEncode turns each character into two hex digits under a
// repeating 17-character key, and posDecode reverses it. setPosEncodeKey refuses bad keys (empty,
// wrong length, a non-ASCII character, a space) and leaves the current key as it was.
// generateDownloadToken builds tokens that isValidDownloadToken accepts only while every character
// and separator is in place. The key is global state, so the key test puts the original back
// before it ends.
TEST(ServerProtocolSettings, PosEncodeWritesTwoHexDigitsPerCharacterAndReadsBack) {
    for (const QString &text : {QStringLiteral("demo@tessaro.dev|phone-1|demo1234"), QString(), QStringLiteral("a"),
                                QStringLiteral("0123456789abcdefghij")}) {
        const QString encoded = posEncode(text);
        // The doubling holds for the empty string too: zero characters give zero digits and decode
        // back to an empty string.
        EXPECT_EQ(encoded.size(), text.size() * 2);
        EXPECT_EQ(posDecode(encoded), text);
    }
    // The key repeats every 17 characters: equal characters 17 apart encode equally.
    const QString repeated = posEncode(QString(18, QLatin1Char('x')));
    // Of 18 x's, characters 0 and 17 land at digit offsets 0 and 34 and use the same key position,
    // so their digits match; neighbours at offsets 0 and 2 use different key characters and
    // differ.
    EXPECT_EQ(repeated.mid(0, 2), repeated.mid(34, 2));
    EXPECT_NE(repeated.mid(0, 2), repeated.mid(2, 2));
    // Three digits cannot pair up and "zz" is not hex, so both give nullopt rather than partial
    // text.
    EXPECT_EQ(posDecode(QStringLiteral("abc")), std::nullopt);
    EXPECT_EQ(posDecode(QStringLiteral("zz")), std::nullopt);
}

TEST(ServerProtocolSettings, PosEncodeKeyIsASettingOfSeventeenAsciiCharacters) {
    const QString original = posEncodeKey();
    const QString text = QStringLiteral("demo@tessaro.dev|phone-1|demo1234");
    const QString before = posEncode(text);
    for (const QString &refused : {QString(), QStringLiteral("short"), QString(18, QLatin1Char('k')),
                                   QStringLiteral("kkkkkkkkkkkkkkkk\u00e9"), QStringLiteral("kkkkkkkk kkkkkkkk")}) {
        EXPECT_FALSE(setPosEncodeKey(refused)) << refused.toStdString();
        // Each refusal must return false without touching the key, so the original is still in
        // force after every attempt.
        EXPECT_EQ(posEncodeKey(), original);
    }
    ASSERT_TRUE(setPosEncodeKey(QStringLiteral("0123456789abcdefg")));
    EXPECT_NE(posEncode(text), before);
    EXPECT_EQ(posDecode(posEncode(text)), text);
    // Restoring the original key matters because later tests encode under it; the last check shows
    // the output depends only on the key currently set.
    ASSERT_TRUE(setPosEncodeKey(original));
    EXPECT_EQ(posEncode(text), before);
}

TEST(ServerProtocolSettings, DownloadTokensHaveTheFixedLayoutAndPassOnlyWhenIntact) {
    // The fixed seed 7 makes the 50 tokens the same on every run.
    QRandomGenerator random(7);
    for (int i = 0; i < 50; ++i) {
        const QString token = generateDownloadToken(random);
        ASSERT_EQ(token.size(), DOWNLOAD_TOKEN_BODY + DOWNLOAD_TOKEN_SUFFIX);
        ASSERT_TRUE(isValidDownloadToken(token)) << token.toStdString();
        EXPECT_EQ(token.count(QLatin1Char('.')), 2);
        EXPECT_EQ(token.count(QLatin1Char('-')), 2);
        // Every character after the body, that is the whole suffix, must be an upper-case letter.
        for (int k = DOWNLOAD_TOKEN_BODY; k < token.size(); ++k) {
            EXPECT_TRUE(token[k] >= QLatin1Char('A') && token[k] <= QLatin1Char('Z'));
        }
        QString changed = token;
        // Picks 'y' when the character is already 'x', so the token always changes.
        changed[3] = changed[3] == QLatin1Char('x') ? QLatin1Char('y') : QLatin1Char('x');
        EXPECT_FALSE(isValidDownloadToken(changed));
        QString moved = token;
        // The swap keeps the same characters and the same counts of '.' and '-' but moves the
        // first separator one place. Refusing it shows that validation checks positions, not only
        // counts.
        std::swap(moved[DOWNLOAD_TOKEN_SEPARATORS[0].mPosition], moved[DOWNLOAD_TOKEN_SEPARATORS[0].mPosition + 1]);
        EXPECT_FALSE(isValidDownloadToken(moved));
    }
}

} // namespace
