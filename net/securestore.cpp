/*
 * Gives the program one SecureStore: an installed platform store, or on phones a fallback that
 * keeps every entry in the protected account file. The fallback keeps no copy in memory. Each read
 * and each write loads and decrypts the whole file, and a write re-encrypts all entries.
 */
#include "securestore.h"

#include "core/appfiles.h"
#include "core/logging.h"
#include "platform/formfactor.h"
#include "protectedfile.h"

#include <QUrl>

#include <map>

namespace {

// Values may hold any character; percent-encoding keeps one entry per line.
class ProtectedFileStore final : public SecureStore {
public:
    void write(const QString &key, const QString &value) override {
        std::map<QString, QString> entries = load();
        // A repeated key replaces its value, and the file is rewritten in key order because
        // std::map keeps its entries sorted.
        entries[key] = value;
        QStringList lines;
        for (const auto &[name, text] : entries) {
            lines << encode(name) + u'=' + encode(text);
        }
        writeSecurely(lines, ACCOUNT_FILE);
    }

    std::optional<QString> read(const QString &key) override {
        const std::map<QString, QString> entries = load();
        const auto found = entries.find(key);
        return found == entries.end() ? std::nullopt : std::optional<QString>(found->second);
    }

private:
    // Percent-encoding leaves only letters, digits and "-._~" as they are, so an "=" or a line
    // feed inside a key or value cannot split an entry.
    static QString encode(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

    static QString decode(QStringView text) { return QUrl::fromPercentEncoding(text.toLatin1()); }

    static std::map<QString, QString> load() {
        std::map<QString, QString> entries;
        for (const QString &line : readSecurely(ACCOUNT_FILE)) {
            const qsizetype equals = line.indexOf(u'=');
            // Skips a line that has no "=" or has one at its very start.
            if (equals <= 0) {
                spdlog::warn("account store: a malformed entry is skipped");
                continue;
            }
            entries[decode(QStringView(line).first(equals))] = decode(QStringView(line).sliced(equals + 1));
        }
        return entries;
    }
};

std::shared_ptr<SecureStore> &installed() {
    static std::shared_ptr<SecureStore> store;
    return store;
}

} // namespace

std::shared_ptr<SecureStore> secureStore() {
    if (installed()) {
        return installed();
    }
    if (!isMobile()) {
        return {};
    }
    // Created on the first call on a phone and shared by every later call.
    static const auto fallback = std::make_shared<ProtectedFileStore>();
    return fallback;
}

void installSecureStore(std::shared_ptr<SecureStore> store) {
    installed() = std::move(store);
}
