/*
 * Encrypts and decrypts lists of text lines kept in the app folder, with a key bound to the device
 * identity and the file name. encryptLines joins, pads and ciphers the lines, and decryptLines
 * reverses this and reports bad padding as no value. writeSecurely and readSecurely add the file
 * handling, and readSecurely deletes a file that fails to decrypt. The substitution pairs are one
 * shared static that protectedFileKey reads on every call, so reader and writer see the same pairs
 * only while nothing changes them in between.
 */
#include "protectedfile.h"

#include "core/appdata.h"
#include "core/logging.h"
#include "core/symbolfile.h"
#include "platform/deviceinfo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <openssl/evp.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// AES-256 needs a 32-byte key, and both the pad and the counter block use the 16-byte AES block.
constexpr int KEY_BYTES = 32;
constexpr int BLOCK_BYTES = 16;

KeySubstitutions &substitutions() {
    static KeySubstitutions pairs{{{QLatin1Char('-'), QLatin1Char('k')},
                                   {QLatin1Char('0'), QLatin1Char('z')},
                                   {QLatin1Char('a'), QLatin1Char('7')}}};
    return pairs;
}

QByteArray pkcs7Pad(QByteArray bytes) {
    // Always adds 1 to 16 bytes. For example, 20 bytes get 12 bytes of value 12, and 32 bytes get
    // a whole block of sixteen 16s, so unpadding never meets an unpadded tail.
    const int pad = BLOCK_BYTES - static_cast<int>(bytes.size() % BLOCK_BYTES);
    bytes.append(pad, static_cast<char>(pad));
    return bytes;
}

// No value when the bytes are not whole blocks ending in a valid pad: a key of another device, or
// damage.
std::optional<QByteArray> pkcs7Unpad(const QByteArray &bytes) {
    if (bytes.isEmpty() || bytes.size() % BLOCK_BYTES != 0) {
        return std::nullopt;
    }
    // The last byte gives the pad length, and every byte of the pad must equal it.
    const int pad = static_cast<unsigned char>(bytes.back());
    if (pad < 1 || pad > BLOCK_BYTES) {
        return std::nullopt;
    }
    for (qsizetype i = bytes.size() - pad; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) != pad) {
            return std::nullopt;
        }
    }
    return bytes.left(bytes.size() - pad);
}

// AES-256-CTR is its own inverse: the same call encrypts and decrypts.
QByteArray aes256Ctr(const QByteArray &input, const QByteArray &key) {
    QByteArray counter = protectedFileIv();
    // Zero bytes fill the counter block up to the 16 bytes of an AES block.
    counter.append(BLOCK_BYTES - counter.size(), '\0');
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                  EVP_CIPHER_CTX_free);
    QByteArray output(input.size(), Qt::Uninitialized);
    int written = 0;
    int finalWritten = 0;
    const auto *keyBytes = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *ivBytes = reinterpret_cast<const unsigned char *>(counter.constData());
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_ctr(), nullptr, keyBytes, ivBytes) != 1 ||
        EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char *>(output.data()), &written,
                          reinterpret_cast<const unsigned char *>(input.constData()),
                          static_cast<int>(input.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char *>(output.data()) + written, &finalWritten) !=
            1) {
        throw std::runtime_error("AES-256-CTR failed");
    }
    // In counter mode the output is as long as the input.
    output.resize(written + finalWritten);
    return output;
}

void removeLegacyList(const QString &fileName) {
    if (!fileName.endsWith(QLatin1String(".md5"))) {
        return;
    }
    // For example, "gensigs.md5" loses "md5" and gains "list", so "gensigs.list" is removed if it
    // exists.
    const std::optional<QString> legacy = appFilePath(fileName.chopped(3) + QLatin1String("list"));
    if (legacy && QFile::exists(*legacy) && !QFile::remove(*legacy)) {
        spdlog::error("cannot remove the legacy file {}", *legacy);
    }
}

} // namespace

const KeySubstitutions &keySubstitutions() {
    return substitutions();
}

void setKeySubstitutions(const KeySubstitutions &pairs) {
    substitutions() = pairs;
}

QByteArray protectedFileKey(const QString &fileName) {
    QString identity = appData.mDeviceID;
    for (const auto &[from, to] : keySubstitutions()) {
        identity.replace(from, to);
    }
    // For example, the name "a.md5" and the identity "xy" give "a.md5xy" (7 characters). This is
    // doubled to 14, 28 and then 56 characters, and the first 32 of them become the key.
    QString text = fileName + identity;
    if (text.isEmpty()) {
        throw std::runtime_error("no file name and no identity to derive a key from");
    }
    while (text.size() < KEY_BYTES) {
        text += text;
    }
    // Cutting the UTF-8 bytes again keeps the key at 32 bytes when a character needs more than one
    // byte.
    return text.left(KEY_BYTES).toUtf8().left(KEY_BYTES);
}

QByteArray protectedFileIv() {
    QString name = operatingSystemName();
    if (name.size() % 4 != 0) {
        // Appends the name's own leading characters to bring the Base64 text toward a multiple of
        // four; a 7-character name gains its first character and becomes 8.
        name += name.left(4 - name.size() % 4);
    }
    return QByteArray::fromBase64(name.toLatin1());
}

QByteArray encryptLines(const QStringList &lines, const QString &fileName) {
    return aes256Ctr(pkcs7Pad(lines.join(QLatin1Char('\n')).toUtf8()), protectedFileKey(fileName));
}

std::optional<QStringList> decryptLines(const QByteArray &cipher, const QString &fileName) {
    const std::optional<QByteArray> plain = pkcs7Unpad(aes256Ctr(cipher, protectedFileKey(fileName)));
    if (!plain) {
        return std::nullopt;
    }
    return QString::fromUtf8(*plain).split(QLatin1Char('\n'));
}

void writeSecurely(const QStringList &lines, const QString &fileName) {
    try {
        const std::optional<QString> path = appFilePath(fileName);
        if (!path) {
            return;
        }
        const QByteArray cipher = encryptLines(lines, fileName);
        QSaveFile file(*path);
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves the old file in place.
        if (!file.open(QIODevice::WriteOnly) || file.write(cipher) != cipher.size() || !file.commit()) {
            throw std::runtime_error(file.errorString().toStdString());
        }
        spdlog::info("{} is written", fileName);
    } catch (const std::exception &error) {
        spdlog::error("writeSecurely {}: {}", fileName, error.what());
    }
}

QStringList readSecurely(const QString &fileName) {
    try {
        // An empty identity is only logged, and the key then comes from the file name alone.
        if (appData.mDeviceID.isEmpty()) {
            spdlog::error("empty identity");
        }
        removeLegacyList(fileName);
        const std::optional<QString> path = appFilePath(fileName);
        // No path or no regular file reads as an empty list and raises no error.
        if (!path || !QFileInfo(*path).isFile()) {
            return {};
        }
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error(file.errorString().toStdString());
        }
        std::optional<QStringList> lines = decryptLines(file.readAll(), fileName);
        if (!lines) {
            // Written on another device or damaged: the data is fetched again.
            spdlog::error("readSecurely {}: corrupted data", fileName);
            file.close();
            QFile::remove(*path);
            return {};
        }
        return *lines;
    } catch (const std::exception &error) {
        spdlog::error("readSecurely {}: {}", fileName, error.what());
        return {};
    }
}

QString generateMd5(const QString &text) {
    // Hashes the UTF-8 bytes of the text, not the UTF-16 code units of the QString.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}
