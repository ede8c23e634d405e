/*
 * Implements the shared protocol rules: a hex encoding that XORs each character with a settable
 * position key, and download tokens whose random body is guarded by a position-weighted check
 * value written as letters. The key lives in one function-local static that posEncode, posDecode
 * and posEncodeKey read and setPosEncodeKey replaces once the new key passes its checks.
 * Generation and validation share isSeparatorPosition, checkValue and encodeSuffix, so both
 * compute the suffix the same way.
 */
#include "protocolsettings.h"

#include <algorithm>

namespace {

constexpr QStringView TOKEN_ALPHABET = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// 26 cubed, 17576: the check value is reduced modulo this, so it always fits in three letters.
constexpr int SUFFIX_RANGE = 26 * 26 * 26;

bool isSeparatorPosition(int position) {
    for (const TokenSeparator &separator : DOWNLOAD_TOKEN_SEPARATORS) {
        if (separator.mPosition == position) {
            return true;
        }
    }
    return false;
}

// Position-weighted, so that a token with two random characters swapped no longer passes.
int checkValue(QStringView body) {
    int sum = 0;
    for (int i = 0; i < body.size(); ++i) {
        if (!isSeparatorPosition(i)) {
            // Separator positions are left out of the sum, and the modulo after each step keeps
            // the sum below 17576 so it cannot overflow.
            sum = (sum + (i + 1) * body[i].unicode()) % SUFFIX_RANGE;
        }
    }
    return sum;
}

QString encodeSuffix(int value) {
    QString suffix(DOWNLOAD_TOKEN_SUFFIX, QLatin1Char('A'));
    // Writes the value in base 26 from the last letter back, so 27 becomes "ABB" and 0 becomes
    // "AAA".
    for (int i = DOWNLOAD_TOKEN_SUFFIX - 1; i >= 0; --i) {
        suffix[i] = QLatin1Char(static_cast<char>('A' + value % 26));
        value /= 26;
    }
    return suffix;
}

QString &currentPosEncodeKey() {
    static QString key = QStringLiteral("tEsSaR0-dEv.k3Y17");
    return key;
}

char16_t posKeyAt(int position) {
    const QString &key = currentPosEncodeKey();
    // Key positions wrap around: with a 17-character key, text position 17 uses key character 0
    // again.
    return key[position % key.size()].unicode();
}

bool isTokenCharacter(QChar c) {
    return c.unicode() < 128 && c.isLetterOrNumber();
}

} // namespace

bool isDevHost(QStringView host) {
    return host.startsWith(QLatin1String(DEV_HOST));
}

QString posEncodeKey() {
    return currentPosEncodeKey();
}

bool setPosEncodeKey(const QString &key) {
    // Space, control characters and anything outside ASCII are refused, so every key character is
    // visible.
    const bool ascii =
        std::all_of(key.begin(), key.end(), [](QChar c) { return c.unicode() > ' ' && c.unicode() < 0x7f; });
    if (key.size() != POS_ENCODE_KEY_LENGTH || !ascii) {
        qWarning("posEncode key refused: it must be %d printable ASCII characters", POS_ENCODE_KEY_LENGTH);
        return false;
    }
    currentPosEncodeKey() = key;
    return true;
}

QString posEncode(QStringView text) {
    QString out;
    out.reserve(text.size() * 2);
    for (int i = 0; i < text.size(); ++i) {
        const auto code = static_cast<unsigned>(text[i].unicode() ^ posKeyAt(i));
        // A character 0x41 XORed with key character 0x30 gives 0x71, written "71"; codes of 0x100
        // and above come out as three or four digits.
        out += QString::number(code, 16).rightJustified(2, QLatin1Char('0'));
    }
    return out;
}

std::optional<QString> posDecode(QStringView encoded) {
    // Codes below 0x100 take two digits, larger ones three or four: reading needs the width, so
    // only the two-digit form (every character of Latin-1 text) is decoded.
    if (encoded.size() % 2 != 0) {
        return std::nullopt;
    }
    QString out;
    for (int i = 0; i < encoded.size(); i += 2) {
        bool ok = false;
        const uint code = encoded.mid(i, 2).toUInt(&ok, 16);
        if (!ok) {
            return std::nullopt;
        }
        // The pair index i / 2 is the character's position, the same position posEncode used to
        // choose its key character.
        out += QChar(static_cast<char16_t>(code ^ posKeyAt(i / 2)));
    }
    return out;
}

QString generateDownloadToken(QRandomGenerator &random) {
    QString body(DOWNLOAD_TOKEN_BODY, QLatin1Char('A'));
    for (int i = 0; i < DOWNLOAD_TOKEN_BODY; ++i) {
        body[i] = TOKEN_ALPHABET[random.bounded(static_cast<int>(TOKEN_ALPHABET.size()))];
    }
    for (const TokenSeparator &separator : DOWNLOAD_TOKEN_SEPARATORS) {
        // The separators overwrite whatever random characters were drawn at their positions.
        body[separator.mPosition] = QLatin1Char(separator.mChar);
    }
    return body + encodeSuffix(checkValue(body));
}

bool isValidDownloadToken(QStringView token) {
    if (token.size() != DOWNLOAD_TOKEN_BODY + DOWNLOAD_TOKEN_SUFFIX) {
        return false;
    }
    const QStringView body = token.first(DOWNLOAD_TOKEN_BODY);
    for (int i = 0; i < DOWNLOAD_TOKEN_BODY; ++i) {
        const bool separatorHere = isSeparatorPosition(i);
        // A separator position must hold a character that is not an ASCII letter or digit, and
        // every other position must hold one; the next loop then requires the exact separator
        // character.
        if (separatorHere != !isTokenCharacter(body[i])) {
            return false;
        }
    }
    for (const TokenSeparator &separator : DOWNLOAD_TOKEN_SEPARATORS) {
        if (body[separator.mPosition] != QLatin1Char(separator.mChar)) {
            return false;
        }
    }
    return token.sliced(DOWNLOAD_TOKEN_BODY) == encodeSuffix(checkValue(body));
}
